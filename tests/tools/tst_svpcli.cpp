// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// svpcli's list and download commands as a shell script runs them, against the stand-in box on
// loopback: what they print, where, and their exit status.
#include "netfixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace netfixtures;

namespace {

// Result of one svpcli run. exitCode stays -1 when the run timed out or did not end normally, so
// no comparison against 0, 1 or 2 can pass by accident.
struct Run
{
    int exitCode = -1;
    // Standard output split at '\n' with empty pieces dropped, so a trailing newline adds no
    // element and a row count equals the printed lines.
    QStringList out; // lines
    QStringList err;
};

// Runs the binary named by the SVPCLI_PATH macro and waits up to 60 s. Both streams are read only
// after the process has ended, then decoded as UTF-8 and split into lines. On a timeout the
// process is killed and waited for, so it cannot outlive the test, and a default Run with no lines
// comes back.
Run svpcli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SVPCLI_PATH), arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash yields -1 even though exitCode() would still return some number.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput())
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError())
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

} // namespace

// Each test starts its own box on the recordings that initTestCase writes once into m_dir. Every
// box shares one journal file, and the temporary folder, with all it holds, goes when the test
// object is destroyed.
class TestSvpcli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listPrintsTheRows_data();
    void listPrintsTheRows();
    void listFailures_data();
    void listFailures();
    void downloadIntoALibrary();
    void downloadFailures_data();
    void downloadFailures();

private:
    QString journalPath() const { return m_dir.filePath(QStringLiteral("journal.txt")); }

    // Holds the store, the journal and downloadIntoALibrary's library.
    QTemporaryDir m_dir;
    // Folder of recording folders that every box serves; set in initTestCase.
    QString m_storage;
};

// Writes two recordings, rec_a with every field set and rec_b with only a name. The tests rely on
// play ids following folder-name order, so rec_a is 1 and rec_b is 2.
void TestSvpcli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_storage = m_dir.filePath(QStringLiteral("store"));
    mkrec::RecordingOptions a;
    a.folder = m_storage + QStringLiteral("/rec_a");
    a.name = QStringLiteral("Alpha News");
    // The newline and tab are there so listPrintsTheRows can check that they come out flattened to
    // spaces in a single row.
    a.description = QStringLiteral("Line one\nline two\twith a tab");
    a.season = QStringLiteral("3");
    a.episode = QStringLiteral("12");
    a.channelId = QStringLiteral("3000000000007001");
    a.statePosition = 42;
    a.poster = true;
    // The size 3 * 1024 * 1024 + 7 must match `video` in downloadFailures_data, whose expected
    // message quotes it.
    QString error = makeFakeRecording(a, 3 * 1024 * 1024 + 7, 2);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Only folder and name are set, so rec_b's seasonEpisode column is expected empty.
    mkrec::RecordingOptions b;
    b.folder = m_storage + QStringLiteral("/rec_b");
    b.name = QStringLiteral("Beta");
    error = makeFakeRecording(b, 1000, 1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The same rows must come out whether the box sends its list plain or zlib-compressed.
void TestSvpcli::listPrintsTheRows_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("plain") << QStringList();
    QTest::newRow("compressed") << QStringList{QStringLiteral("--compress")};
}

void TestSvpcli::listPrintsTheRows()
{
    QFETCH(QStringList, extra);
    auto box = startBox(m_storage, journalPath(), extra);
    QVERIFY(box);
    // The box's SVP port is read back from it, so --port is always passed explicitly.
    const Run run = svpcli({QStringLiteral("list"), kBoxAddress, QStringLiteral("--port"),
                            QString::number(box->svpPort())});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err.join(QLatin1Char('\n'))));
    // Three lines means the description's newline did not split Alpha News's row.
    QCOMPARE(run.out.size(), 3); // the header and one line per recording, line breaks or not
    // The header is "# " followed by tab-separated column names; mid(2) drops the prefix before
    // splitting.
    const QStringList columns = run.out[0].mid(2).split(QLatin1Char('\t'));
    QVERIFY(run.out[0].startsWith(QLatin1String("# ")));
    QCOMPARE(columns.size(), 15);
    QCOMPARE(columns.first(), QStringLiteral("name"));
    QCOMPARE(columns.last(), QStringLiteral("numBytes"));

    // Finds a cell by the column's name in the header, so the test only pins the first and last
    // column positions. An unknown name gives index -1, and value() then returns an empty string
    // instead of reading out of range.
    auto field = [&](int row, const char *column) {
        return run.out[row + 1]
            .split(QLatin1Char('\t'))
            .value(columns.indexOf(QLatin1String(column)));
    };
    QCOMPARE(field(0, "name"), QStringLiteral("Alpha News"));
    QCOMPARE(field(0, "seasonEpisode"), QStringLiteral("S3E12"));
    QCOMPARE(field(0, "channel"), QStringLiteral("7.1 (ATSC-3)"));
    QCOMPARE(field(0, "atscVersion"), QStringLiteral("3"));
    // "Line one\nline two\twith a tab" becomes "Line one line two with a tab": each control
    // character turns into one space.
    QCOMPARE(field(0, "description"), QStringLiteral("Line one line two with a tab"));
    QCOMPARE(field(0, "playId"), QStringLiteral("1"));
    // 42 is the statePosition given to rec_a in initTestCase.
    QCOMPARE(field(0, "position"), QStringLiteral("42"));
    QCOMPARE(field(0, "driveBasename"), QStringLiteral("rec_a"));
    // The expected numBytes is the sum of the five files' sizes on disk. poster.png counts only
    // because rec_a was made with poster = true.
    qint64 bytes = 0;
    for (const char *file : {"sv_metadata.db", "video1", "audio1", "audio2", "poster.png"})
        bytes += QFileInfo(m_storage + QStringLiteral("/rec_a/") + QLatin1String(file)).size();
    QCOMPARE(field(0, "numBytes"), QString::number(bytes));
    QCOMPARE(field(1, "name"), QStringLiteral("Beta"));
    QCOMPARE(field(1, "playId"), QStringLiteral("2"));
    QCOMPARE(field(1, "driveBasename"), QStringLiteral("rec_b"));
    // rec_b has no season or episode, so the cell is empty rather than something like "S0E0".
    QCOMPARE(field(1, "seasonEpisode"), QString());
}

void TestSvpcli::listFailures_data()
{
    QTest::addColumn<QStringList>("extra"); // of the box
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // last line on standard error, "%1": the box's port

    // --refuse LIST:4 makes the box answer DVR_LIST_PLAY with status 4 alone. svpcli turns that
    // into the quoted text and exit code 1.
    QTest::newRow("refused") << QStringList{QStringLiteral("--refuse"), QStringLiteral("LIST:4")}
                             << QStringList{QStringLiteral("list"), kBoxAddress} << 1
                             << "svpcli: Remote device is loading the play database";
    QTest::newRow("nobody listening")
        << QStringList() << QStringList{QStringLiteral("list"), QStringLiteral("127.0.0.7")} << 1
        << "svpcli: connect to 127.0.0.7:%1 failed: Connection refused";
    // A missing argument is a usage error with exit code 2, apart from the 1 used for remote
    // failures.
    QTest::newRow("no host") << QStringList() << QStringList{QStringLiteral("list")} << 2
                             << "svpcli: list needs a host";
}

// Only the last line of standard error is compared, because the library may log before it.
// value(size - 1) gives an empty string when nothing was written, so the comparison fails instead
// of indexing out of range.
void TestSvpcli::listFailures()
{
    QFETCH(QStringList, extra);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    // A box runs even for rows that never reach it, so that a port exists to put into --port and
    // into the %1 of the message.
    auto box = startBox(m_storage, journalPath(), extra);
    QVERIFY(box);
    const QString port = QString::number(box->svpPort());
    const Run run = svpcli(arguments + QStringList{QStringLiteral("--port"), port});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    // The library's own log lines may come before it.
    QCOMPARE(run.err.value(run.err.size() - 1),
             error.contains(QLatin1String("%1")) ? error.arg(port) : error);
}

// --chunk-bytes 1048576 caps each FILE_DOWNLOAD answer at 1 MiB. The 3 MiB + 7 byte video1 then
// needs four answers, and progress must report several rising steps.
void TestSvpcli::downloadIntoALibrary()
{
    auto box = startBox(m_storage, journalPath(),
                        {QStringLiteral("--chunk-bytes"), QStringLiteral("1048576")});
    QVERIFY(box);
    const QString library = m_dir.filePath(QStringLiteral("library"));
    // The library folder is made beforehand; the "library folder missing" row of downloadFailures
    // shows what svpcli does without it.
    QVERIFY(QDir().mkpath(library));
    const Run run = svpcli({QStringLiteral("download"), kBoxAddress, QStringLiteral("rec_a"),
                            QStringLiteral("--library"), library, QStringLiteral("--port"),
                            QString::number(box->svpPort())});
    QCOMPARE(run.exitCode, 0);
    const QString target = library + QStringLiteral("/rec_a");
    // Standard output carries only the path of the finished recording folder.
    QCOMPARE(run.out, QStringList{target});
    // Progress on standard error, rising to 100 %.
    QVERIFY(!run.err.isEmpty());
    // Starts at -1 so that a first "0%" line still counts as rising.
    int previous = -1;
    for (const QString &line : run.err) {
        QVERIFY2(line.startsWith(QLatin1String("svpcli: downloading Alpha News: ")) &&
                     line.endsWith(QLatin1Char('%')),
                 qPrintable(line));
        // section(' ', -1) takes the last word, for example "37%", and chopped(1) leaves "37".
        const int percent = line.section(QLatin1Char(' '), -1).chopped(1).toInt();
        // The check is strict, so two lines with the same percentage fail.
        QVERIFY(percent > previous);
        previous = percent;
    }
    QCOMPARE(previous, 100);
    // Every file must match its source byte for byte.
    for (const char *file : {"sv_metadata.db", "video1", "audio1", "audio2", "poster.png"})
        QVERIFY2(readFile(target + QLatin1Char('/') + QLatin1String(file)) ==
                     readFile(m_storage + QStringLiteral("/rec_a/") + QLatin1String(file)),
                 file);
    // Hidden entries are included, so a leftover dot-folder used for staging would also make the
    // list differ from just rec_a.
    QCOMPARE(QDir(library).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("rec_a")});
}

void TestSvpcli::downloadFailures_data()
{
    QTest::addColumn<QStringList>("extra"); // of the box
    QTest::addColumn<QString>("basename");
    // "existing" pre-creates the recording folder, "no library" skips making the library, and "no
    // --library" leaves out the option.
    QTest::addColumn<QString>("setup"); // "", "existing", "no library", "no --library"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // last line on standard error; %1: the library

    // Same size as rec_a's video1 in initTestCase.
    const qint64 video = 3 * 1024 * 1024 + 7;
    // --wrong-size video1 makes the box report one byte too many: the message reads "got 3145735
    // bytes, server reported 3145736".
    QTest::newRow("final size does not match")
        << QStringList{QStringLiteral("--wrong-size"), QStringLiteral("video1")} << "rec_a"
        << "" << 1
        << QStringLiteral("svpcli: Incomplete download of video1: got %1 bytes, server reported %2")
               .arg(video)
               .arg(video + 1);
    // Refusing DOWNLOAD with status 23 stops the first file requested, sv_metadata.db, and svpcli
    // reports it with the quoted text.
    QTest::newRow("refused")
        << QStringList{QStringLiteral("--refuse"), QStringLiteral("DOWNLOAD:23")} << "rec_b"
        << "" << 1 << "svpcli: Cannot download sv_metadata.db: File transfer is cancelled";
    // No folder called rec_z exists in the store. The message is built here with the box's
    // address, so it carries no %1.
    QTest::newRow("not in the box's list") << QStringList() << "rec_z"
                                           << "" << 1
                                           << QStringLiteral("svpcli: %1 lists no recording in a "
                                                             "folder named rec_z")
                                                  .arg(kBoxAddress);
    // The "existing" setup makes library/rec_b first, and svpcli must refuse to download over it.
    QTest::newRow("already in the library")
        << QStringList() << "rec_b"
        << "existing" << 1 << "svpcli: “Beta” is already in your local library.";
    // svpcli does not create the library folder; %1 becomes that folder's path.
    QTest::newRow("library folder missing")
        << QStringList() << "rec_b"
        << "no library" << 1 << "svpcli: Could not create a staging folder in %1.";
    // Like a missing host in list, a missing --library is a usage error with exit code 2.
    QTest::newRow("no --library") << QStringList() << "rec_b"
                                  << "no --library" << 2
                                  << "svpcli: download needs a host, a folder name and --library";
}

void TestSvpcli::downloadFailures()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, basename);
    QFETCH(QString, setup);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    auto box = startBox(m_storage, journalPath(), extra);
    QVERIFY(box);
    // Each row gets its own temporary area, so one row's leftovers cannot decide another's checks.
    QTemporaryDir area;
    QVERIFY(area.isValid());
    const QString library = area.filePath(QStringLiteral("library"));
    if (setup != QLatin1String("no library"))
        QVERIFY(QDir().mkpath(library));
    if (setup == QLatin1String("existing"))
        QVERIFY(QDir().mkpath(library + QLatin1Char('/') + basename));
    QStringList arguments{QStringLiteral("download"), kBoxAddress, basename,
                          QStringLiteral("--port"), QString::number(box->svpPort())};
    if (setup != QLatin1String("no --library"))
        arguments << QStringLiteral("--library") << library;

    const Run run = svpcli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    // Only messages with %1 get the library path; the others are already complete.
    QCOMPARE(run.err.value(run.err.size() - 1),
             error.contains(QLatin1String("%1")) ? error.arg(library) : error);
    // Nothing half-done is left in the library.
    QVERIFY(!QFileInfo::exists(library + QStringLiteral("/.norplay-dl")));
    // The "no library" row also checks that svpcli did not create the folder. The "existing" row
    // skips the last check because the test made that folder itself.
    if (setup == QLatin1String("no library"))
        QVERIFY(!QFileInfo::exists(library));
    else if (setup != QLatin1String("existing"))
        QVERIFY(!QFileInfo::exists(library + QLatin1Char('/') + basename));
}

// Runs the test with a non-GUI application object, since only processes and files are involved.
QTEST_GUILESS_MAIN(TestSvpcli)
#include "tst_svpcli.moc"
