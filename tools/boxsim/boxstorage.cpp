// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "boxstorage.h"

#include <recordingfolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Milliseconds, passed to each read-only metadata connection.
constexpr int kReadBusyMs = 2000;

// Rows 1 of info and state, as JSON objects; false when the folder is not a recording.
bool readMetadata(const QString &folder, QJsonObject *info, QJsonObject *state)
{
    const QString dbPath = recfolder::metadataPath(folder);
    // A folder counts as a recording only when its metadata file exists and linkedCompanionFile
    // returns empty for it.
    if (!QFileInfo(dbPath).isFile() || !recfolder::linkedCompanionFile(dbPath).isEmpty())
        return false;
    QByteArray infoBytes;
    QByteArray stateBytes;
    {
        recfolder::ScopedConnection conn(QStringLiteral("boxsim-"), dbPath,
                                         recfolder::ScopedConnection::Access::ReadOnly,
                                         kReadBusyMs);
        if (!conn.open())
            return false;
        QSqlQuery q(conn.database());
        // Row 1 of info is required. Row 1 of state is optional; without it stateBytes stays
        // empty.
        if (!q.exec(QStringLiteral("SELECT Json FROM info WHERE ID=1")) || !q.next())
            return false;
        infoBytes = q.value(0).toByteArray();
        if (q.exec(QStringLiteral("SELECT Json FROM state WHERE ID=1")) && q.next())
            stateBytes = q.value(0).toByteArray();
    }
    bool ok = false;
    *info = recfolder::parseJsonObject(infoBytes, &ok);
    if (!ok)
        return false;
    *state = recfolder::parseJsonObject(stateBytes);
    return true;
}

qint64 fileSize(const QString &path)
{
    const QFileInfo fi(path);
    // Gives 0 for a path that is missing or not a regular file, so absent files add nothing to
    // numBytes.
    return fi.isFile() ? fi.size() : 0;
}

} // namespace

bool BoxStorage::load(const QString &dir, QString *error)
{
    // Cleared first, so a failed load leaves no recordings. An empty dir means no storage and
    // succeeds with none.
    m_recordings.clear();
    m_root.clear();
    if (dir.isEmpty())
        return true;
    const QFileInfo rootInfo(dir);
    if (!rootInfo.isDir()) {
        *error = QStringLiteral("storage %1 is not a folder").arg(dir);
        return false;
    }
    // The canonical root lets resolveDownload compare canonical paths by prefix.
    m_root = rootInfo.canonicalFilePath();
    // Subfolders are read in name order. Skipped folders use no number, so play ids run without
    // gaps from 1 and record ids are 1000 plus the play id: folders a, b (not a recording) and c
    // give a play 1/record 1001 and c play 2/record 1002.
    QStringList names = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    quint32 next = 1;
    for (const QString &name : std::as_const(names)) {
        BoxRecording r;
        r.basename = name;
        r.folder = m_root + QLatin1Char('/') + name;
        if (!readMetadata(r.folder, &r.info, &r.state))
            continue;
        r.playId = next;
        r.recordId = 1000 + next;
        ++next;
        const QJsonValue position = r.state.value(QStringLiteral("position"));
        // Taken only when the state holds a number; otherwise 0.
        r.position = position.isDouble() ? position.toInt() : 0;
        r.hasPoster = QFileInfo(r.folder + QLatin1Char('/') + recfolder::PosterFileName).isFile();
        // The total size counts the metadata, video, audio and poster files.
        r.numBytes = fileSize(recfolder::metadataPath(r.folder));
        const QString video = recfolder::findVideoFile(r.folder);
        if (!video.isEmpty())
            r.numBytes += fileSize(r.folder + QLatin1Char('/') + video);
        const QMap<int, QString> audio = recfolder::findAudioFiles(r.folder);
        for (const QString &file : audio)
            r.numBytes += fileSize(r.folder + QLatin1Char('/') + file);
        if (r.hasPoster)
            r.numBytes += fileSize(r.folder + QLatin1Char('/') + recfolder::PosterFileName);
        m_recordings.append(r);
    }
    return true;
}

// Linear search. The returned pointer points into m_recordings and lasts until the next load.
BoxRecording *BoxStorage::find(quint32 playId)
{
    for (BoxRecording &r : m_recordings) {
        if (r.playId == playId)
            return &r;
    }
    return nullptr;
}

const BoxRecording *BoxStorage::find(quint32 playId) const
{
    return const_cast<BoxStorage *>(this)->find(playId);
}

QJsonObject listEntry(const BoxRecording &recording, const QString &drivePrefix,
                      const QString &posterBase)
{
    const QJsonObject program = recording.info.value(QStringLiteral("program")).toObject();
    QJsonObject e;
    e.insert(QStringLiteral("play_id"), qint64(recording.playId));
    e.insert(QStringLiteral("record_id"), qint64(recording.recordId));
    // Only program keys that are present and not null are copied into the entry.
    for (const char *key : {"name", "title", "description", "season_num", "episode_num"}) {
        const QJsonValue v = program.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            e.insert(QLatin1String(key), v);
    }
    const QDateTime start = recfolder::parseStartTime(program.value(QStringLiteral("start_time")));
    // The start time goes out as seconds since the epoch, and only when it parses.
    if (start.isValid())
        e.insert(QStringLiteral("start_time"), start.toSecsSinceEpoch());
    const QJsonValue duration = program.value(QStringLiteral("duration"));
    if (duration.isDouble())
        e.insert(QStringLiteral("duration"), duration.toInt());
    const QJsonValue numSeconds = recording.state.value(QStringLiteral("num_seconds"));
    if (numSeconds.isDouble())
        e.insert(QStringLiteral("num_seconds"), numSeconds.toInt());
    const recfolder::ChannelId channel =
        recfolder::parseChannelId(recording.info.value(QStringLiteral("channel"))
                                      .toObject()
                                      .value(QStringLiteral("id"))
                                      .toString());
    if (channel.valid) {
        e.insert(QStringLiteral("chan_major"), channel.major);
        e.insert(QStringLiteral("chan_minor"), channel.minor);
        // A protocol is given only for ATSC versions 1 and 3.
        if (channel.atscVersion == 1 || channel.atscVersion == 3)
            e.insert(QStringLiteral("protocol"),
                     QStringLiteral("ATSC-%1").arg(channel.atscVersion));
    }
    e.insert(QStringLiteral("position"), recording.position);
    e.insert(QStringLiteral("thumb_name"),
             QStringLiteral("thumbnails/rec_%1.jpg").arg(recording.recordId));
    // A poster link is given only when the poster file exists and a base is set.
    if (recording.hasPoster && !posterBase.isEmpty())
        e.insert(QStringLiteral("poster"), QString(posterBase + QString::number(recording.playId)));
    e.insert(QStringLiteral("drive_path"), QString(drivePrefix + recording.basename));
    e.insert(QStringLiteral("num_bytes"), recording.numBytes);
    return e;
}

QByteArray BoxStorage::listJson(const QString &posterBase) const
{
    // For a root of /data/recs the prefix is "/media/recs/", and drive_path becomes that prefix
    // plus the folder name.
    const QString prefix = QStringLiteral("/media/%1/").arg(QFileInfo(m_root).fileName());
    QJsonArray rows;
    for (const BoxRecording &r : m_recordings)
        rows.append(listEntry(r, prefix, posterBase));
    QJsonObject doc;
    doc.insert(QStringLiteral("recordings"), rows);
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

QString BoxStorage::resolveDownload(const QString &path) const
{
    // Accepts only relative paths of non-empty parts other than "." and "..". "show/video.ts"
    // passes; "a//b", "../x", "/x" and "c:x" give an empty result.
    if (m_root.isEmpty() || path.isEmpty() || path.startsWith(QLatin1Char('/')) ||
        path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')) ||
        path.contains(QChar(0)))
        return {};
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    }
    const QFileInfo file(m_root + QLatin1Char('/') + path);
    if (!file.isFile())
        return {};
    // A link inside the storage must not lead out of it.
    const QString canonical = file.canonicalFilePath();
    if (!canonical.startsWith(m_root + QLatin1Char('/')))
        return {};
    return canonical;
}

FilePiece readFilePiece(const QString &path, qint64 offset, qint64 length, qsizetype before,
                        qsizetype after)
{
    // `ok` turns false only when opening or seeking fails. An offset at or past the end, or a
    // length of 0 or less, gives ok with the size and no bytes. For example, with size 1000,
    // offset 900, length 500, before 16 and after 1, want is 100 and the buffer holds 117 bytes.
    FilePiece piece;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return piece;
    piece.size = file.size();
    piece.ok = true;
    if (offset >= piece.size || length <= 0)
        return piece;
    if (!file.seek(offset)) {
        piece.ok = false;
        return piece;
    }
    const qint64 want = std::min(length, piece.size - offset);
    // Left uninitialised; the padding on both sides is zeroed explicitly.
    piece.bytes = QByteArray(before + qsizetype(want) + after, Qt::Uninitialized);
    char *data = piece.bytes.data();
    std::fill_n(data, before, '\0');
    qint64 got = 0;
    while (got < want) {
        const qint64 n = file.read(data + before + got, want - got);
        if (n <= 0)
            break; // the file shrank meanwhile: send what there is
        got += n;
    }
    // Nothing read: the bytes stay empty while ok remains true.
    if (got == 0) {
        piece.bytes.clear();
        return piece;
    }
    piece.bytes.truncate(before + qsizetype(got) + after);
    std::fill_n(data + before + got, after, '\0');
    return piece;
}
