// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "librarymodel.h"
#include "librarylog.h"

#include "recordingfolder.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A JSON value as a whole number of seconds: numbers are truncated, numeric text is read as a
// number, anything else gives 0.
int secondsValue(const QJsonValue &v)
{
    double d = 0;
    if (v.isDouble()) {
        d = v.toDouble();
    } else if (v.isString()) {
        bool ok = false;
        d = v.toString().toDouble(&ok);
        if (!ok)
            return 0;
    } else {
        return 0;
    }
    // The bounds allow values that truncate into int range: 2147483647.9 gives INT_MAX. 3e9, NaN
    // and infinities give 0. Example: 1799.9 gives 1799, and "42.5" gives 42.
    if (!std::isfinite(d) || d >= double(std::numeric_limits<int>::max()) + 1.0 ||
        d <= double(std::numeric_limits<int>::min()) - 1.0)
        return 0;
    return int(d);
}

} // namespace

LibraryModel::LibraryModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void LibraryModel::setLibraryRoot(const QUrl &url)
{
    // Setting the same root again does not rescan.
    if (url == m_root)
        return;
    m_root = url;
    emit libraryRootChanged();
    refresh();
}

void LibraryModel::refresh()
{
    // The whole list is replaced, so the model is reset rather than updated row by row.
    // countChanged is emitted even when the count is unchanged.
    beginResetModel();
    m_rows = scanLibrary(m_root, m_rows, &m_cache);
    endResetModel();
    emit countChanged();
    qCDebug(lcLibrary) << "LibraryModel::refresh() loaded" << m_rows.size() << "records from"
                       << m_root.toLocalFile();
}

QList<LocalRecording>
LibraryModel::scanLibrary(const QUrl &root, const QList<LocalRecording> &previous, ScanCache *cache)
{
    QList<LocalRecording> rows;
    ScanCache earlier;
    // The old cache is moved out, so *cache ends up with only the folders of this scan; an early
    // return below leaves it empty.
    if (cache)
        earlier.swap(*cache);
    if (!root.isValid() || !root.isLocalFile())
        return rows;
    const QString rootPath = root.toLocalFile();
    QDir dir(rootPath);
    if (!dir.exists()) {
        qCWarning(lcLibrary) << "LibraryModel: library root does not exist:" << rootPath;
        return rows;
    }
    // Hidden folders are scanned too.
    QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    std::sort(names.begin(), names.end()); // plain case-sensitive order
    // One deadline for the whole scan. Once it has run out, later folders get a wait of 0.
    QDeadlineTimer budget(ScanBusyBudgetMs);
    for (const QString &name : std::as_const(names)) {
        const QString folder = dir.absoluteFilePath(name);
        LocalRecording r;
        FolderStamp stamp;
        qint64 readAt = 0;
        // The stamp is taken before the database is read, so a write during the read changes the
        // files after the stamp and spoils the cache match next time.
        if (cache) {
            stamp = FolderStamp::of(recfolder::metadataPath(folder));
            const auto known = earlier.constFind(folder);
            // Example: files last modified at t=1000 ms and read at t=5000 ms; 1000 < 5000−3000,
            // so the row is reused. If read at t=3500, 1000 is not below 500, so the folder is
            // read again.
            if (stamp.usable && known != earlier.constEnd() && known->stamp == stamp &&
                stamp.lastModifiedMs() < known->readAtMs - SettledMs) {
                r = known->record;
                // The playlist and poster can appear without the database changing, so they are
                // looked up on every scan.
                setFolderFiles(folder, r);
                rows.append(r);
                // The original readAtMs is kept, so settling is still measured from the first
                // read.
                cache->insert(folder, *known);
                continue;
            }
            readAt = QDateTime::currentMSecsSinceEpoch();
        }
        // Example: 600 ms of budget left gives a wait of 250; 100 left gives 100; an expired
        // budget gives 0.
        const int wait = int(std::clamp<qint64>(budget.remainingTime(), 0, PerFolderBusyMs));
        switch (readRecording(folder, r, wait)) {
        case ReadResult::Recording:
            rows.append(r);
            // Only folders with a usable stamp are cached, so a folder with a linked companion
            // file is opened on every scan.
            if (cache && stamp.usable)
                cache->insert(folder, CachedRow{stamp, readAt, r});
            break;
        case ReadResult::NotRecording:
            break;
        // A busy folder is never cached, so the next scan reads it again. Its old row is found by
        // path in previous.
        case ReadResult::Busy: {
            const auto known =
                std::find_if(previous.cbegin(), previous.cend(),
                             [&](const LocalRecording &p) { return p.path == folder; });
            if (known != previous.cend()) {
                qCWarning(lcLibrary)
                    << "LibraryModel: database locked, keeping the last listing of" << folder;
                rows.append(*known);
            } else {
                qCWarning(lcLibrary)
                    << "LibraryModel: database locked, not listed until the next refresh:"
                    << folder;
            }
            break;
        }
        }
    }
    // Stable, so rows with equal name, season and episode keep the sorted folder-name order from
    // above.
    std::stable_sort(rows.begin(), rows.end(), lessThan);
    return rows;
}

bool LibraryModel::lessThan(const LocalRecording &a, const LocalRecording &b)
{
    // "news" and "News" compare equal here, and season then decides.
    const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    if (byName != 0)
        return byName < 0;
    if (a.season != b.season)
        return a.season < b.season;
    return a.episode < b.episode;
}

bool LibraryModel::readRecording(const QString &folder, LocalRecording &record)
{
    // A Busy result also gives false here.
    return readRecording(folder, record, PerFolderBusyMs) == ReadResult::Recording;
}

LibraryModel::ReadResult LibraryModel::readRecording(const QString &folder, LocalRecording &record,
                                                     int busyTimeoutMs)
{
    const QString db = recfolder::metadataPath(folder);
    // A folder without the metadata file is skipped without a log entry.
    if (!QFileInfo(db).isFile())
        return ReadResult::NotRecording;
    // A folder whose companion file is a symbolic link is not opened at all.
    if (const QString link = recfolder::linkedCompanionFile(db); !link.isEmpty()) {
        qCWarning(lcLibrary) << "LibraryModel: not opening" << db << ": its companion file" << link
                             << "is a symbolic link";
        return ReadResult::NotRecording;
    }

    QByteArray infoBytes;
    QByteArray stateBytes;
    {
        recfolder::ReadConnection conn(QStringLiteral("libscan-"), db, busyTimeoutMs);
        if (!conn.open()) {
            // A failed open is not reported as Busy: infoBytes stays empty and the folder counts
            // as NotRecording.
            qCWarning(lcLibrary) << "LibraryModel: cannot open" << db << ":" << conn.errorText();
        } else {
            QSqlQuery q(conn.database());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT Json FROM info WHERE ID=1"))) {
                // Only a busy error aborts the read here; other query errors are logged and the
                // folder is dropped below.
                if (recfolder::isBusyError(q.lastError()))
                    return ReadResult::Busy;
                qCWarning(lcLibrary)
                    << "LibraryModel: query failed for" << db << ":" << q.lastError().text();
            } else if (q.next()) {
                infoBytes = q.value(0).toByteArray();
            }
            // Without info the folder is skipped anyway; a locked file would only make the
            // scan wait a second time.
            if (!infoBytes.isEmpty()) {
                // A state query failure that is not a busy error leaves stateBytes empty, and the
                // length comes from the programme.
                if (q.exec(QStringLiteral("SELECT Json FROM state WHERE ID=1"))) {
                    if (q.next())
                        stateBytes = q.value(0).toByteArray();
                } else if (recfolder::isBusyError(q.lastError())) {
                    // Without state the length would silently fall back to the programme's.
                    return ReadResult::Busy;
                }
            }
        }
    }
    if (infoBytes.isEmpty())
        return ReadResult::NotRecording;

    bool ok = false;
    QString parseError;
    const QJsonObject info = recfolder::parseJsonObject(infoBytes, &ok, &parseError);
    if (!ok) {
        qCWarning(lcLibrary) << "LibraryModel: JSON parse failed for" << db << ":" << parseError;
        return ReadResult::NotRecording;
    }
    const QJsonObject program = info.value(QStringLiteral("program")).toObject();
    const QJsonObject channel = info.value(QStringLiteral("channel")).toObject();
    record.name = program.value(QStringLiteral("name")).toString();
    record.title = program.value(QStringLiteral("title")).toString();
    record.description = program.value(QStringLiteral("description")).toString();

    const QJsonObject state = recfolder::parseJsonObject(stateBytes);
    const QJsonValue numSeconds = state.value(QStringLiteral("num_seconds"));
    // A num_seconds that is present and not null wins: state 1795 with programme duration 1800
    // gives 1795.
    record.duration = secondsValue(!numSeconds.isUndefined() && !numSeconds.isNull()
                                       ? numSeconds
                                       : program.value(QStringLiteral("duration")));

    // toVariant() turns a JSON number 3 into "3"; a string such as "03" is kept as written. Season
    // 3 with episode 7 gives "S3E7".
    const QString season = program.value(QStringLiteral("season_num")).toVariant().toString();
    const QString episode = program.value(QStringLiteral("episode_num")).toVariant().toString();
    if (!season.isEmpty() && !episode.isEmpty())
        record.seasonEpisode = QStringLiteral("S%1E%2").arg(season, episode);
    // A season or episode that is not a base-10 integer leaves that field as it was in record.
    bool isInt = false;
    if (const int s = season.toInt(&isInt, 10); isInt)
        record.season = s;
    if (const int e = episode.toInt(&isInt, 10); isInt)
        record.episode = e;

    record.recordedAt = recfolder::parseStartTime(program.value(QStringLiteral("start_time")));

    const recfolder::ChannelId id =
        recfolder::parseChannelId(channel.value(QStringLiteral("id")).toString());
    if (id.valid) {
        // Example: major 7, minor 1, ATSC version 3 gives "7.1 (ATSC-3)".
        record.channel =
            QStringLiteral("%1.%2 (ATSC-%3)").arg(id.major).arg(id.minor).arg(id.atscVersion);
        record.atscVersion = id.atscVersion;
    }

    // The URL is set even when the playlist is missing; hasPlaylist tells whether it exists.
    record.masterUrl =
        QUrl::fromLocalFile(folder + QLatin1Char('/') + recfolder::MasterPlaylistName);
    record.path = folder;
    setFolderFiles(folder, record);
    return ReadResult::Recording;
}

void LibraryModel::setFolderFiles(const QString &folder, LocalRecording &record)
{
    record.hasPlaylist =
        QFileInfo::exists(folder + QLatin1Char('/') + recfolder::MasterPlaylistName);
    const QString poster = folder + QLatin1Char('/') + recfolder::PosterFileName;
    record.posterUrl = QFileInfo::exists(poster) ? QUrl::fromLocalFile(poster) : QUrl();
}

LibraryModel::FolderStamp LibraryModel::FolderStamp::of(const QString &dbPath)
{
    FolderStamp s;
    const QFileInfo db(dbPath);
    const QFileInfo journal(dbPath + QStringLiteral("-journal"));
    const QFileInfo wal(dbPath + QStringLiteral("-wal"));
    const QFileInfo shm(dbPath + QStringLiteral("-shm"));
    // The -shm file is only checked for a link. Its size and time are not part of the stamp.
    s.usable = db.isFile() && !db.isSymLink() && !journal.isSymLink() && !wal.isSymLink() &&
               !shm.isSymLink();
    if (!s.usable)
        return s;
    s.dbSize = db.size();
    s.dbModifiedMs = db.lastModified().toMSecsSinceEpoch();
    // The change time also moves when the file is replaced with its old modification time kept.
    s.dbChangedMs = db.metadataChangeTime().toMSecsSinceEpoch();
    if (journal.exists()) {
        s.journalSize = journal.size();
        s.journalModifiedMs = journal.lastModified().toMSecsSinceEpoch();
    }
    if (wal.exists()) {
        s.walSize = wal.size();
        s.walModifiedMs = wal.lastModified().toMSecsSinceEpoch();
    }
    return s;
}

qint64 LibraryModel::FolderStamp::lastModifiedMs() const
{
    // A missing journal or write-ahead log keeps its time at 0, so the database's own time counts.
    return std::max({dbModifiedMs, journalModifiedMs, walModifiedMs});
}

bool LibraryModel::FolderStamp::operator==(const FolderStamp &o) const
{
    return usable == o.usable && dbSize == o.dbSize && dbModifiedMs == o.dbModifiedMs &&
           dbChangedMs == o.dbChangedMs && journalSize == o.journalSize &&
           journalModifiedMs == o.journalModifiedMs && walSize == o.walSize &&
           walModifiedMs == o.walModifiedMs;
}

int LibraryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryModel::roleValue(const LocalRecording &r, int role)
{
    switch (role) {
    case NameRole:
        return r.name;
    case TitleRole:
        return r.title;
    case SeasonEpisodeRole:
        return r.seasonEpisode;
    case ChannelRole:
        return r.channel;
    case DescriptionRole:
        return r.description;
    case MasterUrlRole:
        return r.masterUrl;
    case PathRole:
        return r.path;
    case HasPlaylistRole:
        return r.hasPlaylist;
    case AtscVersionRole:
        return r.atscVersion;
    case RecordedAtRole:
        // An unparsed recording time gives an invalid QVariant, which QML sees as undefined.
        return r.recordedAt.isValid() ? QVariant(r.recordedAt) : QVariant();
    case DurationRole:
        return r.duration;
    case PosterUrlRole:
        return r.posterUrl;
    default:
        return {};
    }
}

QVariant LibraryModel::data(const QModelIndex &index, int role) const
{
    // Rows outside the list give an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    return roleValue(m_rows.at(index.row()), role);
}

QHash<int, QByteArray> LibraryModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {TitleRole, "title"},
        {SeasonEpisodeRole, "seasonEpisode"},
        {ChannelRole, "channel"},
        {DescriptionRole, "description"},
        {MasterUrlRole, "masterUrl"},
        {PathRole, "path"},
        {HasPlaylistRole, "hasPlaylist"},
        {AtscVersionRole, "atscVersion"},
        {RecordedAtRole, "recordedAt"},
        {DurationRole, "duration"},
        {PosterUrlRole, "posterUrl"},
    };
}

QVariantMap LibraryModel::recordingForUrl(const QUrl &url) const
{
    // Linear search by master playlist URL; the first matching row wins.
    for (const LocalRecording &r : m_rows) {
        if (r.masterUrl != url)
            continue;
        QVariantMap map;
        // The map's keys are the role names, such as "name", "title" and "posterUrl". atscVersion
        // is not included.
        for (int role :
             {NameRole, TitleRole, SeasonEpisodeRole, ChannelRole, DescriptionRole, MasterUrlRole,
              PathRole, HasPlaylistRole, DurationRole, RecordedAtRole, PosterUrlRole})
            map.insert(QString::fromLatin1(roleNames().value(role)), roleValue(r, role));
        return map;
    }
    // An empty map when no row plays from this URL.
    return {};
}

void LibraryModel::markPlaylistGenerated(const QString &path)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).path != path)
            continue;
        // Only this one role changes and no rescan happens. The first row with the path is
        // updated.
        m_rows[i].hasPlaylist = true;
        const QModelIndex idx = index(i);
        emit dataChanged(idx, idx, {HasPlaylistRole});
        return;
    }
    qCWarning(lcLibrary) << "LibraryModel::markPlaylistGenerated: no row matches" << path;
}
