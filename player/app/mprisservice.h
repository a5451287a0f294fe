// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Norplay as a media player of the desktop (MPRIS 2 on the session bus): the keyboard's media
// keys, the panel's player widget and a phone's remote app play, pause, seek and stop the player
// through it and show what plays. The bus name is held from construction to destruction; without
// a session bus nothing happens and nothing is logged beyond one info line.
// Everything runs on the GUI thread: QtDBus delivers the calls there.
#pragma once

#include "nowplaying.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class MainWindow;
class MprisPlayerAdaptor;
class MprisRootAdaptor;
class VlcPlayer;

class MprisService : public QObject
{
    Q_OBJECT

public:
    // A time report further than this from where steady playback would be counts as a seek,
    // which the desktop hears of through the Seeked signal.
    static constexpr qint64 SeekedJumpMs = 2000;

    MprisService(VlcPlayer &player, MainWindow &window, NowPlayingTracker &nowPlaying,
                 QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~MprisService() override;

    MprisService(const MprisService &) = delete;
    MprisService &operator=(const MprisService &) = delete;

    // The bus name held: org.mpris.MediaPlayer2.Norplay, or an instance name of it when another
    // Norplay holds that one; empty without a bus.
    QString serviceName() const { return m_serviceName; }

    // For the adaptors.
    VlcPlayer &player() const { return m_player; }
    MainWindow &window() const { return m_window; }
    NowPlaying nowPlaying() const { return m_nowPlaying.current(); }

    // The values of the properties that announce their changes, per interface.
    QVariantMap rootProperties() const;
    QVariantMap playerProperties() const;

private:
    void scheduleAnnounce();
    void announce();
    void announceInterface(const QString &interface, const QVariantMap &now, QVariantMap &last);
    void onTimeChanged();

    VlcPlayer &m_player;
    MainWindow &m_window;
    NowPlayingTracker &m_nowPlaying;
    QDBusConnection m_bus;
    QString m_serviceName;
    bool m_objectRegistered = false;
    MprisRootAdaptor *m_root = nullptr;
    MprisPlayerAdaptor *m_playerAdaptor = nullptr;

    bool m_announcePending = false;
    QVariantMap m_lastRoot;
    QVariantMap m_lastPlayer;

    // Seek detection: the last time report, when it came and whether the player was playing.
    qint64 m_lastTimeMs = -1;
    bool m_lastPlaying = false;
    QElapsedTimer m_lastTimeClock;
};

// org.mpris.MediaPlayer2: the program itself.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(MprisService *service);

    bool canQuit() const { return true; }
    bool fullscreen() const;
    void setFullscreen(bool on);
    bool canSetFullscreen() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    // Norplay opens nothing it is handed: no schemes, no types.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit();

private:
    MprisService *m_service;
};

// org.mpris.MediaPlayer2.Player: playback.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MprisPlayerAdaptor(MprisService *service);

    QString playbackStatus() const;
    double rate() const { return 1.0; }
    void setRate(double) {}
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canGoNext() const { return false; }
    bool canGoPrevious() const { return false; }
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public slots:
    void Next() {}
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    void OpenUri(const QString &uri);

signals:
    void Seeked(qlonglong position);

private:
    MprisService *m_service;
};
