// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "recordingfolder.h"
#include "librarylog.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <QtEndian>

#include <cmath>

namespace recfolder {

namespace {

const QRegularExpression &videoPattern()
{
    // Matches "video1" alone or with one alphanumeric extension; capture 1 is the extension, empty
    // when there is none.
    static const QRegularExpression re(QStringLiteral("^video1(?:\\.([A-Za-z0-9]+))?$"));
    return re;
}

const QRegularExpression &audioPattern()
{
    // Capture 1 is the track's digits, capture 2 the extension.
    static const QRegularExpression re(QStringLiteral("^audio(\\d+)(?:\\.([A-Za-z0-9]+))?$"));
    return re;
}

bool isPlaylistExtension(const QString &ext)
{
    // Generated playlists sit in the same folder, so a name such as "audio1.m3u8" must not be
    // taken for media; case is ignored.
    return ext.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0;
}

// Regular files of dir in the order the file system lists them.
QStringList regularFiles(const QString &dir)
{
    QStringList names;
    // Hidden and system files are listed too, so a recording's files are found whatever attributes
    // they carry.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isFile())
            names.append(it.fileName());
    }
    return names;
}

QDateTime fromEpochNumber(qint64 n)
{
    // Above 100000000000 the number is taken as milliseconds; seconds beyond the range that
    // milliseconds can hold are rejected rather than overflowed.
    if (n > 100000000000LL)
        return QDateTime::fromMSecsSinceEpoch(n).toLocalTime();
    if (n < -9000000000000000LL / 1000)
        return {};
    return QDateTime::fromSecsSinceEpoch(n).toLocalTime();
}

} // namespace

QString metadataPath(const QString &folder)
{
    return folder + QLatin1Char('/') + MetadataFileName;
}

QList<qint64> decodeRanges(const QByteArray &blob)
{
    QList<qint64> out;
    // Each value is 8 little-endian bytes; a tail shorter than 8 is ignored, so a 20-byte blob
    // gives 2 values and an empty one none.
    const qsizetype n = blob.size() / 8;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(qFromLittleEndian<qint64>(blob.constData() + 8 * i));
    return out;
}

QString findVideoFile(const QString &dir)
{
    // With several matching names the first in listing order wins, so which one is not fixed.
    for (const QString &name : regularFiles(dir)) {
        const auto m = videoPattern().match(name);
        if (m.hasMatch() && !isPlaylistExtension(m.captured(1)))
            return name;
    }
    return {};
}

QMap<int, QString> findAudioFiles(const QString &dir)
{
    QMap<int, QString> out;
    // "audio01" and "audio1" both give track 1, and the one listed later replaces the earlier in
    // the map; digits too many for an int fail the conversion and the file is skipped.
    for (const QString &name : regularFiles(dir)) {
        const auto m = audioPattern().match(name);
        if (!m.hasMatch() || isPlaylistExtension(m.captured(2)))
            continue;
        bool ok = false;
        const int track = m.captured(1).toInt(&ok, 10);
        if (ok)
            out.insert(track, name);
    }
    return out;
}

ChannelId parseChannelId(const QString &hex)
{
    ChannelId c;
    bool ok = false;
    const quint64 v = hex.toULongLong(&ok, 16);
    // A string that is not hex or overflows 64 bits leaves the id invalid.
    if (!ok)
        return c;
    c.valid = true;
    // The top 4 bits give the version, bits 12 to 23 the major number and the low 12 bits the
    // minor; bits 24 to 59 are not read.
    c.atscVersion = int(v >> 60);
    c.major = int((v >> 12) & 0xfff);
    c.minor = int(v & 0xfff);
    return c;
}

QDateTime parseStartTime(const QJsonValue &value)
{
    // A string is tried as an ISO date first, then as a whole decimal number of seconds or
    // milliseconds; anything else, and any other JSON type, gives an invalid time.
    if (value.isString()) {
        const QString text = value.toString();
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
        if (iso.isValid())
            return iso.toLocalTime();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok, 10);
        return ok ? fromEpochNumber(n) : QDateTime();
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Truncation of a value outside the 64-bit range would be undefined.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return {};
        // A fractional number is truncated toward zero.
        return fromEpochNumber(qint64(d));
    }
    return {};
}

QJsonObject parseJsonObject(const QByteArray &bytes, bool *ok, QString *error)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // A document that parses but is an array counts as a failure and gives an empty object.
    const bool good = !doc.isNull() && doc.isObject();
    if (ok)
        *ok = good;
    // The error text is written even on success, as the parser's no-error text.
    if (error)
        *error = err.errorString();
    return good ? doc.object() : QJsonObject();
}

QString linkedCompanionFile(const QString &dbPath)
{
    // Returns the first companion name, in this order, that is a link, or empty when none is.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString path = dbPath + QLatin1String(suffix);
        if (QFileInfo(path).isSymLink())
            return path;
    }
    return {};
}

bool isLinkOrNotRegularFile(const QString &path)
{
    const QFileInfo info(path);
    // A dangling link does not exist() but is still a link.
    return info.isSymLink() || (info.exists() && !info.isFile());
}

ScopedConnection::ScopedConnection(const QString &prefix, const QString &dbPath, Access access,
                                   int busyTimeoutMs)
    : m_name(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // The UUID makes each connection name unique, so connections opened at once on several threads
    // do not replace each other in Qt's connection registry.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    const QString timeout = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (access == Access::ReadOnly) {
        m_db.setDatabaseName(dbPath);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;") + timeout);
    } else {
        // The driver's read-write mode would create a missing file; the URI form with mode=rw
        // opens an existing one only.
        m_db.setDatabaseName(QUrl::fromLocalFile(dbPath).toString(QUrl::FullyEncoded) +
                             QStringLiteral("?mode=rw"));
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;") + timeout);
    }
}

ScopedConnection::~ScopedConnection()
{
    m_db.close();
    // Dropping the member's handle before removeDatabase leaves no copy of the connection in use;
    // queries made on it must already be gone.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool ScopedConnection::open()
{
    return m_db.open();
}

QString ScopedConnection::errorText() const
{
    return m_db.lastError().text();
}

// Starts with a read-only connection on the file itself; prefix, path and timeout are kept to
// build another connection later.
ReadConnection::ReadConnection(const QString &prefix, const QString &dbPath, int busyTimeoutMs)
    : m_prefix(prefix)
    , m_dbPath(dbPath)
    , m_busyTimeoutMs(busyTimeoutMs)
    , m_connection(std::make_unique<ScopedConnection>(
          prefix, dbPath, ScopedConnection::Access::ReadOnly, busyTimeoutMs))
{}

ReadConnection::~ReadConnection() = default;

bool ReadConnection::open()
{
    if (!m_connection->open())
        return false;
    // Only a journal that is there and not empty can be hot; then the first read tells.
    if (QFileInfo(m_dbPath + QStringLiteral("-journal")).size() <= 0)
        return true;
    {
        QSqlQuery probe(m_connection->database());
        // A successful read, or a failure for any other reason, keeps the direct connection; only
        // a hot-journal failure goes on to the copy.
        if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) ||
            !isHotJournalError(probe.lastError()))
            return true;
    }
    qCInfo(lcLibrary) << "ReadConnection: an interrupted write left a hot journal beside"
                      << m_dbPath << "— reading a rolled-back copy";
    // The direct connection is closed before the files are copied.
    m_connection.reset();
    m_copy = std::make_unique<QTemporaryDir>();
    // The copy keeps the database's file name so its journal, copied beside it as that name plus
    // "-journal", is the one SQLite finds and rolls back when the copy opens read-write; the
    // user's files stay unchanged, and the member keeps the temporary folder on disk while the
    // copy is used.
    const QString copy = m_copy->filePath(MetadataFileName);
    if (!m_copy->isValid() || !QFile::copy(m_dbPath, copy) ||
        !QFile::copy(m_dbPath + QStringLiteral("-journal"), copy + QStringLiteral("-journal"))) {
        m_error = QCoreApplication::translate("ReadConnection",
                                              "the database has an interrupted write that could "
                                              "not be rolled back in a copy");
        // A fresh read-only connection on the original keeps database() usable, while m_error
        // takes over errorText.
        m_connection = std::make_unique<ScopedConnection>(
            m_prefix, m_dbPath, ScopedConnection::Access::ReadOnly, m_busyTimeoutMs);
        return false;
    }
    m_connection = std::make_unique<ScopedConnection>(
        m_prefix, copy, ScopedConnection::Access::ReadWrite, m_busyTimeoutMs);
    return m_connection->open();
}

QString ReadConnection::errorText() const
{
    return m_error.isEmpty() ? m_connection->errorText() : m_error;
}

bool isHotJournalError(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // SQLITE_READONLY_ROLLBACK; a driver without extended codes gives SQLITE_READONLY (8), which a
    // read-only connection that only reads meets for no other reason.
    return ok && (code == (8 | (3 << 8)) || code == 8);
}

bool isBusyError(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // The primary result code is the low byte of an extended one.
    const int primary = code & 0xff;
    return ok && (primary == 5 || primary == 6);
}

} // namespace recfolder
