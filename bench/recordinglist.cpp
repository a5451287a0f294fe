// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// A box's recording list of 5,000 and of 10,000 recordings, served by the stand-in box on
// loopback, plain and zlib-compressed: the time from RemoteRecordingsModel::load() to a filled
// model (median of nine loads, each into a fresh model), the part of it that parseRecordingList
// takes on its own, and the heap the filled model holds (glibc's count of bytes in use before
// and after, with the list's text and every temporary gone).
#include "recordinglist.h"
#include "boxlist.h"
#include "remoterecordingsmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Bytes of heap in use, or -1 where the C library does not tell.
qint64 heapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return qint64(mallinfo2().uordblks);
#else
    return -1;
#endif
}

struct Box
{
    QProcess process;
    quint16 port = 0;

    bool start(const QString &listFile, bool compress)
    {
        QStringList args{QStringLiteral("--address"),      QStringLiteral("127.0.0.1"),
                         QStringLiteral("--svp-port"),     QStringLiteral("0"),
                         QStringLiteral("--no-discovery"), QStringLiteral("--no-keys"),
                         QStringLiteral("--list-file"),    listFile};
        if (compress)
            args << QStringLiteral("--compress");
        process.start(QStringLiteral(BOXSIM_PATH), args);
        QByteArray ready;
        const QRegularExpression svp(QStringLiteral("boxsim: ready \\S+ svp=(\\d+)"));
        while (process.waitForReadyRead(10000)) {
            ready += process.readAllStandardOutput();
            const auto match = svp.match(QString::fromLatin1(ready));
            if (match.hasMatch()) {
                port = quint16(match.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }
    ~Box()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

// One load into a fresh model: milliseconds to loadFinished, and the rows.
struct Load
{
    double ms = -1;
    int rows = 0;
    qint64 heap = -1; // bytes the filled model holds
};

Load loadOnce(quint16 port)
{
    Load load;
    // The pool deletes a finished task (and the copy of the result it holds) a moment after
    // the model has heard of it: count only once nothing runs there.
    QThreadPool::globalInstance()->waitForDone();
    const qint64 before = heapInUse();
    auto model = std::make_unique<RemoteRecordingsModel>(nullptr);
    model->setSvpPort(port);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(model.get(), &RemoteRecordingsModel::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    model->load(QStringLiteral("127.0.0.1"));
    loop.exec();
    load.ms = double(clock.nsecsElapsed()) / 1e6;
    if (!ok)
        return Load();
    load.rows = model->count();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    const qint64 after = heapInUse();
    if (before >= 0 && after >= 0)
        load.heap = after - before;
    return load;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    constexpr int Loads = 9;

    std::printf("%-7s %-10s %9s %11s %12s %12s %11s\n", "rows", "list", "bytes", "load (ms)",
                "parse (ms)", "model heap", "per row");
    for (const int count : {5000, 10000}) {
        const QByteArray list = makeBoxList(count);
        const QString listFile = dir.filePath(QStringLiteral("list%1.json").arg(count));
        QFile file(listFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
            return 1;
        file.close();

        // The parse alone, on this thread.
        std::vector<double> parses;
        for (int i = 0; i < Loads; ++i) {
            QElapsedTimer clock;
            clock.start();
            const QList<RemoteRecording> rows = parseRecordingList(list);
            parses.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (rows.size() != count)
                return 1;
        }

        for (const bool compress : {false, true}) {
            Box box;
            if (!box.start(listFile, compress)) {
                std::fprintf(stderr, "bench_recordinglist: boxsim is not ready\n");
                return 1;
            }
            loadOnce(box.port); // the first connection and the thread pool warm up
            std::vector<double> times;
            qint64 heap = -1;
            for (int i = 0; i < Loads; ++i) {
                const Load load = loadOnce(box.port);
                if (load.rows != count) {
                    std::fprintf(stderr, "bench_recordinglist: a load failed\n");
                    return 1;
                }
                times.push_back(load.ms);
                heap = load.heap;
            }
            std::printf("%-7d %-10s %9lld %11.1f %12.1f %9.2f MiB %7lld B\n", count,
                        compress ? "compressed" : "plain", static_cast<long long>(list.size()),
                        median(times), median(parses), double(heap) / (1024.0 * 1024.0),
                        static_cast<long long>(heap >= 0 ? heap / count : -1));
        }
    }
    std::printf("\nload: median of %d loads into fresh models, from load() to loadFinished;\n"
                "parse: parseRecordingList alone on the same text; model heap: bytes in use\n"
                "after the load minus before it (glibc's count).\n",
                Loads);
    return 0;
}
