// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// A library of 10,000 recording folders in LibraryModel, the way the window meets it: the scan
// runs on the GUI thread, so while it runs no event is handled. A 1 ms timer on the same thread
// measures the longest gap between two of its ticks (the time the window would not respond)
// around each of: the first scan of the root, a refresh with nothing changed (the Refresh button),
// and a refresh after 100 recordings changed (positions written, playlists made, a download
// added). Peak memory is the process's maximum resident set. The reference is the first scan;
// each refresh is also checked to list exactly what a fresh scan lists.
// Usage: bench_librarystall [folders]
#include "librarymodel.h"
#include "recordingmaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

QString folderName(int i)
{
    return QStringLiteral("rec-%1").arg(i, 5, 10, QLatin1Char('0'));
}

QString makeLibrary(const QString &root, int count)
{
    const QString done = root + QStringLiteral("/.complete");
    if (QFile::exists(done))
        return {};
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    std::printf("making %d recording folders in %s ...\n", count, qPrintable(root));
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        mkrec::RecordingOptions o;
        o.name = QStringLiteral("Programme %1").arg(i % 997);
        o.title = QStringLiteral("Episode title %1").arg(i);
        o.description =
            QStringLiteral("A description of some length for recording %1. ").arg(i).repeated(4);
        o.season = QString::number(1 + i % 7);
        o.episode = QString::number(1 + i % 23);
        o.channelId = QStringLiteral("%1000000000%2%3")
                          .arg(i % 2 ? 3 : 1)
                          .arg(2 + i % 40, 3, 16, QLatin1Char('0'))
                          .arg(1 + i % 9, 3, 16, QLatin1Char('0'));
        o.startTime = QString::number(1700000000LL + i * 3600LL);
        o.durationSeconds = 1800;
        o.statePosition = i % 3 ? 0 : 600;
        o.stateNumSeconds = 1800;
        QList<qint64> ranges;
        QString playlist;
        for (int k = 0; k < 120; ++k) {
            ranges.append(qint64(k) * 250000);
            playlist += QStringLiteral("#EXTINF:2.002,\nvideo1.ts\n");
        }
        const QList<mkrec::FlowRow> flows{{QStringLiteral("video"), 1, ranges, {}, playlist},
                                          {QStringLiteral("audio"), 1, ranges, {}, playlist}};
        const QString folder = root + QLatin1Char('/') + folderName(i);
        QDir().mkpath(folder);
        const QJsonObject state = mkrec::stateObject(o);
        const QString err = mkrec::writeMetadataDb(folder + QStringLiteral("/sv_metadata.db"),
                                                   mkrec::infoObject(o), &state, flows);
        if (!err.isEmpty())
            return err;
        if (i % 3 == 0)
            QFile(folder + QStringLiteral("/master.m3u8")).open(QIODevice::WriteOnly);
        if (i % 5 == 0)
            QFile(folder + QStringLiteral("/poster.png")).open(QIODevice::WriteOnly);
        // Folders that are no recording: no database, and a database without info.
        if (i % 500 == 0)
            QDir().mkpath(root + QStringLiteral("/not-a-recording-%1").arg(i));
    }
    QFile(done).open(QIODevice::WriteOnly);
    return {};
}

double peakMegabytes()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
#else
    return 0;
#endif
}

struct Stall
{
    double callMs = 0;    // the call itself
    double longestMs = 0; // the longest time the event loop handled nothing
};

// Runs work from the event loop while a 1 ms timer ticks, and reports the longest gap between
// ticks from a little before the work to a little after it.
Stall measure(const std::function<void()> &work)
{
    Stall s;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    qint64 lastTick = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        s.longestMs = std::max(s.longestMs, (now - lastTick) / 1e6);
        lastTick = now;
    });
    QEventLoop loop;
    QTimer::singleShot(50, [&] {
        QElapsedTimer call;
        call.start();
        work();
        s.callMs = call.nsecsElapsed() / 1e6;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    clock.start();
    ticker.start();
    loop.exec();
    const qint64 now = clock.nsecsElapsed();
    s.longestMs = std::max(s.longestMs, (now - lastTick) / 1e6);
    return s;
}

// Gives the recording in folder a new length (state num_seconds), as the box does while it
// records.
bool setNumSeconds(const QString &folder, int seconds)
{
    const QString name = QStringLiteral("bench-") + folder;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder + QStringLiteral("/sv_metadata.db"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE state SET Json = ? WHERE ID = 1"));
            q.addBindValue(QStringLiteral("{\"num_seconds\":%1,\"position\":0}").arg(seconds));
            ok = q.exec() && q.numRowsAffected() == 1;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool sameRows(const QList<LocalRecording> &a, const QList<LocalRecording> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const LocalRecording &x = a.at(i);
        const LocalRecording &y = b.at(i);
        if (x.name != y.name || x.title != y.title || x.seasonEpisode != y.seasonEpisode ||
            x.channel != y.channel || x.description != y.description ||
            x.masterUrl != y.masterUrl || x.path != y.path || x.hasPlaylist != y.hasPlaylist ||
            x.season != y.season || x.episode != y.episode || x.atscVersion != y.atscVersion ||
            x.duration != y.duration || x.recordedAt != y.recordedAt || x.posterUrl != y.posterUrl)
            return false;
    }
    return true;
}

void print(const char *what, const Stall &s, double reference)
{
    std::printf("  %-44s %8.1f ms, longest stall %8.1f ms, %5.2f of the first scan\n", what,
                s.callMs, s.longestMs, s.longestMs / reference);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const QString root =
        QStringLiteral(BENCH_DATA_DIR) + QStringLiteral("/library-stall-%1").arg(count);
    if (const QString err = makeLibrary(root, count); !err.isEmpty()) {
        std::fprintf(stderr, "bench_librarystall: %s\n", qPrintable(err));
        return 1;
    }
    const QUrl url = QUrl::fromLocalFile(root);
    const double before = peakMegabytes();
    // Warm the file cache, as a second start of the program finds it.
    LibraryModel::scanLibrary(url);

    LibraryModel model;
    const Stall first = measure([&] { model.setLibraryRoot(url); });
    const double after = peakMegabytes();
    if (model.count() != count) {
        std::fprintf(stderr, "bench_librarystall: %d rows of %d\n", model.count(), count);
        return 1;
    }
    const Stall unchanged = measure([&] { model.refresh(); });
    const bool unchangedSame = sameRows(model.recordings(), LibraryModel::scanLibrary(url));

    // 100 recordings change: a new length in state, a playlist made, a poster gone; and a
    // downloaded recording arrives.
    const QDir rootDir(root);
    const auto changedFolder = [&](int i) {
        return rootDir.filePath(folderName(i * (count / 101)));
    };
    for (int i = 1; i <= 100; ++i) {
        const QString folder = changedFolder(i);
        if (!setNumSeconds(folder, 1000 + i)) {
            std::fprintf(stderr, "bench_librarystall: cannot change %s\n", qPrintable(folder));
            return 1;
        }
        QFile(folder + QStringLiteral("/master.m3u8")).open(QIODevice::WriteOnly);
        QFile::remove(folder + QStringLiteral("/poster.png"));
    }
    const QString download = root + QStringLiteral("/zz-downloaded");
    {
        mkrec::RecordingOptions o;
        o.name = QStringLiteral("Downloaded");
        QDir().mkpath(download);
        mkrec::writeMetadataDb(download + QStringLiteral("/sv_metadata.db"), mkrec::infoObject(o),
                               nullptr, {});
    }
    const Stall changed = measure([&] { model.refresh(); });
    const bool changedSame =
        sameRows(model.recordings(), LibraryModel::scanLibrary(url)) && model.count() == count + 1;
    // Put the library back for the next run.
    QDir(download).removeRecursively();
    for (int i = 1; i <= 100; ++i) {
        const QString folder = changedFolder(i);
        const int n = i * (count / 101);
        setNumSeconds(folder, 1800);
        if (n % 3)
            QFile::remove(folder + QStringLiteral("/master.m3u8"));
        if (n % 5 == 0)
            QFile(folder + QStringLiteral("/poster.png")).open(QIODevice::WriteOnly);
    }

    std::printf("library of %d recording folders (warm file cache), GUI thread:\n", count);
    print("first scan (setLibraryRoot)", first, first.longestMs);
    print("refresh, nothing changed", unchanged, first.longestMs);
    print("refresh, 100 recordings changed", changed, first.longestMs);
    std::printf("  peak resident memory: %.1f MB before any scan, %.1f MB with the model's rows\n",
                before, after);
    std::printf("  refreshes list what a fresh scan lists: %s, %s\n", unchangedSame ? "yes" : "NO",
                changedSame ? "yes" : "NO");
    return unchangedSame && changedSame ? 0 : 1;
}
