// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "libraryfixtures.h"
#include "playlistgenerator.h"
#include "recordingmaker.h"
#include "recordingstate.h"
#include "vlcplayer.h"
#include "vlcvideoitem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <memory>

using fixtures::DbContents;

namespace {

// Each recording folder keeps its metadata in this one SQLite file.
QString dbOf(const QString &folder)
{
    return folder + QStringLiteral("/sv_metadata.db");
}

QString stateText(const QString &folder)
{
    // Gives the text of the Json column in row 1 of the state table.
    return fixtures::sqlScalar(dbOf(folder), QStringLiteral("SELECT Json FROM state WHERE ID=1"));
}

int storedPosition(const QString &folder)
{
    // Gives -1 when the state is not a JSON object or its position is missing or not a whole
    // number, since toInt then returns its default; callers read -1 as "nothing stored".
    return QJsonDocument::fromJson(stateText(folder).toUtf8())
        .object()
        .value(QStringLiteral("position"))
        .toInt(-1);
}

// Builds a database with an info row. A nullopt state leaves the state table without a row, a
// false stateTable leaves out the table, and blob stores Json as a blob instead of text. Returns
// an empty string on success.
QString makeStateDb(const QString &folder, const std::optional<QByteArray> &state,
                    bool stateTable = true, bool blob = false)
{
    DbContents dbContents;
    dbContents.info = fixtures::infoJson(QStringLiteral("R"));
    dbContents.state = state;
    dbContents.stateTable = stateTable;
    dbContents.jsonAsBlob = blob;
    return fixtures::writeDb(folder, dbContents);
}

// A short recording with its playlists, ready for the player; returns its master playlist.
QUrl makePlayableRecording(const QString &folder, int seconds, int numSeconds = -1)
{
    mkrec::RecordingOptions o;
    o.folder = folder;
    o.durationSeconds = seconds;
    o.width = 320;
    o.height = 180;
    // A negative numSeconds leaves stateNumSeconds at its default.
    if (numSeconds >= 0)
        o.stateNumSeconds = numSeconds;
    // makeRecording returns an error text, which is empty on success.
    if (!mkrec::makeRecording(o).isEmpty())
        return {};
    if (!PlaylistGenerator::generatePlaylists(folder).ok)
        return {};
    return QUrl::fromLocalFile(folder + QStringLiteral("/master.m3u8"));
}

} // namespace

class TestRecordingState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsPosition_data();
    void readsPosition();
    void writesPosition_data();
    void writesPosition();
    void writeToMissingDatabase();
    void writeToLockedDatabase();
    void writeKeepsConcurrentChanges();
    void neverWritesThroughLinks_data();
    void neverWritesThroughLinks();
    void readLeavesWriteAheadLogAlone();
    void interruptedWriteKeepsThePosition();
    void resumeChoice_data();
    void resumeChoice();
    void pendingChoiceOperations();
    void otherMediaEndsTracking();
    void playsThroughThePlayer();
    void closingWhileTrackingStoresThePosition();
    void cutShortRecordingPlays();
};

void TestRecordingState::init()
{
    // Every test must start with no Qt SQL connection open, so a connection left over by the
    // previous test fails this one.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TestRecordingState::readsPosition_data()
{
    QTest::addColumn<int>("kind"); // 0: state row, 1: no file, 2: no state table, 3: no row
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("blob");
    QTest::addColumn<int>("expected");
    QTest::newRow("whole seconds") << 0 << QByteArray("{\"position\":12}") << false << 12;
    QTest::newRow("stored as blob") << 0 << QByteArray("{\"position\":7,\"x\":1}") << true << 7;
    // Only a JSON integer within int range is a position; a fraction, a string or a too large
    // number all read as 0, the same as no position.
    QTest::newRow("fraction is no position")
        << 0 << QByteArray("{\"position\":12.5}") << false << 0;
    QTest::newRow("text is no position") << 0 << QByteArray("{\"position\":\"12\"}") << false << 0;
    QTest::newRow("beyond int") << 0 << QByteArray("{\"position\":1e12}") << false << 0;
    QTest::newRow("no position key") << 0 << QByteArray("{\"num_seconds\":99}") << false << 0;
    QTest::newRow("not json") << 0 << QByteArray("position=12") << false << 0;
    QTest::newRow("array") << 0 << QByteArray("[12]") << false << 0;
    QTest::newRow("no file") << 1 << QByteArray() << false << 0;
    QTest::newRow("no state table") << 2 << QByteArray() << false << 0;
    QTest::newRow("no row") << 3 << QByteArray() << false << 0;
}

void TestRecordingState::readsPosition()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, state);
    QFETCH(bool, blob);
    QFETCH(int, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    if (kind == 1)
        QVERIFY(QDir().mkpath(folder));
    else
        QCOMPARE(makeStateDb(folder, kind == 0 ? std::optional<QByteArray>(state) : std::nullopt,
                             kind != 2, blob),
                 QString());
    // Any warning fails the row, so every unreadable case must return 0 without a warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(RecordingState::doRead(dbOf(folder)), expected);
    // Reading never creates the database: in the no-file row it still does not exist afterwards.
    QCOMPARE(QFile::exists(dbOf(folder)), kind != 1);
}

void TestRecordingState::writesPosition_data()
{
    // 0: state row, 2: no state table, 3: no row, 4: not a database, 5: damaged database
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("afterFirst"); // empty: nothing written
    QTest::addColumn<QString>("afterSecond");
    QTest::addColumn<QString>("warning");

    // The write changes only the position key and keeps the others; QJsonDocument writes keys in
    // sorted order, so num_seconds comes first.
    QTest::newRow("other keys kept")
        << 0 << QByteArray("{\"num_seconds\":1800,\"position\":3}")
        << QStringLiteral("{\"num_seconds\":1800,\"position\":42}")
        << QStringLiteral("{\"num_seconds\":1800,\"position\":0}") << QString();
    // Without a row, the first write inserts row 1 and the second updates it, which leaves a
    // single row.
    QTest::newRow("no row: insert, then update")
        << 3 << QByteArray() << QStringLiteral("{\"position\":42}")
        << QStringLiteral("{\"position\":0}") << QString();
    // A state that is not JSON is replaced by a new object holding only the position.
    QTest::newRow("not json is replaced")
        << 0 << QByteArray("resume at 3") << QStringLiteral("{\"position\":42}")
        << QStringLiteral("{\"position\":0}") << QString();
    // A missing state table is reported and never created.
    QTest::newRow("no state table: never created")
        << 2 << QByteArray() << QString() << QString()
        << QStringLiteral("^RecordingState::doWrite: SELECT failed: \"no such table: state.*\"$");
    QTest::newRow("not a database")
        << 4 << QByteArray() << QString() << QString()
        << QStringLiteral(
               "^RecordingState::doWrite: (BEGIN|SELECT) failed: \".*not a database.*\"$");
    // If the database fails its integrity check, the write is refused with a warning that names
    // the file and the problem.
    QTest::newRow("damaged database: not written into")
        << 5 << QByteArray("{\"position\":3}") << QString() << QString()
        << QStringLiteral("^RecordingState::doWrite: integrity check failed, not writing into "
                          "\".*sv_metadata.db\" : \".+\"$");
}

void TestRecordingState::writesPosition()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, state);
    QFETCH(QString, afterFirst);
    QFETCH(QString, afterSecond);
    QFETCH(QString, warning);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    // 8192 copies of one byte make a file that SQLite cannot read as a database.
    if (kind == 4)
        QVERIFY(fixtures::writeFile(dbOf(folder), QByteArray(8192, '\x5a')));
    else
        QCOMPARE(
            makeStateDb(folder,
                        kind == 0 || kind == 5 ? std::optional<QByteArray>(state) : std::nullopt,
                        kind != 2),
            QString());
    if (kind == 5)
        QCOMPARE(fixtures::damageTable(dbOf(folder), QStringLiteral("flow")), QString());
    // The raw bytes from before any write, used later to prove that refused writes left the file
    // alone.
    const QByteArray before = fixtures::readFile(dbOf(folder));

    if (!warning.isEmpty()) {
        // Registered twice because each of the two doWrite calls below warns once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    } else {
        // Rows that must succeed allow no warning at all.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }
    RecordingState::doWrite(dbOf(folder), 42);
    if (!afterFirst.isEmpty()) {
        QCOMPARE(stateText(folder), afterFirst);
        // The position is always stored as a blob, whatever type the column held before.
        QCOMPARE(fixtures::sqlScalar(dbOf(folder),
                                     QStringLiteral("SELECT typeof(Json) FROM state WHERE ID=1")),
                 QStringLiteral("blob"));
        // doWrite has committed by the time it returns, so doRead sees 42 right away.
        QCOMPARE(RecordingState::doRead(dbOf(folder)), 42);
    }
    // Writing 0 stores an explicit 0 rather than removing the key.
    RecordingState::doWrite(dbOf(folder), 0);
    if (!afterSecond.isEmpty()) {
        QCOMPARE(stateText(folder), afterSecond);
        QCOMPARE(fixtures::sqlScalar(dbOf(folder), QStringLiteral("SELECT count(*) FROM state")),
                 QStringLiteral("1"));
    }
    if (kind == 2) {
        QCOMPARE(fixtures::sqlScalar(
                     dbOf(folder),
                     QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='state'")),
                 QStringLiteral("0"));
    }
    // A non-database and a damaged database stay byte for byte as they were.
    if (kind == 4 || kind == 5)
        QCOMPARE(fixtures::readFile(dbOf(folder)), before);
}

void TestRecordingState::writeToMissingDatabase()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString db = dbOf(tmp.path());
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("RecordingState::doWrite: db missing \"%1\"").arg(db)));
    // A missing database is not created: the warning names the path and the folder stays empty.
    RecordingState::doWrite(db, 12);
    QVERIFY(!QFile::exists(db));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestRecordingState::writeToLockedDatabase()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    QCOMPARE(makeStateDb(folder, QByteArray("{\"position\":3}")), QString());
    // A unique name keeps this connection apart from any connection that doWrite registers.
    const QString conn = QStringLiteral("locker-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(dbOf(folder));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The exclusive transaction holds the lock while doWrite runs on this same thread, so
        // doWrite must give up with a "locked" warning; if it waited instead, the test would hang,
        // since the ROLLBACK only comes after doWrite returns.
        QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^RecordingState::doWrite: (BEGIN|SELECT) failed: .*locked")));
        RecordingState::doWrite(dbOf(folder), 42);
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    // removeDatabase runs after the block, once the QSqlDatabase and QSqlQuery that used the
    // connection are destroyed.
    QSqlDatabase::removeDatabase(conn);
    // The refused write left the old position in place.
    QCOMPARE(storedPosition(folder), 3);
    // The next write goes through.
    RecordingState::doWrite(dbOf(folder), 44);
    QCOMPARE(storedPosition(folder), 44);
}

// Another program updates the state row while positions are written: the read-modify-write of
// the position never loses one of its updates.
void TestRecordingState::writeKeepsConcurrentChanges()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    QCOMPARE(makeStateDb(folder, QByteArray("{\"box\":0}")), QString());

    // stop ends the box loop; boxUpdates counts only the UPDATEs that reported success.
    std::atomic<bool> stop{false};
    std::atomic<int> boxUpdates{0};
    std::unique_ptr<QThread> box(QThread::create([&] {
        const QString conn = QStringLiteral("box-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(dbOf(folder));
            // The box waits up to 2 s for a lock instead of failing at once, so most of its
            // updates get through while doWrite holds the database.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
            if (db.open()) {
                QSqlQuery q(db);
                while (!stop) {
                    // Each update increments $.box inside SQLite in a single statement, so the
                    // final value equals the number of successful box updates unless a position
                    // write overwrote one of them.
                    if (q.exec(QStringLiteral("UPDATE state SET Json = json_set(Json, '$.box', "
                                              "json_extract(Json, '$.box') + 1) WHERE ID = 1")))
                        ++boxUpdates;
                    QThread::usleep(200);
                }
            }
        }
        QSqlDatabase::removeDatabase(conn);
    }));
    box->start();
    // Waits until the box thread is really updating before the position writes start.
    QTRY_VERIFY(boxUpdates >= 5);
    // Go on until both sides have written plenty while the other was busy. A write that meets
    // the box's lock gives up with a warning; the next one goes on.
    const int boxBefore = boxUpdates;
    // At least 150 writes, and more until the box has also made 150 updates since then, capped at
    // 2000 so a stuck box cannot keep the loop going forever.
    for (int i = 1; i <= 2000 && (i <= 150 || boxUpdates < boxBefore + 150); ++i)
        RecordingState::doWrite(dbOf(folder), i);
    stop = true;
    box->wait();
    QVERIFY(boxUpdates > 0);
    // Had a doWrite read the state, missed a box increment made in the meantime and written its
    // old copy back, the stored counter would be lower than boxUpdates.
    QCOMPARE(fixtures::sqlScalar(dbOf(folder),
                                 QStringLiteral("SELECT json_extract(Json, '$.box') FROM state")),
             QString::number(boxUpdates));
}

void TestRecordingState::neverWritesThroughLinks_data()
{
    QTest::addColumn<QString>("linked"); // which name in the folder is a link to the victim
    QTest::addColumn<bool>("victimIsDatabase");
    QTest::newRow("database") << QStringLiteral("sv_metadata.db") << true;
    QTest::newRow("rollback journal") << QStringLiteral("sv_metadata.db-journal") << false;
    QTest::newRow("write-ahead log") << QStringLiteral("sv_metadata.db-wal") << false;
    // A -shm file only comes into use when a write-ahead log is left over, so this row makes one
    // first.
    QTest::newRow("shared memory of a left-over log")
        << QStringLiteral("sv_metadata.db-shm") << false;
}

void TestRecordingState::neverWritesThroughLinks()
{
    QFETCH(QString, linked);
    QFETCH(bool, victimIsDatabase);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    QString victim;
    // In the database row, the folder's sv_metadata.db is itself a link to a real database outside
    // the folder; in the other rows the database is real and only its companion name points to an
    // ordinary file.
    if (victimIsDatabase) {
        QCOMPARE(makeStateDb(outside, QByteArray("{\"position\":3}")), QString());
        QVERIFY(QDir().mkpath(folder));
        victim = dbOf(outside);
    } else {
        QCOMPARE(makeStateDb(folder, QByteArray("{\"position\":3}")), QString());
        if (linked.endsWith(QLatin1String("-shm")))
            QCOMPARE(fixtures::leaveWriteAheadLog(folder), QString());
        victim = tmp.filePath(QStringLiteral("victim"));
        QVERIFY(fixtures::writeFile(victim, "precious"));
    }
    const QString at = folder + QLatin1Char('/') + linked;
    QVERIFY(QFile::link(victim, at));
    const QByteArray before = fixtures::readFile(victim);

    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(
            QStringLiteral("RecordingState::doWrite: not writing through the symbolic link \"%1\"")
                .arg(at)));
    // The write is refused with a warning that names the link, and the target's bytes stay the
    // same.
    RecordingState::doWrite(dbOf(folder), 42);
    QCOMPARE(fixtures::readFile(victim), before);
    if (!victimIsDatabase) {
        // A reader would write there too (a hot journal is rolled back, the shared memory of a
        // log is written): it reads nothing instead.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("RecordingState::doRead: not opening \"%1\" "
                                                       ": its companion file \"%2\" is a "
                                                       "symbolic link")
                                            .arg(dbOf(folder), at)));
        // doRead gives 0, the same value as when no position is stored.
        QCOMPARE(RecordingState::doRead(dbOf(folder)), 0);
        QCOMPARE(fixtures::readFile(victim), before);
    }
}

void TestRecordingState::readLeavesWriteAheadLogAlone()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    QCOMPARE(makeStateDb(folder, QByteArray("{\"position\":77}")), QString());
    // leaveWriteAheadLog leaves a -wal file beside the database.
    QCOMPARE(fixtures::leaveWriteAheadLog(folder), QString());
    const QByteArray main = fixtures::readFile(dbOf(folder));
    const QByteArray log = fixtures::readFile(dbOf(folder) + QStringLiteral("-wal"));
    // The read gives 77 and leaves both the database and the log unchanged, byte for byte.
    QCOMPARE(RecordingState::doRead(dbOf(folder)), 77);
    QCOMPARE(fixtures::readFile(dbOf(folder)), main);
    QCOMPARE(fixtures::readFile(dbOf(folder) + QStringLiteral("-wal")), log);
}

void TestRecordingState::interruptedWriteKeepsThePosition()
{
    // A write killed between its UPDATE and its COMMIT leaves a hot journal. The read-only read
    // must still find the position that was committed, without touching the files, and the next
    // write rolls the journal back and stores its own.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    // num_seconds shows that the rollback restores the whole committed object, not only the
    // position.
    QCOMPARE(makeStateDb(folder, QByteArray("{\"position\":77,\"num_seconds\":300}")), QString());
    QCOMPARE(
        fixtures::leaveHotJournal(
            folder, QStringLiteral("UPDATE state SET Json = '{\"position\":99}' WHERE ID = 1")),
        QString());
    const QByteArray main = fixtures::readFile(dbOf(folder));
    const QByteArray journal = fixtures::readFile(dbOf(folder) + QStringLiteral("-journal"));

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // The read gives the committed 77, not the 99 of the interrupted UPDATE, and changes neither
    // file.
    QCOMPARE(RecordingState::doRead(dbOf(folder)), 77);
    QCOMPARE(fixtures::readFile(dbOf(folder)), main);
    QCOMPARE(fixtures::readFile(dbOf(folder) + QStringLiteral("-journal")), journal);

    RecordingState::doWrite(dbOf(folder), 120);
    QCOMPARE(RecordingState::doRead(dbOf(folder)), 120);
    QVERIFY(!QFile::exists(dbOf(folder) + QStringLiteral("-journal")));
    QCOMPARE(fixtures::sqlScalar(dbOf(folder), QStringLiteral("PRAGMA integrity_check")),
             QStringLiteral("ok"));
    // The rest of the committed state came back with the rollback.
    QCOMPARE(QJsonDocument::fromJson(stateText(folder).toUtf8())
                 .object()
                 .value(QStringLiteral("num_seconds")),
             QJsonValue(300));
}

void TestRecordingState::resumeChoice_data()
{
    QTest::addColumn<int>("saved"); // -1: no database
    QTest::addColumn<bool>("offered");
    // The threshold lies between 4 and 5: a saved position of 5 seconds or more is offered, and a
    // smaller one plays from the start.
    QTest::newRow("5 is offered") << 5 << true;
    QTest::newRow("4 plays from the start") << 4 << false;
    QTest::newRow("3725 is offered") << 3725 << true;
    QTest::newRow("no database plays from the start") << -1 << false;
}

void TestRecordingState::resumeChoice()
{
    QFETCH(int, saved);
    QFETCH(bool, offered);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    if (saved >= 0)
        QCOMPARE(makeStateDb(folder, QStringLiteral("{\"position\":%1}").arg(saved).toUtf8()),
                 QString());
    else
        QVERIFY(QDir().mkpath(folder));
    const QUrl url = QUrl::fromLocalFile(folder + QStringLiteral("/master.m3u8"));

    RecordingState rs(nullptr);
    QSignalSpy resume(&rs, &RecordingState::resumeRequested);
    QSignalSpy ready(&rs, &RecordingState::playReady);
    // play() either emits resumeRequested with the URL and the saved seconds and keeps the
    // database path pending, or emits playReady at second 0 and starts tracking at once.
    rs.play(url, folder);
    if (offered) {
        QCOMPARE(resume.size(), 1);
        QCOMPARE(resume.at(0).at(0).toUrl(), url);
        QCOMPARE(resume.at(0).at(1).toInt(), saved);
        QCOMPARE(ready.size(), 0);
        QVERIFY(!rs.writeTimerActive()); // nothing is written while the choice is open
        QVERIFY(rs.currentDbPath().isEmpty());
        // The database path waits in pendingDbPath until the user chooses.
        QCOMPARE(rs.pendingDbPath(), dbOf(folder));
    } else {
        QCOMPARE(resume.size(), 0);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(0).toUrl(), url);
        QCOMPARE(ready.at(0).at(1).toInt(), 0);
        // Tracking starts at once: the write timer runs and currentDbPath names the database.
        QVERIFY(rs.writeTimerActive());
        QCOMPARE(rs.currentDbPath(), dbOf(folder));
    }
    // Looking for a saved position never creates the database.
    QCOMPARE(QFile::exists(dbOf(folder)), saved >= 0);
}

void TestRecordingState::pendingChoiceOperations()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    QCOMPARE(makeStateDb(folder, QByteArray("{\"position\":95}")), QString());
    const QUrl url = QUrl::fromLocalFile(folder + QStringLiteral("/master.m3u8"));

    RecordingState rs(nullptr);
    QSignalSpy resume(&rs, &RecordingState::resumeRequested);
    QSignalSpy ready(&rs, &RecordingState::playReady);

    // Nothing pending: all three do nothing.
    rs.confirmResume();
    rs.startOver();
    rs.cancelResume();
    QCOMPARE(ready.size(), 0);

    rs.play(url, folder);
    // Cancelling drops the pending choice without playing anything.
    rs.cancelResume();
    QCOMPARE(ready.size(), 0);
    QVERIFY(rs.pendingDbPath().isEmpty());
    rs.confirmResume(); // cancelled: nothing left to confirm
    QCOMPARE(ready.size(), 0);

    rs.play(url, folder);
    // Confirming plays from the saved position and starts tracking, which clears the pending path.
    rs.confirmResume();
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(1).toInt(), 95);
    QVERIFY(rs.writeTimerActive());
    QCOMPARE(rs.currentDbPath(), dbOf(folder));
    QVERIFY(rs.pendingDbPath().isEmpty());
    // A second answer to a choice already taken is ignored.
    rs.startOver(); // choice already taken
    QCOMPARE(ready.size(), 1);

    // A separate object shows that startOver on a pending choice plays from 0, even though 95 is
    // saved.
    RecordingState other(nullptr);
    QSignalSpy otherReady(&other, &RecordingState::playReady);
    other.play(url, folder);
    other.startOver();
    QCOMPARE(otherReady.size(), 1);
    QCOMPARE(otherReady.at(0).at(0).toUrl(), url);
    QCOMPARE(otherReady.at(0).at(1).toInt(), 0);
    // Both plays on rs offered to resume, once each; other's offer goes through its own signal,
    // which this spy does not watch.
    QCOMPARE(resume.size(), 2);
}

// A file opened straight into the player (File > Open) while a recording is tracked: its time
// must never be stored as the recording's position, neither periodically nor on its stop or end.
void TestRecordingState::otherMediaEndsTracking()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    QCOMPARE(makeStateDb(folder, QByteArray("{\"position\":3}")), QString());
    const QUrl url = QUrl::fromLocalFile(folder + QStringLiteral("/master.m3u8"));

    VlcPlayer player;
    RecordingState rs(&player);
    connect(&rs, &RecordingState::playReady, &player,
            [&](const QUrl &u, int start) { player.openAt(u, start); });
    rs.play(url, folder);
    // A saved 3 seconds is below the offer threshold, so play() opens the media straight away.
    QCOMPARE(player.currentMedia(), url);
    // Opening the tracked recording's own media keeps tracking it.
    QCOMPARE(rs.currentDbPath(), dbOf(folder));
    QVERIFY(rs.writeTimerActive());

    // Opening any other media ends tracking: the database path is cleared and the write timer is
    // stopped.
    player.open(QUrl::fromLocalFile(tmp.filePath(QStringLiteral("elsewhere/other.m3u8"))));
    QVERIFY(rs.currentDbPath().isEmpty());
    QVERIFY(!rs.writeTimerActive());
    // After that, neither a timer tick, nor a stop, nor an end signal writes the other media's
    // time into the recording.
    rs.onWriteTimer();
    player.stop();
    rs.onPlaybackEnded();
    // Lets any write that was queued finish before the file is read.
    rs.waitForWrites();
    QCOMPARE(stateText(folder), QStringLiteral("{\"position\":3}"));
}

// The whole road through libvlc: a generated recording with playlists, played, stopped,
// resumed and played to its end.
void TestRecordingState::playsThroughThePlayer()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    // 26 seconds of media, with num_seconds 26 in its stored state.
    const QUrl url = makePlayableRecording(folder, 26, 26);
    QVERIFY(url.isValid());

    VlcPlayer player;
    QVERIFY(player.hasEngine());
    VlcVideoItem item;
    item.setPlayer(&player);
    RecordingState rs(&player);
    // As the scene does: every playReady opens the media.
    connect(&rs, &RecordingState::playReady, &player,
            [&](const QUrl &u, int start) { player.openAt(u, start); });
    QSignalSpy resume(&rs, &RecordingState::resumeRequested);
    QSignalSpy ready(&rs, &RecordingState::playReady);

    // 1. Nothing saved: plays from the start, and the position is written every 10 seconds
    // while it plays: about 10 s and 20 s after the start, nothing in between. The timer runs on
    // the wall clock, so the check does too (a slow machine plays behind it). A coarse timer
    // may fire up to 5 % early.
    QElapsedTimer clock;
    clock.start();
    rs.play(url, folder);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(1).toInt(), 0);
    QList<int> written;
    QList<qint64> seenAt;
    QStringList writtenText;
    // Records each change of the stored position together with the elapsed wall-clock time; -1
    // (nothing stored) and repeats of the last value are skipped.
    const auto note = [&] {
        const int stored = storedPosition(folder);
        if (stored >= 0 && (written.isEmpty() || written.last() != stored)) {
            written.append(stored);
            seenAt.append(clock.elapsed());
            writtenText.append(QStringLiteral("%1 s at %2 ms").arg(stored).arg(clock.elapsed()));
        }
    };
    // Polling until 21.5 s covers the writes at about 10 s and 20 s and stops before a third one
    // at 30 s.
    while (clock.elapsed() < 21500) {
        QTest::qWait(150);
        note();
    }
    rs.waitForWrites();
    note();
    // With the 5 % early margin the first write can show up from 9.5 s, so the bounds are 9.4 to
    // 13 s for it and 8.5 to 11.5 s between the two writes.
    QVERIFY2(
        written.size() == 2 && seenAt.at(0) >= 9400 && seenAt.at(0) < 13000 &&
            seenAt.at(1) - seenAt.at(0) > 8500 && seenAt.at(1) - seenAt.at(0) < 11500,
        qPrintable(QStringLiteral("positions written: ") + writtenText.join(QStringLiteral(", "))));

    // 2. Picking the recording that is playing stores where it is and offers to resume there.
    rs.play(url, folder);
    // The player's time in whole seconds right after the pick is an upper bound for the position
    // that was just stored.
    const int repicked = int(player.time() / 1000);
    QCOMPARE(resume.size(), 1);
    QVERIFY(resume.at(0).at(1).toInt() >= written.last());
    QVERIFY(resume.at(0).at(1).toInt() <= repicked);
    QCOMPARE(storedPosition(folder), resume.at(0).at(1).toInt());

    // 3. Resuming opens the media at the saved second. libvlc starts an HLS presentation at
    // the segment that holds the start time (segments here are 6 s long), so the check is that
    // playback did not start from the beginning.
    const int resumeAt = resume.at(0).at(1).toInt();
    rs.confirmResume();
    QCOMPARE(ready.size(), 2);
    QCOMPARE(ready.at(1).at(0).toUrl(), url);
    QCOMPARE(ready.at(1).at(1).toInt(), resumeAt);
    QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player.time() > 0, 10000);
    // At least 3 s shows the media did not start from 0: the resume point lies past the last
    // periodic write, so its segment starts well after the beginning.
    QVERIFY2(player.time() >= 3000, qPrintable(QString::number(player.time())));

    // 4. Stop at a known time: the stored position is the player's time in whole seconds, and
    // the other keys of the state object stay.
    QTRY_VERIFY_WITH_TIMEOUT(player.time() >= 22500, 10000);
    player.stop();
    // The stored value is the player's time divided by 1000 and truncated, so 22.9 s is stored as
    // 22.
    const int stoppedAt = int(player.time() / 1000);
    rs.waitForWrites();
    QCOMPARE(stateText(folder),
             QStringLiteral("{\"num_seconds\":26,\"position\":%1}").arg(stoppedAt));
    // Stopping also ends the periodic writes.
    QVERIFY(!rs.writeTimerActive());

    // 5. The next pick offers that position; starting over and playing to the end stores 0.
    rs.play(url, folder);
    QCOMPARE(resume.size(), 2);
    QCOMPARE(resume.at(1).at(1).toInt(), stoppedAt);
    rs.startOver();
    QCOMPARE(ready.size(), 3);
    QCOMPARE(ready.at(2).at(1).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player.length() > 0, 10000);
    QSignalSpy ended(&player, &VlcPlayer::playbackEnded);
    // Seeks to 85 % of the length so that the end arrives soon.
    player.seek(0.85);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
    rs.waitForWrites();
    // The end stores 0, keeps num_seconds and ends tracking.
    QCOMPARE(stateText(folder), QStringLiteral("{\"num_seconds\":26,\"position\":0}"));
    QVERIFY(rs.currentDbPath().isEmpty());
}

// Closing the program while a recording plays stores where it was, not the last 10-second write.
void TestRecordingState::closingWhileTrackingStoresThePosition()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    const QUrl url = makePlayableRecording(folder, 12);
    QVERIFY(url.isValid());

    VlcPlayer player;
    QVERIFY(player.hasEngine());
    VlcVideoItem item;
    item.setPlayer(&player);
    auto rs = std::make_unique<RecordingState>(&player);
    connect(rs.get(), &RecordingState::playReady, &player,
            [&](const QUrl &u, int start) { player.openAt(u, start); });
    rs->play(url, folder);
    // Waiting past 6.2 s, before the first 10-second write, means any stored position can only
    // come from the close.
    QTRY_VERIFY_WITH_TIMEOUT(player.time() >= 6200, 15000);

    // The back end goes in reverse order of creation: the recording state before the player.
    const int expected = int(player.time() / 1000);
    // Destroying the RecordingState while it is tracking writes the current position before it
    // returns, so the read right after sees it.
    rs.reset();
    const int stored = storedPosition(folder);
    QVERIFY2(stored >= expected && stored <= expected + 1, qPrintable(QString::number(stored)));
}

// The box stopped in the middle of a fragment: the part that exists plays to its end.
void TestRecordingState::cutShortRecordingPlays()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    mkrec::RecordingOptions o;
    o.folder = tmp.filePath(QStringLiteral("rec"));
    o.durationSeconds = 12;
    o.width = 320;
    o.height = 180;
    QCOMPARE(mkrec::makeRecording(o), QString());
    // Both media files are cut the same way.
    for (const char *name : {"video1.ts", "audio1.ts"}) {
        QFile media(o.folder + QLatin1Char('/') + QLatin1String(name));
        // Past the middle of a 2 s fragment, not on a packet boundary.
        QVERIFY(media.resize(media.size() * 55 / 100 + 77));
    }
    // Registered twice: one warning for each of the two files that are cut short.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^PlaylistGenerator: \"(video|audio)1.ts\" is cut short")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^PlaylistGenerator: \"(video|audio)1.ts\" is cut short")));
    // Playlist generation still succeeds, with only the whole fragments that remain.
    const PlaylistGenerator::Result r = PlaylistGenerator::generatePlaylists(o.folder);
    QVERIFY2(r.ok, qPrintable(r.error));

    VlcPlayer player;
    QVERIFY(player.hasEngine());
    VlcVideoItem item;
    item.setPlayer(&player);
    QSignalSpy ended(&player, &VlcPlayer::playbackEnded);
    player.open(QUrl::fromLocalFile(o.folder + QStringLiteral("/master.m3u8")));
    QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    // About 6 of the 12 seconds are left, in whole fragments.
    QTRY_VERIFY_WITH_TIMEOUT(player.length() > 0, 10000);
    // The bounds of 3.5 to 7.5 s leave room around the expected 6 s for how the player counts
    // fragments.
    QVERIFY2(player.length() >= 3500 && player.length() <= 7500,
             qPrintable(QString::number(player.length())));
    QTRY_VERIFY_WITH_TIMEOUT(player.time() >= 1000, 10000);
    // The end signal shows that the shortened media plays through instead of stalling.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
}

QTEST_MAIN(TestRecordingState)
#include "tst_recordingstate.moc"
