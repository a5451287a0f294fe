// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// RemoteRecordingsModel against the stand-in box on loopback: the list of a real storage,
// plain and compressed, the instance, the order of the signals, the failure texts and what a
// failed reload keeps, and one request for two loads in a row.
#include "logcapture.h"
#include "netfixtures.h"

#include <deviceidentity.h>
#include <remoterecordingsmodel.h>
#include <svp.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace netfixtures;

namespace {

// The model's signals in the order they came, with loadFinished's arguments.
QStringList *recordSignals(RemoteRecordingsModel &model, QObject *context)
{
    // The list lives on the heap and is freed when context is destroyed. Because context is also
    // the receiver of every connection below, destroying it drops them too. Each test declares
    // context after the model, so context goes first and no lambda runs on a destroyed model.
    auto *seen = new QStringList;
    QObject::connect(context, &QObject::destroyed, [seen] { delete seen; });
    // Each entry records the model's value at the moment of the signal, so the list shows both the
    // order of the signals and the state, for example "loading 1" while a request is open.
    QObject::connect(&model, &RemoteRecordingsModel::hostChanged, context,
                     [seen, &model] { *seen << QStringLiteral("host ") + model.host(); });
    QObject::connect(&model, &RemoteRecordingsModel::loadingChanged, context, [seen, &model] {
        *seen << QStringLiteral("loading %1").arg(model.loading());
    });
    QObject::connect(&model, &RemoteRecordingsModel::countChanged, context,
                     [seen, &model] { *seen << QStringLiteral("count %1").arg(model.count()); });
    QObject::connect(&model, &RemoteRecordingsModel::instanceChanged, context, [seen, &model] {
        *seen << QStringLiteral("instance %1").arg(model.instance());
    });
    // The bool prints as 1 or 0, and an empty error leaves a trailing space, which gives the
    // expected "finished 1 ".
    QObject::connect(&model, &RemoteRecordingsModel::loadFinished, context,
                     [seen](bool ok, const QString &error) {
                         *seen << QStringLiteral("finished %1 %2").arg(ok).arg(error);
                     });
    return seen;
}

} // namespace

// All tests share one storage with two recordings, built once. Each test starts its own box
// process on that storage and drives a fresh model against it.
class TestRemoteRecordingsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Runs the list test once plain and once with the box compressing its answer and reporting
    // another instance.
    void loadsTheBoxList_data();
    void loadsTheBoxList();
    // Each row is one way a load can fail, with the error text and optional log line the model
    // must produce.
    void failures_data();
    void failures();
    void failedReloadKeepsTheRows();
    void secondLoadWhileLoadingSendsNothing();

private:
    // The file where the box writes the requests it received, read back through box->journal().
    QString journalPath() const { return m_dir.filePath(QStringLiteral("journal.txt")); }
    // Returns whether loadFinished arrived within 15 s, not whether the load succeeded, so callers
    // check the signal's arguments or the model separately.
    bool load(RemoteRecordingsModel &model, const QString &host, quint16 port);

    // Holds the storage and the journals; it is removed when the test object goes away.
    QTemporaryDir m_dir;
    QString m_storage;
    DeviceIdentity m_identity;
};

// Recording a fills every metadata field and has a poster. Recording b sets only a name, a channel
// and the state seconds, so the model's handling of missing fields is exercised.
void TestRemoteRecordingsModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_storage = m_dir.filePath(QStringLiteral("store"));

    mkrec::RecordingOptions a;
    a.folder = m_storage + QStringLiteral("/rec_a");
    a.name = QStringLiteral("Alpha News");
    a.title = QStringLiteral("Evening edition");
    a.season = QStringLiteral("2");
    a.episode = QStringLiteral("5");
    a.channelId = QStringLiteral("1000000000002001");
    // Seconds since the epoch; loadsTheBoxList expects recordedAt to be this instant.
    a.startTime = QStringLiteral("1700000000");
    a.durationSeconds = 1800;
    a.statePosition = 42;
    a.poster = true;
    QString error = makeFakeRecording(a, 100000, 1);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    mkrec::RecordingOptions b;
    b.folder = m_storage + QStringLiteral("/rec_b");
    b.name = QStringLiteral("Beta Film");
    b.channelId = QStringLiteral("3000000000007005");
    // b sets no durationSeconds, and loadsTheBoxList still expects a duration of 30 for this row.
    b.stateNumSeconds = 30;
    error = makeFakeRecording(b, 50000, 2);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Installed once for the whole run. init() then empties it before every test, so failures()
    // sees only its own lines.
    logcapture::install();
}

void TestRemoteRecordingsModel::init()
{
    // The result is dropped; this only discards log lines left over from earlier tests.
    logcapture::take();
}

bool TestRemoteRecordingsModel::load(RemoteRecordingsModel &model, const QString &host,
                                     quint16 port)
{
    // The spy is connected before the port and host are set, so no emission is missed by
    // connecting late.
    QSignalSpy finished(&model, &RemoteRecordingsModel::loadFinished);
    model.setSvpPort(port);
    model.load(host);
    return finished.wait(15000);
}

void TestRemoteRecordingsModel::loadsTheBoxList_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("instance");
    // No --instance option is given here, and the model must still report instance 7.
    QTest::newRow("plain") << QStringList() << 7;
    QTest::newRow("zlib-compressed, another instance")
        << QStringList{QStringLiteral("--compress"), QStringLiteral("--instance"),
                       QStringLiteral("123456")}
        << 123456;
}

void TestRemoteRecordingsModel::loadsTheBoxList()
{
    QFETCH(QStringList, extra);
    QFETCH(int, instance);
    // extra is passed through to the box, so one test body covers both rows.
    auto box = startBox(m_storage, journalPath(), extra);
    QVERIFY(box);

    RemoteRecordingsModel model(&m_identity);
    QObject context;
    const QStringList *seen = recordSignals(model, &context);
    QVERIFY(load(model, kBoxAddress, box->svpPort()));
    // The exact sequence matters. The host changes before loading starts. count and instance are
    // set before loadFinished. loadFinished comes while loading() still returns true, and loading
    // drops to 0 only after it.
    QCOMPARE(*seen,
             (QStringList{QStringLiteral("host ") + kBoxAddress, QStringLiteral("loading 1"),
                          QStringLiteral("count 2"), QStringLiteral("instance %1").arg(instance),
                          QStringLiteral("finished 1 "), QStringLiteral("loading 0")}));
    QCOMPARE(model.instance(), instance);
    QCOMPARE(model.host(), kBoxAddress);
    QVERIFY(!model.loading());

    // The rows as the box's storage describes them, in its order.
    QCOMPARE(model.rowCount(), 2);
    // Rows are read as maps keyed by role name, in the order the box listed them.
    const QVariantMap a = model.recordingAt(0);
    QCOMPARE(a.value(QStringLiteral("name")).toString(), QStringLiteral("Alpha News"));
    QCOMPARE(a.value(QStringLiteral("title")).toString(), QStringLiteral("Evening edition"));
    // Season "2" and episode "5" must be joined into "S2E5".
    QCOMPARE(a.value(QStringLiteral("seasonEpisode")).toString(), QStringLiteral("S2E5"));
    QCOMPARE(a.value(QStringLiteral("channel")).toString(), QStringLiteral("2.1 (ATSC-1)"));
    QCOMPARE(a.value(QStringLiteral("atscVersion")).toInt(), 1);
    QCOMPARE(a.value(QStringLiteral("recordedAt")).toDateTime(),
             QDateTime::fromSecsSinceEpoch(1700000000));
    QCOMPARE(a.value(QStringLiteral("duration")).toInt(), 1800);
    QCOMPARE(a.value(QStringLiteral("playId")).toUInt(), 1u);
    QCOMPARE(a.value(QStringLiteral("entryId")).toUInt(), 1001u);
    QCOMPARE(a.value(QStringLiteral("position")).toInt(), 42);
    QCOMPARE(a.value(QStringLiteral("driveBasename")).toString(), QStringLiteral("rec_a"));
    // The poster is served over the box's HTTP port, not the SVP port used for the list.
    QVERIFY(a.value(QStringLiteral("posterUrl"))
                .toString()
                .startsWith(QStringLiteral("http://%1:%2/").arg(kBoxAddress).arg(box->httpPort())));
    // numBytes must equal the summed on-disk sizes of these four files in rec_a.
    qint64 bytesA = 0;
    for (const char *file : {"sv_metadata.db", "video1", "audio1", "poster.png"})
        bytesA += QFileInfo(m_storage + QStringLiteral("/rec_a/") + QLatin1String(file)).size();
    QCOMPARE(a.value(QStringLiteral("numBytes")).toLongLong(), bytesA);

    const QVariantMap b = model.recordingAt(1);
    QCOMPARE(b.value(QStringLiteral("name")).toString(), QStringLiteral("Beta Film"));
    QCOMPARE(b.value(QStringLiteral("channel")).toString(), QStringLiteral("7.5 (ATSC-3)"));
    QCOMPARE(b.value(QStringLiteral("atscVersion")).toInt(), 3);
    QCOMPARE(b.value(QStringLiteral("duration")).toInt(), 30);
    QCOMPARE(b.value(QStringLiteral("playId")).toUInt(), 2u);
    // b has no season, episode or poster, so both fields come back as empty strings rather than
    // being absent.
    QCOMPARE(b.value(QStringLiteral("seasonEpisode")).toString(), QString());
    QCOMPARE(b.value(QStringLiteral("posterUrl")).toString(), QString());
    // Finds the row by playId rather than by position.
    QCOMPARE(model.recordingForPlayId(2).value(QStringLiteral("name")).toString(),
             QStringLiteral("Beta Film"));

    const auto journal = box->journal(journalPath());
    // A whole load must cost exactly one SVP request.
    QCOMPARE(svpRequests(journal), QStringList{QStringLiteral("DVR_LIST_PLAY 1 0")});
    QCOMPARE(journal.constFirst().args, (QList<quint32>{1, 0, 0, 0}));
}

void TestRemoteRecordingsModel::failures_data()
{
    // The expected error for the "closed" row is computed in failures() from the port it picks.
    QTest::addColumn<QStringList>("extra"); // empty with "closed": nothing listens
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("warning"); // start of the log line; empty: none

    // The box never answers LIST, so the model gives up on the missing response header without
    // logging a line of its own.
    QTest::newRow("silent box") << QStringList{QStringLiteral("--silent"), QStringLiteral("LIST")}
                                << false << "no response header (timeout/closed)" << QString();
    QTest::newRow("nobody listening") << QStringList() << true << "" << QString();
    // The box refuses LIST with code 4. The model must show the not-ready text and log NOT_READY.
    QTest::newRow("refused: not ready")
        << QStringList{QStringLiteral("--refuse"), QStringLiteral("LIST:4")} << false
        << "Remote device is loading the play database"
        << "RemoteRecordingsModel: DVR_LIST error NOT_READY";
    // Code 77 has no text of its own, so the generic message carrying the number is expected, and
    // UNKNOWN(77) is logged.
    QTest::newRow("refused: unknown code")
        << QStringList{QStringLiteral("--refuse"), QStringLiteral("LIST:77")} << false
        << "Unexpected error from the device (code 77)"
        << "RemoteRecordingsModel: DVR_LIST error UNKNOWN(77)";
}

void TestRemoteRecordingsModel::failures()
{
    QFETCH(QStringList, extra);
    QFETCH(bool, closed);
    QFETCH(QString, error);
    QFETCH(QString, warning);

    // Stays null in the closed case, where no box runs.
    std::unique_ptr<BoxSimProcess> box;
    quint16 port = 0;
    if (closed) {
        // Listening gives a port that is free right now. The server is closed when this block
        // ends, so the model's connect is refused.
        QTcpServer free; // a port that was free a moment ago, and is closed again
        QVERIFY(free.listen(QHostAddress(kBoxAddress)));
        port = free.serverPort();
        // For example, with port 40000 the text is "connect to <kBoxAddress>:40000 failed:
        // Connection refused".
        error = QStringLiteral("connect to %1:%2 failed: Connection refused")
                    .arg(kBoxAddress)
                    .arg(port);
    } else {
        box = startBox(m_storage, journalPath(), extra);
        QVERIFY(box);
        port = box->svpPort();
    }

    RemoteRecordingsModel model(&m_identity);
    QSignalSpy finished(&model, &RemoteRecordingsModel::loadFinished);
    // A failed first load must not emit countChanged or instanceChanged, nor add rows.
    QSignalSpy count(&model, &RemoteRecordingsModel::countChanged);
    QSignalSpy instance(&model, &RemoteRecordingsModel::instanceChanged);
    model.setSvpPort(port);
    model.load(kBoxAddress);
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), error);
    QCOMPARE(count.size(), 0);
    QCOMPARE(instance.size(), 0);
    QCOMPARE(model.rowCount(), 0);
    // The host is taken over even though the load failed.
    QCOMPARE(model.host(), kBoxAddress);
    QVERIFY(!model.loading());

    // Only the model's own lines are kept, so output from the test's helpers does not count.
    const QStringList lines = logcapture::take().filter(QStringLiteral("RemoteRecordingsModel"));
    // An empty warning means the model logs nothing at all, as for the silent box and the refused
    // connection.
    if (warning.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    else
        QCOMPARE(lines, QStringList{warning});
}

// A good load with instance 9 is followed by two failing loads. Neither failure may reset the
// model, change its rows or change its instance.
void TestRemoteRecordingsModel::failedReloadKeepsTheRows()
{
    auto good =
        startBox(m_storage, journalPath(), {QStringLiteral("--instance"), QStringLiteral("9")});
    QVERIFY(good);
    RemoteRecordingsModel model(&m_identity);
    QVERIFY(load(model, kBoxAddress, good->svpPort()));
    QCOMPARE(model.count(), 2);

    // The same box refusing now, then another box address that refuses.
    auto refusing = startBox(m_storage, m_dir.filePath(QStringLiteral("journal2.txt")),
                             {QStringLiteral("--refuse"), QStringLiteral("LIST:2")});
    QVERIFY(refusing);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy finished(&model, &RemoteRecordingsModel::loadFinished);
    model.setSvpPort(refusing->svpPort());
    model.load(QStringLiteral("127.0.0.4"));
    QVERIFY(finished.wait(15000));
    // Called only after the previous load finished, so it is not dropped as a load made while
    // loading.
    model.load(QStringLiteral("127.0.0.5")); // nothing listens there on this port
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.at(0).at(1).toString(),
             QStringLiteral("Remote device is serving the maximum number of clients"));
    QVERIFY(finished.at(1).at(1).toString().startsWith(QLatin1String("connect to 127.0.0.5:")));
    // No modelReset means views showing the rows keep them through both failures.
    QCOMPARE(reset.size(), 0);
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.recordingAt(1).value(QStringLiteral("name")).toString(),
             QStringLiteral("Beta Film"));
    QCOMPARE(model.instance(), 9);
    // The host follows the last request while the rows still come from the first box.
    QCOMPARE(model.host(), QStringLiteral("127.0.0.5")); // the address of the failed request
}

void TestRemoteRecordingsModel::secondLoadWhileLoadingSendsNothing()
{
    // The box delays its LIST answer, so the first load is still running when the second call
    // comes.
    auto box =
        startBox(m_storage, journalPath(), {QStringLiteral("--delay"), QStringLiteral("LIST:500")});
    QVERIFY(box);
    RemoteRecordingsModel model(&m_identity);
    QObject context;
    const QStringList *seen = recordSignals(model, &context);
    QSignalSpy finished(&model, &RemoteRecordingsModel::loadFinished);
    model.setSvpPort(box->svpPort());
    model.load(kBoxAddress);
    // The call is ignored entirely: no host change, no second request and no second loadFinished.
    model.load(QStringLiteral("127.0.0.9")); // dropped: not even the host changes
    QCOMPARE(model.host(), kBoxAddress);
    QVERIFY(finished.wait(15000));
    // Waiting past the finish gives a wrongly queued second load time to reach the box and show in
    // the journal.
    QTest::qWait(300); // a second request would be on its way by now
    QCOMPARE(finished.size(), 1);
    QCOMPARE(seen->filter(QStringLiteral("host ")),
             QStringList{QStringLiteral("host ") + kBoxAddress});
    QCOMPARE(svpRequests(box->journal(journalPath())),
             QStringList{QStringLiteral("DVR_LIST_PLAY 1 0")});
    QCOMPARE(model.count(), 2);
}

QTEST_GUILESS_MAIN(TestRemoteRecordingsModel)
#include "tst_remoterecordingsmodel.moc"
