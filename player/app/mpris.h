// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The media-player remote interface of the desktop (MPRIS 2) in plain values: the texts, maps
// and positions the bus objects of MprisService hand out, worked out from the player's state.
// Positions on the bus are microseconds; the player counts milliseconds.
#pragma once

#include "nowplaying.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

namespace mpris {

inline constexpr char ServiceName[] = "org.mpris.MediaPlayer2.Norplay";
inline constexpr char ObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char RootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char PlayerInterface[] = "org.mpris.MediaPlayer2.Player";
inline constexpr char Identity[] = "Norplay";
// The desktop entry Norplay is installed with, without its ".desktop".
inline constexpr char DesktopEntry[] = "org.norvale.Norplay";

// "Playing", "Paused" or "Stopped": stopped while no media is shown, whatever libvlc says.
QString playbackStatus(bool playing, bool hasMedia);

// The track's id on the bus: one path per media shown, the "no track" path while none is.
QDBusObjectPath trackId(const NowPlaying &nowPlaying);

// The Metadata property: mpris:trackid, xesam:title (displayTitle), mpris:length in microseconds
// once the length is known, and mpris:artUrl for a poster. Empty while nothing is shown.
QVariantMap metadata(const NowPlaying &nowPlaying);

// SetPosition is for the track shown, inside [0, length]; anything else is ignored, as the
// interface asks.
bool acceptsPosition(const QDBusObjectPath &requested, const NowPlaying &nowPlaying,
                     qint64 positionUs);

} // namespace mpris
