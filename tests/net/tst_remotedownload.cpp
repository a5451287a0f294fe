// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// RemoteDownload against the stand-in box on loopback, into a real library folder: whole
// downloads in 4 MiB and 1 MiB answers, the order of the files, the refusals before any request,
// folder names from the box that must not name a folder here, the failures of the worker and
// the clean-up after each, cancelling during video1 and just before or after the final move, and
// the finished folder in a LibraryModel.
#include "logcapture.h"
#include "netfixtures.h"

#include <deviceidentity.h>
#include <librarymodel.h>
#include <remotedownload.h>
#include <remoterecordingsmodel.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace netfixtures;

namespace {

// Every path under `dir`, relative to it, with the file sizes: what a test compares before and
// after to see that nothing else was touched.
QStringList tree(const QString &dir)
{
    QStringList entries;
    // Hidden and system entries are included, so a leftover staging folder or dotfile shows up as
    // a difference.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A file gets its size appended, a directory just its path. A file that changed size
        // therefore also differs from the earlier snapshot.
        entries << QDir(dir).relativeFilePath(info.filePath()) +
                       (info.isFile() ? QStringLiteral(" %1").arg(info.size()) : QString());
    }
    // Sorted because QDirIterator's order is not defined; two snapshots then compare equal by
    // content alone.
    entries.sort();
    return entries;
}

// The FILE_DOWNLOAD requests of a journal as "path offset length".
QStringList pieces(const QList<BoxSimProcess::JournalEntry> &journal)
{
    QStringList out;
    for (const auto &e : journal) {
        // Only FILE_DOWNLOAD entries count. Their JSON payload carries path, offset and length,
        // giving lines such as "rec_two/video1 4194304 4194304".
        if (e.api != QLatin1String("FILE_DOWNLOAD"))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(e.payload).object();
        out << QStringLiteral("%1 %2 %3")
                   .arg(o.value(QStringLiteral("path")).toString())
                   .arg(o.value(QStringLiteral("offset")).toInteger())
                   .arg(o.value(QStringLiteral("length")).toInteger());
    }
    return out;
}

// The files asked for, in order, each once however many pieces it took.
QStringList filesAsked(const QList<BoxSimProcess::JournalEntry> &journal)
{
    QStringList files;
    for (const QString &piece : pieces(journal)) {
        const QString path = piece.section(QLatin1Char(' '), 0, 0);
        // Only consecutive repeats are merged. For example, pieces video1 0, video1 4194304,
        // audio1 0 give "video1, audio1", while a file asked again after another would appear
        // twice.
        if (files.isEmpty() || files.constLast() != path)
            files << path;
    }
    return files;
}

// What a download announced, in order.
struct DownloadSignals
{
    // activeChanged, downloaded, finishedOk and error go into one list in arrival order, so tests
    // can check their relative order. activeChanged records e.g. "active 1 rec_two", then "active
    // 0 " with the basename cleared.
    QStringList events;
    QList<int> progress;
    QStringList status;

    void watch(RemoteDownload &download, QObject *context)
    {
        // The lambdas capture this and the download by reference. The context object is the
        // receiver, so destroying it disconnects them; each test declares context after seen and
        // download so it is destroyed first.
        QObject::connect(&download, &RemoteDownload::activeChanged, context, [this, &download] {
            events << QStringLiteral("active %1 %2")
                          .arg(download.active())
                          .arg(download.activeBasename());
        });
        // Progress is recorded in thousandths, as read back at each change.
        QObject::connect(&download, &RemoteDownload::progressChanged, context,
                         [this, &download] { progress << download.progress(); });
        QObject::connect(&download, &RemoteDownload::statusTextChanged, context,
                         [this, &download] { status << download.statusText(); });
        QObject::connect(
            &download, &RemoteDownload::downloaded, context,
            [this](const QString &path) { events << QStringLiteral("downloaded ") + path; });
        QObject::connect(&download, &RemoteDownload::finishedOk, context,
                         [this](const QString &name) { events << QStringLiteral("ok ") + name; });
        QObject::connect(&download, &RemoteDownload::error, context, [this](const QString &text) {
            events << QStringLiteral("error ") + text;
        });
    }
};

// Polls every 20 ms. qWait runs the event loop, so signals queued from the worker are delivered
// while waiting. Returns false if the download is still active after the timeout.
bool waitIdle(RemoteDownload &download, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (download.active() && clock.elapsed() < timeoutMs)
        QTest::qWait(20);
    return !download.active();
}

} // namespace

class TestRemoteDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void downloadsIntoTheLibrary_data();
    void downloadsIntoTheLibrary();
    void progressWithoutASize();
    void refusedBeforeAnyRequest_data();
    void refusedBeforeAnyRequest();
    void unusableFolderNamesFromTheBox_data();
    void unusableFolderNamesFromTheBox();
    void workerFailuresLeaveNothing_data();
    void workerFailuresLeaveNothing();
    void cancelDuringVideo();
    void cancelAroundTheMove_data();
    void cancelAroundTheMove();
    void secondDownloadWhileOneRuns();
    void folderAppearingBeforeTheMove();
    void finishedFolderShowsInTheLibrary();

private:
    // The file the box process writes its request journal to.
    QString journalPath() const { return m_dir.filePath(QStringLiteral("journal.txt")); }
    // Where the libraries of the tests live, apart from the box's storage and journal.
    QString area() const { return m_dir.filePath(QStringLiteral("area")); }
    // A fresh, empty library folder for this test function.
    QString newLibrary();
    // Sets the libraryRoot property on the settings object handed to every RemoteDownload. The "no
    // library folder chosen" refusal is tested by leaving it unset.
    void setLibrary(const QString &root)
    {
        m_settings.setProperty("libraryRoot", QUrl::fromLocalFile(root));
    }

    QTemporaryDir m_dir;
    QString m_storage;
    // Counter that makes each library name unique (lib1, lib2, …). It also names the outer and
    // elsewhere folders of some tests.
    int m_libraries = 0;
    DeviceIdentity m_identity;
    QObject m_settings; // stands in for the program's settings: a "libraryRoot" URL property
};

void TestRemoteDownload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The folder of recordings the box serves.
    m_storage = m_dir.filePath(QStringLiteral("store"));

    // Two audio tracks, a poster and a video1 that takes two 4 MiB pieces (six of 1 MiB).
    mkrec::RecordingOptions two;
    two.folder = m_storage + QStringLiteral("/rec_two");
    two.name = QStringLiteral("Two Tracks");
    two.poster = true;
    // video1 is 5 MiB + 12345 bytes. That means two 4 MiB answers (4 MiB, then 1 MiB + 12345) or
    // six 1 MiB answers (five full, then 12345). The last argument matches the audio tracks each
    // recording is tested with: 2 here, 1 for rec_plain, 0 for rec_silent.
    QString error = makeFakeRecording(two, 5 * 1024 * 1024 + 12345, 2);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    mkrec::RecordingOptions plain;
    plain.folder = m_storage + QStringLiteral("/rec_plain");
    plain.name = QStringLiteral("No Poster");
    error = makeFakeRecording(plain, 200000, 1);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    mkrec::RecordingOptions silent;
    silent.folder = m_storage + QStringLiteral("/rec_silent");
    silent.name = QStringLiteral("No Audio");
    // No audio tracks: the worker refuses it after reading the metadata.
    error = makeFakeRecording(silent, 1000, 0);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // A real recording, for the library to read after the download.
    mkrec::RecordingOptions real;
    real.folder = m_storage + QStringLiteral("/rec_real");
    real.name = QStringLiteral("Real Recording");
    real.durationSeconds = 2;
    real.poster = true;
    // Built with makeBoxRecording rather than makeFakeRecording, for the LibraryModel test to read
    // after download.
    error = makeBoxRecording(real);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // A folder whose metadata file is not a database.
    QVERIFY(QDir().mkpath(m_storage + QStringLiteral("/junk")));
    // 3000 bytes of 'j' in place of the metadata database, for the "not a database" failure.
    QFile junk(m_storage + QStringLiteral("/junk/sv_metadata.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(3000, 'j'));
    junk.close();

    // Installed once. Each init() drains it, so a test sees only its own log lines.
    logcapture::install();
}

void TestRemoteDownload::init()
{
    // Discards messages left by earlier tests.
    logcapture::take();
    // Clears the library root so a test that sets none sees no library chosen.
    m_settings.setProperty("libraryRoot", QVariant());
}

QString TestRemoteDownload::newLibrary()
{
    // area/lib1, area/lib2, … Returns an empty string if the folder cannot be made.
    const QString root = area() + QStringLiteral("/lib%1").arg(++m_libraries);
    if (!QDir().mkpath(root))
        return QString();
    return root;
}

void TestRemoteDownload::downloadsIntoTheLibrary_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("basename");
    QTest::addColumn<QStringList>("files"); // in the order they are asked for
    // The box's answer size. The client always asks for 4 MiB and may get less back.
    QTest::addColumn<qint64>("most");       // bytes in one answer at most

    const QStringList two{QStringLiteral("sv_metadata.db"), QStringLiteral("video1"),
                          QStringLiteral("audio1"), QStringLiteral("audio2"),
                          QStringLiteral("poster.png")};
    const qint64 mib = 1024 * 1024;
    // Default answers, with the files asked in this order: metadata, video, both audio tracks,
    // poster.
    QTest::newRow("two audio tracks and a poster") << QStringList() << "rec_two" << two << 4 * mib;
    // --chunk-bytes caps each answer at 1 MiB, so the client must ask again from where the data
    // ended.
    QTest::newRow("a box that answers 1 MiB at a time")
        << QStringList{QStringLiteral("--chunk-bytes"), QStringLiteral("1048576")} << "rec_two"
        << two << mib;
    QTest::newRow("compressed answers")
        << QStringList{QStringLiteral("--compress")} << "rec_two" << two << 4 * mib;
    // rec_plain has no poster, yet poster.png is still asked for. The files check below drops it
    // from the expected list.
    QTest::newRow("a recording without a poster")
        << QStringList() << "rec_plain"
        << QStringList{QStringLiteral("sv_metadata.db"), QStringLiteral("video1"),
                       QStringLiteral("audio1"), QStringLiteral("poster.png")}
        << 4 * mib;
}

void TestRemoteDownload::downloadsIntoTheLibrary()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, basename);
    QFETCH(QStringList, files);
    QFETCH(qint64, most);
    auto box = startBox(m_storage, journalPath(), extra);
    QVERIFY(box);
    const QString root = newLibrary();
    setLibrary(root);
    const QString source = m_storage + QLatin1Char('/') + basename;
    // The sum of the sizes is passed as the expected total, so progress can be a fraction of it.
    qint64 total = 0;
    for (const QString &file : files)
        total += QFileInfo(source + QLatin1Char('/') + file).size();

    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    // active, activeBasename and statusText are already set when download() returns, before any
    // answer has come in.
    download.download(kBoxAddress, basename, total, QStringLiteral("The Name"));
    QVERIFY(download.active());
    QCOMPARE(download.activeBasename(), basename);
    QCOMPARE(download.statusText(), QStringLiteral("Downloading “The Name”…"));
    QVERIFY(waitIdle(download));

    const QString target = root + QLatin1Char('/') + basename;
    // activeChanged back to 0 comes before downloaded (with the final path) and finishedOk (with
    // the display name).
    QCOMPARE(seen.events,
             (QStringList{QStringLiteral("active 1 ") + basename, QStringLiteral("active 0 "),
                          QStringLiteral("downloaded ") + target, QStringLiteral("ok The Name")}));
    // The status text is cleared to empty when the download ends.
    QCOMPARE(seen.status, (QStringList{QStringLiteral("Downloading “The Name”…"), QString()}));
    QVERIFY(!seen.progress.isEmpty());
    QCOMPARE(seen.progress.constLast(), 0); // reset when the download ends
    // Every value except the final reset must not drop and must stay at most 1000. The loop stops
    // one short of the end to leave out that reset.
    for (qsizetype i = 1; i + 1 < seen.progress.size(); ++i)
        QVERIFY2(seen.progress[i] >= seen.progress[i - 1] && seen.progress[i] <= 1000,
                 qPrintable(QString::number(seen.progress[i])));
    // At least one value above 0, so progress moved during the download.
    QVERIFY(std::any_of(seen.progress.cbegin(), seen.progress.cend(), [](int p) { return p > 0; }));

    // Byte for byte the box's files, nothing else, and no staging folder left.
    QStringList want = files;
    // A poster the box does not have was asked for but is absent locally.
    if (!QFileInfo::exists(source + QStringLiteral("/poster.png")))
        want.removeAll(QStringLiteral("poster.png"));
    // Hidden files are listed too, so a stray dotfile in the recording would fail the comparison.
    QStringList got = QDir(target).entryList(QDir::Files | QDir::Hidden);
    want.sort();
    QCOMPARE(got, want);
    for (const QString &file : std::as_const(want))
        QVERIFY2(readFile(target + QLatin1Char('/') + file) ==
                     readFile(source + QLatin1Char('/') + file),
                 qPrintable(file));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/.norplay-dl")));

    // The files in order, each in pieces of 4 MiB asked that start where the data ended.
    const auto journal = box->journal(journalPath());
    QStringList asked;
    for (const QString &file : files)
        asked << basename + QLatin1Char('/') + file;
    QCOMPARE(filesAsked(journal), asked);
    // Each piece asks 4194304 bytes from where the data so far ended. With 1 MiB answers, video1
    // is asked at 0, 1048576, 2097152 and onward; the next offset is min(size, offset + most).
    qint64 expectedOffset = 0;
    QString current;
    for (const QString &piece : pieces(journal)) {
        const QStringList f = piece.split(QLatin1Char(' '));
        if (f[0] != current) {
            current = f[0];
            expectedOffset = 0;
        }
        QCOMPARE(f[2], QStringLiteral("4194304"));
        QCOMPARE(f[1].toLongLong(), expectedOffset);
        const qint64 size = QFileInfo(m_storage + QLatin1Char('/') + f[0]).size();
        expectedOffset = std::min(size, expectedOffset + most);
    }
    // Every FILE_DOWNLOAD is a request of its own, with all arguments 0.
    for (const auto &e : journal)
        QCOMPARE(e.args, (QList<quint32>{0, 0, 0, 0}));
}

void TestRemoteDownload::progressWithoutASize()
{
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    setLibrary(newLibrary());
    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    // With a total of 0 no fraction can be computed, so no progress is reported before the end.
    download.download(kBoxAddress, QStringLiteral("rec_two"), 0, QStringLiteral("Two"));
    QVERIFY(waitIdle(download));
    QCOMPARE(seen.events.constLast(), QStringLiteral("ok Two"));
    // Nothing moves until the end; the end shows 1000 (if the watcher got to it) before the
    // reset to 0.
    QVERIFY2(seen.progress == (QList<int>{1000, 0}) || seen.progress.isEmpty(),
             qPrintable(QString::number(seen.progress.size())));
}

void TestRemoteDownload::refusedBeforeAnyRequest_data()
{
    QTest::addColumn<QString>("basename");
    QTest::addColumn<bool>("withLibrary");
    QTest::addColumn<QString>("error");

    // Each case is refused before the box is contacted: an empty basename, no library root set, or
    // a folder of that name already in the library.
    QTest::newRow("no source path")
        << "" << true << "This recording can't be downloaded (no source path).";
    QTest::newRow("no library folder chosen")
        << "rec_two" << false
        << "Choose a local library folder first (Library ▸ Local Recordings).";
    QTest::newRow("already in the library")
        << "rec_plain" << true << "“The Name” is already in your local library.";
}

void TestRemoteDownload::refusedBeforeAnyRequest()
{
    QFETCH(QString, basename);
    QFETCH(bool, withLibrary);
    QFETCH(QString, error);
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    const QString root = newLibrary();
    // Without withLibrary the folder still exists on disk but is not chosen, so only the setting
    // decides.
    if (withLibrary)
        setLibrary(root);
    // The user's own folder of that name, which must stay as it is.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/rec_plain")));
    const QStringList before = tree(area());

    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    download.download(kBoxAddress, basename, 1000, QStringLiteral("The Name"));
    // The error is emitted inside download() itself, with no activeChanged, progress or status
    // change.
    QCOMPARE(seen.events, QStringList{QStringLiteral("error ") + error});
    QVERIFY(!download.active());
    QVERIFY(seen.progress.isEmpty());
    QVERIFY(seen.status.isEmpty());
    // Gives any late request time to reach the journal before checking that it is empty.
    QTest::qWait(200);
    QVERIFY(box->journal(journalPath()).isEmpty());
    // Nothing in the area changed, including the user's rec_plain folder.
    QCOMPARE(tree(area()), before);
}

void TestRemoteDownload::unusableFolderNamesFromTheBox_data()
{
    QTest::addColumn<QString>("drivePath"); // as the box lists it
    QTest::addColumn<QString>("basename");  // the row's driveBasename
    QTest::addColumn<QString>("error");

    const QString unusable = QStringLiteral(
        "This recording can't be downloaded (its folder name on the device can't be used as a "
        "folder name here).");
    const QString noPath = QStringLiteral("This recording can't be downloaded (no source path).");
    // Each row pairs a drive_path as the box lists it with the basename the model derives from it.
    // All rows but the last are refused as unusable; a trailing slash leaves an empty basename and
    // gives the "no source path" text instead.
    QTest::newRow("parent folder") << "/media/store/.."
                                   << ".." << unusable;
    QTest::newRow("this folder") << "/media/store/."
                                 << "." << unusable;
    QTest::newRow("bare dot-dot") << ".."
                                  << ".." << unusable;
    // Backslashes are not split, so the whole "..\..\victim" stays the basename and is refused.
    QTest::newRow("backslash") << "/media/store/..\\..\\victim"
                               << "..\\..\\victim" << unusable;
    QTest::newRow("control character") << "/media/store/rec\u0001x"
                                       << "rec\u0001x" << unusable;
    QTest::newRow("line feed") << "/media/store/rec\nx"
                               << "rec\nx" << unusable;
    // QChar(0) is built explicitly, because a literal would end the C string at the NUL.
    QTest::newRow("NUL character")
        << QStringLiteral("/media/store/rec") + QChar(0) + QLatin1Char('x')
        << QStringLiteral("rec") + QChar(0) + QLatin1Char('x') << unusable;
    QTest::newRow("the staging folder") << "/media/store/.norplay-dl"
                                        << ".norplay-dl" << unusable;
    // 300 characters exceed the 255 the folder-name rules allow.
    QTest::newRow("longer than a name may be")
        << QStringLiteral("/media/store/") + QString(300, QLatin1Char('n'))
        << QString(300, QLatin1Char('n')) << unusable;
    QTest::newRow("trailing slash") << "/media/store/"
                                    << "" << noPath;
}

void TestRemoteDownload::unusableFolderNamesFromTheBox()
{
    QFETCH(QString, drivePath);
    QFETCH(QString, basename);
    QFETCH(QString, error);

    // The box lists one recording under that folder name.
    QJsonObject row;
    // A single list row, written to a file the box is started with via --list-file; the model must
    // then hold exactly that row.
    row.insert(QStringLiteral("name"), QStringLiteral("Odd"));
    row.insert(QStringLiteral("play_id"), 1);
    row.insert(QStringLiteral("drive_path"), drivePath);
    row.insert(QStringLiteral("num_bytes"), 1000);
    const QString listFile = m_dir.filePath(QStringLiteral("list.json"));
    QFile list(listFile);
    QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write(QJsonDocument(QJsonObject{{QStringLiteral("recordings"), QJsonArray{row}}})
                   .toJson(QJsonDocument::Compact));
    list.close();
    auto box = startBox(m_storage, journalPath(), {QStringLiteral("--list-file"), listFile});
    QVERIFY(box);

    RemoteRecordingsModel model(&m_identity);
    model.setSvpPort(box->svpPort());
    QSignalSpy loaded(&model, &RemoteRecordingsModel::loadFinished);
    model.load(kBoxAddress);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(model.count(), 1);
    const QVariantMap recording = model.recordingAt(0);
    // The model must hand over the basename exactly as derived from the box's path, unusable or
    // not.
    QCOMPARE(recording.value(QStringLiteral("driveBasename")).toString(), basename);

    // A library inside a folder with a file of its own beside it: none of it may change.
    const QString outer = area() + QStringLiteral("/outer%1").arg(++m_libraries);
    const QString root = outer + QStringLiteral("/library");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/kept")));
    QFile victim(outer + QStringLiteral("/victim"));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("precious");
    victim.close();
    setLibrary(root);
    const QStringList before = tree(area());

    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    // The arguments are taken from the model row, as the program passes them.
    download.download(kBoxAddress, recording.value(QStringLiteral("driveBasename")).toString(),
                      recording.value(QStringLiteral("numBytes")).toLongLong(),
                      recording.value(QStringLiteral("name")).toString());
    QCOMPARE(seen.events, QStringList{QStringLiteral("error ") + error});
    QVERIFY(!download.active());
    QTest::qWait(200);
    // Only the list request reached the box; the refused download sent nothing.
    QCOMPARE(svpRequests(box->journal(journalPath())),
             QStringList{QStringLiteral("DVR_LIST_PLAY 1 0")});
    QCOMPARE(tree(area()), before);
}

void TestRemoteDownload::workerFailuresLeaveNothing_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("basename");
    // "", "no library", "linked staging", "no box", "size limit" (this process may write no file
    // past 2 MiB and a bit, so video1's write fails)
    QTest::addColumn<QString>("setup");
    // Errors that name the library folder or the box's port are filled in once these are known.
    QTest::addColumn<QString>("error"); // %1: the library folder, %2: the box's port
    QTest::addColumn<QString>("warning");

    // The box is made to report video1 one byte larger than it sends: 5255226 reported against
    // 5255225 received.
    const qint64 video = 5 * 1024 * 1024 + 12345;
    // --refuse makes the box reject FILE_DOWNLOAD, so the download fails at the first file. The
    // warning is the one line RemoteDownload must log for it.
    QTest::newRow("refused by the box")
        << QStringList{QStringLiteral("--refuse"), QStringLiteral("DOWNLOAD:22")} << "rec_two"
        << ""
        << "Cannot download sv_metadata.db: File is too large to transfer"
        << "RemoteDownload: FILE_DOWNLOAD error FILE_TOO_LARGE";
    // An unknown folder also fails at the first file, sv_metadata.db.
    QTest::newRow("a file the box does not have")
        << QStringList() << "no_such_recording"
        << ""
        << "Cannot download sv_metadata.db: Requested entry not found"
        << "RemoteDownload: FILE_DOWNLOAD error NOT_FOUND";
    QTest::newRow("final size does not match")
        << QStringList{QStringLiteral("--wrong-size"), QStringLiteral("video1")} << "rec_two"
        << ""
        << QStringLiteral("Incomplete download of video1: got %1 bytes, server reported %2")
               .arg(video)
               .arg(video + 1)
        << "";
    // These two fail after the metadata is fetched, when its audio tracks are read.
    QTest::newRow("metadata without audio tracks") << QStringList() << "rec_silent"
                                                   << ""
                                                   << "Recording metadata lists no audio tracks."
                                                   << "";
    QTest::newRow("metadata that is not a database")
        << QStringList() << "junk"
        << ""
        << "Read audio tracks: file is not a database Unable to execute statement"
        << "";
    // The library root is removed, so no staging folder can be made in it.
    QTest::newRow("library folder missing") << QStringList() << "rec_two"
                                            << "no library"
                                            << "Could not create a staging folder in %1."
                                            << "";
    // The staging path is a symbolic link to a folder that already holds rec_two. The worker must
    // not use it, and nothing there may change.
    QTest::newRow("staging folder is a link elsewhere")
        << QStringList() << "rec_two"
        << "linked staging"
        << "Could not create a staging folder in %1."
        << "";
    // The write limit stops video1 partway. The error names its path inside the staging folder.
    QTest::newRow("a write that fails")
        << QStringList() << "rec_two"
        << "size limit"
        << "Write failed for %1/.norplay-dl/rec_two/video1: File too large"
        << "";
    // The box is stopped first, so the connection to its port is refused.
    QTest::newRow("nobody listening")
        << QStringList() << "rec_two"
        << "no box"
        << QStringLiteral("connect to %1:%2 failed: Connection refused").arg(kBoxAddress) << "";
}

void TestRemoteDownload::workerFailuresLeaveNothing()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, basename);
    QFETCH(QString, setup);
    QFETCH(QString, error);
    QFETCH(QString, warning);

    auto box = startBox(m_storage, journalPath(), extra);
    QVERIFY(box);
    // The port is saved first because box.reset() below ends the box process.
    quint16 port = box->svpPort();
    if (setup == QLatin1String("no box")) {
        box.reset(); // its port is closed now
        error = error.arg(port);
    }
    QString root = newLibrary();
    // Uses the counter newLibrary just bumped, so the name pairs with this root.
    const QString elsewhere = area() + QStringLiteral("/elsewhere%1").arg(m_libraries);
    if (setup == QLatin1String("no library")) {
        QVERIFY(QDir(root).removeRecursively());
    } else if (setup == QLatin1String("linked staging")) {
        QVERIFY(QDir().mkpath(elsewhere + QLatin1Char('/') + basename));
        QVERIFY(QFile::link(elsewhere, root + QStringLiteral("/.norplay-dl")));
    }
    // Only errors with a placeholder get the library root, since QString::arg warns when there is
    // none.
    if (error.contains(QLatin1String("%1")))
        error = error.arg(root);
    setLibrary(root);
    // The snapshot is taken after setup, so the link and the elsewhere folder count as already
    // there.
    const QStringList before = tree(area());

#ifdef Q_OS_UNIX
    // The limit ends with this test function, however it ends.
    struct FileSizeLimit
    {
        rlimit saved{};
        bool set = false;
        // Restores the saved limit on scope exit, also when a QVERIFY returns early.
        ~FileSizeLimit()
        {
            if (set)
                setrlimit(RLIMIT_FSIZE, &saved);
        }
    } sizeLimit;
    if (setup == QLatin1String("size limit")) {
        // Without ignoring SIGXFSZ, going over the limit would end the test process. With it
        // ignored, the write fails with EFBIG, shown as "File too large".
        std::signal(SIGXFSZ, SIG_IGN); // a failed write instead of the end of the process
        QVERIFY(getrlimit(RLIMIT_FSIZE, &sizeLimit.saved) == 0);
        rlimit limit = sizeLimit.saved;
        // 2 MiB + 12345 bytes lets the first bytes of video1 be written but not all of its 5 MiB.
        limit.rlim_cur = 2 * 1024 * 1024 + 12345;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
        sizeLimit.set = true;
    }
#else
    if (setup == QLatin1String("size limit"))
        QSKIP("no file size limit to make a write fail here");
#endif

    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(port);
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    download.download(kBoxAddress, basename, 1000, QStringLiteral("The Name"));
    QVERIFY(waitIdle(download));
    // A worker failure still goes from active to idle and then reports the error, with no
    // downloaded or finishedOk.
    QCOMPARE(seen.events,
             (QStringList{QStringLiteral("active 1 ") + basename, QStringLiteral("active 0 "),
                          QStringLiteral("error ") + error}));
    // The staging folder and its parent are gone; everything else is as it was.
    QCOMPARE(tree(area()), before);
    // No partial recording is left under the target name.
    QVERIFY(!QFileInfo::exists(root + QLatin1Char('/') + basename));

    // Only RemoteDownload's lines count. The box's refusals must log exactly the warning from the
    // table; the other failures log none.
    const QStringList lines = logcapture::take().filter(QStringLiteral("RemoteDownload"));
    if (warning.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    else
        QCOMPARE(lines, QStringList{warning});
}

void TestRemoteDownload::cancelDuringVideo()
{
    // 1 MiB answers, each a little late: video1 takes six of them.
    auto box = startBox(m_storage, journalPath(),
                        {QStringLiteral("--chunk-bytes"), QStringLiteral("1048576"),
                         QStringLiteral("--delay"), QStringLiteral("DOWNLOAD:150")});
    QVERIFY(box);
    const QString root = newLibrary();
    setLibrary(root);
    const QStringList before = tree(area());

    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    // With 150 ms per 1 MiB answer, video1 takes about 900 ms, which leaves time to cancel partway
    // through it.
    download.download(kBoxAddress, QStringLiteral("rec_two"), 6000000, QStringLiteral("Two"));
    // Waits until the journal shows video1 has been asked for.
    QTRY_VERIFY_WITH_TIMEOUT(
        filesAsked(box->journal(journalPath(), 0)).contains(QStringLiteral("rec_two/video1")),
        10000);
    // The partial video1 exists in the staging folder at the moment of cancelling.
    QVERIFY(QFileInfo(root + QStringLiteral("/.norplay-dl/rec_two/video1")).exists());
    download.cancel();
    // cancel() sets "Cancelling…" at once, before the worker has stopped.
    QCOMPARE(download.statusText(), QStringLiteral("Cancelling…"));
    QVERIFY(waitIdle(download));
    // Waits for any late signal, which would show up in seen.
    QTest::qWait(300); // nothing more arrives after the end

    // A cancel emits no error, downloaded or finishedOk; it only ends the download.
    QCOMPARE(seen.events,
             (QStringList{QStringLiteral("active 1 rec_two"), QStringLiteral("active 0 ")}));
    QCOMPARE(seen.status.constLast(), QString());
    QCOMPARE(download.progress(), 0);
    QCOMPARE(tree(area()), before); // no staging folder, no ".norplay-dl", no recording
    const QStringList asked = filesAsked(box->journal(journalPath()));
    QCOMPARE(asked.constLast(), QStringLiteral("rec_two/video1"));
    // Fewer than six video pieces were asked, so the worker stopped before the end of the file.
    const QStringList videoPieces =
        pieces(box->journal(journalPath())).filter(QStringLiteral("rec_two/video1 "));
    QVERIFY2(!videoPieces.isEmpty() && videoPieces.size() < 6,
             qPrintable(videoPieces.join(QLatin1Char('\n'))));
}

void TestRemoteDownload::cancelAroundTheMove_data()
{
    QTest::addColumn<RemoteDownload::WorkerPoint>("point");
    QTest::addColumn<bool>("done"); // the download still counts

    // Cancelling before the move discards the recording. After the move it comes too late, and the
    // download completes as usual.
    QTest::newRow("before the move") << RemoteDownload::WorkerPoint::BeforeMove << false;
    QTest::newRow("after the move") << RemoteDownload::WorkerPoint::AfterMove << true;
}

void TestRemoteDownload::cancelAroundTheMove()
{
    QFETCH(RemoteDownload::WorkerPoint, point);
    QFETCH(bool, done);
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    const QString root = newLibrary();
    setLibrary(root);
    const QStringList before = tree(area());

    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    // The worker waits at `point` until the cancel has been made.
    QSemaphore reached;
    QSemaphore resume;
    // The hook blocks only at the chosen point, for up to 30 s, until the test releases it; other
    // points pass straight through. Semaphores are used because the hook runs in the worker, not
    // the test's event loop.
    download.setWorkerHook([&](RemoteDownload::WorkerPoint at) {
        if (at != point)
            return;
        reached.release();
        resume.tryAcquire(1, 30000);
    });
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    download.download(kBoxAddress, QStringLiteral("rec_plain"), 1000, QStringLiteral("Plain"));
    // Waits for the worker to reach the point and cancels while it is held. resume is released
    // even if the point was never reached, so the worker is not left blocked.
    const bool held = reached.tryAcquire(1, 30000);
    if (held)
        download.cancel();
    resume.release();
    QVERIFY(held);
    QVERIFY(waitIdle(download));

    const QString target = root + QStringLiteral("/rec_plain");
    if (done) {
        // The recording is in the library, so it is announced, and the local list refreshes.
        QCOMPARE(seen.events,
                 (QStringList{QStringLiteral("active 1 rec_plain"), QStringLiteral("active 0 "),
                              QStringLiteral("downloaded ") + target, QStringLiteral("ok Plain")}));
        QVERIFY(QFileInfo(target + QStringLiteral("/video1")).isFile());
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/.norplay-dl")));
    } else {
        QCOMPARE(seen.events,
                 (QStringList{QStringLiteral("active 1 rec_plain"), QStringLiteral("active 0 ")}));
        QCOMPARE(tree(area()), before); // no recording, no staging folder
    }
    // Either way, the status text is cleared at the end.
    QCOMPARE(download.statusText(), QString());
}

void TestRemoteDownload::secondDownloadWhileOneRuns()
{
    auto box = startBox(m_storage, journalPath(),
                        {QStringLiteral("--delay"), QStringLiteral("DOWNLOAD:100")});
    QVERIFY(box);
    const QString root = newLibrary();
    setLibrary(root);
    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    download.download(kBoxAddress, QStringLiteral("rec_plain"), 1000, QStringLiteral("First"));
    // A second call while one is active is refused at once with an error, which arrives before the
    // first ends; the first carries on unchanged.
    download.download(kBoxAddress, QStringLiteral("rec_two"), 1000, QStringLiteral("Second"));
    QCOMPARE(download.activeBasename(), QStringLiteral("rec_plain"));
    QCOMPARE(download.statusText(), QStringLiteral("Downloading “First”…"));
    QVERIFY(waitIdle(download));
    QCOMPARE(seen.events,
             (QStringList{QStringLiteral("active 1 rec_plain"),
                          QStringLiteral("error A download is already in progress."),
                          QStringLiteral("active 0 "),
                          QStringLiteral("downloaded ") + root + QStringLiteral("/rec_plain"),
                          QStringLiteral("ok First")}));
    // Every file asked belongs to the first recording.
    for (const QString &file : filesAsked(box->journal(journalPath())))
        QVERIFY2(file.startsWith(QLatin1String("rec_plain/")), qPrintable(file));
}

void TestRemoteDownload::folderAppearingBeforeTheMove()
{
    // 150 ms per answer leaves time to make a folder of the same name after the download starts
    // but before its move.
    auto box = startBox(m_storage, journalPath(),
                        {QStringLiteral("--delay"), QStringLiteral("DOWNLOAD:150")});
    QVERIFY(box);
    const QString root = newLibrary();
    setLibrary(root);
    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    DownloadSignals seen;
    QObject context;
    seen.watch(download, &context);
    download.download(kBoxAddress, QStringLiteral("rec_plain"), 1000, QStringLiteral("Plain"));
    // Meanwhile the user copies a folder of that name into the library.
    const QString mine = root + QStringLiteral("/rec_plain");
    QVERIFY(QDir().mkpath(mine));
    QFile own(mine + QStringLiteral("/notes.txt"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    QVERIFY(waitIdle(download));
    // The worker refuses to move over an existing folder. The user's file stays as it was, and the
    // staging folder is removed.
    QCOMPARE(seen.events.constLast(),
             QStringLiteral("error A folder named rec_plain already exists in the library."));
    QCOMPARE(QDir(mine).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    QCOMPARE(readFile(mine + QStringLiteral("/notes.txt")), QByteArray("mine"));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/.norplay-dl")));
}

void TestRemoteDownload::finishedFolderShowsInTheLibrary()
{
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    const QString root = newLibrary();
    setLibrary(root);

    // Wired as the program wires them: a finished download refreshes the local list.
    LibraryModel library;
    library.setLibraryRoot(QUrl::fromLocalFile(root));
    library.refresh();
    QCOMPARE(library.count(), 0);
    RemoteRecordingsModel recordings(&m_identity);
    recordings.setSvpPort(box->svpPort());
    QSignalSpy loaded(&recordings, &RemoteRecordingsModel::loadFinished);
    recordings.load(kBoxAddress);
    QVERIFY(loaded.wait(10000));
    QVariantMap row;
    // Finds the rec_real row by its basename, since the list holds every recording in storage.
    for (int i = 0; i < recordings.count(); ++i) {
        if (recordings.recordingAt(i).value(QStringLiteral("driveBasename")) ==
            QLatin1String("rec_real"))
            row = recordings.recordingAt(i);
    }
    QVERIFY(!row.isEmpty());

    RemoteDownload download(&m_identity, &m_settings);
    download.setSvpPort(box->svpPort());
    // A finished download refreshes the library through this connection.
    connect(&download, &RemoteDownload::downloaded, &library, &LibraryModel::refresh);
    QSignalSpy ok(&download, &RemoteDownload::finishedOk);
    download.download(kBoxAddress, row.value(QStringLiteral("driveBasename")).toString(),
                      row.value(QStringLiteral("numBytes")).toLongLong(),
                      row.value(QStringLiteral("name")).toString());
    // downloaded comes before finishedOk, so by the time ok arrives the refresh is expected to
    // have run.
    QVERIFY(ok.wait(30000));
    QCOMPARE(library.count(), 1);
    const QModelIndex first = library.index(0);
    QCOMPARE(library.data(first, LibraryModel::NameRole).toString(),
             QStringLiteral("Real Recording"));
    QCOMPARE(library.data(first, LibraryModel::PathRole).toString(),
             root + QStringLiteral("/rec_real"));
    // The poster URL points at the poster.png of the downloaded folder.
    QVERIFY(library.data(first, LibraryModel::PosterUrlRole)
                .toString()
                .endsWith(QLatin1String("poster.png")));
}

QTEST_GUILESS_MAIN(TestRemoteDownload)
#include "tst_remotedownload.moc"
