// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "libraryfixtures.h"
#include "librarymodel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using fixtures::DbContents;

namespace {

// Writes a recording folder at root/folder with a metadata database whose info row is info. The
// state row is written only when state is given. Returns the fixture's result, which every caller
// compares with an empty string to mean the write succeeded.
QString addRecording(const QString &root, const QString &folder, const QByteArray &info,
                     const std::optional<QByteArray> &state = std::nullopt)
{
    DbContents dbContents;
    dbContents.info = info;
    dbContents.state = state;
    return fixtures::writeDb(root + QLatin1Char('/') + folder, dbContents);
}

// Collects one role of every row, in row order, as strings, so that a whole column can be checked
// with one QCOMPARE. A role that does not hold a string is converted through QVariant::toString.
QStringList column(const LibraryModel &m, int role)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out.append(m.index(i).data(role).toString());
    return out;
}

// Wraps s in double quotes, the way QDebug prints a QString, so expected log lines can be built
// from plain paths.
QString quoted(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Runs one statement on dbPath through a read-write connection of its own.
bool execOn(const QString &dbPath, const QString &sql)
{
    // A fresh UUID in the name keeps this connection from clashing with any other named
    // connection, such as the locker connections that lockedDatabases opens.
    const QString conn = QStringLiteral("change-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        // The inner braces destroy db before removeDatabase runs. Qt warns when a connection is
        // removed while a QSqlDatabase handle to it is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(dbPath);
        // exec runs only when open succeeded, so ok is false if either step fails.
        ok = db.open() && QSqlQuery(db).exec(sql);
    }
    // Removing the connection keeps the check in init, which expects no connection names, true for
    // the test that runs next.
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// The fields a row shows, to compare one list with another.
QStringList describe(const QList<LocalRecording> &rows)
{
    QStringList out;
    // Each row becomes one '|'-joined string of every field that is compared. A failing QCOMPARE
    // then shows which row and which field differ. recordedAt is written with milliseconds, so
    // differences below a second still count.
    for (const LocalRecording &r : rows)
        out.append(QStringList{r.name, r.title, r.seasonEpisode, r.channel, r.description,
                               r.masterUrl.toString(), r.path, QString::number(r.hasPlaylist),
                               QString::number(r.season), QString::number(r.episode),
                               QString::number(r.atscVersion), QString::number(r.duration),
                               r.recordedAt.toString(Qt::ISODateWithMs), r.posterUrl.toString()}
                       .join(QLatin1Char('|')));
    return out;
}

} // namespace

// Each private slot is a Qt Test function. Every slot ending in _data supplies the rows for the
// slot of the same name, and init runs before every function and before each of its data rows.
class TestLibraryModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roleNamesAndIds();
    void readsFields_data();
    void readsFields();
    void skipsFoldersThatAreNotRecordings_data();
    void skipsFoldersThatAreNotRecordings();
    void lockedDatabases();
    void scanLeavesWriteAheadLogAlone();
    void scanReadsPastAnInterruptedWrite();
    void rootStates();
    void sortOrder();
    void setRootOnlyRescansOnChange();
    void refreshSeesChanges_data();
    void refreshSeesChanges();
    void dataTypes();
    void recordingForUrl();
    void markPlaylistGenerated();
};

void TestLibraryModel::init()
{
    // The scan never leaves a database connection behind.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TestLibraryModel::roleNamesAndIds()
{
    // The model reports its role names without any library root set.
    LibraryModel m;
    const QHash<int, QByteArray> roles = m.roleNames();
    // Role ids start one above Qt::UserRole (256) and run without gaps from 257 to 268. QML
    // delegates reach the fields by these names, so renaming or renumbering one changes what the
    // UI can bind to.
    const QHash<int, QByteArray> expected{
        {257, "name"},        {258, "title"},      {259, "seasonEpisode"}, {260, "channel"},
        {261, "description"}, {262, "masterUrl"},  {263, "path"},          {264, "hasPlaylist"},
        {265, "atscVersion"}, {266, "recordedAt"}, {267, "duration"},      {268, "posterUrl"}};
    QCOMPARE(roles, expected);
}

void TestLibraryModel::readsFields_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QByteArray>("state"); // empty: no state row
    // seasonEpisode is the displayed text. season and episode are the parsed numbers, with -1
    // meaning absent.
    QTest::addColumn<QString>("seasonEpisode");
    QTest::addColumn<int>("season");
    QTest::addColumn<int>("episode");
    QTest::addColumn<QString>("channel");
    // atsc is -1 when no ATSC version could be read from the channel.
    QTest::addColumn<int>("atsc");
    QTest::addColumn<int>("duration");
    QTest::addColumn<qint64>("recordedAtMs"); // -1: invalid

    // An empty state column makes readsFields leave DbContents::state unset, so that row's
    // database has no state row.
    const QByteArray none;
    // A start time given in seconds comes back in milliseconds: 1700000000 s is read as
    // 1700000000000 ms, the same value the milliseconds row below expects.
    QTest::newRow("numbers") << fixtures::infoJson(
                                    QStringLiteral("Show"),
                                    QStringLiteral("\"season_num\":2,\"episode_num\":5,"
                                                   "\"duration\":1800,\"start_time\":1700000000"),
                                    QStringLiteral("3000000000007005"))
                             << none << QStringLiteral("S2E5") << 2 << 5
                             << QStringLiteral("7.5 (ATSC-3)") << 3 << 1800 << 1700000000000LL;
    // A season alone produces no seasonEpisode text. Its number still parses to 2, and the missing
    // episode stays at -1.
    QTest::newRow("season without episode")
        << fixtures::infoJson(QStringLiteral("Show"), QStringLiteral("\"season_num\":2")) << none
        << QString() << 2 << -1 << QString() << -1 << 0 << qint64(-1);
    // seasonEpisode takes text values as written, so "02" and "E1" give "S02EE1". The numbers
    // parse only where the text is numeric: "02" gives 2 and "E1" gives -1.
    QTest::newRow("text season and episode")
        << fixtures::infoJson(QStringLiteral("Show"),
                              QStringLiteral("\"season_num\":\"02\",\"episode_num\":\"E1\""))
        << none << QStringLiteral("S02EE1") << 2 << -1 << QString() << -1 << 0 << qint64(-1);
    // Zero is a real season and episode number, kept apart from the -1 that marks an absent one.
    QTest::newRow("season 0 episode 0")
        << fixtures::infoJson(QStringLiteral("Show"),
                              QStringLiteral("\"season_num\":0,\"episode_num\":0"))
        << none << QStringLiteral("S0E0") << 0 << 0 << QString() << -1 << 0 << qint64(-1);
    // A num_seconds in the state row overrides the info duration and is cut toward zero: 1234.9
    // gives 1234, not 1800 and not 1235.
    QTest::newRow("num_seconds wins over duration")
        << fixtures::infoJson(QStringLiteral("Show"), QStringLiteral("\"duration\":1800"))
        << QByteArray("{\"num_seconds\":1234.9,\"position\":7}") << QString() << -1 << -1
        << QString() << -1 << 1234 << qint64(-1);
    // A null num_seconds counts as absent, so the info duration of 1800 is used.
    QTest::newRow("num_seconds null falls back")
        << fixtures::infoJson(QStringLiteral("Show"), QStringLiteral("\"duration\":1800"))
        << QByteArray("{\"num_seconds\":null}") << QString() << -1 << -1 << QString() << -1 << 1800
        << qint64(-1);
    // A state row that is not JSON does not drop the recording. The duration falls back to the
    // info value of 60.
    QTest::newRow("state not json")
        << fixtures::infoJson(QStringLiteral("Show"), QStringLiteral("\"duration\":60"))
        << QByteArray("garbage") << QString() << -1 << -1 << QString() << -1 << 60 << qint64(-1);
    // A duration that is not a number reads as 0, and the recording is still read.
    QTest::newRow("duration not numeric")
        << fixtures::infoJson(QStringLiteral("Show"), QStringLiteral("\"duration\":\"long\""))
        << none << QString() << -1 << -1 << QString() << -1 << 0 << qint64(-1);
    // A start time already in milliseconds is not scaled again, so both encodings reach the same
    // instant.
    QTest::newRow("start time in milliseconds, ATSC 1")
        << fixtures::infoJson(QStringLiteral("Show"),
                              QStringLiteral("\"start_time\":1700000000000"),
                              QStringLiteral("1000000000002001"))
        << none << QString() << -1 << -1 << QStringLiteral("2.1 (ATSC-1)") << 1 << 0
        << 1700000000000LL;
    // A start time that is not a number leaves recordedAt invalid. A channel id that the model
    // cannot read leaves channel empty and atsc at -1.
    QTest::newRow("start time as words, channel not hex")
        << fixtures::infoJson(QStringLiteral("Show"),
                              QStringLiteral("\"start_time\":\"yesterday\""), QStringLiteral("ch7"))
        << none << QString() << -1 << -1 << QString() << -1 << 0 << qint64(-1);
    // A numeric channel id gives the same result as a missing one: empty channel text and atsc at
    // -1.
    QTest::newRow("channel id not a string")
        << QByteArray("{\"program\":{\"name\":\"Show\"},\"channel\":{\"id\":12288}}") << none
        << QString() << -1 << -1 << QString() << -1 << 0 << qint64(-1);
}

void TestLibraryModel::readsFields()
{
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, state);
    QFETCH(QString, seasonEpisode);
    QFETCH(int, season);
    QFETCH(int, episode);
    QFETCH(QString, channel);
    QFETCH(int, atsc);
    QFETCH(int, duration);
    QFETCH(qint64, recordedAtMs);

    // Each data row gets its own temporary directory, so no row sees another row's files.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    DbContents dbContents;
    dbContents.info = info;
    if (!state.isEmpty())
        dbContents.state = state;
    const QString folder = tmp.filePath(QStringLiteral("rec"));
    // writeDb returns an empty string on success, as addRecording's callers also expect.
    QCOMPARE(fixtures::writeDb(folder, dbContents), QString());

    LocalRecording r;
    // readRecording is static. It fills r from a single folder and returns false when that folder
    // is not a recording.
    QVERIFY(LibraryModel::readRecording(folder, r));
    QCOMPARE(r.name, QStringLiteral("Show"));
    QCOMPARE(r.seasonEpisode, seasonEpisode);
    QCOMPARE(r.season, season);
    QCOMPARE(r.episode, episode);
    QCOMPARE(r.channel, channel);
    QCOMPARE(r.atscVersion, atsc);
    QCOMPARE(r.duration, duration);
    if (recordedAtMs < 0) {
        QVERIFY(!r.recordedAt.isValid());
    } else {
        QCOMPARE(r.recordedAt.toMSecsSinceEpoch(), recordedAtMs);
        // recordedAt is in local time, so it is shown in the viewer's zone. The epoch value
        // compared above is the same in any zone.
        QCOMPARE(r.recordedAt.timeSpec(), Qt::LocalTime);
    }
    QCOMPARE(r.path, folder);
    // masterUrl points at master.m3u8 inside the folder even though no such file was written.
    // hasPlaylist, checked next, is what reports that the file is absent.
    QCOMPARE(r.masterUrl, QUrl::fromLocalFile(folder + QStringLiteral("/master.m3u8")));
    QVERIFY(!r.hasPlaylist);
    QVERIFY(r.posterUrl.isEmpty());
}

void TestLibraryModel::skipsFoldersThatAreNotRecordings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("warning"); // regular expression; empty: no warning at all

    // The switch in skipsFoldersThatAreNotRecordings builds each kind. A row with no warning
    // expects the folder to be skipped without any log output.
    QTest::newRow("no database") << 0 << QString();
    QTest::newRow("no info row") << 1 << QString();
    QTest::newRow("empty info text") << 2 << QString();
    // The error text after the path must not be empty, so the parser's message reaches the log.
    QTest::newRow("malformed info")
        << 3
        << QStringLiteral("^LibraryModel: JSON parse failed for \".*sv_metadata.db\" : \".+\"$");
    // JSON that parses but is an array, not an object, is reported as a parse failure. Only the
    // prefix is matched here.
    QTest::newRow("info is an array")
        << 4 << QStringLiteral("^LibraryModel: JSON parse failed for \".*sv_metadata.db\" : ");
    // The message must carry SQLite's own text naming the missing table.
    QTest::newRow("no info table")
        << 5
        << QStringLiteral("^LibraryModel: query failed for \".*sv_metadata.db\" : \".*no such "
                          "table: info.*\"$");
    QTest::newRow("not a database")
        << 6 << QStringLiteral("^LibraryModel: query failed for \".*sv_metadata.db\" : \".*\"$");
    QTest::newRow("database is a folder") << 7 << QString();
    // A -shm companion that is a symbolic link stops the scan before the database is opened, so
    // nothing can be written through the link.
    QTest::newRow("shared-memory file is a link")
        << 8
        << QStringLiteral("^LibraryModel: not opening \".*sv_metadata.db\" : its companion file "
                          "\".*sv_metadata.db-shm\" is a symbolic link$");
}

void TestLibraryModel::skipsFoldersThatAreNotRecordings()
{
    QFETCH(int, kind);
    QFETCH(QString, warning);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A good recording beside the bad folder proves that the scan skips only the bad folder and
    // does not abort the whole listing.
    QCOMPARE(addRecording(tmp.path(), QStringLiteral("good"),
                          fixtures::infoJson(QStringLiteral("Good"))),
             QString());
    const QString bad = tmp.filePath(QStringLiteral("bad"));
    // Kind 1 uses these defaults as they are; the data row names that case "no info row".
    DbContents dbContents;
    switch (kind) {
    // Kind 0 is a folder that holds a video segment but no database file.
    case 0:
        QVERIFY(QDir().mkpath(bad));
        QVERIFY(fixtures::writeFile(bad + QStringLiteral("/video1.ts"), "x"));
        break;
    case 1:
        QCOMPARE(fixtures::writeDb(bad, dbContents), QString());
        break;
    case 2:
        dbContents.info = QByteArray("");
        QCOMPARE(fixtures::writeDb(bad, dbContents), QString());
        break;
    case 3:
        dbContents.info = QByteArray("{\"program\": {\"name\": \"Bad\"");
        QCOMPARE(fixtures::writeDb(bad, dbContents), QString());
        break;
    case 4:
        dbContents.info = QByteArray("[{\"program\": {}}]");
        QCOMPARE(fixtures::writeDb(bad, dbContents), QString());
        break;
    case 5:
        dbContents.infoTable = false;
        QCOMPARE(fixtures::writeDb(bad, dbContents), QString());
        break;
    case 6:
        // Kind 6 fills a database-sized file with one repeated byte, which SQLite cannot open as a
        // database.
        QVERIFY(
            fixtures::writeFile(bad + QStringLiteral("/sv_metadata.db"), QByteArray(4096, '\x47')));
        break;
    case 7:
        // Kind 7 puts a directory where the database file should be.
        QVERIFY(QDir().mkpath(bad + QStringLiteral("/sv_metadata.db")));
        break;
    // Kind 8 writes a valid database and leaves a write-ahead log. Its -shm companion is then
    // replaced by a link to a file outside the folder.
    case 8:
        dbContents.info = fixtures::infoJson(QStringLiteral("Bad"));
        QCOMPARE(fixtures::writeDb(bad, dbContents), QString());
        QCOMPARE(fixtures::leaveWriteAheadLog(bad), QString());
        QVERIFY(fixtures::writeFile(tmp.filePath(QStringLiteral("victim")), "precious"));
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("victim")),
                            bad + QStringLiteral("/sv_metadata.db-shm")));
        break;
    }
    // These bytes are taken before the scan and compared afterwards, to prove that reading does
    // not change the database.
    const QByteArray before = fixtures::readFile(bad + QStringLiteral("/sv_metadata.db"));

    // With no expected warning, any warning fails the test. Otherwise exactly the matching warning
    // must appear, and QTest fails if it never does.
    if (warning.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // scanLibrary is static and returns the rows directly, without a model.
    const QList<LocalRecording> rows = LibraryModel::scanLibrary(QUrl::fromLocalFile(tmp.path()));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().name, QStringLiteral("Good"));
    // Reading never creates or changes the database file.
    QCOMPARE(QFile::exists(bad + QStringLiteral("/sv_metadata.db")), kind != 0);
    // Kind 7's database path is a directory, so it has no bytes to compare.
    if (kind != 7)
        QCOMPARE(fixtures::readFile(bad + QStringLiteral("/sv_metadata.db")), before);
    // The victim file keeps its content, which shows nothing was written through the -shm link.
    if (kind == 8)
        QCOMPARE(fixtures::readFile(tmp.filePath(QStringLiteral("victim"))),
                 QByteArray("precious"));
}

void TestLibraryModel::lockedDatabases()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The six folders are first scanned while unlocked, so the model has an earlier listing to
    // fall back on.
    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
    for (const QString &name : names)
        QCOMPARE(addRecording(tmp.path(), name, fixtures::infoJson(name.toUpper())), QString());
    LibraryModel m;
    // setLibraryRoot scans right away, so count is already 6 on the next line.
    m.setLibraryRoot(QUrl::fromLocalFile(tmp.path()));
    QCOMPARE(m.count(), 6);
    // A recording that appears while it is locked.
    QCOMPARE(addRecording(tmp.path(), QStringLiteral("g"), fixtures::infoJson(QStringLiteral("G"))),
             QString());

    // The box holds a, c, d, e and g locked, as while it writes them.
    QStringList connections;
    // Rolls back each exclusive transaction to drop its lock, closes the connection and removes
    // it. Clearing the list makes a second call, such as the one from the scope guard, do nothing.
    const auto unlock = [&] {
        for (const QString &conn : std::as_const(connections)) {
            QSqlDatabase::database(conn).rollback();
            QSqlDatabase::database(conn).close();
            QSqlDatabase::removeDatabase(conn);
        }
        connections.clear();
    };
    // Also when a check below fails, so that the next tests find no connection left.
    const auto unlockOnExit = qScopeGuard(unlock);
    // BEGIN EXCLUSIVE holds SQLite's exclusive lock, so the scan cannot read these five files. b
    // and f stay readable.
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d"),
                                QStringLiteral("e"), QStringLiteral("g")}) {
        const QString conn = QStringLiteral("locker-") + QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(tmp.filePath(name + QStringLiteral("/sv_metadata.db")));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        connections.append(conn);
    }
    // Each locked folder that was listed before keeps its old row and logs one warning.
    for (const char *name : {"a", "c", "d", "e"})
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("LibraryModel: database locked, keeping the "
                                                       "last listing of \"%1\"")
                                            .arg(tmp.filePath(QLatin1String(name)))));
    // A locked folder with no earlier listing is left out, with a different warning.
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(QStringLiteral("LibraryModel: database locked, not listed until "
                                                "the next refresh: \"%1\"")
                                     .arg(tmp.filePath(QStringLiteral("g")))));
    QElapsedTimer clock;
    clock.start();
    m.refresh();
    // Five locked folders cost the scan's short budget, not the driver's 5 s each.
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    // All six earlier rows remain, the locked ones included, in name order. G is absent.
    QCOMPARE(column(m, LibraryModel::NameRole),
             (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                          QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")}));

    // Drops the locks before the next refresh. The scope guard later finds the list empty.
    unlock();
    // Once free, the next refresh reads them all.
    m.refresh();
    // The seventh row is G, now readable.
    QCOMPARE(m.count(), 7);
}

void TestLibraryModel::scanLeavesWriteAheadLogAlone()
{
    // What a killed writer left: the scan reads through the log without folding it into the file.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The state row holds 61 seconds, which the scan can only return by reading through the log
    // left next to the file.
    QCOMPARE(addRecording(tmp.path(), QStringLiteral("a"), fixtures::infoJson(QStringLiteral("A")),
                          QByteArray("{\"num_seconds\":61}")),
             QString());
    QCOMPARE(fixtures::leaveWriteAheadLog(tmp.filePath(QStringLiteral("a"))), QString());
    const QString db = tmp.filePath(QStringLiteral("a/sv_metadata.db"));
    // Both files are captured so they can be compared byte for byte after the scan.
    const QByteArray main = fixtures::readFile(db);
    const QByteArray log = fixtures::readFile(db + QStringLiteral("-wal"));
    const QList<LocalRecording> rows = LibraryModel::scanLibrary(QUrl::fromLocalFile(tmp.path()));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().duration, 61);
    // The database and its log are unchanged, so the read did not checkpoint the log into the
    // file.
    QCOMPARE(fixtures::readFile(db), main);
    QCOMPARE(fixtures::readFile(db + QStringLiteral("-wal")), log);
}

void TestLibraryModel::scanReadsPastAnInterruptedWrite()
{
    // A position write killed inside its transaction leaves a hot journal, which a read-only
    // connection may not roll back: the recording stays listed with what was committed, and the
    // files stay as they were.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QCOMPARE(addRecording(tmp.path(), QStringLiteral("a"), fixtures::infoJson(QStringLiteral("A")),
                          QByteArray("{\"num_seconds\":61}")),
             QString());
    // The fixture leaves a hot journal from an UPDATE to 5 seconds that was never committed.
    QCOMPARE(fixtures::leaveHotJournal(tmp.filePath(QStringLiteral("a")),
                                       QStringLiteral("UPDATE state SET Json = "
                                                      "'{\"num_seconds\":5}' WHERE ID = 1")),
             QString());
    const QString db = tmp.filePath(QStringLiteral("a/sv_metadata.db"));
    const QByteArray main = fixtures::readFile(db);
    const QByteArray journal = fixtures::readFile(db + QStringLiteral("-journal"));
    // The scan must read past the hot journal without logging anything.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QList<LocalRecording> rows = LibraryModel::scanLibrary(QUrl::fromLocalFile(tmp.path()));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().name, QStringLiteral("A"));
    // The committed 61 is returned, not the uncommitted 5.
    QCOMPARE(rows.first().duration, 61);
    QCOMPARE(fixtures::readFile(db), main);
    QCOMPARE(fixtures::readFile(db + QStringLiteral("-journal")), journal);
    // The connection is removed on this path too, not only on a clean read.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TestLibraryModel::rootStates()
{
    LibraryModel m;
    // The tester checks the model's invariants for as long as it lives. Here the model has no root
    // at all.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // A root that is not a local file: empty, and not a word in the log.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // A root that is not a local file gives no rows.
    QVERIFY(
        LibraryModel::scanLibrary(QUrl(QStringLiteral("http://box.local/recordings"))).isEmpty());
    QVERIFY(LibraryModel::scanLibrary(QUrl()).isEmpty());
}

void TestLibraryModel::sortOrder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    struct Row
    {
        const char *folder;
        const char *name;
        const char *extra;
    };
    // Folder names are chosen so that folder order differs from the expected row order.
    const Row rows[] = {
        {"a1", "news", "\"season_num\":1,\"episode_num\":2"},
        {"a2", "News", "\"season_num\":1,\"episode_num\":1"},
        {"b1", "News", "\"season_num\":1,\"episode_num\":1,\"title\":\"second by folder\""},
        {"b2", "news", "\"season_num\":0,\"episode_num\":9"},
        {"c1", "NEWS", ""},
        {"c2", "Alpha", "\"season_num\":3,\"episode_num\":1"},
        {"Z0", "zebra", ""},
        {"c3", "news", "\"season_num\":\"x\",\"episode_num\":4"},
    };
    // Each entry becomes a folder named after its folder field, holding that program name and
    // those extra info fields.
    for (const Row &r : rows)
        QCOMPARE(addRecording(tmp.path(), QLatin1String(r.folder),
                              fixtures::infoJson(QLatin1String(r.name), QLatin1String(r.extra))),
                 QString());
    // Folder order is a plain case-sensitive order ("Z0" before "a1"); equal keys keep it.
    const QList<LocalRecording> list = LibraryModel::scanLibrary(QUrl::fromLocalFile(tmp.path()));
    QStringList folders;
    for (const LocalRecording &r : list)
        folders.append(QDir(r.path).dirName());
    // The expected order follows from this list. Names compare without regard to case, so Alpha
    // comes first, then the five news rows, then zebra. Within one name, season and then episode
    // ascend, with -1 (absent or not numeric) first: c1 has no numbers, c3 has season "x" and
    // episode 4, then b2 is S0E9, then the S1E1 pair, then a1 is S1E2. a2 and b1 tie on every key,
    // so they keep folder order.
    QCOMPARE(folders, (QStringList{QStringLiteral("c2"), QStringLiteral("c1"), QStringLiteral("c3"),
                                   QStringLiteral("b2"), QStringLiteral("a2"), QStringLiteral("b1"),
                                   QStringLiteral("a1"), QStringLiteral("Z0")}));
}

void TestLibraryModel::setRootOnlyRescansOnChange()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QCOMPARE(
        addRecording(tmp.path(), QStringLiteral("one"), fixtures::infoJson(QStringLiteral("One"))),
        QString());
    LibraryModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList order;
    // The two lambdas record the order in which the signals arrive.
    connect(&m, &LibraryModel::libraryRootChanged, this, [&] { order << QStringLiteral("root"); });
    connect(&m, &LibraryModel::countChanged, this, [&] { order << QStringLiteral("count"); });
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);

    const QUrl root = QUrl::fromLocalFile(tmp.path());
    // The debug line gives the record count and the local path in quotes.
    QTest::ignoreMessage(
        QtDebugMsg, qPrintable(QStringLiteral("LibraryModel::refresh() loaded 1 records from ") +
                               quoted(tmp.path())));
    m.setLibraryRoot(root);
    // libraryRootChanged is emitted before countChanged, and each is emitted exactly once.
    QCOMPARE(order, (QStringList{QStringLiteral("root"), QStringLiteral("count")}));
    QCOMPARE(m.count(), 1);
    QCOMPARE(m.libraryRoot(), root);

    QCOMPARE(
        addRecording(tmp.path(), QStringLiteral("two"), fixtures::infoJson(QStringLiteral("Two"))),
        QString());
    // Setting the same root again triggers no scan: there is no second reset, and the new folder
    // "two" stays unlisted.
    m.setLibraryRoot(root);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(m.count(), 1);

    QTest::ignoreMessage(
        QtDebugMsg, qPrintable(QStringLiteral("LibraryModel::refresh() loaded 2 records from ") +
                               quoted(tmp.path())));
    // refresh rescans even when the root is unchanged, so "two" now appears.
    m.refresh();
    QCOMPARE(resets.size(), 2);
    QCOMPARE(m.count(), 2);
    QCOMPARE(column(m, LibraryModel::NameRole),
             (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));

    // A missing folder: the warning, and the rows go away.
    const QString gone = tmp.filePath(QStringLiteral("missing"));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("LibraryModel: library root does not exist: ") + quoted(gone)));
    QTest::ignoreMessage(
        QtDebugMsg, qPrintable(QStringLiteral("LibraryModel::refresh() loaded 0 records from ") +
                               quoted(gone)));
    // A missing root logs a warning, still logs the refresh line with 0 records, and empties the
    // model.
    m.setLibraryRoot(QUrl::fromLocalFile(gone));
    QCOMPARE(m.count(), 0);
    QCOMPARE(m.rowCount(), 0);
}

void TestLibraryModel::refreshSeesChanges_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("duration"); // of recording A afterwards; -1: A is not listed
    QTest::addColumn<bool>("hasPlaylist");
    QTest::addColumn<bool>("hasPoster");
    QTest::addColumn<QString>("warning"); // regular expression; empty: none

    // With no change, A keeps its duration of 100 and its poster.
    QTest::newRow("nothing") << 0 << 100 << false << true << QString();
    QTest::newRow("new length in state") << 1 << 200 << false << true << QString();
    // A file system that keeps coarse times, or a program that puts the time back: the
    // database's change time still moves.
    QTest::newRow("new length, old time put back") << 2 << 200 << false << true << QString();
    // hasPlaylist comes from master.m3u8 on disk, which a refresh must notice even though the
    // database did not change.
    QTest::newRow("playlist made") << 3 << 100 << true << true << QString();
    QTest::newRow("poster removed") << 4 << 100 << false << false << QString();
    // A damaged database drops A from the listing with a query warning, even though its
    // modification time looks old.
    QTest::newRow("database damaged, old time put back")
        << 5 << -1 << false << false
        << QStringLiteral("^LibraryModel: query failed for \".*sv_metadata.db\" : ");
    QTest::newRow("journal planted as a link")
        << 6 << -1 << false << false
        << QStringLiteral("^LibraryModel: not opening \".*sv_metadata.db\" : its companion file "
                          "\".*sv_metadata.db-journal\" is a symbolic link$");
    // A removed folder disappears without a warning.
    QTest::newRow("folder removed") << 7 << -1 << false << false << QString();
    // The new length is written and then a write-ahead log is left with the time put back. The
    // refresh must still read 300.
    QTest::newRow("written in write-ahead-log mode") << 8 << 300 << false << true << QString();
}

// A refresh lists the folders as they are now, also when the rows of the last scan are taken
// over for databases that did not change.
void TestLibraryModel::refreshSeesChanges()
{
    QFETCH(int, change);
    QFETCH(int, duration);
    QFETCH(bool, hasPlaylist);
    QFETCH(bool, hasPoster);
    QFETCH(QString, warning);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Both recordings start with 100 seconds in their state rows.
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")})
        QCOMPARE(addRecording(tmp.path(), name, fixtures::infoJson(name.toUpper()),
                              QByteArray("{\"num_seconds\":100}")),
                 QString());
    const QString folder = tmp.filePath(QStringLiteral("a"));
    const QString db = folder + QStringLiteral("/sv_metadata.db");
    // The poster file gives A a posterUrl that a later change can take away.
    QVERIFY(fixtures::writeFile(folder + QStringLiteral("/poster.png"), "png"));
    // Databases written long ago, as in a library that has been there for a while.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    // Setting both modification times an hour back makes the databases look settled, so the
    // refresh may take over their earlier rows.
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        QFile f(tmp.filePath(name + QStringLiteral("/sv_metadata.db")));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }

    LibraryModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QUrl root = QUrl::fromLocalFile(tmp.path());
    m.setLibraryRoot(root);
    QCOMPARE(m.count(), 2);
    // The cache takes over only what settled before it was read.
    QTest::qWait(50);

    // Puts A's database modification time back to the hour-old value after a change. A refresh can
    // then only notice the change through something other than the modification time.
    const auto putTimeBack = [&] {
        QFile f(db);
        return f.open(QIODevice::ReadWrite) &&
               f.setFileTime(old, QFileDevice::FileModificationTime);
    };
    switch (change) {
    case 1:
        QVERIFY(execOn(db, QStringLiteral("UPDATE state SET Json = '{\"num_seconds\":200}'")));
        break;
    // The size check shows that neither the size nor the modification time reveals this change.
    case 2: {
        const qint64 size = QFileInfo(db).size();
        QVERIFY(execOn(db, QStringLiteral("UPDATE state SET Json = '{\"num_seconds\":200}'")));
        QVERIFY(putTimeBack());
        QCOMPARE(QFileInfo(db).size(), size);
        break;
    }
    case 3:
        QVERIFY(fixtures::writeFile(folder + QStringLiteral("/master.m3u8"), "#EXTM3U\n"));
        break;
    case 4:
        QVERIFY(QFile::remove(folder + QStringLiteral("/poster.png")));
        break;
    // Every byte is overwritten with one repeated value, keeping the size, and then the old time
    // is put back.
    case 5: {
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.write(QByteArray(int(f.size()), '\x47')) == f.size());
        f.close();
        QVERIFY(putTimeBack());
        break;
    }
    // A -journal companion is planted as a link to a file outside the folder.
    case 6:
        QVERIFY(fixtures::writeFile(tmp.filePath(QStringLiteral("victim")), "precious"));
        QVERIFY(
            QFile::link(tmp.filePath(QStringLiteral("victim")), db + QStringLiteral("-journal")));
        break;
    case 7:
        QVERIFY(QDir(folder).removeRecursively());
        break;
    case 8:
        QVERIFY(execOn(db, QStringLiteral("UPDATE state SET Json = '{\"num_seconds\":300}'")));
        QCOMPARE(fixtures::leaveWriteAheadLog(folder), QString());
        QVERIFY(putTimeBack());
        break;
    }

    // The same warning rule as in skipsFoldersThatAreNotRecordings: no expected warning means any
    // warning fails.
    if (warning.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    m.refresh();
    // In every case that drops A, B is the only row left.
    QCOMPARE(m.count(), duration < 0 ? 1 : 2);
    if (duration >= 0) {
        // A sorts before B by name, so when A is listed it is the first row.
        const LocalRecording &a = m.recordings().first();
        QCOMPARE(a.name, QStringLiteral("A"));
        QCOMPARE(a.duration, duration);
        QCOMPARE(a.hasPlaylist, hasPlaylist);
        QCOMPARE(a.posterUrl.isEmpty(), !hasPoster);
    }
    QCOMPARE(m.recordings().last().name, QStringLiteral("B"));
    // Exactly what a scan without the last scan's rows lists.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // The refreshed rows must equal a fresh scan field for field. That scan logs the same warning
    // again, which is why the ignore is set a second time just before it.
    QCOMPARE(describe(m.recordings()), describe(LibraryModel::scanLibrary(root)));
}

void TestLibraryModel::dataTypes()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // P has a start time, a channel, a poster and a playlist file. Q has none of these.
    QCOMPARE(
        addRecording(tmp.path(), QStringLiteral("p"),
                     fixtures::infoJson(QStringLiteral("P"),
                                        QStringLiteral("\"start_time\":\"2023-11-14T22:13:20Z\""),
                                        QStringLiteral("1000000000002001"))),
        QString());
    QCOMPARE(addRecording(tmp.path(), QStringLiteral("q"), fixtures::infoJson(QStringLiteral("Q"))),
             QString());
    QVERIFY(fixtures::writeFile(tmp.filePath(QStringLiteral("p/poster.png")), "png"));
    QVERIFY(fixtures::writeFile(tmp.filePath(QStringLiteral("p/master.m3u8")), "#EXTM3U"));

    LibraryModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setLibraryRoot(QUrl::fromLocalFile(tmp.path()));
    QCOMPARE(m.rowCount(), 2);
    // P sorts before Q by name, so row 0 is p.
    const QModelIndex p = m.index(0);
    const QModelIndex q = m.index(1);
    QCOMPARE(p.data(LibraryModel::MasterUrlRole).metaType(), QMetaType::fromType<QUrl>());
    QCOMPARE(p.data(LibraryModel::PosterUrlRole).toUrl(),
             QUrl::fromLocalFile(tmp.filePath(QStringLiteral("p/poster.png"))));
    QCOMPARE(p.data(LibraryModel::HasPlaylistRole).metaType(), QMetaType::fromType<bool>());
    QCOMPARE(p.data(LibraryModel::HasPlaylistRole).toBool(), true);
    QCOMPARE(q.data(LibraryModel::HasPlaylistRole).toBool(), false);
    QCOMPARE(p.data(LibraryModel::AtscVersionRole).metaType(), QMetaType::fromType<int>());
    QCOMPARE(p.data(LibraryModel::DurationRole).metaType(), QMetaType::fromType<int>());
    QCOMPARE(p.data(LibraryModel::ChannelRole).metaType(), QMetaType::fromType<QString>());
    // 266 is the recordedAt role in roleNames, used here by its number.
    QCOMPARE(p.data(266).metaType(), QMetaType::fromType<QDateTime>());
    QCOMPARE(p.data(266).toDateTime().toMSecsSinceEpoch(), 1700000000000LL);
    QVERIFY(!q.data(266).isValid()); // no start time: undefined in QML
    QVERIFY(q.data(LibraryModel::PosterUrlRole).toUrl().isEmpty());
    // 256 and 269 lie just outside the role range of 257 to 268. DisplayRole is not served either,
    // so all three give an invalid QVariant.
    QVERIFY(!p.data(256).isValid());
    QVERIFY(!p.data(269).isValid());
    QVERIFY(!p.data(Qt::DisplayRole).isValid());
    QVERIFY(!m.data(QModelIndex(), LibraryModel::NameRole).isValid());
    // Rows are flat: a row index has no children.
    QCOMPARE(m.rowCount(p), 0);
}

void TestLibraryModel::recordingForUrl()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QCOMPARE(addRecording(tmp.path(), QStringLiteral("r"),
                          fixtures::infoJson(QStringLiteral("R"),
                                             QStringLiteral("\"title\":\"T\",\"duration\":90"),
                                             QStringLiteral("3000000000007005"))),
             QString());
    LibraryModel m;
    m.setLibraryRoot(QUrl::fromLocalFile(tmp.path()));
    const QUrl url = QUrl::fromLocalFile(tmp.filePath(QStringLiteral("r/master.m3u8")));
    // The lookup is by the recording's master playlist URL.
    const QVariantMap map = m.recordingForUrl(url);
    QStringList keys = map.keys();
    keys.sort();
    // The map has eleven keys: every role name except atscVersion. It is not a copy of all the
    // roles.
    QCOMPARE(keys, (QStringList{QStringLiteral("channel"), QStringLiteral("description"),
                                QStringLiteral("duration"), QStringLiteral("hasPlaylist"),
                                QStringLiteral("masterUrl"), QStringLiteral("name"),
                                QStringLiteral("path"), QStringLiteral("posterUrl"),
                                QStringLiteral("recordedAt"), QStringLiteral("seasonEpisode"),
                                QStringLiteral("title")}));
    QCOMPARE(map.value(QStringLiteral("name")).toString(), QStringLiteral("R"));
    QCOMPARE(map.value(QStringLiteral("channel")).toString(), QStringLiteral("7.5 (ATSC-3)"));
    QCOMPARE(map.value(QStringLiteral("duration")).metaType(), QMetaType::fromType<int>());
    QCOMPARE(map.value(QStringLiteral("duration")).toInt(), 90);
    QCOMPARE(map.value(QStringLiteral("masterUrl")).toUrl(), url);
    // Without a start_time, recordedAt is an invalid QVariant in the map, just as in data().
    QVERIFY(!map.value(QStringLiteral("recordedAt")).isValid());
    // The URL of a folder that is not listed gives an empty map, and so does an empty URL.
    QVERIFY(
        m.recordingForUrl(QUrl::fromLocalFile(tmp.filePath(QStringLiteral("other/master.m3u8"))))
            .isEmpty());
    QVERIFY(m.recordingForUrl(QUrl()).isEmpty());
}

void TestLibraryModel::markPlaylistGenerated()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    for (const char *name : {"a", "b"})
        QCOMPARE(
            addRecording(tmp.path(), QLatin1String(name), fixtures::infoJson(QLatin1String(name))),
            QString());
    LibraryModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setLibraryRoot(QUrl::fromLocalFile(tmp.path()));
    // The spy is created after the root is set, so only the signals caused by marking are counted.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    const QString b = m.index(1).data(LibraryModel::PathRole).toString();
    // The path is passed exactly as the model holds it in PathRole.
    m.markPlaylistGenerated(b);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), m.index(1));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), m.index(1));
    // The changed range is row 1 alone, and the roles list carries only HasPlaylistRole (264).
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{264});
    QCOMPARE(m.index(1).data(LibraryModel::HasPlaylistRole).toBool(), true);
    QCOMPARE(m.index(0).data(LibraryModel::HasPlaylistRole).toBool(), false);

    // Path matching is exact. An upper-cased path or one with a trailing slash matches no row,
    // logs a warning and emits nothing.
    for (const QString &wrong : QStringList{b.toUpper(), b + QLatin1Char('/')}) {
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("LibraryModel::markPlaylistGenerated: no row matches ") +
                       quoted(wrong)));
        m.markPlaylistGenerated(wrong);
    }
    // Neither wrong path added a dataChanged signal.
    QCOMPARE(changed.size(), 1);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestLibraryModel)
#include "tst_librarymodel.moc"
