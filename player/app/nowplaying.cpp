// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "nowplaying.h"

#include "librarymodel.h"
#include "remoteplayback.h"
#include "remoterecordingsmodel.h"
#include "vlcplayer.h"

#include <QDir>
#include <QFileInfo>

QVariantMap recordingShowing(bool sessionActive, const QVariantMap &sessionRow,
                             const QVariantMap &libraryRow)
{
    // While a session is active but the box's list has no row for its play id, the library's row
    // for the same media URL is used, so local metadata still shows.
    if (sessionActive && !sessionRow.isEmpty())
        return sessionRow;
    return libraryRow;
}

void applyRecording(NowPlaying &nowPlaying, const QVariantMap &recording)
{
    // A key missing from the map converts to an empty string or URL, so an empty map clears name,
    // title and poster.
    nowPlaying.name = recording.value(QStringLiteral("name")).toString();
    nowPlaying.title = recording.value(QStringLiteral("title")).toString();
    nowPlaying.posterUrl = recording.value(QStringLiteral("posterUrl")).toUrl();
}

QString displayTitle(const NowPlaying &nowPlaying)
{
    // Whitespace-only parts count as empty: name "News" with title "  " gives just "News".
    const QString name = nowPlaying.name.trimmed();
    const QString title = nowPlaying.title.trimmed();
    if (!name.isEmpty() && !title.isEmpty())
        return name + QStringLiteral(" – ") + title;
    if (!name.isEmpty())
        return name;
    if (!title.isEmpty())
        return title;
    if (nowPlaying.media.isEmpty())
        return QString();
    const QFileInfo file(nowPlaying.media.path());
    // A recording's master playlist is named the same in every folder; the folder names it.
    if (file.fileName() == QLatin1String("master.m3u8") && !file.dir().dirName().isEmpty() &&
        file.dir().dirName() != QLatin1String("."))
        return file.dir().dirName();
    return file.fileName().isEmpty() ? nowPlaying.media.toString() : file.fileName();
}

NowPlayingTracker::NowPlayingTracker(VlcPlayer &player, LibraryModel &library,
                                     RemoteRecordingsModel &recordings, RemotePlayback &session,
                                     QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_library(library)
    , m_recordings(recordings)
    , m_session(session)
{
    // The network session connected itself to the player first, so on a change of media it is
    // already active here when it shows that media.
    connect(&player, &VlcPlayer::currentMediaChanged, this, &NowPlayingTracker::onMediaChanged);
    connect(&player, &VlcPlayer::lengthChanged, this, &NowPlayingTracker::update);
    connect(&session, &RemotePlayback::activeChanged, this, &NowPlayingTracker::update);
    // A list that is loaded again may now know what plays.
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(&library),
                                      static_cast<QAbstractItemModel *>(&recordings)}) {
        connect(model, &QAbstractItemModel::modelReset, this, &NowPlayingTracker::update);
        connect(model, &QAbstractItemModel::dataChanged, this, &NowPlayingTracker::update);
    }
    // Sets the starting state: the serial becomes 1 if the player already has media.
    onMediaChanged();
}

void NowPlayingTracker::onMediaChanged()
{
    // Clearing the media keeps the serial, and each new media raises it, so a later track gets a
    // new serial even with the same URL.
    if (!m_player.currentMedia().isEmpty())
        ++m_current.serial;
    update();
}

void NowPlayingTracker::update()
{
    // Built fresh each time, so with no media every field but the serial returns to its default.
    NowPlaying next;
    next.serial = m_current.serial;
    next.media = m_player.currentMedia();
    if (!next.media.isEmpty()) {
        // A length of zero or less is reported as -1, "not known yet".
        next.lengthMs = m_player.length() > 0 ? m_player.length() : -1;
        const bool sessionActive = m_session.active();
        // The box's list is only asked while the session is active.
        applyRecording(next, recordingShowing(sessionActive,
                                              sessionActive ? m_recordings.recordingForPlayId(
                                                                  m_session.activePlayId())
                                                            : QVariantMap(),
                                              m_library.recordingForUrl(next.media)));
    }
    // Model signals for unrelated rows land here too; comparing first means changed() fires only
    // when a field really differs.
    if (next == m_current)
        return;
    m_current = next;
    emit changed();
}
