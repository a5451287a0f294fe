// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The player killed at a random moment (SIGKILL, nothing gets to clean up) while it writes a
// position or generates playlists: what it leaves in the recording folder must still be whole.
// library_crash_worker does the work in a loop; this test kills it, looks at the folder and
// starts it again on the same folder.
//
// The number of kills per case comes from NORVALE_CRASH_KILLS (default 25, the run in the
// suite); a long run takes a few hundred, e.g.
//   NORVALE_CRASH_KILLS=400 ctest --preset release -R tst_crashconsistency
// NORVALE_CRASH_SEED repeats the moments of an earlier run (the test prints its seed).
#include "libraryfixtures.h"
#include "playlistgenerator.h"
#include "recordingfolder.h"
#include "recordingstate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#ifndef CRASH_WORKER_EXE
#error "CRASH_WORKER_EXE must name the library_crash_worker program"
#endif

using fixtures::DbContents;

namespace {

int killsPerCase()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("NORVALE_CRASH_KILLS", &ok);
    return ok && n > 0 ? n : 25;
}

// The worker's finished steps, as it printed them before it was killed.
struct Worker
{
    QStringList lines;
    bool ranToTheEnd = false; // it exited by itself: the kill came too late to test anything
    QString stderrText;
};

// Starts the worker, waits until it works, lets it work for delayUs and kills it.
Worker runAndKill(const QStringList &args, qint64 delayUs)
{
    Worker w;
    QProcess p;
    p.start(QStringLiteral(CRASH_WORKER_EXE), args);
    if (!p.waitForStarted(10000)) {
        w.stderrText = p.errorString();
        return w;
    }
    while (!p.canReadLine() && p.state() == QProcess::Running)
        p.waitForReadyRead(10000);
    const QByteArray first = p.readLine().trimmed();
    if (first != "ready") {
        p.waitForFinished(10000);
        w.ranToTheEnd = true;
        w.stderrText = QString::fromLocal8Bit(first + p.readAllStandardError());
        return w;
    }
    // A busy wait: a timer would round short delays up to whole milliseconds.
    QElapsedTimer waited;
    waited.start();
    while (waited.nsecsElapsed() < delayUs * 1000) {
    }
    p.kill(); // SIGKILL
    p.waitForFinished(10000);
    w.ranToTheEnd = p.exitStatus() == QProcess::NormalExit;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            w.lines.append(QString::fromUtf8(line));
    }
    w.stderrText = QString::fromLocal8Bit(p.readAllStandardError());
    return w;
}

// What a program opening the database after the kill finds: the file and its journal copied
// into scratch and opened read-write, so SQLite rolls back an interrupted transaction there as
// the next writer would. Returns an error text or empty; *state gets the state row.
QString inspectDatabase(const QString &dbPath, const QString &scratch, QJsonObject *state,
                        QByteArray *info)
{
    const QString copy = scratch + QStringLiteral("/inspect.db");
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        QFile::remove(copy + suffix);
        if (QFile::exists(dbPath + suffix) && !QFile::copy(dbPath + suffix, copy + suffix))
            return QStringLiteral("cannot copy %1").arg(dbPath + suffix);
    }
    const QString name = QStringLiteral("inspect-") + QUuid::createUuid().toString();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(copy);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
                error = QStringLiteral("integrity check did not run: ") + q.lastError().text();
            else if (q.value(0).toString() != QLatin1String("ok"))
                error = QStringLiteral("integrity check: ") + q.value(0).toString();
            if (error.isEmpty() &&
                (!q.exec(QStringLiteral("SELECT Json FROM state WHERE ID=1")) || !q.next()))
                error = QStringLiteral("no state row: ") + q.lastError().text();
            if (error.isEmpty()) {
                bool ok = false;
                QString why;
                *state = recfolder::parseJsonObject(q.value(0).toByteArray(), &ok, &why);
                if (!ok)
                    error = QStringLiteral("state row is no JSON object: ") + why;
            }
            if (error.isEmpty() &&
                (!q.exec(QStringLiteral("SELECT Json FROM info WHERE ID=1")) || !q.next()))
                error = QStringLiteral("no info row: ") + q.lastError().text();
            if (error.isEmpty())
                *info = q.value(0).toByteArray();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// Every playlist and init segment of a complete generation, by file name.
QMap<QString, QByteArray> generatedFiles(const QString &dir)
{
    QMap<QString, QByteArray> files;
    const QDir folder(dir);
    for (const QString &name :
         folder.entryList({QStringLiteral("*.m3u8"), QStringLiteral("*_init*")}, QDir::Files))
        files.insert(name, fixtures::readFile(folder.filePath(name)));
    return files;
}

// The names a playlist refers to: its URI lines and the URI of its EXT-X-MAP and EXT-X-MEDIA
// tags.
QStringList namedFiles(const QByteArray &playlist)
{
    QStringList names;
    for (const QByteArray &raw : playlist.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(QLatin1Char('#'))) {
            names.append(line);
            continue;
        }
        const qsizetype at = line.indexOf(QLatin1String("URI=\""));
        if (at >= 0) {
            const qsizetype end = line.indexOf(QLatin1Char('"'), at + 5);
            names.append(line.mid(at + 5, end - at - 5));
        }
    }
    names.removeDuplicates();
    return names;
}

} // namespace

class TestCrashConsistency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void positionWritesSurviveKill();
    void playlistGenerationSurvivesKill();

private:
    QRandomGenerator m_random;
};

void TestCrashConsistency::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(CRASH_WORKER_EXE)), CRASH_WORKER_EXE);
    bool ok = false;
    quint32 seed = quint32(qEnvironmentVariableIntValue("NORVALE_CRASH_SEED", &ok));
    if (!ok)
        seed = QRandomGenerator::global()->generate();
    qInfo("%d kills per case, seed %u (NORVALE_CRASH_SEED=%u repeats them)", killsPerCase(), seed,
          seed);
    m_random.seed(seed);
}

// The position in sv_metadata.db is written in a transaction; whenever the writer dies, the
// database is whole, keeps its other rows and keys, and holds a position that was written: the
// last one the writer finished, or the one it was writing.
void TestCrashConsistency::positionWritesSurviveKill()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    DbContents dbContents;
    dbContents.info = fixtures::infoJson(QStringLiteral("Evening News"));
    dbContents.state = QByteArray(R"({"position":0,"num_seconds":1790,"keep":"this"})");
    dbContents.flows = {
        {QStringLiteral("video"), 1, {0, 188, 376}, {}, QStringLiteral("#EXTINF:1,")}};
    QVERIFY(fixtures::writeDb(folder, dbContents).isEmpty());
    const QString db = recfolder::metadataPath(folder);

    int position = 0;
    int kills = 0;
    int insideTransaction = 0;
    int writes = 0;
    for (int i = 0; i < killsPerCase(); ++i) {
        // Most kills land after a few writes, some before the first one.
        const qint64 delayUs = qint64(m_random.bounded(i % 4 == 0 ? 3000 : 60000));
        const Worker w =
            runAndKill({QStringLiteral("positions"), db, QString::number(position + 1)}, delayUs);
        QVERIFY2(!w.ranToTheEnd, qPrintable(w.stderrText));
        ++kills;
        int lastWritten = position;
        for (const QString &line : w.lines) {
            QVERIFY2(line.startsWith(QLatin1String("wrote ")), qPrintable(line));
            lastWritten = line.mid(6).toInt();
            ++writes;
        }
        if (QFile::exists(db + QStringLiteral("-journal")) &&
            QFileInfo(db + QStringLiteral("-journal")).size() > 0)
            ++insideTransaction;

        QJsonObject state;
        QByteArray info;
        const QString problem = inspectDatabase(db, tmp.path(), &state, &info);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(
                     QStringLiteral("after kill %1 (%2 us): %3").arg(i).arg(delayUs).arg(problem)));
        QCOMPARE(info, *dbContents.info);
        QCOMPARE(state.value(QStringLiteral("keep")).toString(), QStringLiteral("this"));
        QCOMPARE(state.value(QStringLiteral("num_seconds")).toInt(), 1790);
        const int stored = state.value(QStringLiteral("position")).toInt();
        QVERIFY2(stored == lastWritten || stored == lastWritten + 1,
                 qPrintable(QStringLiteral("after kill %1: position %2, last written %3")
                                .arg(i)
                                .arg(stored)
                                .arg(lastWritten)));
        // The player's own read, on the folder as the kill left it, sees the same.
        QCOMPARE(RecordingState::doRead(db), stored);
        position = stored;
    }
    qInfo("%d kills, %d positions written, %d kills inside a transaction (hot journal left)", kills,
          writes, insideTransaction);
    QVERIFY2(writes > 0, "no kill came after a write");
}

// Playlists are written one by one with master.m3u8 last; whenever the generator dies, a
// master.m3u8 that exists names only playlists and init segments that exist whole, and no file
// of the presentation is ever half written.
void TestCrashConsistency::playlistGenerationSurvivesKill()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    // Transport-stream media with a PCR every packet, long enough that a round takes a while.
    QByteArray video;
    for (int i = 0; i < 12000; ++i)
        video += fixtures::tsPacket(qint64(i) * 3003);
    QList<qint64> ranges;
    for (qint64 at = 0; at < video.size(); at += 188 * 10)
        ranges.append(at);
    DbContents dbContents;
    dbContents.info = fixtures::infoJson(QStringLiteral("Film"));
    dbContents.state = QByteArray(R"({"position":0})");
    dbContents.flows = {
        {QStringLiteral("video"), 1, ranges, QByteArray(4096, 'v'),
         QStringLiteral("#EXTINF:1.001,\nx\n")},
        {QStringLiteral("audio"), 1, ranges, {}, {}},
        {QStringLiteral("audio"), 2, ranges, QByteArray(1024, 'a'), {}},
    };
    QVERIFY(fixtures::writeDb(folder, dbContents).isEmpty());
    QVERIFY(fixtures::writeFile(folder + QStringLiteral("/video1.ts"), video));
    QVERIFY(fixtures::writeFile(folder + QStringLiteral("/audio1.ts"), video));
    QVERIFY(fixtures::writeFile(folder + QStringLiteral("/audio2.ts"), video));

    // One clean round gives what every file must hold whenever it exists.
    QElapsedTimer clock;
    clock.start();
    const PlaylistGenerator::Result clean = PlaylistGenerator::generatePlaylists(folder);
    const qint64 roundUs = std::max<qint64>(clock.nsecsElapsed() / 1000, 1000);
    QVERIFY2(clean.ok, qPrintable(clean.error));
    const QMap<QString, QByteArray> expected = generatedFiles(folder);
    QVERIFY(expected.contains(recfolder::MasterPlaylistName));
    QVERIFY(expected.contains(QStringLiteral("video_1_init.mp4")));
    QVERIFY(expected.contains(QStringLiteral("audio_2_init.mp4")));
    QCOMPARE(expected.size(), 6);

    int kills = 0;
    int withMaster = 0;
    int partial = 0; // kills that left some of the files but not all
    int leftovers = 0;
    static const QRegularExpression saveFileLeftover(QStringLiteral("^.+\\.[A-Za-z0-9]{6}$"));
    QStringList mediaAndDb = QDir(folder).entryList(QDir::Files);
    for (const QString &name : expected.keys())
        mediaAndDb.removeOne(name);
    for (int i = 0; i < killsPerCase(); ++i) {
        const qint64 delayUs = qint64(m_random.bounded(quint32(3 * roundUs)));
        const Worker w = runAndKill({QStringLiteral("playlists"), folder}, delayUs);
        QVERIFY2(!w.ranToTheEnd, qPrintable(w.stderrText));
        ++kills;

        const QMap<QString, QByteArray> found = generatedFiles(folder);
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            QVERIFY2(
                expected.contains(it.key()),
                qPrintable(QStringLiteral("after kill %1: stray file %2").arg(i).arg(it.key())));
            QVERIFY2(it.value() == expected.value(it.key()),
                     qPrintable(QStringLiteral("after kill %1 (%2 us): %3 is not whole "
                                               "(%4 of %5 bytes)")
                                    .arg(i)
                                    .arg(delayUs)
                                    .arg(it.key())
                                    .arg(it.value().size())
                                    .arg(expected.value(it.key()).size())));
        }
        if (found.contains(recfolder::MasterPlaylistName)) {
            ++withMaster;
            for (const QString &name : namedFiles(found.value(recfolder::MasterPlaylistName))) {
                QVERIFY2(
                    found.contains(name),
                    qPrintable(QStringLiteral("after kill %1: master.m3u8 names the missing %2")
                                   .arg(i)
                                   .arg(name)));
                for (const QString &inner : namedFiles(found.value(name))) {
                    QVERIFY2(QFile::exists(folder + QLatin1Char('/') + inner),
                             qPrintable(QStringLiteral("after kill %1: %2 names the missing %3")
                                            .arg(i)
                                            .arg(name, inner)));
                }
            }
        } else if (!found.isEmpty()) {
            ++partial;
        }
        // Nothing else appeared in the folder but, rarely, the temporary file of an atomic write
        // that was killed between linking it and renaming it over the old file ("video.m3u8."
        // and six characters): litter that no reader looks at, counted but allowed.
        QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : found.keys())
            all.removeOne(name);
        const QStringList others = all;
        for (const QString &name : others) {
            if (!mediaAndDb.contains(name) && saveFileLeftover.match(name).hasMatch() &&
                expected.contains(name.left(name.size() - 7))) {
                ++leftovers;
                QFile::remove(folder + QLatin1Char('/') + name);
                all.removeOne(name);
            }
        }
        QVERIFY2(all == mediaAndDb,
                 qPrintable(QStringLiteral("after kill %1 (%2 us): %3 besides the media and the "
                                           "database")
                                .arg(i)
                                .arg(delayUs)
                                .arg(all.join(QStringLiteral(", ")))));
    }
    qInfo("%d kills, %d left a master.m3u8, %d left some playlists without one, %d left a "
          "temporary file (a round takes about %lld us)",
          kills, withMaster, partial, leftovers, roundUs);
}

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
