// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// What the desktop is told about the media the player shows: the recording's name and episode
// title, its length and poster, looked up in the local library or in the box's list while a
// network session shows it. Everything here lives on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class LibraryModel;
class RemotePlayback;
class RemoteRecordingsModel;
class VlcPlayer;

struct NowPlaying
{
    QUrl media;           // the player's current media; empty while nothing is shown
    QString name;         // the recording's name, empty when no list knows the media
    QString title;        // its episode title
    QUrl posterUrl;       // a local poster picture, if the recording has one
    qint64 lengthMs = -1; // -1 until the player knows it
    quint64 serial = 0;   // counts the media shown since start-up; tells one track from the next

    friend bool operator==(const NowPlaying &a, const NowPlaying &b)
    {
        return a.media == b.media && a.name == b.name && a.title == b.title &&
               a.posterUrl == b.posterUrl && a.lengthMs == b.lengthMs && a.serial == b.serial;
    }
    friend bool operator!=(const NowPlaying &a, const NowPlaying &b) { return !(a == b); }
};

// The recording metadata map that describes the media: the box's row while a network session
// is active and the box's list has it, otherwise the local library's row (either may be empty).
QVariantMap recordingShowing(bool sessionActive, const QVariantMap &sessionRow,
                             const QVariantMap &libraryRow);

// name, title and poster of a recording metadata map into `nowPlaying`; the rest stays.
void applyRecording(NowPlaying &nowPlaying, const QVariantMap &recording);

// The one line a media control shows: "name – title", the name or the title alone when the
// other is empty, and without either the media's file name (the folder's name for a recording's
// master playlist). Empty while nothing is shown.
QString displayTitle(const NowPlaying &nowPlaying);

// Follows the player and the two recording lists and keeps `current()` up to date.
class NowPlayingTracker : public QObject
{
    Q_OBJECT

public:
    NowPlayingTracker(VlcPlayer &player, LibraryModel &library, RemoteRecordingsModel &recordings,
                      RemotePlayback &session, QObject *parent = nullptr);

    NowPlaying current() const { return m_current; }

signals:
    // Emitted after every real change of current().
    void changed();

private:
    void onMediaChanged();
    void update();

    VlcPlayer &m_player;
    LibraryModel &m_library;
    RemoteRecordingsModel &m_recordings;
    RemotePlayback &m_session;
    NowPlaying m_current;
};
