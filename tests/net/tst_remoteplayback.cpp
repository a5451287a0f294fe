// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// RemotePlayback against the stand-in box on loopback, with a real VlcPlayer that decodes the
// box's HLS into a video item (offscreen, software scene graph): what the box hears of a session
// (start, positions every 3 s, stop with the last position), a second recording started over
// the first, the end of a recording, the raw-URL fallback, refused and unusable starts, the
// resume threshold, and the temporary master file (its name, its removal, and a link placed at
// its name).
#include "logcapture.h"
#include "netfixtures.h"

#include <deviceidentity.h>
#include <remoteplayback.h>
#include <vlcplayer.h>
#include <vlcvideoitem.h>

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace netfixtures;

namespace {

// The list instance passed to every play() call here; sessionReportsPositionsAndStops checks that
// the box receives it as the third DVR_START argument, giving {1, 0, 7, 0}.
constexpr quint32 kInstance = 7;

// A player in a window, as the scene has it, and the session object wired to it the way the
// scene does: on playReady it stops the player and opens the URL at the start offset.
struct Rig
{
    // Members are destroyed in reverse order of declaration, so playback goes first, then player,
    // and the window, which owns item through its content item, goes last.
    QQuickWindow window;
    VlcPlayer player;
    // Must be declared after player: the constructor passes &player, and members are built in
    // declaration order, so player already exists when playback receives it.
    RemotePlayback playback;
    // Owned by the window's content item, not by Rig; it stays null when the rig is built without
    // a player.
    VlcVideoItem *item = nullptr;

    // With withPlayer false, playback gets a null player, no window is shown and no playReady
    // handler is connected, so only the URL carried by playReady can be checked.
    Rig(DeviceIdentity *identity, quint16 port, bool withPlayer = true)
        : playback(withPlayer ? &player : nullptr, identity)
    {
        // Set before any play() call, because the session sends DVR_START to this port.
        playback.setSvpPort(port);
        if (!withPlayer)
            return;
        window.resize(320, 180);
        item = new VlcVideoItem(window.contentItem());
        item->setSize(QSizeF(320, 180));
        item->setPlayer(&player);
        window.show();
        // The lambda's context is &player, so the connection ends when player is destroyed. stop()
        // comes before openAt() because a second playReady can arrive while the first recording
        // still plays, as in startingAnotherRecordingStopsTheFirst.
        QObject::connect(&playback, &RemotePlayback::playReady, &player,
                         [this](const QUrl &url, int start) {
                             player.stop();
                             player.openAt(url, start);
                         });
    }
};

// Positions reported over UDP, in the order the box got them, as (ms since start, playId, pos).
struct Report
{
    // Journal time of the datagram, used to check the spacing of about 3 s between consecutive
    // reports.
    qint64 ms;
    quint32 playId;
    // Position in whole seconds, the same unit as lastPosition() and the DVR_STOP final position.
    quint32 pos;
};

// Keeps only PLAY_POS entries that came over UDP, in journal order; a missing argument reads as 0
// through value().
QList<Report> positionReports(const QList<BoxSimProcess::JournalEntry> &journal)
{
    QList<Report> reports;
    for (const auto &e : journal) {
        if (e.channel == QLatin1String("udp") && e.api == QLatin1String("PLAY_POS"))
            reports.append({e.ms, e.args.value(0), e.args.value(1)});
    }
    return reports;
}

// Returns the index of the first entry with this api whose first argument is arg0, or -1 if there
// is none. The channel is not checked, so an entry on any channel matches.
qsizetype indexOf(const QList<BoxSimProcess::JournalEntry> &journal, const QString &api,
                  quint32 arg0)
{
    for (qsizetype i = 0; i < journal.size(); ++i) {
        if (journal[i].api == api && journal[i].args.value(0) == arg0)
            return i;
    }
    return -1;
}

// Name of the local master copy for a play id, with no folder; for example, play id 2 gives the
// name ending in _2.m3u8, which the tests expect directly inside m_temp.
QString masterName(quint32 playId)
{
    return QStringLiteral("Norplay_master_%1.m3u8").arg(playId);
}

} // namespace

// Each slot starts its own box process with startBox and reads what the box recorded from the
// journal file, so the checks cover both the program's signals and the traffic on the wire.
class TestRemotePlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void sessionReportsPositionsAndStops();
    void startingAnotherRecordingStopsTheFirst();
    void endOfRecordingKeepsTheLastPosition();
    void masterFallsBackToTheRawUrl_data();
    void masterFallsBackToTheRawUrl();
    void unusableStarts_data();
    void unusableStarts();
    void resumeThreshold_data();
    void resumeThreshold();
    void playWhileStartingChangesNothing();
    void tempMasterNamesAndRemoval();
    void linkAtTheTempMasterNameIsReplaced();

private:
    // Every box except the second one in tempMasterNamesAndRemoval writes its journal to this one
    // file.
    QString journalPath() const { return m_dir.filePath(QStringLiteral("journal.txt")); }
    QString rawUrl(const BoxSimProcess &box, quint32 session) const
    {
        return QStringLiteral("http://%1:%2/s/%3/master.m3u8")
            .arg(kBoxAddress)
            .arg(box.httpPort())
            .arg(session);
    }
    // Waits until the box has `count` position reports, or the timeout passed.
    QList<Report> waitForReports(BoxSimProcess &box, int count, int timeoutMs = 15000);
    // Polls every 50 ms until an entry with api and arg0 appears. It returns the last journal it
    // read even after a timeout, so callers must still check indexOf themselves.
    QList<BoxSimProcess::JournalEntry> waitForApi(BoxSimProcess &box, const QString &api,
                                                  quint32 arg0, int timeoutMs = 10000);

    // Holds the recordings, the tmp folder and the journal files; it is removed together with the
    // test object.
    QTemporaryDir m_dir;
    QString m_storage;
    QString m_temp; // the temporary folder the program sees
    // One identity shared by every session object in the test run.
    DeviceIdentity m_identity;
};

void TestRemotePlayback::initTestCase()
{
    // Must be set before any QQuickWindow is created, so that the Rig windows render with the
    // software scene graph and need no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QVERIFY(m_dir.isValid());
    m_storage = m_dir.filePath(QStringLiteral("store"));
    // The master copies go here, not into the machine's shared temporary folder.
    m_temp = m_dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_temp));
    // On Unix QDir::tempPath() follows TMPDIR. The QCOMPARE confirms that the override took effect
    // before any master copy is written.
    qputenv("TMPDIR", QFile::encodeName(m_temp));
    QCOMPARE(QDir::tempPath(), m_temp);

    // Play ids follow the folder names: rec_a 1, rec_b 2, rec_c 3.
    const struct
    {
        const char *folder;
        const char *name;
        double seconds;
    } recordings[] = {{"rec_a", "Alpha", 14}, {"rec_b", "Beta", 14}, {"rec_c", "Short", 8}};
    // Each entry becomes a recording folder under m_storage. An empty error string means success.
    // The 8 s recording is short enough to end within the 30 s wait in
    // endOfRecordingKeepsTheLastPosition.
    for (const auto &r : recordings) {
        mkrec::RecordingOptions options;
        options.folder = m_storage + QLatin1Char('/') + QLatin1String(r.folder);
        options.name = QLatin1String(r.name);
        options.durationSeconds = r.seconds;
        options.width = 320;
        options.height = 180;
        const QString error = makeBoxRecording(options);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Installed once; each test then drains it with take().
    logcapture::install();
}

void TestRemotePlayback::init()
{
    // Throws away log lines left over from the previous test, so that each test's filters see only
    // its own lines.
    logcapture::take();
    // QDir::System also lists broken symbolic links, which QDir::Files alone skips, so a link left
    // at a master name is removed as well.
    const QStringList leftovers = QDir(m_temp).entryList(QDir::Files | QDir::System);
    for (const QString &name : leftovers)
        QFile::remove(m_temp + QLatin1Char('/') + name);
}

// Polls every 100 ms, rereading the whole journal each time. It returns as soon as count reports
// exist, or whatever exists at the timeout, so callers check the size.
QList<Report> TestRemotePlayback::waitForReports(BoxSimProcess &box, int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QList<Report> reports;
    while (clock.elapsed() < timeoutMs) {
        reports = positionReports(box.journal(journalPath()));
        if (reports.size() >= count)
            break;
        QTest::qWait(100);
    }
    return reports;
}

QList<BoxSimProcess::JournalEntry>
TestRemotePlayback::waitForApi(BoxSimProcess &box, const QString &api, quint32 arg0, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QList<BoxSimProcess::JournalEntry> journal;
    while (clock.elapsed() < timeoutMs) {
        journal = box.journal(journalPath());
        if (indexOf(journal, api, arg0) >= 0)
            break;
        QTest::qWait(50);
    }
    return journal;
}

void TestRemotePlayback::sessionReportsPositionsAndStops()
{
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    Rig rig(&m_identity, box->svpPort());
    QSignalSpy ready(&rig.playback, &RemotePlayback::playReady);
    QSignalSpy active(&rig.playback, &RemotePlayback::activeChanged);
    QSignalSpy persisted(&rig.playback, &RemotePlayback::positionPersisted);
    QSignalSpy frames(rig.item, &VlcVideoItem::firstFrameReceived);

    // The saved position is 0, below the resume threshold, so no question is asked and the start
    // goes straight to the box.
    rig.playback.play(kBoxAddress, 1, kInstance, 0, QStringLiteral("Alpha"), QString());
    QVERIFY(ready.wait(10000));
    const QString master = m_temp + QLatin1Char('/') + masterName(1);
    // When the rewrite succeeds, playReady carries a file URL to the local copy in m_temp rather
    // than the box's URL, and the start offset is 0.
    QCOMPARE(ready.at(0).at(0).toUrl(), QUrl::fromLocalFile(master));
    QCOMPARE(ready.at(0).at(1).toInt(), 0);
    // The local copy names the box's playlists by absolute URL.
    const QByteArray text = readFile(master);
    QVERIFY2(text.contains(QStringLiteral("http://%1:%2/s/1/video.m3u8")
                               .arg(kBoxAddress)
                               .arg(box->httpPort())
                               .toUtf8()),
             text.constData());

    // The player shows it: the session is active and real frames arrive from the box.
    QTRY_VERIFY(rig.playback.active());
    QCOMPARE(rig.playback.activePlayId(), 1u);
    QCOMPARE(active.size(), 1);
    // A first decoded frame shows that the player reached the box's media playlists through the
    // local master copy.
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, 15000);

    // At one report every 3 s, three reports need about 9 s of playback, which fits within the 15
    // s default wait.
    const QList<Report> reports = waitForReports(*box, 3);
    QVERIFY2(reports.size() >= 3, qPrintable(QString::number(reports.size())));
    for (qsizetype i = 1; i < reports.size(); ++i) {
        QCOMPARE(reports[i].playId, 1u);
        QVERIFY(reports[i].pos >= reports[i - 1].pos);
        const qint64 gap = reports[i].ms - reports[i - 1].ms;
        // The period is 3 s, with tolerance from 2500 to 4000 ms; for example, reports at 3012 and
        // 6020 ms give a gap of 3008.
        QVERIFY2(gap >= 2500 && gap <= 4000, qPrintable(QString::number(gap)));
    }
    // Positions are in seconds, so a value of at least 3 shows that playback advanced.
    QVERIFY(reports.constLast().pos >= 3); // it really played

    // The user opens a local file: the session ends with the last position reported.
    const int last = rig.playback.lastPosition();
    // Opening a file directly on the player, without going through playback, ends the session. The
    // checks that follow run without waiting, so the end is signalled inside open().
    rig.player.open(QUrl::fromLocalFile(m_storage + QStringLiteral("/rec_b/video1")));
    QVERIFY(!rig.playback.active());
    QCOMPARE(active.size(), 2);
    // Exactly one positionPersisted signal, carrying (playId, position) with the last known
    // position.
    QCOMPARE(persisted.size(), 1);
    QCOMPARE(persisted.at(0).at(0).toUInt(), 1u);
    QCOMPARE(persisted.at(0).at(1).toInt(), last);
    const auto journal = waitForApi(*box, QStringLiteral("DVR_STOP"), 1);
    const qsizetype stop = indexOf(journal, QStringLiteral("DVR_STOP"), 1);
    QVERIFY(stop >= 0);
    // DVR_STOP carries the play id, the final position in seconds, and two zeros.
    QCOMPARE(journal[stop].args, (QList<quint32>{1, quint32(last), 0, 0}));
    // The final position equals the last PLAY_POS value, so the position did not move between that
    // report and the stop.
    QCOMPARE(quint32(last), positionReports(journal).constLast().pos);

    // What the box got, in order: the start with the list instance, the master fetched by the
    // program, then the player's own requests.
    const qsizetype start = indexOf(journal, QStringLiteral("DVR_START"), 1);
    // Index 0 means the start is the first thing the box recorded, before any HTTP request.
    QCOMPARE(start, 0);
    QCOMPARE(journal[start].args, (QList<quint32>{1, 0, kInstance, 0}));
    QCOMPARE(journal[1].channel, QStringLiteral("http"));
    QCOMPARE(journal[1].path, QStringLiteral("/s/1/master.m3u8"));
    QVERIFY(journal.size() > 2);
    QCOMPARE(journal[2].channel, QStringLiteral("http"));
    QVERIFY2(journal[2].path.endsWith(QLatin1String(".m3u8")) && journal[2].path != journal[1].path,
             qPrintable(journal[2].path));
    // The player reads the box's master only through the local copy.
    QCOMPARE(
        std::count_if(journal.cbegin(), journal.cend(),
                      [](const auto &e) { return e.path == QLatin1String("/s/1/master.m3u8"); }),
        1);
    // Waits past one full 3 s period after the stop; equal counts prove that no PLAY_POS follows
    // DVR_STOP.
    QTest::qWait(3500);
    QCOMPARE(positionReports(box->journal(journalPath())).size(), positionReports(journal).size());

    // take() also empties the capture; the filter keeps only the session object's lines.
    const QStringList log = logcapture::take().filter(QStringLiteral("RemotePlayback"));
    QVERIFY2(log.contains(QStringLiteral("RemotePlayback: DVR_START ok, playId= 1 startPos= 0")),
             qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY(log.contains(
        QStringLiteral("RemotePlayback: session ACTIVE playId= 1 — PLAY_POS timer started")));
    QVERIFY(log.contains(
        QStringLiteral("RemotePlayback: DVR_STOP playId= 1 finalPos= %1 s").arg(last)));
}

void TestRemotePlayback::startingAnotherRecordingStopsTheFirst()
{
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    Rig rig(&m_identity, box->svpPort());
    QSignalSpy ready(&rig.playback, &RemotePlayback::playReady);
    rig.playback.play(kBoxAddress, 1, kInstance, 0, QStringLiteral("Alpha"), QString());
    QVERIFY(ready.wait(10000));
    QTRY_VERIFY(rig.playback.active());
    // Two reports put the session past 0 s, so the position persisted for A is a real value.
    QVERIFY(waitForReports(*box, 2).size() >= 2);
    const int last = rig.playback.lastPosition();
    QVERIFY(last > 0);

    // B while A plays: A's end is announced at once, before anything reaches the box.
    QStringList seen;
    // Declared after rig and seen, it is destroyed before them, which disconnects the lambdas that
    // capture both by reference before they go.
    QObject context; // goes before rig and seen do
    connect(&rig.playback, &RemotePlayback::activeChanged, &context,
            [&] { seen << QStringLiteral("active %1").arg(rig.playback.active()); });
    connect(&rig.playback, &RemotePlayback::positionPersisted, &context, [&](uint playId, int pos) {
        seen << QStringLiteral("persisted %1 %2").arg(playId).arg(pos);
    });
    // Both signals are emitted inside this call, because seen is compared right after with no
    // wait: activeChanged to false comes first, then positionPersisted for A.
    rig.playback.play(kBoxAddress, 2, kInstance, 0, QStringLiteral("Beta"), QString());
    QCOMPARE(seen,
             (QStringList{QStringLiteral("active 0"), QStringLiteral("persisted 1 %1").arg(last)}));
    // Already false when play() returns, before the box has answered anything.
    QVERIFY(!rig.playback.writeTimerActive());

    // The second playReady, at index 1, belongs to B and points at B's own master name.
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.at(1).at(0).toUrl(),
             QUrl::fromLocalFile(m_temp + QLatin1Char('/') + masterName(2)));
    QTRY_COMPARE(rig.playback.activePlayId(), 2u);
    const auto journal = box->journal(journalPath());
    const qsizetype stopA = indexOf(journal, QStringLiteral("DVR_STOP"), 1);
    const qsizetype startB = indexOf(journal, QStringLiteral("DVR_START"), 2);
    QVERIFY(stopA >= 0 && startB >= 0);
    // A's stop must come before B's start in the journal; on failure, the SVP requests are printed
    // in order.
    QVERIFY2(stopA < startB, qPrintable(svpRequests(journal).join(QLatin1Char('\n'))));
    QCOMPARE(journal[stopA].args.value(1), quint32(last));
    QVERIFY(logcapture::take().contains(
        QStringLiteral("RemotePlayback: doStart pre-stop old session playId= 1 pos= %1")
            .arg(last)));

    // Stopping the player ends B's session too.
    rig.player.stop();
    QVERIFY(!rig.playback.active());
    // The result must be greater than 0, not just at least 0, because B's DVR_START always comes
    // before its stop.
    QVERIFY(indexOf(waitForApi(*box, QStringLiteral("DVR_STOP"), 2), QStringLiteral("DVR_STOP"),
                    2) > 0);
}

void TestRemotePlayback::endOfRecordingKeepsTheLastPosition()
{
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    Rig rig(&m_identity, box->svpPort());
    QSignalSpy ready(&rig.playback, &RemotePlayback::playReady);
    QSignalSpy persisted(&rig.playback, &RemotePlayback::positionPersisted);
    QSignalSpy ended(&rig.player, &VlcPlayer::playbackEnded);
    rig.playback.play(kBoxAddress, 3, kInstance, 0, QStringLiteral("Short"), QString());
    QVERIFY(ready.wait(10000));
    QTRY_VERIFY(rig.playback.active());
    // The 8 s recording ends within the wait; playbackEnded alone ends the session.
    QVERIFY(ended.wait(30000));
    QVERIFY(!rig.playback.active());

    const auto journal = waitForApi(*box, QStringLiteral("DVR_STOP"), 3);
    const QList<Report> reports = positionReports(journal);
    QVERIFY(!reports.isEmpty());
    // The stop and the persisted position must match the last reported position, not 0.
    const quint32 last = reports.constLast().pos;
    QVERIFY(last > 0);
    const qsizetype stop = indexOf(journal, QStringLiteral("DVR_STOP"), 3);
    QVERIFY(stop >= 0);
    QCOMPARE(journal[stop].args.value(1), last);
    QCOMPARE(persisted.size(), 1);
    QCOMPARE(persisted.at(0).at(1).toUInt(), last);
    QVERIFY(logcapture::take().contains(
        QStringLiteral("RemotePlayback: playbackEnded at pos= %1 s (preserving position, not "
                       "resetting to 0)")
            .arg(last)));
}

void TestRemotePlayback::masterFallsBackToTheRawUrl_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason"); // in the warning; empty: any
    QTest::addColumn<bool>("plays");

    // The master URL serves a media playlist. The program notices this and falls back, and the raw
    // URL still plays, so this row uses a rig with a player.
    QTest::newRow("a media playlist at the master URL")
        << "media"
        << "response was not an HLS master playlist" << true;
    // An empty reason matches any warning, since contains() on an empty string is true. Without a
    // player, nothing opens the failing URL.
    QTest::newRow("server error") << "error"
                                  << "" << false;
    // The fetch gives up after 5000 ms, which is why the playReady wait below allows 15000.
    QTest::newRow("server never answers")
        << "silent"
        << "master playlist fetch timed out after 5000ms" << false;
}

void TestRemotePlayback::masterFallsBackToTheRawUrl()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(bool, plays);
    // The fault name reaches the box as the value of --master-fault.
    auto box = startBox(m_storage, journalPath(), {QStringLiteral("--master-fault"), fault});
    QVERIFY(box);
    // When plays is false, the rig has no player, so only playReady's URL is checked.
    Rig rig(&m_identity, box->svpPort(), plays);
    QSignalSpy ready(&rig.playback, &RemotePlayback::playReady);
    QSignalSpy failed(&rig.playback, &RemotePlayback::error);
    rig.playback.play(kBoxAddress, 1, kInstance, 0, QStringLiteral("Alpha"), QString());
    QVERIFY(ready.wait(15000));
    QCOMPARE(failed.size(), 0);
    // On fallback, playReady carries the box's own URL instead of a local file.
    QCOMPARE(ready.at(0).at(0).toUrl(), QUrl(rawUrl(*box, 1)));
    // A failed rewrite leaves no temporary master path and no file in m_temp.
    QCOMPARE(rig.playback.tempMasterPath(), QString());
    QVERIFY(QDir(m_temp).entryList(QDir::Files).isEmpty());
    const QStringList warnings =
        logcapture::take().filter(QStringLiteral("HLS master rewrite failed"));
    // Exactly one warning, in the form "...rewrite failed (<reason>); falling back to raw URL".
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].startsWith(QLatin1String("RemotePlayback: HLS master rewrite failed (")) &&
                 warnings[0].endsWith(QLatin1String("); falling back to raw URL")) &&
                 warnings[0].contains(reason),
             qPrintable(warnings[0]));
    if (!plays)
        return;
    QSignalSpy frames(rig.item, &VlcVideoItem::firstFrameReceived);
    QTRY_VERIFY(rig.playback.active());
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, 15000);
    // time() is in milliseconds; reaching 1000 shows that the raw URL really plays.
    QTRY_VERIFY_WITH_TIMEOUT(rig.player.time() >= 1000, 10000);
}

void TestRemotePlayback::unusableStarts_data()
{
    // extra is passed to the box. noBox stops the box before play(). error is the text of the
    // error signal, and warning is the expected log line, where empty means it is not checked.
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("noBox");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("warning");

    const QString notHttp =
        QStringLiteral("The device returned a playback address that is not an http or https URL.");
    // A file URL is rejected with the same message as any scheme other than http or https.
    QTest::newRow("a local file") << QStringList{QStringLiteral("--start-url"),
                                                 QStringLiteral("file:///etc/passwd")}
                                  << false << notHttp
                                  << "RemotePlayback: DVR_START returned an unusable URL";
    QTest::newRow("another scheme")
        << QStringList{QStringLiteral("--start-url"), QStringLiteral("ftp://127.0.0.4/master.m3u8")}
        << false << notHttp << "RemotePlayback: DVR_START returned an unusable URL";
    QTest::newRow("a bare path") << QStringList{QStringLiteral("--start-url"),
                                                QStringLiteral("/etc/passwd")}
                                 << false << notHttp
                                 << "RemotePlayback: DVR_START returned an unusable URL";
    // An http URL with an empty host is rejected like a wrong scheme.
    QTest::newRow("http without a host")
        << QStringList{QStringLiteral("--start-url"), QStringLiteral("http:///master.m3u8")}
        << false << notHttp << "RemotePlayback: DVR_START returned an unusable URL";
    // With "none", the box answers with no URL; no extra warning is expected beyond the final
    // failure line.
    QTest::newRow("no url") << QStringList{QStringLiteral("--start-url"), QStringLiteral("none")}
                            << false << "DVR_START returned no playback URL"
                            << "";
    // The box refuses the start. The error text and the warning name come from how the program
    // maps the refusal.
    QTest::newRow("refused") << QStringList{QStringLiteral("--refuse"), QStringLiteral("START:16")}
                             << false << "Playback of recording not allowed"
                             << "RemotePlayback: DVR_START error PLAYBACK_NOT_ALLOWED";
    // The box is told a different instance than kInstance (7), so the start is rejected as stale.
    QTest::newRow("stale instance")
        << QStringList{QStringLiteral("--instance"), QStringLiteral("8")} << false
        << "Request is based on stale data"
        << "RemotePlayback: DVR_START error BAD_INSTANCE";
    // Both texts are filled in at run time, because they contain the port, which is known only
    // after the box starts.
    QTest::newRow("nobody listening") << QStringList() << true << ""
                                      << "";
}

void TestRemotePlayback::unusableStarts()
{
    QFETCH(QStringList, extra);
    QFETCH(bool, noBox);
    QFETCH(QString, error);
    QFETCH(QString, warning);
    auto box = startBox(m_storage, journalPath(), extra);
    QVERIFY(box);
    // The port is read before reset(), so the rig targets a port where nothing listens any more.
    quint16 port = box->svpPort();
    if (noBox) {
        // Stops the box process. box is then null, which skips the journal checks below.
        box.reset();
        error = QStringLiteral("connect to %1:%2 failed: Connection refused")
                    .arg(kBoxAddress)
                    .arg(port);
        warning = QStringLiteral("RemotePlayback: doStart transport error: %1").arg(error);
    }
    Rig rig(&m_identity, port);
    QSignalSpy ready(&rig.playback, &RemotePlayback::playReady);
    QSignalSpy failed(&rig.playback, &RemotePlayback::error);
    rig.playback.play(kBoxAddress, 1, kInstance, 0, QStringLiteral("Alpha"), QString());
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.at(0).at(0).toString(), error);
    // A short extra wait, so that a late playReady or a second error would still be counted.
    QTest::qWait(200);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!rig.playback.active());
    QVERIFY(rig.player.currentMedia().isEmpty());
    QVERIFY(QDir(m_temp).entryList(QDir::Files).isEmpty());
    if (box) {
        // Nothing was fetched: the only request is the start.
        QCOMPARE(svpRequests(box->journal(journalPath())),
                 QStringList{QStringLiteral("DVR_START 1 0")});
        // A journal of size 1 also rules out any HTTP fetch of the master.
        QCOMPARE(box->journal(journalPath()).size(), 1);
    }
    const QStringList log = logcapture::take().filter(QStringLiteral("RemotePlayback"));
    if (!warning.isEmpty())
        QVERIFY2(log.contains(warning), qPrintable(log.join(QLatin1Char('\n'))));
    // Every failure row ends in this log line, which carries the same text as the error signal.
    QVERIFY2(log.contains(QStringLiteral("RemotePlayback: DVR_START failed: %1").arg(error)),
             qPrintable(log.join(QLatin1Char('\n'))));
}

void TestRemotePlayback::resumeThreshold_data()
{
    // The saved position in seconds is passed to play(). start is the offset expected in
    // playReady, and -1 means no playReady at all.
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("answer"); // what the resume popup calls; empty: no popup
    QTest::addColumn<int>("start");

    // 4 s is below the threshold: there is no question, and playback starts at 0 instead of 4.
    QTest::newRow("4 s: no question") << 4 << "" << 0;
    // 5 s is the smallest saved position that asks; confirming starts at 5.
    QTest::newRow("5 s, resumed") << 5 << "confirmResume" << 5;
    QTest::newRow("90 s, started over") << 90 << "startOver" << 0;
    // Cancelling sends nothing to the box and emits no playReady.
    QTest::newRow("90 s, cancelled") << 90 << "cancelResume" << -1;
}

void TestRemotePlayback::resumeThreshold()
{
    QFETCH(int, saved);
    QFETCH(QString, answer);
    QFETCH(int, start);
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    // No player is needed: only signals and the box journal are checked.
    RemotePlayback playback(nullptr, &m_identity);
    playback.setSvpPort(box->svpPort());
    QSignalSpy asked(&playback, &RemotePlayback::resumeRequested);
    QSignalSpy ready(&playback, &RemotePlayback::playReady);
    playback.play(kBoxAddress, 2, kInstance, saved, QStringLiteral("Beta"), QStringLiteral("Ep"));
    if (answer.isEmpty()) {
        QCOMPARE(asked.size(), 0);
    } else {
        QCOMPARE(asked.size(), 1);
        // resumeRequested carries the title, the second string and the saved seconds.
        QCOMPARE(asked.at(0), (QVariantList{QStringLiteral("Beta"), QStringLiteral("Ep"), saved}));
        // Nothing reaches the box while the question is open.
        QTest::qWait(300);
        QVERIFY(box->journal(journalPath()).isEmpty());
        // answer names an invokable method of RemotePlayback; invokeMethod returns false if there
        // is none, which fails the test.
        QVERIFY(QMetaObject::invokeMethod(&playback, answer.toLatin1().constData()));
    }
    if (start < 0) {
        QTest::qWait(300);
        QCOMPARE(ready.size(), 0);
        QVERIFY(box->journal(journalPath()).isEmpty());
        return;
    }
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.at(0).at(1).toInt(), start);
    // A single start in every row that plays, with the same request text whether playReady starts
    // at 0 or at 5.
    QCOMPARE(svpRequests(box->journal(journalPath())),
             QStringList{QStringLiteral("DVR_START 2 0")});
}

void TestRemotePlayback::playWhileStartingChangesNothing()
{
    // The box delays its answer to the start by 400 ms, so the second play() arrives while the
    // first is pending.
    auto box = startBox(m_storage, journalPath(),
                        {QStringLiteral("--delay"), QStringLiteral("START:400")});
    QVERIFY(box);
    RemotePlayback playback(nullptr, &m_identity);
    playback.setSvpPort(box->svpPort());
    QSignalSpy asked(&playback, &RemotePlayback::resumeRequested);
    QSignalSpy ready(&playback, &RemotePlayback::playReady);
    playback.play(kBoxAddress, 1, kInstance, 0, QStringLiteral("Alpha"), QString());
    // true as soon as play() returns, before the box answers.
    QVERIFY(playback.starting());
    // Saved 60 s is over the threshold, yet no question is asked: a play() during a start is
    // ignored.
    playback.play(kBoxAddress, 2, kInstance, 60, QStringLiteral("Beta"), QString());
    QCOMPARE(asked.size(), 0);
    QVERIFY(ready.wait(10000));
    // What is stored is still the first recording: resuming starts it again, at its 0.
    playback.confirmResume();
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.at(1).at(1).toInt(), 0);
    QCOMPARE(ready.at(1).at(0).toUrl(),
             QUrl::fromLocalFile(m_temp + QLatin1Char('/') + masterName(1)));
    // Two identical starts and none for recording 2.
    QCOMPARE(svpRequests(box->journal(journalPath())),
             (QStringList{QStringLiteral("DVR_START 1 0"), QStringLiteral("DVR_START 1 0")}));
}

void TestRemotePlayback::tempMasterNamesAndRemoval()
{
    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    const QString first = m_temp + QLatin1Char('/') + masterName(1);
    const QString second = m_temp + QLatin1Char('/') + masterName(2);
    {
        RemotePlayback playback(nullptr, &m_identity);
        playback.setSvpPort(box->svpPort());
        QSignalSpy ready(&playback, &RemotePlayback::playReady);

        playback.play(kBoxAddress, 1, kInstance, 0, QString(), QString());
        QVERIFY(ready.wait(10000));
        QCOMPARE(playback.tempMasterPath(), first);
        // Starting the same play id again reuses the name and leaves a single file.
        playback.play(kBoxAddress, 1, kInstance, 0, QString(), QString());
        QVERIFY(ready.wait(10000));
        QCOMPARE(playback.tempMasterPath(), first); // the same name again
        QCOMPARE(QDir(m_temp).entryList(QDir::Files), QStringList{masterName(1)});

        // Another recording: the first file goes once the new start has succeeded...
        playback.play(kBoxAddress, 2, kInstance, 0, QString(), QString());
        // Checked right after play() returns: the old copy is still there before the new start
        // succeeds.
        QVERIFY(QFileInfo::exists(first));
        QVERIFY(ready.wait(10000));
        QCOMPARE(playback.tempMasterPath(), second);
        QCOMPARE(QDir(m_temp).entryList(QDir::Files), QStringList{masterName(2)});

        // ...and not when it failed.
        auto refusing = startBox(m_storage, m_dir.filePath(QStringLiteral("journal2.txt")),
                                 {QStringLiteral("--refuse"), QStringLiteral("START:5")});
        QVERIFY(refusing);
        playback.setSvpPort(refusing->svpPort());
        QSignalSpy failed(&playback, &RemotePlayback::error);
        playback.play(kBoxAddress, 1, kInstance, 0, QString(), QString());
        QVERIFY(failed.wait(10000));
        // After the failed start, recording 2's copy is still the only file.
        QCOMPARE(QDir(m_temp).entryList(QDir::Files), QStringList{masterName(2)});
    }
    // The last one goes with the session object.
    QVERIFY(QDir(m_temp).entryList(QDir::Files).isEmpty());
}

void TestRemotePlayback::linkAtTheTempMasterNameIsReplaced()
{
    // Another local user placed a link at the name the master copy will have.
    const QString victim = m_dir.filePath(QStringLiteral("victim.txt"));
    // A target file with known content, so any write through the link would show.
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("do not overwrite");
    file.close();
    const QString name = m_temp + QLatin1Char('/') + masterName(1);
    // Creates a symbolic link at the exact name the program will write for play id 1.
    QVERIFY(QFile::link(victim, name));

    auto box = startBox(m_storage, journalPath());
    QVERIFY(box);
    RemotePlayback playback(nullptr, &m_identity);
    playback.setSvpPort(box->svpPort());
    QSignalSpy ready(&playback, &RemotePlayback::playReady);
    playback.play(kBoxAddress, 1, kInstance, 0, QString(), QString());
    QVERIFY(ready.wait(10000));
    // The program still uses that name for the copy.
    QCOMPARE(ready.at(0).at(0).toUrl(), QUrl::fromLocalFile(name));
    // The target keeps its content, so writing the copy did not follow the link.
    QCOMPARE(readFile(victim), QByteArray("do not overwrite"));
    const QFileInfo info(name);
    // The name now holds a regular file instead of the link.
    QVERIFY(!info.isSymLink());
    QVERIFY(info.isFile());
    QVERIFY(readFile(name).startsWith("#EXTM3U"));
    // No half-written file of another name stays behind.
    QCOMPARE(QDir(m_temp).entryList(QDir::Files | QDir::System), QStringList{masterName(1)});
}

// QTEST_MAIN builds the application object the windows need and runs each private slot in turn,
// with init() before each one.
QTEST_MAIN(TestRemotePlayback)
#include "tst_remoteplayback.moc"
