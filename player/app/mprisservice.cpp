// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "mprisservice.h"

#include "applog.h"
#include "mainwindow.h"
#include "mpris.h"
#include "vlcplayer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>
#include <QTimer>
#include <cmath>

MprisService::MprisService(VlcPlayer &player, MainWindow &window, NowPlayingTracker &nowPlaying,
                           QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_window(window)
    , m_nowPlaying(nowPlaying)
    , m_bus(std::move(bus))
{
    // Both adaptors are children of this object, and registerObject with ExportAdaptors puts them
    // on the bus. They must exist before the snapshots below, since rootProperties and
    // playerProperties read through them.
    m_root = new MprisRootAdaptor(this);
    m_playerAdaptor = new MprisPlayerAdaptor(this);
    // These snapshots are the baseline for announceInterface. Without them, the first announce
    // would report every property as changed.
    m_lastRoot = rootProperties();
    m_lastPlayer = playerProperties();

    connect(&player, &VlcPlayer::playingChanged, this, &MprisService::scheduleAnnounce);
    connect(&player, &VlcPlayer::volumeChanged, this, &MprisService::scheduleAnnounce);
    connect(&player, &VlcPlayer::lengthChanged, this, &MprisService::scheduleAnnounce);
    connect(&player, &VlcPlayer::currentMediaChanged, this, [this] {
        // Resetting to -1 makes onTimeChanged treat the first time report of the new media as a
        // baseline rather than a seek.
        m_lastTimeMs = -1;
        scheduleAnnounce();
    });
    connect(&player, &VlcPlayer::timeChanged, this, &MprisService::onTimeChanged);
    connect(&nowPlaying, &NowPlayingTracker::changed, this, &MprisService::scheduleAnnounce);
    connect(&window, &MainWindow::fullScreenChanged, this, &MprisService::scheduleAnnounce);

    // The signal connections above stay live without a bus. The snapshots keep being refreshed,
    // but m_serviceName stays empty, so nothing is sent and the destructor has nothing to release.
    if (!m_bus.isConnected()) {
        qCInfo(lcApp) << "MprisService: no session bus; the desktop's media controls are off";
        return;
    }
    m_objectRegistered = m_bus.registerObject(QLatin1String(mpris::ObjectPath), this,
                                              QDBusConnection::ExportAdaptors);
    // This returns before claiming any bus name, so a name is never held without the object behind
    // it.
    if (!m_objectRegistered) {
        qCWarning(lcApp) << "MprisService: cannot register" << mpris::ObjectPath << ":"
                         << m_bus.lastError().message();
        return;
    }
    // A second Norplay on the same desktop takes a name of its own, as the interface suggests.
    const QString name = QLatin1String(mpris::ServiceName);
    // With process id 4321, this gives "org.mpris.MediaPlayer2.Norplay.instance4321".
    const QString instanceName =
        name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    // The plain name is tried first, and the loop stops at the first name the bus grants.
    for (const QString &candidate : {name, instanceName}) {
        if (m_bus.registerService(candidate)) {
            m_serviceName = candidate;
            break;
        }
    }
    if (m_serviceName.isEmpty())
        qCWarning(lcApp) << "MprisService: cannot own" << name << ":"
                         << m_bus.lastError().message();
}

MprisService::~MprisService()
{
    // Release happens in the reverse order of construction: the name goes before the object.
    if (!m_serviceName.isEmpty())
        m_bus.unregisterService(m_serviceName);
    if (m_objectRegistered)
        m_bus.unregisterObject(QLatin1String(mpris::ObjectPath));
}

QVariantMap MprisService::rootProperties() const
{
    // Fullscreen is the only root property announced, because every other root property returns a
    // fixed value.
    return {{QStringLiteral("Fullscreen"), m_root->fullscreen()}};
}

QVariantMap MprisService::playerProperties() const
{
    // Position is left out. Jumps in it reach the desktop through Seeked in onTimeChanged instead.
    return {
        {QStringLiteral("PlaybackStatus"), m_playerAdaptor->playbackStatus()},
        {QStringLiteral("Metadata"), m_playerAdaptor->metadata()},
        {QStringLiteral("Volume"), m_playerAdaptor->volume()},
        {QStringLiteral("CanPlay"), m_playerAdaptor->canPlay()},
        {QStringLiteral("CanPause"), m_playerAdaptor->canPause()},
        {QStringLiteral("CanSeek"), m_playerAdaptor->canSeek()},
    };
}

// Changes come in bursts (a new media changes status, length and metadata at once); they are
// announced together once control returns to the event loop.
void MprisService::scheduleAnnounce()
{
    // The flag keeps one queued announce per burst. For example, playingChanged, lengthChanged and
    // currentMediaChanged in one event-loop pass start a single timer.
    if (m_announcePending)
        return;
    m_announcePending = true;
    QTimer::singleShot(0, this, &MprisService::announce);
}

void MprisService::announce()
{
    // The flag is cleared before reading the properties, so a change that arrives while announcing
    // schedules a fresh announce.
    m_announcePending = false;
    announceInterface(QLatin1String(mpris::RootInterface), rootProperties(), m_lastRoot);
    announceInterface(QLatin1String(mpris::PlayerInterface), playerProperties(), m_lastPlayer);
}

void MprisService::announceInterface(const QString &interface, const QVariantMap &now,
                                     QVariantMap &last)
{
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // Values are compared as QVariants. Metadata is a whole map, so any change inside it
        // resends the complete map.
        if (last.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // The snapshot is updated before the bus check, so it follows the state even while nothing can
    // be sent.
    last = now;
    if (changed.isEmpty() || m_serviceName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(mpris::ObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The arguments are the interface name, the changed values, and an empty list of invalidated
    // properties, because every changed value is sent in full.
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

void MprisService::onTimeChanged()
{
    const qint64 now = m_player.time();
    if (m_lastTimeMs >= 0) {
        // Example: the last report was 10000 ms while playing, and 500 ms have elapsed, so the
        // expected time is 10500. A report of 15000 misses by 4500, which is more than
        // SeekedJumpMs, so Seeked is emitted with 15000000 µs. While paused, the expected time is
        // simply the last report.
        const qint64 expected =
            m_lastTimeMs + (m_lastPlaying ? m_lastTimeClock.elapsed() : qint64(0));
        if (std::llabs(now - expected) > SeekedJumpMs)
            emit m_playerAdaptor->Seeked(qlonglong(now) * 1000);
    }
    m_lastTimeMs = now;
    m_lastPlaying = m_player.playing();
    m_lastTimeClock.start();
}

// ---- org.mpris.MediaPlayer2 ------------------------------------------------------------------

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{}

bool MprisRootAdaptor::fullscreen() const
{
    return m_service->window().fullScreen();
}

void MprisRootAdaptor::setFullscreen(bool on)
{
    // The window is told to change only when the requested state differs from its current one.
    if (on != m_service->window().fullScreen())
        m_service->window().setFullScreen(on);
}

QString MprisRootAdaptor::identity() const
{
    return QLatin1String(mpris::Identity);
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QLatin1String(mpris::DesktopEntry);
}

void MprisRootAdaptor::Raise()
{
    MainWindow &window = m_service->window();
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

// As the File menu's Exit: the window closes and the program ends with it.
void MprisRootAdaptor::Quit()
{
    m_service->window().close();
}

// ---- org.mpris.MediaPlayer2.Player -----------------------------------------------------------

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{}

QString MprisPlayerAdaptor::playbackStatus() const
{
    const VlcPlayer &player = m_service->player();
    return mpris::playbackStatus(player.playing(), !player.currentMedia().isEmpty());
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return mpris::metadata(m_service->nowPlaying());
}

double MprisPlayerAdaptor::volume() const
{
    // The player's volume is divided by 100, so 75 reads as 0.75.
    return m_service->player().volume() / 100.0;
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    // NaN is dropped before qBound, which could not place it in [0, 1].
    if (std::isnan(volume))
        return;
    // Out-of-range values are clamped first: 1.5 becomes 100 and 0.333 rounds to 33.
    m_service->player().setVolume(int(std::lround(qBound(0.0, volume, 1.0) * 100)));
}

qlonglong MprisPlayerAdaptor::position() const
{
    const VlcPlayer &player = m_service->player();
    if (player.currentMedia().isEmpty())
        return 0;
    // Negative player times are reported as 0, and milliseconds are scaled to microseconds.
    return qMax<qlonglong>(0, player.time()) * 1000;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return !m_service->player().currentMedia().isEmpty();
}

bool MprisPlayerAdaptor::canPause() const
{
    return canPlay();
}

bool MprisPlayerAdaptor::canSeek() const
{
    // A known length is required because SetPosition divides by it.
    return canPlay() && m_service->player().length() > 0;
}

void MprisPlayerAdaptor::Pause()
{
    // toggle flips the state, so this guard makes a repeated Pause harmless.
    if (m_service->player().playing())
        m_service->player().toggle();
}

void MprisPlayerAdaptor::PlayPause()
{
    if (canPlay())
        m_service->player().toggle();
}

void MprisPlayerAdaptor::Stop()
{
    m_service->player().stop();
}

// After a stop libvlc still holds the media the player has let go of; playing it again would
// show a recording the rest of Norplay no longer knows. Play resumes the media shown only.
void MprisPlayerAdaptor::Play()
{
    if (canPlay() && !m_service->player().playing())
        m_service->player().toggle();
}

void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    if (canSeek())
        m_service->player().seekRelative(offset / 1000);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    const NowPlaying now = m_service->nowPlaying();
    if (!canSeek() || !mpris::acceptsPosition(trackId, now, position))
        return;
    // seek takes a fraction of the length. For example, 30000000 µs into a 120000 ms recording
    // gives 30000000 / 120000000 = 0.25.
    m_service->player().seek(double(position) / (double(now.lengthMs) * 1000.0));
}

void MprisPlayerAdaptor::OpenUri(const QString &uri)
{
    // The call is only logged; nothing is opened, in line with the empty SupportedUriSchemes.
    qCDebug(lcApp) << "MprisService: OpenUri ignored, Norplay opens nothing it is handed:" << uri;
}
