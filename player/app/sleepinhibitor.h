// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Keeps the screen on and the computer awake while a recording plays. On Linux desktops it asks
// the session's screen saver over D-Bus (org.freedesktop.ScreenSaver Inhibit / UnInhibit); on
// Windows it sets the thread's execution state; elsewhere it does nothing. Without a session bus
// or a screen saver service it goes on quietly.
// GUI thread only; the D-Bus calls do not block it, except the last release when the object is
// destroyed while it holds the screen on (the program is ending then).
#pragma once

#include <QObject>
#include <QUrl>
#include <optional>

#if defined(NORPLAY_HAS_DBUS)
#include <QDBusConnection>
class QDBusPendingCallWatcher;
#endif

class VlcPlayer;

// The screen is kept on exactly while a media is shown and plays: not while paused, stopped,
// ended, or opening.
bool keepsScreenOn(bool playing, const QUrl &currentMedia);

class SleepInhibitor : public QObject
{
    Q_OBJECT

public:
    // What the program tells the screen saver: its name and why (the reason in the user's
    // language, since the desktop shows it).
    static constexpr char ApplicationName[] = "Norplay";
    static constexpr char Reason[] = QT_TR_NOOP("Playing a recording");
#if defined(NORPLAY_HAS_DBUS)
    static constexpr char ServiceName[] = "org.freedesktop.ScreenSaver";
    static constexpr char ObjectPath[] = "/org/freedesktop/ScreenSaver";
    static constexpr char Interface[] = "org.freedesktop.ScreenSaver";
    // How long the release at destruction may hold up the end of the program.
    static constexpr int FinalReleaseTimeoutMs = 2000;

    explicit SleepInhibitor(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject *parent = nullptr);
#else
    explicit SleepInhibitor(QObject *parent = nullptr);
#endif
    ~SleepInhibitor() override;

    SleepInhibitor(const SleepInhibitor &) = delete;
    SleepInhibitor &operator=(const SleepInhibitor &) = delete;

    // Whether the screen is to be kept on; the platform follows as soon as it can.
    void setInhibited(bool on);
    bool inhibited() const
    {
        return m_wanted;
    }

private:
    void apply();

    bool m_wanted = false;
#if defined(NORPLAY_HAS_DBUS)
    void onInhibitReply(QDBusPendingCallWatcher *watcher);
    void sendUnInhibit(uint cookie);

    QDBusConnection m_bus;
    QDBusPendingCallWatcher *m_pending = nullptr; // an Inhibit on its way
    std::optional<uint> m_cookie;                 // the screen saver's cookie while held
    bool m_reportedMissing = false;
#elif defined(Q_OS_WIN)
    bool m_applied = false;
#endif
};

// The inhibitor follows the player: keepsScreenOn on every change of playing state and media.
void followPlayback(SleepInhibitor &inhibitor, const VlcPlayer &player);
