// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Every request the two programs send a box, against every way the stand-in box can misbehave:
// the recording list, a playback start (with its master playlist), the position reports, the
// stop, a download's chunks, discovery answers and key commands, each with a silent box, one
// slower than the limit, a short header then a close, a wrong magic, a truncated payload, an
// absurd announced length, a reset in the middle of the payload, refusals with each kind of
// status and a wrong final size. Each row states what the user sees (or that nothing is shown,
// where replies are ignored), the warning lines, and that nothing is left behind: no recording
// or staging folder in the library, no temporary master, no task on the thread pool, and the
// objects go away within the request's own time limit.
//
// Discovery rows run the sweep's answer loop over its datagram-source seam on a loopback socket:
// the DISCOVER goes to the stand-in box by unicast and its real answers come back, so no
// broadcast is needed; the broadcast sweeps themselves are tested in the test network
// (tst_discovery).
#include "netfixtures.h"

#include <deviceidentity.h>
#include <discovery.h>
#include <imgr.h>
#include <keysender.h>
#include <remotedownload.h>
#include <remoteplayback.h>
#include <remoterecordingsmodel.h>
#include <svp.h>
#include <vlcplayer.h>
#include <vlcvideoitem.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMutex>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QUdpSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

using namespace netfixtures;

namespace {

enum Request { List, Start, Position, Stop, Download, Discovery, Key };

QMutex g_logMutex;
QList<QPair<QtMsgType, QString>> g_log;
QtMessageHandler g_previousHandler = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log.append({type, message});
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The warnings (and worse) of the classes under test, in order; clears the log.
QStringList takeWarnings()
{
    static const QStringList prefixes{QStringLiteral("RemoteRecordingsModel"),
                                      QStringLiteral("RemotePlayback"),
                                      QStringLiteral("RemoteDownload"), QStringLiteral("KeySender"),
                                      QStringLiteral("svpDiscover")};
    QMutexLocker lock(&g_logMutex);
    QStringList lines;
    for (const auto &entry : std::as_const(g_log)) {
        if (entry.first == QtDebugMsg || entry.first == QtInfoMsg)
            continue;
        if (std::any_of(prefixes.cbegin(), prefixes.cend(),
                        [&](const QString &p) { return entry.second.startsWith(p); }))
            lines << entry.second;
    }
    g_log.clear();
    return lines;
}

// Every path under `dir`, relative to it.
QStringList tree(const QString &dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(dir).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

constexpr quint32 kInstance = 7;
constexpr quint32 kPlayId = 1; // rec_a, the first folder of the storage
const QString kBoxName = QStringLiteral("Norvale Box");
// How long past a request's own limit an outcome may come: scheduling on a loaded machine.
constexpr int kMarginMs = 4000;

// The status codes a box may refuse with, by kind: the generic failure, a busy box, the codes a
// request meets in practice, the last code with a name, the first without one and the largest.
struct Status
{
    quint32 code;
    const char *name;
    const char *message;
};
const Status kFail{1, "FAIL", "Generic failure indication"};
const Status kBusy{2, "BUSY", "Remote device is serving the maximum number of clients"};
const Status kNotReady{4, "NOT_READY", "Remote device is loading the play database"};
const Status kNotFound{5, "NOT_FOUND", "Requested entry not found"};
const Status kDatabase{9, "DATABASE_ERROR", "Database query failed"};
const Status kNoLicense{10, "NO_LICENSE",
                        "Remote play not allowed without a 14-day guide data subscription"};
const Status kNotAllowed{16, "PLAYBACK_NOT_ALLOWED", "Playback of recording not allowed"};
const Status kBadInstance{17, "BAD_INSTANCE", "Request is based on stale data"};
const Status kTooLarge{22, "FILE_TOO_LARGE", "File is too large to transfer"};
const Status kCancelled{23, "FILE_CANCELLED", "File transfer is cancelled"};
const Status kActive{24, "RECORD_ACTIVE", "Recording is still active"};
const Status kUnknown{25, "UNKNOWN(25)", "Unexpected error from the device (code 25)"};
const Status kLargest{4294967295u, "UNKNOWN(4294967295)",
                      "Unexpected error from the device (code 4294967295)"};

// What the box does wrong on the SVP TCP side, for one request kind.
struct TcpFault
{
    const char *name;
    QStringList args; // %api: the request's API name; %late: past the request's limit
    const char *text; // the transport's text
};

QList<TcpFault> tcpFaults()
{
    return {
        {"silent",
         {QStringLiteral("--silent"), QStringLiteral("%api")},
         "no response header (timeout/closed)"},
        {"slow past the limit",
         {QStringLiteral("--delay"), QStringLiteral("%api:%late")},
         "no response header (timeout/closed)"},
        {"short header then close",
         {QStringLiteral("--tcp-fault"), QStringLiteral("short-header")},
         "no response header (timeout/closed)"},
        {"wrong magic",
         {QStringLiteral("--tcp-fault"), QStringLiteral("bad-magic")},
         "bad response header (magic/size)"},
        {"truncated payload",
         {QStringLiteral("--tcp-fault"), QStringLiteral("truncated")},
         "truncated response payload"},
        {"absurd announced length",
         {QStringLiteral("--tcp-fault"), QStringLiteral("oversize")},
         "response payload too large: 4294967040 bytes announced, limit 67108864"},
        {"absurd announced size of a compressed payload",
         {QStringLiteral("--tcp-fault"), QStringLiteral("huge-inflate")},
         "compressed response payload too large: 4026531840 bytes announced, limit 67108864"},
        {"compressed payload that inflates past the limit",
         {QStringLiteral("--tcp-fault"), QStringLiteral("inflate-bomb")},
         "compressed response payload inflates past the limit of 67108864 bytes"},
        {"connection reset in the middle of the payload",
         {QStringLiteral("--tcp-fault"), QStringLiteral("reset")},
         "truncated response payload"},
    };
}

QStringList faultArgs(const TcpFault &fault, const QString &api, int limitMs)
{
    QStringList args;
    for (QString arg : fault.args) {
        arg.replace(QLatin1String("%api"), api);
        arg.replace(QLatin1String("%late"), QString::number(limitMs + 1500));
        args << arg;
    }
    // The TCP fault hits this request only, not the ones that lead to it.
    if (args.contains(QLatin1String("--tcp-fault")))
        args << QStringLiteral("--fault-api") << api;
    return args;
}

void addRow(const QString &name, Request request, const QStringList &boxArgs, const QString &setup,
            const QStringList &events, const QStringList &warnings, int limitMs)
{
    QTest::newRow(qPrintable(name))
        << int(request) << boxArgs << setup << events << warnings << limitMs;
}

// A player in an offscreen window, wired to the session as the scene wires it.
struct Rig
{
    QQuickWindow window;
    VlcPlayer player;
    RemotePlayback playback;
    VlcVideoItem *item = nullptr;

    Rig(DeviceIdentity *identity, quint16 port)
        : playback(&player, identity)
    {
        playback.setSvpPort(port);
        window.resize(320, 180);
        item = new VlcVideoItem(window.contentItem());
        item->setSize(QSizeF(320, 180));
        item->setPlayer(&player);
        window.show();
        QObject::connect(&playback, &RemotePlayback::playReady, &player,
                         [this](const QUrl &url, int start) {
                             player.stop();
                             player.openAt(url, start);
                         });
    }
};

// The sweep's answer loop over a loopback socket of its own: the seam a sweep reads through.
class LoopbackSource : public DiscoveryDatagramSource
{
public:
    explicit LoopbackSource(QUdpSocket &socket)
        : m_socket(socket)
    {}
    void waitForDatagrams(int ms) override { m_socket.waitForReadyRead(ms); }
    bool isValid() const override { return m_socket.isValid(); }
    bool hasPendingDatagrams() override { return m_socket.hasPendingDatagrams(); }
    QNetworkDatagram receiveDatagram() override { return m_socket.receiveDatagram(); }

private:
    QUdpSocket &m_socket;
};

// Sends the DISCOVER twice, 100 ms apart, to the box's discovery port by unicast and collects
// the answers for `listenMs`, as a sweep does after its broadcasts. Runs on a pool thread.
QList<imgr::ImgrMsg> askBox(quint16 port, int listenMs)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0))
        return {};
    const QByteArray discover =
        imgr::makeDiscover(DeviceIdentity().idBytes(), "Norplay", QStringLiteral("127.0.0.1"))
            .pack();
    socket.writeDatagram(discover, QHostAddress(kBoxAddress), port);
    QThread::msleep(100);
    socket.writeDatagram(discover, QHostAddress(kBoxAddress), port);
    LoopbackSource source(socket);
    return collectDiscoveryAnswers(source, listenMs, nullptr, true);
}

int countApi(const QList<BoxSimProcess::JournalEntry> &journal, const QString &api)
{
    return int(std::count_if(journal.cbegin(), journal.cend(),
                             [&](const auto &e) { return e.api == api; }));
}

} // namespace

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void faultMatrix_data();
    void faultMatrix();

private:
    QString journalPath() const { return m_dir.filePath(QStringLiteral("journal.txt")); }
    QStringList runList(BoxSimProcess &box, const QString &setup, int limitMs);
    QStringList runStart(BoxSimProcess &box, const QString &setup, int limitMs);
    QStringList runPosition(BoxSimProcess &box);
    QStringList runStop(BoxSimProcess &box, const QString &setup, int limitMs);
    QStringList runDownload(BoxSimProcess &box, const QString &setup, int limitMs);
    // With "destroyed while waiting": waits until `api` reached the box, then destroys `object`
    // within `limitMs`; true when it did so.
    template<typename T>
    bool destroyedWhileWaiting(const QString &setup, BoxSimProcess &box, const QString &api,
                               std::unique_ptr<T> &object, int limitMs);
    QStringList runDiscovery(quint16 port, int limitMs);
    QStringList runKey(quint16 port, const QString &setup, int limitMs);
    // Destroys `object`; fails the row when that takes longer than `limitMs`.
    template<typename T>
    void destroyWithin(std::unique_ptr<T> &object, int limitMs);

    QTemporaryDir m_dir;
    QString m_storage;
    QString m_temp;    // the temporary folder the program sees
    QString m_library; // the library folder of the current row
    int m_libraries = 0;
    qint64 m_downloadBytes = 0;
    DeviceIdentity m_identity;
    QObject m_settings; // the program's settings: a "libraryRoot" URL property
};

void TestFaultMatrix::initTestCase()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QVERIFY(m_dir.isValid());
    m_temp = m_dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_temp));
    qputenv("TMPDIR", QFile::encodeName(m_temp));
    QCOMPARE(QDir::tempPath(), m_temp);

    // rec_a (play id 1) plays for real; rec_dl (play id 2) is downloaded: a video1 of four 1 MiB
    // pieces, one audio track and a poster.
    m_storage = m_dir.filePath(QStringLiteral("store"));
    mkrec::RecordingOptions played;
    played.folder = m_storage + QStringLiteral("/rec_a");
    played.name = QStringLiteral("Alpha");
    played.durationSeconds = 30;
    played.width = 320;
    played.height = 180;
    QString error = makeBoxRecording(played);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    mkrec::RecordingOptions fetched;
    fetched.folder = m_storage + QStringLiteral("/rec_dl");
    fetched.name = QStringLiteral("Download Me");
    fetched.poster = true;
    error = makeFakeRecording(fetched, 3 * 1024 * 1024 + 12345, 1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList files = QDir(fetched.folder).entryList(QDir::Files);
    for (const QString &file : files)
        m_downloadBytes += QFileInfo(fetched.folder + QLatin1Char('/') + file).size();

    g_previousHandler = qInstallMessageHandler(captureMessages);
}

void TestFaultMatrix::init()
{
    takeWarnings();
    m_library = m_dir.filePath(QStringLiteral("lib%1").arg(++m_libraries));
    QVERIFY(QDir().mkpath(m_library));
    m_settings.setProperty("libraryRoot", QUrl::fromLocalFile(m_library));
}

void TestFaultMatrix::cleanup()
{
    // A failed row must not leave its tasks to the next one.
    QThreadPool::globalInstance()->waitForDone(40000);
}

void TestFaultMatrix::faultMatrix_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QStringList>("boxArgs");
    // "", "box gone", "unknown key", "destroyed while waiting"
    QTest::addColumn<QString>("setup");
    // What the user sees, in order; %port and %http stand for the box's SVP and HTTP ports.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("warnings"); // the log's warning lines of the class
    QTest::addColumn<int>("limitMs");          // the request's own time limit

    const QString refused =
        QStringLiteral("connect to %1:%port failed: Connection refused").arg(kBoxAddress);
    auto statusArgs = [](const QString &api, const Status &s) {
        return QStringList{QStringLiteral("--refuse"),
                           QStringLiteral("%1:%2").arg(api).arg(s.code)};
    };

    // The recording list (DVR_LIST_PLAY over TCP, 5000 ms): the transport's texts without a log
    // line; a refusal's message with the status name in the log; the rows stay as they were.
    const int listLimit = 5000;
    addRow(QStringLiteral("list: no fault"), List, {}, {}, {QStringLiteral("loaded 2")}, {},
           listLimit);
    for (const TcpFault &f : tcpFaults())
        addRow(QStringLiteral("list: ") + QLatin1String(f.name), List,
               faultArgs(f, QStringLiteral("LIST"), listLimit), {},
               {QStringLiteral("failed ") + QLatin1String(f.text)}, {}, listLimit);
    for (const Status &s : {kFail, kBusy, kNotReady, kDatabase, kActive, kUnknown, kLargest})
        addRow(QStringLiteral("list: refused with %1").arg(QLatin1String(s.name)), List,
               statusArgs(QStringLiteral("LIST"), s), {},
               {QStringLiteral("failed ") + QLatin1String(s.message)},
               {QStringLiteral("RemoteRecordingsModel: DVR_LIST error ") + QLatin1String(s.name)},
               listLimit);
    addRow(QStringLiteral("list: nobody listening"), List, {}, QStringLiteral("box gone"),
           {QStringLiteral("failed ") + refused}, {}, listLimit);
    // The program closed while a request waits on a silent box: the objects wait for their task,
    // which ends at the request's own limit, and announce nothing.
    const QStringList silentList{QStringLiteral("--silent"), QStringLiteral("LIST")};
    addRow(QStringLiteral("list: destroyed while the box is silent"), List, silentList,
           QStringLiteral("destroyed while waiting"), {}, {}, listLimit);

    // The playback start (DVR_START over TCP, 5000 ms, then the master over HTTP, 5000 ms).
    const int startLimit = 5000;
    const QString startFailed = QStringLiteral("RemotePlayback: DVR_START failed: ");
    addRow(QStringLiteral("start: no fault"), Start, {}, {},
           {QStringLiteral("playReady local master")}, {}, startLimit);
    for (const TcpFault &f : tcpFaults())
        addRow(QStringLiteral("start: ") + QLatin1String(f.name), Start,
               faultArgs(f, QStringLiteral("START"), startLimit), {},
               {QStringLiteral("error ") + QLatin1String(f.text)},
               {QStringLiteral("RemotePlayback: doStart transport error: ") + QLatin1String(f.text),
                startFailed + QLatin1String(f.text)},
               startLimit);
    for (const Status &s :
         {kFail, kBusy, kNoLicense, kNotAllowed, kBadInstance, kActive, kUnknown, kLargest})
        addRow(QStringLiteral("start: refused with %1").arg(QLatin1String(s.name)), Start,
               statusArgs(QStringLiteral("START"), s), {},
               {QStringLiteral("error ") + QLatin1String(s.message)},
               {QStringLiteral("RemotePlayback: DVR_START error ") + QLatin1String(s.name),
                startFailed + QLatin1String(s.message)},
               startLimit);
    addRow(QStringLiteral("start: nobody listening"), Start, {}, QStringLiteral("box gone"),
           {QStringLiteral("error ") + refused},
           {QStringLiteral("RemotePlayback: doStart transport error: ") + refused,
            startFailed + refused},
           startLimit);
    addRow(QStringLiteral("start: destroyed while the box is silent"), Start,
           {QStringLiteral("--silent"), QStringLiteral("START")},
           QStringLiteral("destroyed while waiting"), {},
           {QStringLiteral("RemotePlayback: doStart transport error: no response header "
                           "(timeout/closed)")},
           startLimit);
    addRow(QStringLiteral("start: success without a url"), Start,
           {QStringLiteral("--start-url"), QStringLiteral("none")}, {},
           {QStringLiteral("error DVR_START returned no playback URL")},
           {startFailed + QStringLiteral("DVR_START returned no playback URL")}, startLimit);
    const QString fallback =
        QStringLiteral("RemotePlayback: HLS master rewrite failed (%1); falling back to raw URL");
    const struct
    {
        const char *name;
        const char *fault;
        QString error;
    } masterFaults[] = {
        {"master never answered", "silent",
         QStringLiteral("master playlist fetch timed out after 5000ms")},
        {"master refused with 500", "error",
         QStringLiteral("Error transferring http://%1:%http/s/1/master.m3u8 - server replied: "
                        "Internal Server Error")
             .arg(kBoxAddress)},
        {"master is a media playlist", "media",
         QStringLiteral("response was not an HLS master playlist")},
        {"master of 100 MB", "huge", QStringLiteral("master playlist larger than 4194304 bytes")},
    };
    for (const auto &m : masterFaults)
        addRow(QStringLiteral("start: ") + QLatin1String(m.name) + QStringLiteral(" (raw URL)"),
               Start, {QStringLiteral("--master-fault"), QLatin1String(m.fault)}, {},
               {QStringLiteral("playReady raw url")}, {fallback.arg(m.error)}, startLimit);

    // Position reports (PLAY_POS over UDP, 1000 ms) ignore the box's reply: whatever comes back,
    // nothing is shown or logged and the session goes on reporting. The TCP faults (headers,
    // payloads, resets, sizes) have no UDP counterpart: a UDP reply is one header and no payload.
    // A box that is gone altogether ends the player's stream too, and with it the session: that
    // is the stop's row "box gone".
    const QStringList goesOn{QStringLiteral("session goes on")};
    addRow(QStringLiteral("position: no fault"), Position, {}, {}, goesOn, {}, 1000);
    addRow(QStringLiteral("position: silent (reply ignored)"), Position,
           {QStringLiteral("--udp-fault"), QStringLiteral("silent")}, {}, goesOn, {}, 1000);
    addRow(QStringLiteral("position: slow past the limit (reply ignored)"), Position,
           {QStringLiteral("--delay"), QStringLiteral("POS:2500")}, {}, goesOn, {}, 1000);
    addRow(QStringLiteral("position: short reply (reply ignored)"), Position,
           {QStringLiteral("--udp-fault"), QStringLiteral("short")}, {}, goesOn, {}, 1000);
    addRow(QStringLiteral("position: wrong magic (reply ignored)"), Position,
           {QStringLiteral("--udp-fault"), QStringLiteral("bad-magic")}, {}, goesOn, {}, 1000);
    for (const Status &s : {kFail, kLargest})
        addRow(
            QStringLiteral("position: refused with %1 (reply ignored)").arg(QLatin1String(s.name)),
            Position, statusArgs(QStringLiteral("POS"), s), {}, goesOn, {}, 1000);

    // The stop (DVR_STOP over TCP, 5000 ms) ignores the reply too: the session ends at once with
    // its position handed to the list, and whatever the box does, nothing more is shown.
    const int stopLimit = 5000;
    const QStringList stopped{QStringLiteral("persisted 1"), QStringLiteral("active 0")};
    addRow(QStringLiteral("stop: no fault"), Stop, {}, {}, stopped, {}, stopLimit);
    for (const TcpFault &f : tcpFaults())
        addRow(QStringLiteral("stop: ") + QLatin1String(f.name) +
                   QStringLiteral(" (reply ignored)"),
               Stop, faultArgs(f, QStringLiteral("STOP"), stopLimit), {}, stopped, {}, stopLimit);
    for (const Status &s : {kFail, kNotFound, kActive, kLargest})
        addRow(QStringLiteral("stop: refused with %1 (reply ignored)").arg(QLatin1String(s.name)),
               Stop, statusArgs(QStringLiteral("STOP"), s), {}, stopped, {}, stopLimit);
    addRow(QStringLiteral("stop: box gone (reply ignored)"), Stop, {}, QStringLiteral("box gone"),
           stopped, {}, stopLimit);

    // A download's chunks (FILE_DOWNLOAD over TCP, 30000 ms each). Answers of 1 MiB; the fault
    // starts with the fourth request, the second piece of video1, after sv_metadata.db and the
    // first piece are in the staging folder.
    const int chunkLimit = 30000;
    const QStringList midVideo{QStringLiteral("--chunk-bytes"), QStringLiteral("1048576"),
                               QStringLiteral("--fault-after"), QStringLiteral("3")};
    addRow(QStringLiteral("download: no fault"), Download, midVideo, {},
           {QStringLiteral("ok Download Me")}, {}, chunkLimit);
    for (const TcpFault &f : tcpFaults())
        addRow(QStringLiteral("download: ") + QLatin1String(f.name), Download,
               midVideo + faultArgs(f, QStringLiteral("DOWNLOAD"), chunkLimit), {},
               {QStringLiteral("error ") + QLatin1String(f.text)}, {}, chunkLimit);
    for (const Status &s :
         {kFail, kBusy, kNotFound, kTooLarge, kCancelled, kActive, kUnknown, kLargest})
        addRow(QStringLiteral("download: refused with %1").arg(QLatin1String(s.name)), Download,
               midVideo + statusArgs(QStringLiteral("DOWNLOAD"), s), {},
               {QStringLiteral("error Cannot download video1: ") + QLatin1String(s.message)},
               {QStringLiteral("RemoteDownload: FILE_DOWNLOAD error ") + QLatin1String(s.name)},
               chunkLimit);
    const qint64 video = 3 * 1024 * 1024 + 12345;
    addRow(QStringLiteral("download: final size mismatch"), Download,
           {QStringLiteral("--chunk-bytes"), QStringLiteral("1048576"),
            QStringLiteral("--wrong-size"), QStringLiteral("video1")},
           {},
           {QStringLiteral("error Incomplete download of video1: got %1 bytes, server reported %2")
                .arg(video)
                .arg(video + 1)},
           {}, chunkLimit);
    addRow(QStringLiteral("download: nobody listening"), Download, {}, QStringLiteral("box gone"),
           {QStringLiteral("error ") + refused}, {}, chunkLimit);
    addRow(QStringLiteral("download: destroyed while the box is silent"), Download,
           midVideo + QStringList{QStringLiteral("--silent"), QStringLiteral("DOWNLOAD")},
           QStringLiteral("destroyed while waiting"), {}, {}, chunkLimit);

    // Discovery answers, listened for 2000 ms. There is no status, stream or size in a datagram:
    // refusals, truncations, resets and size checks do not apply. A longer datagram is read from
    // its first 92 bytes; everything else that is not a box's answer is dropped unseen.
    const int listen = 2000;
    const QStringList heard{QStringLiteral("found 001122334455")};
    const QStringList none{QStringLiteral("found none")};
    addRow(QStringLiteral("discovery: no fault"), Discovery, {}, {}, heard, {}, listen);
    addRow(QStringLiteral("discovery: silent"), Discovery, {}, QStringLiteral("box gone"), none, {},
           listen);
    addRow(QStringLiteral("discovery: slow past the limit"), Discovery,
           {QStringLiteral("--answer-delay-ms"), QString::number(listen + 600)}, {}, none, {},
           listen);
    addRow(QStringLiteral("discovery: short answer"), Discovery,
           {QStringLiteral("--answer-size"), QStringLiteral("91")}, {}, none, {}, listen);
    addRow(QStringLiteral("discovery: wrong magic"), Discovery,
           {QStringLiteral("--answer-magic"), QStringLiteral("SVrp")}, {}, none, {}, listen);
    addRow(QStringLiteral("discovery: answer of 65000 bytes"), Discovery,
           {QStringLiteral("--answer-size"), QStringLiteral("65000")}, {}, heard, {}, listen);
    addRow(QStringLiteral("discovery: answer of the wrong type"), Discovery,
           {QStringLiteral("--answer-type"), QStringLiteral("3")}, {}, none, {}, listen);
    addRow(QStringLiteral("discovery: address field that is a name"), Discovery,
           {QStringLiteral("--ip"), QStringLiteral("box.example")}, {}, none, {}, listen);

    // Key commands (UDP, 2000 ms): the box's name in the failure text. A reply has no length or
    // payload of its own, so the TCP faults do not apply; a reply that is not the answer is
    // ignored and the command still times out, or is answered by the real reply after it.
    const int keyLimit = 2000;
    const QStringList noResponse{QStringLiteral("sent up"),
                                 QStringLiteral("failed up: no response from ") + kBoxName};
    addRow(QStringLiteral("key: no fault"), Key, {}, {},
           {QStringLiteral("sent up"), QStringLiteral("acknowledged up")}, {}, keyLimit);
    addRow(QStringLiteral("key: silent"), Key,
           {QStringLiteral("--key-fault"), QStringLiteral("silent")}, {}, noResponse, {}, keyLimit);
    addRow(QStringLiteral("key: slow past the limit"), Key,
           {QStringLiteral("--key-fault"), QStringLiteral("late"), QStringLiteral("--key-delay-ms"),
            QString::number(keyLimit + 600)},
           {}, noResponse, {}, keyLimit);
    addRow(QStringLiteral("key: short reply"), Key,
           {QStringLiteral("--key-fault"), QStringLiteral("short")}, {}, noResponse, {}, keyLimit);
    addRow(QStringLiteral("key: wrong magic"), Key,
           {QStringLiteral("--key-fault"), QStringLiteral("bad-magic")}, {}, noResponse, {},
           keyLimit);
    addRow(QStringLiteral("key: stray replies before the answer"), Key,
           {QStringLiteral("--key-fault"), QStringLiteral("junk")}, {},
           {QStringLiteral("sent up"), QStringLiteral("acknowledged up")}, {}, keyLimit);
    addRow(QStringLiteral("key: refused (not understood)"), Key, {}, QStringLiteral("unknown key"),
           {QStringLiteral("sent FLY"),
            QStringLiteral("failed FLY: device could not parse the key string")},
           {}, keyLimit);
    addRow(QStringLiteral("key: nobody listening"), Key, {}, QStringLiteral("box gone"), noResponse,
           {}, keyLimit);
}

template<typename T>
void TestFaultMatrix::destroyWithin(std::unique_ptr<T> &object, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    object.reset();
    QVERIFY2(clock.elapsed() <= limitMs + kMarginMs,
             qPrintable(QStringLiteral("destroyed after %1 ms").arg(clock.elapsed())));
}

template<typename T>
bool TestFaultMatrix::destroyedWhileWaiting(const QString &setup, BoxSimProcess &box,
                                            const QString &api, std::unique_ptr<T> &object,
                                            int limitMs)
{
    if (setup != QLatin1String("destroyed while waiting"))
        return false;
    if (!QTest::qWaitFor([&] { return countApi(box.journal(journalPath(), 0), api) > 0; },
                         kMarginMs))
        QTest::qFail("the request did not reach the box", __FILE__, __LINE__);
    // On the way out the object waits for its task: the request's limit bounds that.
    destroyWithin(object, limitMs);
    QTest::qWait(200); // nothing more arrives from the task
    return true;
}

QStringList TestFaultMatrix::runList(BoxSimProcess &box, const QString &setup, int limitMs)
{
    auto model = std::make_unique<RemoteRecordingsModel>(&m_identity);
    model->setSvpPort(box.svpPort());
    QStringList events;
    connect(model.get(), &RemoteRecordingsModel::loadFinished, model.get(),
            [&](bool ok, const QString &error) {
                events << (ok ? QStringLiteral("loaded %1").arg(model->count())
                              : QStringLiteral("failed ") + error);
            });
    model->load(kBoxAddress);
    if (destroyedWhileWaiting(setup, box, QStringLiteral("DVR_LIST_PLAY"), model, limitMs))
        return events;
    if (!QTest::qWaitFor([&] { return !events.isEmpty(); }, limitMs + kMarginMs))
        events << QStringLiteral("no outcome within the limit");
    if (model->loading())
        events << QStringLiteral("still loading");
    destroyWithin(model, limitMs);
    return events;
}

QStringList TestFaultMatrix::runStart(BoxSimProcess &box, const QString &setup, int limitMs)
{
    auto playback = std::make_unique<RemotePlayback>(nullptr, &m_identity);
    playback->setSvpPort(box.svpPort());
    QStringList events;
    const QString raw =
        QStringLiteral("http://%1:%2/s/1/master.m3u8").arg(kBoxAddress).arg(box.httpPort());
    const QUrl local = QUrl::fromLocalFile(m_temp + QStringLiteral("/Norplay_master_1.m3u8"));
    connect(playback.get(), &RemotePlayback::playReady, playback.get(),
            [&](const QUrl &url, int start) {
                events << (url == local       ? QStringLiteral("playReady local master")
                           : url == QUrl(raw) ? QStringLiteral("playReady raw url")
                                              : QStringLiteral("playReady ") + url.toString()) +
                              (start != 0 ? QStringLiteral(" at %1").arg(start) : QString());
            });
    connect(playback.get(), &RemotePlayback::error, playback.get(),
            [&](const QString &message) { events << QStringLiteral("error ") + message; });
    connect(playback.get(), &RemotePlayback::activeChanged, playback.get(),
            [&] { events << QStringLiteral("active changed"); });
    playback->play(kBoxAddress, kPlayId, kInstance, 0, QStringLiteral("Alpha"), QString());
    if (destroyedWhileWaiting(setup, box, QStringLiteral("DVR_START"), playback, limitMs))
        return events;
    // The start's own limit, and the master's after it.
    if (!QTest::qWaitFor([&] { return !playback->starting(); },
                         limitMs + RemotePlayback::MasterFetchTimeoutMs + kMarginMs))
        events << QStringLiteral("no outcome within the limit");
    QTest::qWait(50); // the watcher's signal comes through the event loop
    if (events.contains(QLatin1String("playReady local master")) &&
        !QFileInfo(local.toLocalFile()).isFile())
        events << QStringLiteral("no master file");
    destroyWithin(playback, limitMs);
    return events;
}

QStringList TestFaultMatrix::runPosition(BoxSimProcess &box)
{
    auto rig = std::make_unique<Rig>(&m_identity, box.svpPort());
    QSignalSpy ready(&rig->playback, &RemotePlayback::playReady);
    rig->playback.play(kBoxAddress, kPlayId, kInstance, 0, QStringLiteral("Alpha"), QString());
    if (!ready.wait(10000) || !QTest::qWaitFor([&] { return rig->playback.active(); }, 5000))
        return {QStringLiteral("no session")};

    QStringList events;
    QObject context;
    connect(&rig->playback, &RemotePlayback::error, &context,
            [&](const QString &message) { events << QStringLiteral("error ") + message; });
    connect(&rig->playback, &RemotePlayback::activeChanged, &context,
            [&] { events << QStringLiteral("active %1").arg(rig->playback.active()); });
    connect(&rig->playback, &RemotePlayback::positionPersisted, &context,
            [&](uint playId) { events << QStringLiteral("persisted %1").arg(playId); });
    // Two reports' worth, each with its reply ignored.
    int reports = 0;
    const bool reached = QTest::qWaitFor(
        [&] {
            reports = countApi(box.journal(journalPath(), 0), QStringLiteral("PLAY_POS"));
            return reports >= 2;
        },
        2 * RemotePlayback::PositionIntervalMs + 1500 + kMarginMs);
    if (!reached)
        events << QStringLiteral("%1 reports reached the box").arg(reports);
    if (rig->playback.active() && rig->playback.writeTimerActive())
        events << QStringLiteral("session goes on");
    const QStringList seen = events;
    rig->player.stop();
    destroyWithin(rig, RemotePlayback::StopTimeoutMs);
    return seen;
}

QStringList TestFaultMatrix::runStop(BoxSimProcess &box, const QString &setup, int limitMs)
{
    auto rig = std::make_unique<Rig>(&m_identity, box.svpPort());
    QSignalSpy ready(&rig->playback, &RemotePlayback::playReady);
    rig->playback.play(kBoxAddress, kPlayId, kInstance, 0, QStringLiteral("Alpha"), QString());
    if (!ready.wait(10000) || !QTest::qWaitFor([&] { return rig->playback.active(); }, 5000))
        return {QStringLiteral("no session")};

    QStringList events;
    QObject context;
    connect(&rig->playback, &RemotePlayback::error, &context,
            [&](const QString &message) { events << QStringLiteral("error ") + message; });
    connect(&rig->playback, &RemotePlayback::activeChanged, &context,
            [&] { events << QStringLiteral("active %1").arg(rig->playback.active()); });
    int persistedPos = -1;
    connect(&rig->playback, &RemotePlayback::positionPersisted, &context,
            [&](uint playId, int pos) {
                events << QStringLiteral("persisted %1").arg(playId);
                persistedPos = pos;
            });
    const bool gone = setup == QLatin1String("box gone");
    if (gone)
        box.stop();
    const int last = rig->playback.lastPosition();
    rig->player.stop(); // the user leaves the recording
    if (persistedPos != last)
        events << QStringLiteral("persisted %1 instead of %2").arg(persistedPos).arg(last);
    if (!gone &&
        !QTest::qWaitFor(
            [&] { return countApi(box.journal(journalPath(), 0), QStringLiteral("DVR_STOP")) > 0; },
            5000))
        events << QStringLiteral("no stop reached the box");
    // Whatever the box answers, or not, the object goes away within the stop's limit.
    destroyWithin(rig, limitMs);
    return events;
}

QStringList TestFaultMatrix::runDownload(BoxSimProcess &box, const QString &setup, int limitMs)
{
    auto download = std::make_unique<RemoteDownload>(&m_identity, &m_settings);
    download->setSvpPort(box.svpPort());
    QStringList events;
    connect(download.get(), &RemoteDownload::error, download.get(),
            [&](const QString &message) { events << QStringLiteral("error ") + message; });
    connect(download.get(), &RemoteDownload::finishedOk, download.get(),
            [&](const QString &name) { events << QStringLiteral("ok ") + name; });
    download->download(kBoxAddress, QStringLiteral("rec_dl"), m_downloadBytes,
                       QStringLiteral("Download Me"));
    if (destroyedWhileWaiting(setup, box, QStringLiteral("FILE_DOWNLOAD"), download, limitMs))
        return events;
    // Every chunk before the faulty one comes at once; the faulty one takes its limit at most.
    if (!QTest::qWaitFor([&] { return !download->active(); }, limitMs + kMarginMs))
        events << QStringLiteral("no outcome within the limit");
    destroyWithin(download, limitMs);
    return events;
}

QStringList TestFaultMatrix::runDiscovery(quint16 port, int limitMs)
{
    // On the thread pool, as the sweep runs.
    QFuture<QList<imgr::ImgrMsg>> sweep = QtConcurrent::run(askBox, port, limitMs);
    if (!QTest::qWaitFor([&] { return sweep.isFinished(); }, limitMs + kMarginMs))
        return {QStringLiteral("no outcome within the limit")};
    QStringList ids;
    const QList<imgr::ImgrMsg> found = sweep.result();
    for (const imgr::ImgrMsg &msg : found)
        ids << fixedText(msg.id);
    ids.sort();
    return {QStringLiteral("found ") +
            (ids.isEmpty() ? QStringLiteral("none") : ids.join(QLatin1Char(',')))};
}

QStringList TestFaultMatrix::runKey(quint16 port, const QString &setup, int limitMs)
{
    auto sender = std::make_unique<KeySender>();
    sender->setHost(kBoxAddress);
    sender->setDeviceName(kBoxName);
    sender->setPort(port);
    QStringList events;
    connect(sender.get(), &KeySender::keySent, sender.get(),
            [&](const QString &keys) { events << QStringLiteral("sent ") + keys; });
    connect(sender.get(), &KeySender::keyAcknowledged, sender.get(),
            [&](const QString &keys) { events << QStringLiteral("acknowledged ") + keys; });
    connect(sender.get(), &KeySender::keyFailed, sender.get(),
            [&](const QString &keys, const QString &reason) {
                events << QStringLiteral("failed %1: %2").arg(keys, reason);
            });
    sender->sendKey(setup == QLatin1String("unknown key") ? QStringLiteral("FLY")
                                                          : QStringLiteral("up"));
    // Past the limit, and past a late reply, which must change nothing.
    QTest::qWait(limitMs + 1500);
    if (sender->pendingCount() != 0)
        events << QStringLiteral("%1 still pending").arg(sender->pendingCount());
    destroyWithin(sender, 0);
    return events;
}

void TestFaultMatrix::faultMatrix()
{
    QFETCH(int, request);
    QFETCH(QStringList, boxArgs);
    QFETCH(QString, setup);
    QFETCH(QStringList, events);
    QFETCH(QStringList, warnings);
    QFETCH(int, limitMs);

    std::unique_ptr<BoxSimProcess> box;
    if (request == Discovery || request == Key) {
        QFile::remove(journalPath());
        box = std::make_unique<BoxSimProcess>(
            QStringList{QStringLiteral("--address"), kBoxAddress, QStringLiteral("--no-svp"),
                        QStringLiteral("--discovery-port"), QStringLiteral("0"),
                        QStringLiteral("--key-port"), QStringLiteral("0"), QStringLiteral("--name"),
                        kBoxName} +
            boxArgs);
        QString error;
        QVERIFY2(box->start(&error), qPrintable(error));
    } else {
        box = startBox(m_storage, journalPath(), boxArgs);
        QVERIFY(box);
    }
    const bool goneBefore =
        setup == QLatin1String("box gone") && request != Position && request != Stop;
    if (goneBefore)
        box->stop(); // its ports stay closed
    for (QString &e : events)
        e.replace(QLatin1String("%port"), QString::number(box->svpPort()))
            .replace(QLatin1String("%http"), QString::number(box->httpPort()));
    for (QString &w : warnings)
        w.replace(QLatin1String("%port"), QString::number(box->svpPort()))
            .replace(QLatin1String("%http"), QString::number(box->httpPort()));

    QStringList seen;
    switch (Request(request)) {
    case List:
        seen = runList(*box, setup, limitMs);
        break;
    case Start:
        seen = runStart(*box, setup, limitMs);
        break;
    case Position:
        seen = runPosition(*box);
        break;
    case Stop:
        seen = runStop(*box, setup, limitMs);
        break;
    case Download:
        seen = runDownload(*box, setup, limitMs);
        break;
    case Discovery:
        seen = runDiscovery(box->discoveryPort(), limitMs);
        break;
    case Key:
        seen = runKey(box->keyPort(), setup, limitMs);
        break;
    }
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen, events);
    QCOMPARE(takeWarnings(), warnings);

    // No task left on the pool, no temporary master, and in the library at most the finished
    // recording: never a partial one, never the staging folder.
    QVERIFY(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                            kMarginMs));
    QCOMPARE(tree(m_temp), QStringList());
    const QStringList library = tree(m_library);
    if (events.contains(QLatin1String("ok Download Me")))
        QCOMPARE(library, (QStringList{QStringLiteral("rec_dl"), QStringLiteral("rec_dl/audio1"),
                                       QStringLiteral("rec_dl/poster.png"),
                                       QStringLiteral("rec_dl/sv_metadata.db"),
                                       QStringLiteral("rec_dl/video1")}));
    else
        QCOMPARE(library, QStringList());
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
