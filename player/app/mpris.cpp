// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "mpris.h"

namespace mpris {

// The media check wins over the playing flag: playing true with no media still gives "Stopped",
// and "Paused" is reported only while media is present.
QString playbackStatus(bool playing, bool hasMedia)
{
    if (!hasMedia)
        return QStringLiteral("Stopped");
    return playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QDBusObjectPath trackId(const NowPlaying &nowPlaying)
{
    // The serial goes into the path, so successive media get different track ids. acceptsPosition
    // relies on this to reject a SetPosition aimed at an earlier track.
    if (nowPlaying.media.isEmpty())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return QDBusObjectPath(QStringLiteral("/org/norvale/Norplay/Track/%1").arg(nowPlaying.serial));
}

QVariantMap metadata(const NowPlaying &nowPlaying)
{
    QVariantMap map;
    // With no media the map stays empty, with not even mpris:trackid in it.
    if (nowPlaying.media.isEmpty())
        return map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(nowPlaying)));
    map.insert(QStringLiteral("xesam:title"), displayTitle(nowPlaying));
    // An unknown length (0 or less) is left out. The value is widened to qlonglong before scaling
    // to microseconds: 90000 ms gives 90000000.
    if (nowPlaying.lengthMs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(nowPlaying.lengthMs) * 1000);
    if (nowPlaying.posterUrl.isValid() && !nowPlaying.posterUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), nowPlaying.posterUrl.toString());
    return map;
}

bool acceptsPosition(const QDBusObjectPath &requested, const NowPlaying &nowPlaying,
                     qint64 positionUs)
{
    // Both ends of the range count. With a length of 60000 ms, positions 0 through 60000000 µs are
    // accepted and 60000001 is refused. An unknown length refuses every position.
    if (nowPlaying.media.isEmpty() || requested != trackId(nowPlaying))
        return false;
    if (positionUs < 0 || nowPlaying.lengthMs <= 0)
        return false;
    return positionUs <= nowPlaying.lengthMs * 1000;
}

} // namespace mpris
