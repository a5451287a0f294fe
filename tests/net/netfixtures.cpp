// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "netfixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace netfixtures {

namespace {

// Fills `path` with `size` pseudo-random bytes from a generator seeded with `seed`, so one seed
// always yields the same content. It writes in 64 KiB blocks, refilling the whole block each time
// but writing only what is still due: 100000 bytes go out as 65536 then 34464. A size of 0 leaves
// an empty file and returns true; a failed open or a short write returns false.
bool writeBytes(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator gen(seed);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min<qint64>(block.size(), size - done);
        gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// Takes the options by value so that clearing mediaExtensions, which gives the extensionless media
// names, leaves the caller's options alone.
QString makeBoxRecording(mkrec::RecordingOptions options)
{
    options.mediaExtensions = false;
    return mkrec::makeRecording(options);
}

// Steps run in order (folder, video1, audio files, poster, metadata database), and the first
// failure returns its text while leaving what was already written in place. Audio track N gets
// 30000 + N * 1111 bytes and seed 10 + N, so track 1 has 31111 bytes and track 2 has 32222. An
// audioTracks of 0 or less writes only the video file and its row.
QString makeFakeRecording(const mkrec::RecordingOptions &options, qint64 videoBytes,
                          int audioTracks)
{
    const QString folder = options.folder;
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create %1").arg(folder);
    if (!writeBytes(folder + QStringLiteral("/video1"), videoBytes, 1))
        return QStringLiteral("cannot write video1");
    QList<mkrec::FlowRow> flows{
        {QStringLiteral("video"), 1, {0}, QByteArray(), QStringLiteral("#EXTINF:2.0,")}};
    for (int track = 1; track <= audioTracks; ++track) {
        if (!writeBytes(folder + QStringLiteral("/audio%1").arg(track), 30000 + track * 1111,
                        quint32(10 + track)))
            return QStringLiteral("cannot write audio%1").arg(track);
        flows.append({QStringLiteral("audio"), track, {0}, QByteArray(), QString()});
    }
    if (options.poster && !writeBytes(folder + QStringLiteral("/poster.png"), 4321, 99))
        return QStringLiteral("cannot write poster.png");
    // Kept in a local because writeMetadataDb takes its address.
    const QJsonObject state = mkrec::stateObject(options);
    return mkrec::writeMetadataDb(folder + QStringLiteral("/sv_metadata.db"),
                                  mkrec::infoObject(options), &state, flows);
}

std::unique_ptr<BoxSimProcess> startBox(const QString &storage, const QString &journal,
                                        const QStringList &extra)
{
    // Removing the journal first keeps an earlier run's entries out of this one's. Port 0 for both
    // servers lets the system pick free ports.
    QFile::remove(journal);
    auto box = std::make_unique<BoxSimProcess>(
        QStringList{QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                    QStringLiteral("0"), QStringLiteral("--http-port"), QStringLiteral("0"),
                    QStringLiteral("--no-discovery"), QStringLiteral("--no-keys"),
                    QStringLiteral("--storage"), storage, QStringLiteral("--journal"), journal} +
        extra);
    QString error;
    if (!box->start(&error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return box;
}

QStringList svpRequests(const QList<BoxSimProcess::JournalEntry> &journal)
{
    QStringList lines;
    for (const auto &e : journal) {
        if (e.channel == QLatin1String("http"))
            continue;
        // A missing argument becomes empty text, so an entry with one argument still gives three
        // fields, the last one empty.
        QString line =
            QStringLiteral("%1 %2 %3").arg(e.api).arg(e.args.value(0)).arg(e.args.value(1));
        if (e.api == QLatin1String("FILE_DOWNLOAD"))
            line += QLatin1Char(' ') + QJsonDocument::fromJson(e.payload)
                                           .object()
                                           .value(QStringLiteral("path"))
                                           .toString();
        lines << line;
    }
    return lines;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace netfixtures
