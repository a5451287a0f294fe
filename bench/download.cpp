// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Download of a recording from the stand-in box on loopback through RemoteDownload, the class
// the program uses: the throughput for a 1 GiB recording as a ratio to `cp -r` of the same
// folder in the same run (goal: at least 0.6; cp may copy inside the kernel with
// copy_file_range), and the peak memory (VmHWM) of the downloading process
// for a 100 MiB and a 1 GiB recording (goal: equal within a few MiB). Each download runs in a
// child process of its own, so that its peak is its own. The recordings are made in a temporary
// folder (video1 is one random MiB repeated) and removed at the end. The machine's load average
// is printed beside each round: other work slows either side, and on a virtual machine the
// first to write after memory was freed may pay for it again, so the two take turns going first.
#include "deviceidentity.h"
#include "recordingmaker.h"
#include "remotedownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The peak resident size of this process in KiB, or -1 where /proc is not there.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB"),
                                 QRegularExpression::MultilineOption);
    const auto match = hwm.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Child: downloads one recording and prints "ms=N hwm_kib=N", or fails with a message.
int runChild(const QStringList &args)
{
    // --child HOST PORT BASENAME NUMBYTES LIBRARY
    if (args.size() != 7)
        return 2;
    QObject settings;
    settings.setProperty("libraryRoot", QUrl::fromLocalFile(args[6]));
    DeviceIdentity identity;
    RemoteDownload download(&identity, &settings);
    download.setSvpPort(quint16(args[3].toUInt()));
    QString error;
    QObject::connect(&download, &RemoteDownload::error,
                     [&](const QString &message) { error = message; });
    QElapsedTimer clock;
    clock.start();
    download.download(args[2], args[4], args[5].toLongLong(), args[4]);
    // A refusal is reported at once; otherwise the end comes with the last activeChanged.
    if (download.active()) {
        QEventLoop loop;
        QObject::connect(&download, &RemoteDownload::activeChanged, &loop, [&] {
            if (!download.active())
                loop.quit();
        });
        loop.exec();
    }
    const qint64 ms = clock.elapsed();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_download: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("ms=%lld hwm_kib=%lld\n", static_cast<long long>(ms),
                static_cast<long long>(peakResidentKiB()));
    return 0;
}

bool writeRepeated(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(MiB, Qt::Uninitialized);
    QRandomGenerator(42).fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    for (qint64 done = 0; done < size; done += block.size()) {
        const qint64 n = std::min<qint64>(block.size(), size - done);
        if (file.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

// A recording folder in the box's layout: video1 of `videoBytes`, one audio track, a poster
// (bytes only: nothing here decodes it) and the metadata.
QString makeRecording(const QString &folder, qint64 videoBytes)
{
    if (!QDir().mkpath(folder) || !writeRepeated(folder + QStringLiteral("/video1"), videoBytes) ||
        !writeRepeated(folder + QStringLiteral("/audio1"), 2 * MiB) ||
        !writeRepeated(folder + QStringLiteral("/poster.png"), 64 * 1024))
        return QStringLiteral("cannot write %1").arg(folder);
    mkrec::RecordingOptions options;
    options.name = QFileInfo(folder).fileName();
    const QJsonObject state = mkrec::stateObject(options);
    return mkrec::writeMetadataDb(
        folder + QStringLiteral("/sv_metadata.db"), mkrec::infoObject(options), &state,
        {{QStringLiteral("video"), 1, {0}, QByteArray(), QStringLiteral("#EXTINF:2.0,")},
         {QStringLiteral("audio"), 1, {0}, QByteArray(), QString()}});
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    const auto entries = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &info : entries)
        total += info.size();
    return total;
}

struct ChildRun
{
    bool ok = false;
    qint64 ms = 0;
    qint64 hwmKiB = 0;
};

ChildRun downloadInChild(quint16 port, const QString &basename, qint64 bytes,
                         const QString &library)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("127.0.0.1"), QString::number(port),
                 basename, QString::number(bytes), library});
    ChildRun run;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return run;
    const QRegularExpression line(QStringLiteral("ms=(\\d+) hwm_kib=(-?\\d+)"));
    const auto match = line.match(QString::fromLatin1(child.readAllStandardOutput()));
    if (!match.hasMatch())
        return run;
    run.ok = true;
    run.ms = match.captured(1).toLongLong();
    run.hwmKiB = match.captured(2).toLongLong();
    QDir(library + QLatin1Char('/') + basename).removeRecursively();
    return run;
}

// The load average over the last minute, or -1 where /proc is not there.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

qint64 timedCopy(const QString &from, const QString &to)
{
    QElapsedTimer clock;
    clock.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
    if (!cp.waitForFinished(600000) || cp.exitCode() != 0)
        return -1;
    const qint64 ms = clock.elapsed();
    QDir(to).removeRecursively();
    return ms;
}

double mibPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / MiB / (double(ms) / 1000.0) : 0.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--child"))
        return runChild(args);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_download: no temporary folder\n");
        return 1;
    }
    const QString storage = dir.filePath(QStringLiteral("store"));
    const QString library = dir.filePath(QStringLiteral("library"));
    QDir().mkpath(library);
    std::printf("making recordings of 100 MiB and 1 GiB in %s\n", qPrintable(dir.path()));
    std::fflush(stdout);
    for (const auto &[name, bytes] : {std::pair{"rec_100m", 100 * MiB}, {"rec_1g", 1024 * MiB}}) {
        const QString error =
            makeRecording(storage + QLatin1Char('/') + QLatin1String(name), bytes);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "bench_download: %s\n", qPrintable(error));
            return 1;
        }
    }

    QProcess box;
    box.start(QStringLiteral(BOXSIM_PATH),
              {QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
               QStringLiteral("--svp-port"), QStringLiteral("0"), QStringLiteral("--http-port"),
               QStringLiteral("0"), QStringLiteral("--no-discovery"), QStringLiteral("--no-keys"),
               QStringLiteral("--storage"), storage});
    QByteArray ready;
    const QRegularExpression svpPort(QStringLiteral("boxsim: ready \\S+ svp=(\\d+)"));
    QRegularExpressionMatch match;
    while (box.waitForReadyRead(10000)) {
        ready += box.readAllStandardOutput();
        match = svpPort.match(QString::fromLatin1(ready));
        if (match.hasMatch())
            break;
    }
    if (!match.hasMatch()) {
        std::fprintf(stderr, "bench_download: boxsim is not ready\n");
        return 1;
    }
    const quint16 port = quint16(match.captured(1).toUInt());

    // Peak memory of the downloading process, one process per size.
    std::printf("\npeak memory of the downloading process (VmHWM):\n");
    qint64 hwm[2] = {0, 0};
    int i = 0;
    for (const char *name : {"rec_100m", "rec_1g"}) {
        const QString basename = QLatin1String(name);
        const qint64 bytes = folderBytes(storage + QLatin1Char('/') + basename);
        const ChildRun run = downloadInChild(port, basename, bytes, library);
        if (!run.ok) {
            std::fprintf(stderr, "bench_download: the download of %s failed\n", name);
            return 1;
        }
        hwm[i++] = run.hwmKiB;
        std::printf("  %-9s %7.1f MiB  VmHWM %7.1f MiB  (%.0f MiB/s)\n", name, double(bytes) / MiB,
                    double(run.hwmKiB) / 1024.0, mibPerSecond(bytes, run.ms));
    }
    std::printf("  difference: %.1f MiB (goal: within a few MiB)\n",
                double(hwm[1] - hwm[0]) / 1024.0);

    // Throughput against cp of the same folder, alternating and taking turns going first, best
    // of six each: the machine may be busy with other work, which only ever makes a round slower.
    const QString source = storage + QStringLiteral("/rec_1g");
    const qint64 bytes = folderBytes(source);
    qint64 bestCopy = -1;
    qint64 bestDownload = -1;
    constexpr int Rounds = 6;
    std::printf("\n1 GiB recording, %lld bytes, %d rounds:\n", static_cast<long long>(bytes),
                Rounds);
    for (int round = 0; round < Rounds; ++round) {
        const double load = loadAverage();
        const bool copyFirst = round % 2 == 0;
        qint64 copyMs = copyFirst ? timedCopy(source, dir.filePath(QStringLiteral("copy"))) : 0;
        const ChildRun run = downloadInChild(port, QStringLiteral("rec_1g"), bytes, library);
        if (!copyFirst)
            copyMs = timedCopy(source, dir.filePath(QStringLiteral("copy")));
        if (copyMs < 0 || !run.ok) {
            std::fprintf(stderr, "bench_download: round %d failed\n", round + 1);
            return 1;
        }
        std::printf("  round %d (load %4.1f, %s first): cp %5lld ms (%6.0f MiB/s)   download "
                    "%5lld ms (%6.0f MiB/s)\n",
                    round + 1, load, copyFirst ? "cp" : "download", static_cast<long long>(copyMs),
                    mibPerSecond(bytes, copyMs), static_cast<long long>(run.ms),
                    mibPerSecond(bytes, run.ms));
        bestCopy = bestCopy < 0 ? copyMs : std::min(bestCopy, copyMs);
        bestDownload = bestDownload < 0 ? run.ms : std::min(bestDownload, run.ms);
    }
    std::printf("  best: cp %.0f MiB/s, download %.0f MiB/s\n", mibPerSecond(bytes, bestCopy),
                mibPerSecond(bytes, bestDownload));
    std::printf("  throughput ratio download/cp: %.2f (goal: at least 0.6)\n",
                double(bestCopy) / double(bestDownload));

    box.terminate();
    box.waitForFinished(5000);
    return 0;
}
