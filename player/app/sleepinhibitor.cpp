// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "sleepinhibitor.h"

#include "applog.h"
#include "vlcplayer.h"

#include <QDebug>

#if defined(NORPLAY_HAS_DBUS)
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

bool keepsScreenOn(bool playing, const QUrl &currentMedia)
{
    return playing && !currentMedia.isEmpty();
}

// Both connections use the inhibitor as context, so they go away when the inhibitor is destroyed.
void followPlayback(SleepInhibitor &inhibitor, const VlcPlayer &player)
{
    const auto follow = [&inhibitor, &player] {
        inhibitor.setInhibited(keepsScreenOn(player.playing(), player.currentMedia()));
    };
    QObject::connect(&player, &VlcPlayer::playingChanged, &inhibitor, follow);
    QObject::connect(&player, &VlcPlayer::currentMediaChanged, &inhibitor, follow);
    // Applies the player's state at once, without waiting for the first signal.
    follow();
}

void SleepInhibitor::setInhibited(bool on)
{
    // Repeated requests for the same state send no calls.
    if (on == m_wanted)
        return;
    m_wanted = on;
    apply();
}

#if defined(NORPLAY_HAS_DBUS)

SleepInhibitor::SleepInhibitor(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{}

SleepInhibitor::~SleepInhibitor()
{
    // The program ends: whatever is on its way or held is given back before the connection goes.
    if (m_pending) {
        // Disconnecting first keeps onInhibitReply, and its call to apply(), from running while
        // the object is being destroyed.
        disconnect(m_pending, nullptr, this, nullptr);
        m_pending->waitForFinished();
        const QDBusPendingReply<uint> reply = *m_pending;
        // A late reply's cookie is kept so the block below can release it too, even if the screen
        // was no longer wanted.
        if (!reply.isError())
            m_cookie = reply.value();
        delete m_pending;
        m_pending = nullptr;
    }
    if (m_cookie) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                           QLatin1String(Interface), QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_bus.call(call, QDBus::Block, FinalReleaseTimeoutMs);
    }
}

// One call at a time: while an Inhibit is on its way, its reply decides what comes next.
void SleepInhibitor::apply()
{
    // Without a bus only m_wanted is recorded. While an Inhibit is pending nothing is sent;
    // onInhibitReply calls apply() again. Example: on sends Inhibit, off arrives before the reply,
    // the reply brings cookie 7, and apply() then sends UnInhibit 7.
    if (!m_bus.isConnected() || m_pending)
        return;
    if (m_wanted && !m_cookie) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                           QLatin1String(Interface), QStringLiteral("Inhibit"));
        call << QLatin1String(ApplicationName) << tr(Reason);
        m_pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(m_pending, &QDBusPendingCallWatcher::finished, this,
                &SleepInhibitor::onInhibitReply);
    } else if (!m_wanted && m_cookie) {
        const uint cookie = *m_cookie;
        // The cookie is cleared before the release is sent, so a later request to keep the screen
        // on sends a new Inhibit.
        m_cookie.reset();
        sendUnInhibit(cookie);
    }
}

void SleepInhibitor::onInhibitReply(QDBusPendingCallWatcher *watcher)
{
    const QDBusPendingReply<uint> reply = *watcher;
    // deleteLater, because this runs inside the watcher's own finished signal.
    watcher->deleteLater();
    m_pending = nullptr;
    // No retry: the cookie stays empty, so the next change to wanted sends Inhibit again. The
    // message is logged only once.
    if (reply.isError()) {
        if (!m_reportedMissing)
            qCInfo(lcApp) << "SleepInhibitor: the screen may blank during playback:"
                          << reply.error().message();
        m_reportedMissing = true;
        return;
    }
    m_cookie = reply.value();
    apply();
}

void SleepInhibitor::sendUnInhibit(uint cookie)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(ServiceName), QLatin1String(ObjectPath),
                                       QLatin1String(Interface), QStringLiteral("UnInhibit"));
    call << cookie;
    // The reply is not awaited.
    m_bus.asyncCall(call);
}

#else

SleepInhibitor::SleepInhibitor(QObject *parent)
    : QObject(parent)
{}

SleepInhibitor::~SleepInhibitor()
{
    // On Windows this clears the execution state before the object goes; elsewhere apply() does
    // nothing.
    if (m_wanted) {
        m_wanted = false;
        apply();
    }
}

void SleepInhibitor::apply()
{
#if defined(Q_OS_WIN)
    // m_applied changes only on success, so a failed call is tried again on the next change.
    if (m_applied == m_wanted)
        return;
    // The state belongs to this (the GUI) thread; ES_CONTINUOUS alone clears it again.
    const EXECUTION_STATE state =
        m_wanted ? (ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS;
    // A return of zero means the call failed.
    if (SetThreadExecutionState(state) == 0)
        qCInfo(lcApp) << "SleepInhibitor: SetThreadExecutionState failed";
    else
        m_applied = m_wanted;
#endif
}

#endif
