// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "vlcplayer.h"

#include "playbacklog.h"
#include "videoframesink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <QtDebug>
#include <algorithm>
#include <iterator>

#include <vlc/vlc.h>

namespace {

// The player events we listen to, attached in this order and detached again on destruction.
constexpr libvlc_event_e kEvents[] = {
    libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,
    libvlc_MediaPlayerStopped,
    libvlc_MediaPlayerEndReached,
    libvlc_MediaPlayerPositionChanged,
    libvlc_MediaPlayerTimeChanged,
    libvlc_MediaPlayerLengthChanged,
    libvlc_MediaPlayerESAdded,
    libvlc_MediaPlayerESDeleted,
    libvlc_MediaPlayerESSelected,
    libvlc_MediaPlayerVout,
};

// Walks libvlc's linked list from its head along p_next and turns each entry into a map with "id"
// and "name"; a missing name becomes a null QString. The list is released here, so callers must
// not touch it afterwards. A null list gives an empty QVariantList and is not released.
QVariantList readTrackList(libvlc_track_description_t *list)
{
    QVariantList tracks;
    for (libvlc_track_description_t *entry = list; entry; entry = entry->p_next) {
        QVariantMap track;
        track.insert(QStringLiteral("id"), entry->i_id);
        track.insert(QStringLiteral("name"),
                     entry->psz_name ? QString::fromUtf8(entry->psz_name) : QString());
        tracks.append(track);
    }
    if (list)
        libvlc_track_description_list_release(list);
    return tracks;
}

} // namespace

VlcPlayer::VlcPlayer(QObject *parent)
    : QObject(parent)
{
    // The plugin folder next to the executable goes in native separators and the local 8-bit
    // encoding, because libvlc takes its options as plain char strings.
    const QByteArray pluginDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/plugins"))
                                     .toLocal8Bit();
    const QByteArray pluginArg = QByteArrayLiteral("--plugin-path=") + pluginDir;
    // args points into pluginArg's buffer, so pluginArg must stay alive until libvlc_new has
    // returned; both are locals of this constructor.
    const char *const args[] = {
        "--no-video-title-show",          "--no-snapshot-preview", "--sub-text-scale=80",
        "--freetype-outline-thickness=4", pluginArg.constData(),
    };
    // On failure m_instance stays null and no player is made. Methods that test m_mediaPlayer then
    // do nothing, and the destructor skips both releases.
    m_instance = libvlc_new(int(std::size(args)), args);
    if (!m_instance) {
        qCWarning(lcPlayback,
                  "VlcPlayer: libvlc_new() failed — check that the libvlc shared library and "
                  "plugins/ are next to the exe (or VLC_PLUGIN_PATH points at the right plugins/ "
                  "dir)");
        return;
    }

    m_mediaPlayer = libvlc_media_player_new(m_instance);
    if (!m_mediaPlayer) {
        qCWarning(lcPlayback, "VlcPlayer: libvlc_media_player_new() failed");
        return;
    }

    libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_mediaPlayer);
    // Every event in kEvents reaches the static handleEvent with this as opaque. The destructor
    // detaches the same list with the same pointer.
    for (libvlc_event_e type : kEvents)
        libvlc_event_attach(events, type, &VlcPlayer::handleEvent, this);

    // The stored volume is applied once to the fresh player; startMedia applies it again for each
    // media.
    libvlc_audio_set_volume(m_mediaPlayer, m_volume);
}

// The opaque pointer of libvlc's video callbacks: the player (for the media's facts) and the
// sink that one attach installed.
struct VlcPlayer::VideoRoute
{
    // The owner that videoSetup and videoDisplay ask for the stream's size and post aspect lookups
    // to.
    VlcPlayer *player = nullptr;
    VideoFrameSink *sink = nullptr;
    // Pictures after a format set-up that still trigger an aspect lookup.
    std::atomic<int> picturesToLookAt{0};
    // Set by videoSetup and taken with exchange in videoDisplay, so only the first picture after
    // each format set-up can wait.
    std::atomic<bool> firstPicture{false};
    // The first picture waits for the stream's size only where its shape could be wrong
    // without it: a 16:9 picture of square pixels is drawn right from the size alone.
    std::atomic<bool> firstPictureWaits{false};
};

namespace {
// The first pictures of a format each look for the aspect once more (cheap while it is
// resolved): libvlc reports a stream's size a little after the first picture at times.
constexpr int kAspectLookupPictures = 10;
// How long the first picture of a format waits for libvlc to report the stream's size, so that
// it is drawn at its aspect from the start (a few milliseconds where it waits at all).
constexpr int kFirstPictureSizeWaitMs = 100;

// A picture of exactly 16:9 samples: the HD and UHD broadcast sizes, whose pixels are square,
// so the picture's own size already gives its shape.
bool isSquareWidescreen(unsigned width, unsigned height)
{
    // The products are computed in 64 bits so large sides cannot overflow. 1920x1080 gives 17280
    // == 17280, so true; 1440x1080 gives 12960 against 17280, so false. width > 0 keeps 0x0 from
    // counting as a match.
    return width > 0 && quint64(width) * 9 == quint64(height) * 16;
}
} // namespace

VlcPlayer::~VlcPlayer()
{
    if (m_mediaPlayer) {
        // Detaching waits for a callback that is running, so no event reaches us afterwards.
        libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_mediaPlayer);
        for (libvlc_event_e type : kEvents)
            libvlc_event_detach(events, type, &VlcPlayer::handleEvent, this);
        // Stopping before the callbacks are cleared ends the video output, so no video callback
        // can still run with a route freed when m_videoRoutes is destroyed after this body.
        libvlc_media_player_stop(m_mediaPlayer);
        libvlc_video_set_callbacks(m_mediaPlayer, nullptr, nullptr, nullptr, nullptr);
        libvlc_video_set_format_callbacks(m_mediaPlayer, nullptr, nullptr);
        // The player is released before the instance that created it.
        libvlc_media_player_release(m_mediaPlayer);
        m_mediaPlayer = nullptr;
    }
    if (m_instance) {
        libvlc_release(m_instance);
        m_instance = nullptr;
    }
}

// Reads libvlc's own state, so it does not lag the way m_playing does while queued events are in
// flight.
bool VlcPlayer::engineAtEnd() const
{
    return m_mediaPlayer && libvlc_media_player_get_state(m_mediaPlayer) == libvlc_Ended;
}

// Counts stay at VideoPictureCounts' defaults when there is no player, no media, or libvlc returns
// no statistics. The reference taken by get_media is balanced by the release below.
VideoPictureCounts VlcPlayer::videoPictureCounts() const
{
    VideoPictureCounts counts;
    if (!m_mediaPlayer)
        return counts;
    libvlc_media_t *media = libvlc_media_player_get_media(m_mediaPlayer);
    if (!media)
        return counts;
    libvlc_media_stats_t stats{};
    if (libvlc_media_get_stats(media, &stats)) {
        counts.decoded = stats.i_decoded_video;
        counts.displayed = stats.i_displayed_pictures;
        counts.lost = stats.i_lost_pictures;
    }
    libvlc_media_release(media);
    return counts;
}

// Returns the size of the first video track whose sides are both in 1..16384, or an empty QSize
// while libvlc has not reported one yet. It reads only libvlc and m_mediaPlayer, which is why
// videoSetup and videoDisplay can call it from the output thread. The upper bound keeps the int
// conversion in range.
QSize VlcPlayer::knownVisibleSize() const
{
    QSize size;
    libvlc_media_t *media = libvlc_media_player_get_media(m_mediaPlayer);
    if (!media)
        return size;
    libvlc_media_track_t **tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media, &tracks);
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t *track = tracks[i];
        if (track->i_type == libvlc_track_video && track->video && track->video->i_width > 0 &&
            track->video->i_height > 0 && track->video->i_width <= 16384 &&
            track->video->i_height <= 16384) {
            size = QSize(int(track->video->i_width), int(track->video->i_height));
            break;
        }
    }
    if (tracks)
        libvlc_media_tracks_release(tracks, count);
    libvlc_media_release(media);
    return size;
}

// libvlc's video output thread from here to videoDisplay.
unsigned VlcPlayer::videoSetup(void **opaque, char *chroma, unsigned *width, unsigned *height,
                               unsigned *pitches, unsigned *lines)
{
    // opaque is the VideoRoute that attachVideoItem installed. The sink rewrites chroma, width,
    // height, pitches and lines in place, using the visible size when it is known. libvlc takes
    // the returned value as its number of picture buffers.
    auto *route = static_cast<VideoRoute *>(*opaque);
    const QSize visible = route->player->knownVisibleSize();
    const unsigned buffers =
        route->sink->setupFormat(chroma, width, height, pitches, lines, visible);
    // Each new format re-arms the per-picture aspect lookups in videoDisplay.
    route->picturesToLookAt.store(kAspectLookupPictures);
    // Reads *width and *height as the sink left them. With no known size, 1920x1080 is square 16:9
    // and is shown at once; 720x576 is not, so its first picture waits for the stream's size.
    route->firstPictureWaits.store(visible.isEmpty() && !isSquareWidescreen(*width, *height));
    route->firstPicture.store(true);
    return buffers;
}

// libvlc calls this when it ends the format set up by videoSetup; the sink frees that format's
// buffers.
void VlcPlayer::videoCleanup(void *opaque)
{
    static_cast<VideoRoute *>(opaque)->sink->cleanupFormat();
}

// The sink fills planes with a free buffer's plane pointers. The handle it returns comes back
// unchanged as picture to videoUnlock and videoDisplay.
void *VlcPlayer::videoLock(void *opaque, void **planes)
{
    return static_cast<VideoRoute *>(opaque)->sink->lockFrame(planes);
}

void VlcPlayer::videoUnlock(void *opaque, void *picture, void *const *planes)
{
    Q_UNUSED(planes);
    // The sink finds the buffer from picture alone, so the plane pointers are not needed here.
    static_cast<VideoRoute *>(opaque)->sink->unlockFrame(picture);
}

void VlcPlayer::videoDisplay(void *opaque, void *picture)
{
    auto *route = static_cast<VideoRoute *>(opaque);
    // Some streams report no picture size when the video output is created; by the first shown
    // pictures libvlc knows it (the first one may have to wait a moment for it), so look again
    // there instead of showing the first second at the wrong shape. Posted before the picture
    // itself, so an aspect found is in place when the item announces its first picture.
    if (route->firstPicture.exchange(false) && route->firstPictureWaits.load()) {
        // Polls every 2 ms for at most 100 ms on libvlc's output thread, so only this picture is
        // held back. Once the deadline passes, the picture is shown with whatever size is known.
        QDeadlineTimer deadline(kFirstPictureSizeWaitMs);
        while (route->player->knownVisibleSize().isEmpty() && !deadline.hasExpired())
            QThread::msleep(2);
    }
    // fetch_sub returns the old value: starting from 10, pictures one to ten see 10 down to 1 and
    // post a lookup. The load first means later pictures find 0 and skip the decrement. The post
    // is queued because resolveVideoAspect uses the player's members on the GUI thread.
    if (route->picturesToLookAt.load() > 0 && route->picturesToLookAt.fetch_sub(1) > 0) {
        VlcPlayer *player = route->player;
        QMetaObject::invokeMethod(
            player, [player] { player->resolveVideoAspect(); }, Qt::QueuedConnection);
    }
    route->sink->displayFrame(picture);
}

QVariantList VlcPlayer::aspectModes() const
{
    // Names are translated on each call through tr. The ids 0, 1 and 2 are the modes that
    // forcedAspectForMode and setAspectMode understand.
    const auto mode = [](int id, const char *name) {
        QVariantMap entry;
        entry.insert(QStringLiteral("id"), id);
        entry.insert(QStringLiteral("name"), tr(name));
        return QVariant(entry);
    };
    return {mode(0, QT_TR_NOOP("Auto")), mode(1, QT_TR_NOOP("16:9")), mode(2, QT_TR_NOOP("4:3"))};
}

// Auto and any unknown id give 0.0, the same value startMedia hands the item alongside mode 0.
double VlcPlayer::forcedAspectForMode(int mode)
{
    switch (mode) {
    case 1:
        return 16.0 / 9.0;
    case 2:
        return 4.0 / 3.0;
    default:
        return 0.0;
    }
}

// Runs on a libvlc thread: copy what the event carries and hand it to the GUI thread. Nothing
// here touches the player's members.
void VlcPlayer::handleEvent(const libvlc_event_t *event, void *opaque)
{
    // Each case copies the event's fields into a lambda by value and queues it to the GUI thread,
    // so the event pointer is never kept past this call.
    auto *self = static_cast<VlcPlayer *>(opaque);
    switch (event->type) {
    case libvlc_MediaPlayerPlaying:
        QMetaObject::invokeMethod(
            self, [self] { self->setPlayingState(true); }, Qt::QueuedConnection);
        break;
    case libvlc_MediaPlayerPaused:
    case libvlc_MediaPlayerStopped:
        QMetaObject::invokeMethod(
            self, [self] { self->setPlayingState(false); }, Qt::QueuedConnection);
        break;
    case libvlc_MediaPlayerEndReached: {
        // The end of a media that has since been replaced must not end its successor.
        const quint64 serial = self->m_mediaSerial.load();
        QMetaObject::invokeMethod(
            self,
            [self, serial] {
                if (serial == self->m_mediaSerial.load())
                    self->onEndReached();
            },
            Qt::QueuedConnection);
        break;
    }
    case libvlc_MediaPlayerPositionChanged: {
        // Position and length are forwarded without a serial check; their setters emit only when
        // the value changes.
        const double position = event->u.media_player_position_changed.new_position;
        QMetaObject::invokeMethod(
            self, [self, position] { self->setPositionValue(position); }, Qt::QueuedConnection);
        break;
    }
    case libvlc_MediaPlayerTimeChanged: {
        // A time of a media that has since been replaced is not its successor's.
        const qint64 time = event->u.media_player_time_changed.new_time;
        const quint64 serial = self->m_mediaSerial.load();
        QMetaObject::invokeMethod(
            self,
            [self, time, serial] {
                if (serial == self->m_mediaSerial.load())
                    self->onTimeChanged(time);
            },
            Qt::QueuedConnection);
        break;
    }
    case libvlc_MediaPlayerLengthChanged: {
        const qint64 length = event->u.media_player_length_changed.new_length;
        QMetaObject::invokeMethod(
            self, [self, length] { self->setLengthValue(length); }, Qt::QueuedConnection);
        break;
    }
    case libvlc_MediaPlayerESAdded:
    case libvlc_MediaPlayerESDeleted: {
        // i_type is matched against libvlc_track_audio, _video and _text in
        // onElementaryStreamChanged.
        const int trackType = event->u.media_player_es_changed.i_type;
        QMetaObject::invokeMethod(
            self, [self, trackType] { self->onElementaryStreamChanged(trackType); },
            Qt::QueuedConnection);
        break;
    }
    case libvlc_MediaPlayerESSelected: {
        const int trackType = event->u.media_player_es_changed.i_type;
        const int id = event->u.media_player_es_changed.i_id;
        QMetaObject::invokeMethod(
            self, [self, trackType, id] { self->onElementaryStreamSelected(trackType, id); },
            Qt::QueuedConnection);
        break;
    }
    // A video output has been created, which is the first point where the track's size may be
    // known.
    case libvlc_MediaPlayerVout:
        QMetaObject::invokeMethod(
            self, [self] { self->resolveVideoAspect(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void VlcPlayer::setPlayingState(bool playing)
{
    // Like the other setters below, this emits only on a real change, so libvlc repeating a value
    // raises no signal. Doubles are compared exactly.
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged();
}

void VlcPlayer::setPositionValue(double position)
{
    if (m_position == position)
        return;
    m_position = position;
    emit positionChanged();
}

void VlcPlayer::setTimeValue(qint64 time)
{
    if (m_time == time)
        return;
    m_time = time;
    emit timeChanged();
}

void VlcPlayer::onTimeChanged(qint64 time)
{
    // m_startTargetMs is positive only after startMedia with a start time. Setting it to -1 right
    // away makes this check run once per media. With a 600 s start, a first time of 598000 ms is
    // kept; 1200 ms is below 300000, so the player seeks.
    if (m_startTargetMs > 0) {
        // libvlc applies the start-time option only if the stream can seek when it gets to it;
        // an HLS playlist that is still loading then plays from its beginning. A start near the
        // target (the beginning of its segment) is what the option gives; one far before it is
        // not, and gets the seek.
        const qint64 target = m_startTargetMs;
        m_startTargetMs = -1;
        if (time < target / 2) {
            qCInfo(lcPlayback,
                   "VlcPlayer: the start time was not applied (at %lld ms of %lld), seeking",
                   static_cast<long long>(time), static_cast<long long>(target));
            libvlc_media_player_set_time(m_mediaPlayer, target);
            // Recording the seek as pending lets seekRelative count from the target instead of
            // libvlc's stale time.
            m_pendingSeekTarget = target;
            m_seekClock.restart();
        }
    }
    setTimeValue(time);
}

void VlcPlayer::setLengthValue(qint64 length)
{
    if (m_length == length)
        return;
    m_length = length;
    emit lengthChanged();
}

void VlcPlayer::setCurrentMediaValue(const QUrl &url)
{
    if (m_currentMedia == url)
        return;
    m_currentMedia = url;
    emit currentMediaChanged();
}

void VlcPlayer::onElementaryStreamChanged(int trackType)
{
    // Adding or removing a video stream retries the aspect lookup; audio and text changes re-read
    // their track lists.
    switch (trackType) {
    case libvlc_track_audio:
        refreshAudioTracks();
        break;
    case libvlc_track_video:
        resolveVideoAspect();
        break;
    case libvlc_track_text:
        refreshSubtitleTracks();
        break;
    default:
        break;
    }
}

void VlcPlayer::onElementaryStreamSelected(int trackType, int id)
{
    // Mirrors libvlc's selection without asking libvlc again; selections of other track types,
    // video included, are ignored.
    if (trackType == libvlc_track_audio) {
        if (m_currentAudioTrack != id) {
            m_currentAudioTrack = id;
            emit currentAudioTrackChanged();
        }
    } else if (trackType == libvlc_track_text) {
        if (m_currentSubtitleTrack != id) {
            m_currentSubtitleTrack = id;
            emit currentSubtitleTrackChanged();
        }
    }
}

void VlcPlayer::onEndReached()
{
    // playing is cleared before playbackEnded is emitted, so listeners already see false. The
    // current media is then forgotten, which keeps toggle from restarting it.
    if (m_playing) {
        m_playing = false;
        emit playingChanged();
    }
    emit playbackEnded();
    if (!m_currentMedia.isEmpty()) {
        m_currentMedia.clear();
        emit currentMediaChanged();
    }
}

void VlcPlayer::refreshAudioTracks()
{
    if (!m_mediaPlayer)
        return;
    // Lists are compared entry by entry on id and name, so re-reading an unchanged list emits
    // nothing.
    const QVariantList tracks = readTrackList(libvlc_audio_get_track_description(m_mediaPlayer));
    if (tracks != m_audioTracks) {
        m_audioTracks = tracks;
        emit audioTracksChanged();
    }
    const int current = libvlc_audio_get_track(m_mediaPlayer);
    if (current != m_currentAudioTrack) {
        m_currentAudioTrack = current;
        emit currentAudioTrackChanged();
    }
}

void VlcPlayer::refreshSubtitleTracks()
{
    if (!m_mediaPlayer)
        return;
    // Subtitle counterpart of refreshAudioTracks, using libvlc's SPU description and current SPU
    // id.
    const QVariantList tracks = readTrackList(libvlc_video_get_spu_description(m_mediaPlayer));
    if (tracks != m_subtitleTracks) {
        m_subtitleTracks = tracks;
        emit subtitleTracksChanged();
    }
    const int current = libvlc_video_get_spu(m_mediaPlayer);
    if (current != m_currentSubtitleTrack) {
        m_currentSubtitleTrack = current;
        emit currentSubtitleTrackChanged();
    }
}

void VlcPlayer::open(const QUrl &url)
{
    // A start of 0 adds no start-time option and turns off the start check in onTimeChanged.
    openAt(url, 0);
}

void VlcPlayer::openAt(const QUrl &url, int startSeconds)
{
    // An invalid URL is ignored entirely and the current media stays as it is.
    if (!url.isValid())
        return;

    libvlc_media_t *media = nullptr;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (m_mediaPlayer && !path.isEmpty()) {
            // A local file goes to libvlc as an absolute native path in the local 8-bit encoding;
            // any other URL goes in UTF-8 as a location.
            const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
            media = libvlc_media_new_path(m_instance, absolute.toLocal8Bit().constData());
            if (!media)
                qCWarning(lcPlayback, "VlcPlayer: libvlc_media_new_path() failed for %s",
                          path.toUtf8().constData());
        }
    } else {
        const QString text = url.toString();
        if (m_mediaPlayer && !text.isEmpty()) {
            media = libvlc_media_new_location(m_instance, text.toUtf8().constData());
            if (!media)
                qCWarning(lcPlayback, "VlcPlayer: libvlc_media_new_location() failed for %s",
                          text.toUtf8().constData());
        }
    }

    if (media)
        startMedia(media, startSeconds);

    // currentMedia takes the URL even when no media could be created.
    setCurrentMediaValue(url);
}

void VlcPlayer::startMedia(libvlc_media_t *media, int startSeconds)
{
    // Both options are per media and must be added before set_media. start-time is in seconds.
    libvlc_media_add_option(media, ":network-caching=1500");
    if (startSeconds > 0) {
        const QByteArray option =
            QByteArrayLiteral(":start-time=") + QByteArray::number(startSeconds);
        libvlc_media_add_option(media, option.constData());
    }
    // Replacing the media stops the old one, whose last events still carry the old serial.
    libvlc_media_player_set_media(m_mediaPlayer, media);
    libvlc_media_release(media);
    // Incremented only after set_media, so the lambdas queued by handleEvent compare against the
    // new value when they run on the GUI thread.
    ++m_mediaSerial;

    // Tracks, aspect and position belong to the media; volume and mute carry over.
    if (!m_audioTracks.isEmpty()) {
        m_audioTracks.clear();
        emit audioTracksChanged();
    }
    if (m_currentAudioTrack != -1) {
        m_currentAudioTrack = -1;
        emit currentAudioTrackChanged();
    }
    if (!m_subtitleTracks.isEmpty()) {
        m_subtitleTracks.clear();
        emit subtitleTracksChanged();
    }
    if (m_currentSubtitleTrack != -1) {
        m_currentSubtitleTrack = -1;
        emit currentSubtitleTrackChanged();
    }
    if (m_videoItem) {
        // The item shows no source aspect or visible size until resolveVideoAspect finds those of
        // the new media.
        m_videoItem->setSourceAspect(0.0);
        m_videoItem->setVisibleSize(QSize());
    }
    if (m_aspectMode != 0) {
        m_aspectMode = 0;
        emit aspectModeChanged();
    }
    if (m_videoItem)
        m_videoItem->setForcedAspect(0.0);
    m_aspectResolved = false;
    // The old media's pending retry will return early because of the generation bump, so the
    // pending flag must be cleared here; otherwise the new media could never schedule a retry.
    m_aspectPollPending = false;
    m_aspectPollCount = 0;
    ++m_aspectGeneration;

    // Volume and mute kept on this object are pushed to the player for each media.
    libvlc_audio_set_volume(m_mediaPlayer, m_volume);
    libvlc_audio_set_mute(m_mediaPlayer, m_muted ? 1 : 0);

    setPositionValue(0.0);
    setTimeValue(0);
    setLengthValue(-1);
    m_pendingSeekTarget = -1;
    m_seekClock.invalidate();
    // The start target in milliseconds, for example 90 s gives 90000; -1 turns off the check in
    // onTimeChanged.
    m_startTargetMs = startSeconds > 0 ? qint64(startSeconds) * 1000 : -1;

    if (libvlc_media_player_play(m_mediaPlayer) != 0)
        qCWarning(lcPlayback, "VlcPlayer: libvlc_media_player_play() failed");
}

void VlcPlayer::stop()
{
    if (!m_mediaPlayer)
        return;
    // The playing flag follows later through the Stopped event; the pending seek and current media
    // are cleared at once.
    libvlc_media_player_stop(m_mediaPlayer);
    m_pendingSeekTarget = -1;
    m_seekClock.invalidate();
    if (!m_currentMedia.isEmpty()) {
        m_currentMedia.clear();
        emit currentMediaChanged();
    }
}

void VlcPlayer::toggle()
{
    if (!m_mediaPlayer)
        return;
    // Branches on libvlc's state rather than m_playing, which lags behind the queued events. Other
    // states, such as opening or buffering, do nothing.
    switch (libvlc_media_player_get_state(m_mediaPlayer)) {
    case libvlc_Playing:
        libvlc_media_player_set_pause(m_mediaPlayer, 1);
        break;
    case libvlc_Paused:
    case libvlc_Stopped:
    case libvlc_Ended:
        // After stop() or the end the media is forgotten (currentMedia is empty, the scene shows
        // the library): starting it again would play it unseen and untracked.
        if (!m_currentMedia.isEmpty())
            libvlc_media_player_play(m_mediaPlayer);
        break;
    default:
        break;
    }
}

void VlcPlayer::seek(double pos)
{
    if (!m_mediaPlayer)
        return;
    // !(pos > 0.0) maps NaN as well as negative values to 0.0.
    if (!(pos > 0.0))
        pos = 0.0;
    else if (pos > 1.0)
        pos = 1.0;
    libvlc_media_player_set_position(m_mediaPlayer, float(pos));
    // The position is shown at once instead of waiting for libvlc's event.
    setPositionValue(pos);
    if (m_length > 0) {
        // With a known length the target is kept in milliseconds: 3600000 ms at 0.25 gives 900000.
        m_pendingSeekTarget = qint64(double(m_length) * pos);
        m_seekClock.restart();
    }
}

void VlcPlayer::seekRelative(qlonglong deltaMs)
{
    if (!m_mediaPlayer)
        return;
    const qint64 length = libvlc_media_player_get_length(m_mediaPlayer);
    if (length <= 0)
        return;

    qint64 base = 0;
    // Within SeekTrustMs the last requested target is the base, so quick repeated steps add up.
    // From 60000 ms, two +10000 steps give 70000 and then 80000 rather than 70000 twice. Without a
    // known length, or when libvlc gives a negative time, nothing happens.
    if (m_pendingSeekTarget >= 0 && m_seekClock.isValid() && m_seekClock.elapsed() < SeekTrustMs) {
        base = m_pendingSeekTarget;
    } else {
        base = libvlc_media_player_get_time(m_mediaPlayer);
        if (base < 0)
            return;
    }

    // The target is clamped to 0..length, so stepping past either end lands on the end.
    const qint64 target = std::clamp<qint64>(base + deltaMs, 0, length);
    libvlc_media_player_set_time(m_mediaPlayer, target);
    m_pendingSeekTarget = target;
    m_seekClock.restart();
}

void VlcPlayer::setVolume(int volume)
{
    // The value is stored even without a player, and startMedia applies it later.
    volume = std::clamp(volume, 0, 100);
    if (m_volume == volume)
        return;
    m_volume = volume;
    if (m_mediaPlayer)
        libvlc_audio_set_volume(m_mediaPlayer, m_volume);
    emit volumeChanged();
}

void VlcPlayer::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    if (m_mediaPlayer)
        libvlc_audio_set_mute(m_mediaPlayer, m_muted ? 1 : 0);
    emit mutedChanged();
}

void VlcPlayer::setCurrentAudioTrack(int id)
{
    if (!m_mediaPlayer)
        return;
    // The state changes only if libvlc accepts the id; an ESSelected event for the same id later
    // changes nothing.
    if (libvlc_audio_set_track(m_mediaPlayer, id) != 0) {
        qCWarning(lcPlayback, "VlcPlayer: libvlc_audio_set_track(%d) failed", id);
        return;
    }
    if (m_currentAudioTrack != id) {
        m_currentAudioTrack = id;
        emit currentAudioTrackChanged();
    }
}

void VlcPlayer::setCurrentSubtitleTrack(int id)
{
    if (!m_mediaPlayer)
        return;
    // Same rule as setCurrentAudioTrack, for subtitle (SPU) ids.
    if (libvlc_video_set_spu(m_mediaPlayer, id) != 0) {
        qCWarning(lcPlayback, "VlcPlayer: libvlc_video_set_spu(%d) failed", id);
        return;
    }
    if (m_currentSubtitleTrack != id) {
        m_currentSubtitleTrack = id;
        emit currentSubtitleTrackChanged();
    }
}

void VlcPlayer::setAspectMode(int mode)
{
    // The mode is not range-checked; an unknown id forces no aspect through forcedAspectForMode.
    if (m_aspectMode == mode)
        return;
    m_aspectMode = mode;
    if (m_videoItem)
        m_videoItem->setForcedAspect(forcedAspectForMode(mode));
    emit aspectModeChanged();
}

void VlcPlayer::attachVideoItem(VideoFrameSink *item)
{
    if (!m_mediaPlayer || !item)
        return;
    // A new route is made only for a different item. Earlier routes stay in m_videoRoutes until
    // detachVideoItem clears them, after stopping the player.
    if (m_videoItem != item || m_videoRoutes.empty() || m_videoRoutes.back()->sink != item) {
        auto route = std::make_unique<VideoRoute>();
        route->player = this;
        route->sink = item;
        m_videoRoutes.push_back(std::move(route));
    }
    VideoRoute *route = m_videoRoutes.back().get();
    libvlc_video_set_callbacks(m_mediaPlayer, &VlcPlayer::videoLock, &VlcPlayer::videoUnlock,
                               &VlcPlayer::videoDisplay, route);
    libvlc_video_set_format_callbacks(m_mediaPlayer, &VlcPlayer::videoSetup,
                                      &VlcPlayer::videoCleanup);
    m_videoItem = item;
    // The new item gets the current mode's forced aspect, and its source aspect and visible size
    // are cleared until resolveVideoAspect supplies them.
    item->setForcedAspect(forcedAspectForMode(m_aspectMode));
    item->setSourceAspect(0.0);
    item->setVisibleSize(QSize());
}

void VlcPlayer::detachVideoItem()
{
    // The item is forgotten even when there is no player, so resolveVideoAspect and startMedia
    // stop calling into it.
    m_videoItem = nullptr;
    if (!m_mediaPlayer)
        return;
    // Stopping joins libvlc's video output, so no callback into the item runs after this.
    libvlc_media_player_stop(m_mediaPlayer);
    libvlc_video_set_callbacks(m_mediaPlayer, nullptr, nullptr, nullptr, nullptr);
    libvlc_video_set_format_callbacks(m_mediaPlayer, nullptr, nullptr);
    m_videoRoutes.clear();
}

// Runs only on the GUI thread, from queued posts and timers. Once resolved it returns at once,
// which keeps the per-picture posts cheap.
void VlcPlayer::resolveVideoAspect()
{
    if (!m_mediaPlayer || !m_videoItem || m_aspectResolved)
        return;

    libvlc_media_t *media = libvlc_media_player_get_media(m_mediaPlayer);
    if (!media)
        return;

    double aspect = 0.0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned sarNum = 0;
    unsigned sarDen = 0;
    libvlc_media_track_t **tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media, &tracks);
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t *track = tracks[i];
        if (track->i_type != libvlc_track_video || !track->video)
            continue;
        if (track->video->i_width == 0 || track->video->i_height == 0)
            continue;
        width = track->video->i_width;
        height = track->video->i_height;
        sarNum = track->video->i_sar_num;
        sarDen = track->video->i_sar_den;
        // The shape is width/height times the sample aspect: 720x576 with SAR 64:45 gives 1.25 ×
        // 1.4222 = 1.7778. With a zero SAR term the pixel ratio alone is used.
        aspect = double(width) / double(height);
        if (sarNum != 0 && sarDen != 0)
            aspect *= double(sarNum) / double(sarDen);
        break;
    }
    if (tracks)
        libvlc_media_tracks_release(tracks, count);
    libvlc_media_release(media);

    if (aspect > 0.0) {
        m_aspectResolved = true;
        m_videoItem->setVisibleSize(QSize(int(width), int(height)));
        m_videoItem->setSourceAspect(aspect);
        qCInfo(lcPlayback, "VlcPlayer: video aspect %ux%u SAR %u:%u -> %.4f", width, height, sarNum,
               sarDen, aspect);
        return;
    }

    // While a retry is scheduled, further calls add no second one. Each media gets at most
    // AspectPollLimit retries, AspectPollIntervalMs apart.
    if (m_aspectPollPending)
        return;
    if (m_aspectPollCount < AspectPollLimit) {
        m_aspectPollPending = true;
        ++m_aspectPollCount;
        const quint64 generation = m_aspectGeneration;
        // The timer has this as its context object, so Qt drops the lambda if the player is
        // destroyed first.
        QTimer::singleShot(AspectPollIntervalMs, this, [this, generation] {
            // A retry scheduled for an earlier media must not disturb the current one's count.
            if (generation != m_aspectGeneration)
                return;
            m_aspectPollPending = false;
            resolveVideoAspect();
        });
        return;
    }
    // Giving up marks the aspect resolved with the source aspect still 0.0, which ends all lookups
    // for this media until startMedia resets the state.
    m_aspectResolved = true;
    qCInfo(lcPlayback,
           "VlcPlayer: video aspect unresolved after %d polls; using pixel ratio (manual override "
           "available)",
           AspectPollLimit);
}
