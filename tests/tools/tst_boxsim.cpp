// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The stand-in box as a whole, on loopback with real sockets and real recording folders: the
// list, playback sessions with their HTTP side (master, media playlists, init segments, media
// bytes with exact Range answers), positions, downloads in chunks to the end, the journal, and
// the test switches the client's tests lean on.
#include "boxsimprocess.h"

#include <recordingmaker.h>
#include <svptransport.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Every socket and URL in the test uses this loopback address, and startBox passes it with
// --address so the box binds there.
const QString kBoxAddress = QStringLiteral("127.0.0.3");
// Sent as the client id in every SVP header the test builds: the twelve characters are padded with
// four zero bytes, sixteen bytes in all.
const QByteArray kClientId = QByteArray("6e6f74616e76").append(4, '\0');
// Default wait for TCP connects, reads and HTTP answers; rows that test timeouts pass their own.
constexpr int kTimeoutMs = 5000;

// What httpGet saw of one reply. Body and Content-Range are kept for the range tests. error holds
// the reply's error string, or "timed out" with status left at 0.
struct HttpAnswer
{
    int status = 0; // 0: no answer
    QByteArray body;
    QByteArray contentRange;
    QString error;
};

// One GET, waiting for the answer in a local event loop.
HttpAnswer httpGet(const QString &url, const QByteArray &range = QByteArray(),
                   int timeoutMs = kTimeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply *reply = manager.get(request);
    // The loop ends on whichever comes first, the reply finishing or the timer firing; isFinished
    // afterwards tells the two apart.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    HttpAnswer answer;
    // The abort stops the pending request before its manager goes out of scope at the end of the
    // function.
    if (!reply->isFinished()) {
        reply->abort();
        answer.error = QStringLiteral("timed out");
        return answer;
    }
    // The attribute converts to 0 when no HTTP status came back, so such an answer reads the same
    // as no answer.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentRange = reply->rawHeader("Content-Range");
    answer.error = reply->errorString();
    return answer;
}

// The raw response bytes of one TCP request, up to the box's close.
QByteArray rawExchange(quint16 port, const SvpHeader &header, const QByteArray &payload = {})
{
    // With a payload, both length fields count it plus one zero byte, which is also appended to
    // what is sent. For example, a 10-byte payload goes out as 11 bytes, with payloadLength and
    // wireLength both 11.
    SvpHeader h = header;
    QByteArray out;
    if (!payload.isEmpty()) {
        h.payloadLength = h.wireLength = quint32(payload.size() + 1);
        out = payload + '\0';
    }
    QTcpSocket socket;
    socket.connectToHost(kBoxAddress, port);
    // An empty result means no connection was made.
    if (!socket.waitForConnected(kTimeoutMs))
        return {};
    socket.write(h.pack() + out);
    QByteArray in;
    // Reads until the box closes the connection or stays quiet for kTimeoutMs; the last readAll
    // takes whatever is still buffered.
    while (socket.waitForReadyRead(kTimeoutMs))
        in += socket.readAll();
    return in + socket.readAll();
}

// One SVP request over TCP with the test's client id, arguments arg0 to arg2 and 0 and 1 in the
// header's last two fields. The result's error text is empty when an answer was read; otherwise it
// says what went wrong.
SvpResponse request(quint16 port, quint16 api, quint32 arg0 = 0, quint32 arg1 = 0, quint32 arg2 = 0,
                    const QByteArray &payload = {}, int timeoutMs = kTimeoutMs)
{
    return svpRequestTcp(kBoxAddress, port, SvpHeader(api, kClientId, arg0, arg1, arg2, 0, 1),
                         payload, timeoutMs);
}

// Compact JSON body of one FILE_DOWNLOAD request: a path relative to the storage folder (absolute
// paths are refused), a byte offset, and the most bytes wanted. For example, ("rec_b/audio1.mp4",
// 7000, 7000) asks for the second 7000-byte piece.
QByteArray downloadPiece(const QString &path, qint64 offset, qint64 length)
{
    QJsonObject o;
    o.insert(QStringLiteral("path"), path);
    o.insert(QStringLiteral("offset"), offset);
    o.insert(QStringLiteral("length"), length);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A fixed seed gives the same bytes on every run, each drawn from 0 to 255, so files written once
// can be compared byte for byte later.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

// True only when the file opened and every byte was written; the file closes when f goes out of
// scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An empty array also stands for a file that could not be opened, so callers check isEmpty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The list answer is a JSON object whose "recordings" member holds one object per recording. Bad
// JSON or a missing member gives an empty array.
QJsonArray recordingsOf(const QByteArray &payload)
{
    return QJsonDocument::fromJson(payload).object().value(QStringLiteral("recordings")).toArray();
}

} // namespace

// Each test function starts its own box through startBox over the storage that initTestCase
// prepares once. The recordings and their play ids are therefore the same in every test, and
// sessions start from 1 each time.
class TestBoxSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void helpDocumentsTheSwitches();
    void listsTheStorage_data();
    void listsTheStorage();
    void playbackSession();
    void mediaRanges_data();
    void mediaRanges();
    void initSegmentsAndPosters();
    void refusedStarts_data();
    void refusedStarts();
    void positionsComeBackInTheList();
    void downloadsInChunks_data();
    void downloadsInChunks();
    void downloadRefusals_data();
    void downloadRefusals();
    void faultSwitches_data();
    void faultSwitches();
    void faultsStartAfterTheFirstRequests();
    void masterFaults_data();
    void masterFaults();

private:
    std::unique_ptr<BoxSimProcess> startBox(const QStringList &extra = {});
    // startBox deletes this file before each start, so a journal shows only the requests of the
    // box just started.
    QString journalPath() const { return m_dir.filePath(QStringLiteral("journal.txt")); }

    // Holds the storage folder and the journal file; it is removed together with the test object.
    QTemporaryDir m_dir;
    QString m_storage;
    // Kept to compare downloads and HTTP ranges against. Its size, 3 * 1048576 + 12345 = 3158073
    // bytes, sets the end of the range rows and the chunk counts.
    QByteArray m_fakeVideo;
    // Written as the video init segment of rec_b; video_1_init.mp4 must serve exactly these 25
    // bytes back.
    QByteArray m_fakeInit = QByteArrayLiteral("\0\0\0\x18"
                                              "ftypiso6-init-segment");
};

std::unique_ptr<BoxSimProcess> TestBoxSim::startBox(const QStringList &extra)
{
    // Removing the old journal first means box->journal later reads only what this box recorded.
    QFile::remove(journalPath());
    // Port 0 for both SVP and HTTP lets the box pick free ports, which the test reads back through
    // svpPort and httpPort. --no-discovery and --no-keys are always passed, and the row's extra
    // switches come last.
    auto box = std::make_unique<BoxSimProcess>(
        QStringList{QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                    QStringLiteral("0"), QStringLiteral("--http-port"), QStringLiteral("0"),
                    QStringLiteral("--no-discovery"), QStringLiteral("--no-keys"),
                    QStringLiteral("--storage"), m_storage, QStringLiteral("--journal"),
                    journalPath()} +
        extra);
    QString error;
    // A failed start returns null and puts the reason in the test log; every caller QVERIFYs the
    // pointer.
    if (!box->start(&error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return box;
}

// Builds the storage every test shares. rec_a is made by mkrec as a finished recording; rec_b is
// assembled by hand from media files and a metadata database. Two further entries are there only
// to be skipped by the box.
void TestBoxSim::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_storage = m_dir.filePath(QStringLiteral("store"));

    // A real recording, as the box writes one: MPEG-TS, one audio track, a poster, a position.
    mkrec::RecordingOptions real;
    real.folder = m_storage + QStringLiteral("/rec_a");
    real.durationSeconds = 6;
    real.name = QStringLiteral("Alpha News");
    real.channelId = QStringLiteral("1000000000002001");
    real.startTime = QStringLiteral("1700000000");
    real.statePosition = 42;
    real.poster = true;
    const QString made = mkrec::makeRecording(real);
    QVERIFY2(made.isEmpty(), qPrintable(made));

    // A second one with made-up fragmented media: init segments, two audio tracks and a video
    // file large enough for several download chunks.
    const QString b = m_storage + QStringLiteral("/rec_b");
    QVERIFY(QDir().mkpath(b));
    // Seed 1 and a size just over three MiB give the video three full 1 MiB download chunks and a
    // tail of 12345 bytes.
    m_fakeVideo = randomBytes(3 * 1024 * 1024 + 12345, 1);
    QVERIFY(writeFile(b + QStringLiteral("/video1.mp4"), m_fakeVideo));
    QVERIFY(writeFile(b + QStringLiteral("/audio1.mp4"), randomBytes(70000, 2)));
    QVERIFY(writeFile(b + QStringLiteral("/audio2.mp4"), randomBytes(50000, 3)));
    mkrec::RecordingOptions fake;
    fake.name = QStringLiteral("Beta Film");
    fake.channelId = QStringLiteral("3000000000007005");
    fake.stateNumSeconds = 30;
    const QJsonObject state = mkrec::stateObject(fake);
    // The video row's numbers 0, 1048576 and 2097152 match the byte range 1048576@1048576 that
    // initSegmentsAndPosters expects for the second fragment. The two audio rows back audio1.m3u8
    // and audio2.m3u8, and "audio-init-2" read from offset 6 on gives "init-2".
    const QList<mkrec::FlowRow> flows{
        {QStringLiteral("video"),
         1,
         {0, 1048576, 2097152},
         m_fakeInit,
         QStringLiteral("#EXTINF:6.0,")},
        {QStringLiteral("audio"), 1, {0, 35000}, QByteArray("audio-init-1"), QString()},
        {QStringLiteral("audio"), 2, {0}, QByteArray("audio-init-2"), QString()},
    };
    const QString db = mkrec::writeMetadataDb(b + QStringLiteral("/sv_metadata.db"),
                                              mkrec::infoObject(fake), &state, flows);
    QVERIFY2(db.isEmpty(), qPrintable(db));

    // Not recordings: skipped, so they take no play id.
    QVERIFY(QDir().mkpath(m_storage + QStringLiteral("/empty_folder")));
    QVERIFY(writeFile(m_storage + QStringLiteral("/loose_file"), "x"));
}

// Runs the box binary directly, not through BoxSimProcess, and checks that --help names each
// switch and word the other tests rely on.
void TestBoxSim::helpDocumentsTheSwitches()
{
    QProcess help;
    help.start(QStringLiteral(BOXSIM_PATH), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const char *word :
         {"--storage",   "--http-port",   "--chunk-bytes",  "--wrong-size",   "--refuse",
          "--delay",     "--silent",      "--master-fault", "--journal",      "--start-url",
          "--list-file", "--instance",    "boxsim: ready",  "Range",          "reset",
          "--fault-api", "--fault-after", "--answer-magic", "--answer-count", "--master-bytes",
          "huge",        "bad-magic"})
        QVERIFY2(text.contains(QLatin1String(word)), word);
}

// The same listing is checked plain and with --compress, where only the framing on the wire may
// differ.
void TestBoxSim::listsTheStorage_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain") << QStringList() << false;
    QTest::newRow("compressed") << QStringList{QStringLiteral("--compress")} << true;
}

void TestBoxSim::listsTheStorage()
{
    QFETCH(QStringList, extra);
    QFETCH(bool, compressed);
    auto box = startBox(extra);
    QVERIFY(box);

    // The box answers arg0 0 for success and reports its instance in arg1: 7 here, since no
    // --instance is given. The start requests in later tests pass that same 7 as arg2.
    const SvpResponse r = request(box->svpPort(), SVP_API_DVR_LIST_PLAY, 1);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.arg0, 0u);
    QCOMPARE(r.arg1, 7u); // the instance
    const QJsonArray rows = recordingsOf(r.payload);
    // Two rows only, because empty_folder and loose_file are skipped; rec_a gets play id 1 and
    // rec_b gets 2.
    QCOMPARE(rows.size(), 2);
    const QJsonObject a = rows[0].toObject();
    const QJsonObject b = rows[1].toObject();
    QCOMPARE(a.value(QStringLiteral("play_id")).toInt(), 1); // 0 means "no session"
    QCOMPARE(b.value(QStringLiteral("play_id")).toInt(), 2);
    QCOMPARE(a.value(QStringLiteral("name")).toString(), QStringLiteral("Alpha News"));
    QCOMPARE(a.value(QStringLiteral("position")).toInt(), 42);
    QCOMPARE(a.value(QStringLiteral("start_time")).toInteger(), 1700000000);
    QCOMPARE(a.value(QStringLiteral("protocol")).toString(), QStringLiteral("ATSC-1"));
    QCOMPARE(a.value(QStringLiteral("duration")).toInt(), 6);
    QVERIFY(a.value(QStringLiteral("drive_path")).toString().endsWith(QLatin1String("/rec_a")));
    QVERIFY(a.value(QStringLiteral("poster"))
                .toString()
                .startsWith(QStringLiteral("http://%1:%2/").arg(kBoxAddress).arg(box->httpPort())));
    QCOMPARE(b.value(QStringLiteral("protocol")).toString(), QStringLiteral("ATSC-3"));
    QCOMPARE(b.value(QStringLiteral("num_seconds")).toInt(), 30);
    QVERIFY(!b.contains(QStringLiteral("poster")));
    // num_bytes is the sum of the folder's files: 3158073 + 70000 + 50000, plus whatever size the
    // metadata database came out at.
    const qint64 bBytes = m_fakeVideo.size() + 70000 + 50000 +
                          QFileInfo(m_storage + QStringLiteral("/rec_b/sv_metadata.db")).size();
    QCOMPARE(b.value(QStringLiteral("num_bytes")).toInteger(), bBytes);

    // On the wire: the text and one zero byte, payloadLength counting both.
    const QByteArray raw =
        rawExchange(box->svpPort(), SvpHeader(SVP_API_DVR_LIST_PLAY, kClientId, 1));
    SvpHeader head;
    QVERIFY(SvpHeader::unpack(raw.left(SVP_HEADER_SIZE), head));
    // wireLength counts the bytes actually sent after the header, which with --compress are the
    // deflated form of the text.
    QCOMPARE(head.payloadLength, quint32(r.payload.size() + 1));
    QCOMPARE(qsizetype(head.wireLength), raw.size() - SVP_HEADER_SIZE);
    QCOMPARE(bool(head.flags & SVP_FLAG_COMPRESSED), compressed);
    // svpInflate is told the size to expect, payloadLength, which includes the trailing zero byte.
    const QByteArray text = compressed ? svpInflate(raw.mid(SVP_HEADER_SIZE), head.payloadLength)
                                       : raw.mid(SVP_HEADER_SIZE);
    QCOMPARE(text, r.payload + '\0');
}

// DVR_START takes the play id as arg0 and the instance as arg2. The url it returns names a session
// number that counts starts, not play ids: play id 2, started second, gets /s/2/.
void TestBoxSim::playbackSession()
{
    auto box = startBox();
    QVERIFY(box);
    const SvpResponse started = request(box->svpPort(), SVP_API_DVR_START, 1, 0, 7);
    QVERIFY2(started.error.isEmpty(), qPrintable(started.error));
    QCOMPARE(started.arg0, 0u);
    const QString url =
        QJsonDocument::fromJson(started.payload).object().value(QStringLiteral("url")).toString();
    QCOMPARE(url,
             QStringLiteral("http://%1:%2/s/1/master.m3u8").arg(kBoxAddress).arg(box->httpPort()));

    // A second start is a session of its own.
    const SvpResponse again = request(box->svpPort(), SVP_API_DVR_START, 2, 0, 7);
    QVERIFY(QJsonDocument::fromJson(again.payload)
                .object()
                .value(QStringLiteral("url"))
                .toString()
                .endsWith(QLatin1String("/s/2/master.m3u8")));

    const HttpAnswer master = httpGet(url);
    QCOMPARE(master.status, 200);
    const QString masterText = QString::fromUtf8(master.body);
    QVERIFY2(masterText.contains(QLatin1String("#EXT-X-STREAM-INF:")), qPrintable(masterText));
    QVERIFY(masterText.contains(
        QLatin1String(R"(#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID="audio",NAME="Track 1")")));
    // The master lists the video playlist by a name relative to itself, so clients resolve it next
    // to master.m3u8.
    QVERIFY(masterText.contains(QLatin1String("\nvideo.m3u8\n")));

    // section(..., 0, -2) drops the last path part, turning .../s/1/master.m3u8 into .../s/1, so
    // media playlists are fetched beside the master.
    const HttpAnswer video =
        httpGet(url.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/video.m3u8"));
    QCOMPARE(video.status, 200);
    QVERIFY(video.body.startsWith("#EXTM3U\n"));
    QVERIFY(video.body.contains("#EXT-X-BYTERANGE:"));
    // rec_a is MPEG-TS, so its media playlist addresses video1.ts by byte ranges and closes with
    // ENDLIST, as for a finished recording.
    QVERIFY(video.body.contains("\nvideo1.ts\n"));
    QVERIFY(video.body.endsWith("#EXT-X-ENDLIST"));
    // audio1.m3u8 exists for rec_a. In the loop that follows, audio2.m3u8 must be refused because
    // rec_a has one audio track, and "..%2F" checks that an encoded slash cannot climb out of the
    // session.
    QCOMPARE(httpGet(url.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/audio1.m3u8")).status,
             200);
    // Names outside the presentation, and sessions never opened, are not served.
    for (const QString &path :
         {QStringLiteral("/s/1/sv_metadata.db"), QStringLiteral("/s/1/audio2.m3u8"),
          QStringLiteral("/s/9/master.m3u8"), QStringLiteral("/s/1/..%2Fsv_metadata.db"),
          QStringLiteral("/elsewhere")})
        QCOMPARE(
            httpGet(QStringLiteral("http://%1:%2").arg(kBoxAddress).arg(box->httpPort()) + path)
                .status,
            404);

    // What the box saw, in order.
    const auto journal = box->journal(journalPath());
    // Entry 1 is the second DVR_START, so the first HTTP GET is entry 2. args holds four numbers:
    // the three request arguments and a fourth, 0 here.
    QVERIFY(journal.size() >= 4);
    QCOMPARE(journal[0].channel, QStringLiteral("tcp"));
    QCOMPARE(journal[0].api, QStringLiteral("DVR_START"));
    QCOMPARE(journal[0].args, (QList<quint32>{1, 0, 7, 0}));
    QCOMPARE(journal[0].status, QStringLiteral("0"));
    QCOMPARE(journal[2].channel, QStringLiteral("http"));
    QCOMPARE(journal[2].api, QStringLiteral("GET"));
    QCOMPARE(journal[2].path, QStringLiteral("/s/1/master.m3u8"));
    QCOMPARE(journal[2].status, QStringLiteral("200"));
}

// Rows follow HTTP byte ranges: the last position is inclusive, an end past the file is cut back
// to the file, "-100" means the last 100 bytes, and a start at or past the size gets 416 with no
// body.
void TestBoxSim::mediaRanges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first"); // of the expected bytes; -1: none
    QTest::addColumn<qint64>("last");

    // 3158073 bytes, so the last byte is at 3158072.
    const qint64 end = 3 * 1024 * 1024 + 12345 - 1;
    QTest::newRow("whole file") << QByteArray() << 200 << 0ll << end;
    QTest::newRow("first byte") << QByteArray("bytes=0-0") << 206 << 0ll << 0ll;
    QTest::newRow("one fragment, end inclusive")
        << QByteArray("bytes=1048576-2097151") << 206 << 1048576ll << 2097151ll;
    QTest::newRow("last byte") << QByteArray("bytes=%1-%1").replace("%1", QByteArray::number(end))
                               << 206 << end << end;
    QTest::newRow("open end") << QByteArray("bytes=2097152-") << 206 << 2097152ll << end;
    // Expected 3145000 to 3158072 inclusive, 13073 bytes.
    QTest::newRow("end past the file")
        << QByteArray("bytes=3145000-99999999") << 206 << 3145000ll << end;
    // 3158072 - 99 = 3157973, the first of the last 100 bytes.
    QTest::newRow("suffix") << QByteArray("bytes=-100") << 206 << end - 99 << end;
    QTest::newRow("start at the size")
        << QByteArray("bytes=") + QByteArray::number(end + 1) + '-' << 416 << -1ll << -1ll;
    QTest::newRow("start past the size") << QByteArray("bytes=99999999-") << 416 << -1ll << -1ll;
}

void TestBoxSim::mediaRanges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    auto box = startBox();
    QVERIFY(box);
    // Play id 2 is rec_b, the only recording with video1.mp4; as the first start of this box, it
    // is served under /s/1/.
    const SvpResponse started = request(box->svpPort(), SVP_API_DVR_START, 2, 0, 7);
    QCOMPARE(started.arg0, 0u);
    const QString base = QStringLiteral("http://%1:%2/s/1/").arg(kBoxAddress).arg(box->httpPort());

    const HttpAnswer answer = httpGet(base + QStringLiteral("video1.mp4"), range);
    QCOMPARE(answer.status, status);
    const qint64 size = m_fakeVideo.size();
    if (first >= 0) {
        // Exactly the bytes from first to last inclusive; "one fragment" gives 2097151 - 1048576 +
        // 1 = 1048576 bytes.
        QCOMPARE(answer.body.size(), last - first + 1);
        QVERIFY(answer.body == m_fakeVideo.mid(first, last - first + 1));
    }
    if (status == 206)
        QCOMPARE(answer.contentRange, QByteArrayLiteral("bytes ") + QByteArray::number(first) +
                                          '-' + QByteArray::number(last) + '/' +
                                          QByteArray::number(size));
    if (status == 416)
        QCOMPARE(answer.contentRange, QByteArrayLiteral("bytes */") + QByteArray::number(size));
    const auto journal = box->journal(journalPath());
    QVERIFY(!journal.isEmpty());
    QCOMPARE(journal.last().path, QStringLiteral("/s/1/video1.mp4"));
    // The journal keeps the Range header of a GET as its payload, empty when none was sent.
    QCOMPARE(journal.last().payload, range);
    QCOMPARE(journal.last().status, QString::number(status));
}

void TestBoxSim::initSegmentsAndPosters()
{
    auto box = startBox();
    QVERIFY(box);
    QCOMPARE(request(box->svpPort(), SVP_API_DVR_START, 2, 0, 7).arg0, 0u);
    const QString root = QStringLiteral("http://%1:%2").arg(kBoxAddress).arg(box->httpPort());

    const HttpAnswer master = httpGet(root + QStringLiteral("/s/1/master.m3u8"));
    QVERIFY(master.body.contains("hev1.")); // a video init segment: fragmented MP4
    QVERIFY(master.body.contains(R"(URI="audio2.m3u8")"));
    const HttpAnswer video = httpGet(root + QStringLiteral("/s/1/video.m3u8"));
    QVERIFY(video.body.contains(R"(#EXT-X-MAP:URI="video_1_init.mp4")"));
    QVERIFY2(video.body.contains("#EXT-X-BYTERANGE:1048576@1048576\nvideo1.mp4\n"),
             video.body.constData());
    QCOMPARE(httpGet(root + QStringLiteral("/s/1/video_1_init.mp4")).body, m_fakeInit);
    // audio2's init segment is "audio-init-2"; the open range from offset 6 leaves "init-2" and
    // must still answer 206.
    const HttpAnswer initRange =
        httpGet(root + QStringLiteral("/s/1/audio_2_init.mp4"), "bytes=6-");
    QCOMPARE(initRange.status, 206);
    QCOMPARE(initRange.body, QByteArray("init-2"));

    // Posters are addressed by play id, not by session: /poster/1 is rec_a's poster.png.
    const HttpAnswer poster = httpGet(root + QStringLiteral("/poster/1"));
    QCOMPARE(poster.status, 200);
    QCOMPARE(poster.body, readFile(m_storage + QStringLiteral("/rec_a/poster.png")));
    QCOMPARE(httpGet(root + QStringLiteral("/poster/2")).status, 404); // rec_b has none
}

// Play id 0 is refused like an unknown recording, with the same status.
void TestBoxSim::refusedStarts_data()
{
    QTest::addColumn<quint32>("playId");
    QTest::addColumn<quint32>("instance");
    QTest::addColumn<quint32>("status");
    QTest::newRow("stale instance") << 1u << 6u << 17u;   // BAD_INSTANCE
    QTest::newRow("unknown recording") << 3u << 7u << 5u; // NOT_FOUND
    QTest::newRow("no session id") << 0u << 7u << 5u;
}

void TestBoxSim::refusedStarts()
{
    QFETCH(quint32, playId);
    QFETCH(quint32, instance);
    QFETCH(quint32, status);
    auto box = startBox();
    QVERIFY(box);
    const SvpResponse r = request(box->svpPort(), SVP_API_DVR_START, playId, 0, instance);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.arg0, status);
    // A refused start sends no payload, so there is no url to follow.
    QVERIFY(r.payload.isEmpty());
}

// PLAY_POS stores arg1 as the position of play id arg0, over UDP or TCP, even for rec_b, which
// never had a session. DVR_STOP stores its arg1 the same way. The list then shows the latest
// value: rec_a 77 then 91, rec_b 5.
void TestBoxSim::positionsComeBackInTheList()
{
    auto box = startBox();
    QVERIFY(box);
    const quint16 port = box->svpPort();
    QCOMPARE(request(port, SVP_API_DVR_START, 1, 0, 7).arg0, 0u);
    // The UDP request gets its own 2000 ms wait.
    const SvpResponse udp =
        svpRequestUdp(kBoxAddress, port, SvpHeader(SVP_API_PLAY_POS, kClientId, 1, 77), 2000);
    QVERIFY2(udp.error.isEmpty(), qPrintable(udp.error));
    QCOMPARE(udp.arg0, 0u);
    QCOMPARE(recordingsOf(request(port, SVP_API_DVR_LIST_PLAY, 1).payload)[0]
                 .toObject()
                 .value(QStringLiteral("position"))
                 .toInt(),
             77);
    QCOMPARE(request(port, SVP_API_PLAY_POS, 2, 5).arg0, 0u); // over TCP too
    QCOMPARE(request(port, SVP_API_DVR_STOP, 1, 91).arg0, 0u);
    QCOMPARE(
        svpRequestUdp(kBoxAddress, port, SvpHeader(SVP_API_PLAY_POS, kClientId, 9, 1), 2000).arg0,
        5u); // no such recording
    const QJsonArray rows = recordingsOf(request(port, SVP_API_DVR_LIST_PLAY, 1).payload);
    QCOMPARE(rows[0].toObject().value(QStringLiteral("position")).toInt(), 91);
    QCOMPARE(rows[1].toObject().value(QStringLiteral("position")).toInt(), 5);

    // Each journal line is reduced to channel, api and its first two args; args.value gives 0 for
    // a missing one.
    QStringList seen;
    const auto journal = box->journal(journalPath());
    for (const auto &e : journal)
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(e.channel, e.api)
                    .arg(e.args.value(0))
                    .arg(e.args.value(1));
    QCOMPARE(seen, (QStringList{
                       QStringLiteral("tcp DVR_START 1 0"), QStringLiteral("udp PLAY_POS 1 77"),
                       QStringLiteral("tcp DVR_LIST_PLAY 1 0"), QStringLiteral("tcp PLAY_POS 2 5"),
                       QStringLiteral("tcp DVR_STOP 1 91"), QStringLiteral("udp PLAY_POS 9 1"),
                       QStringLiteral("tcp DVR_LIST_PLAY 1 0")}));
}

// most is the largest piece one answer may hold: the asked length, or the --chunk-bytes cap when
// that is smaller. sizeError is how far the size the box reports in arg1 is off: 1 only for the
// file named by --wrong-size.
void TestBoxSim::downloadsInChunks_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("ask");
    QTest::addColumn<qint64>("most"); // bytes in one answer at most
    QTest::addColumn<qint64>("sizeError");

    const qint64 mib = 1024 * 1024;
    QTest::newRow("as asked") << QStringList() << "rec_b/video1.mp4" << 4 * mib << 4 * mib << 0ll;
    QTest::newRow("1 MiB cap") << QStringList{QStringLiteral("--chunk-bytes"),
                                              QStringLiteral("1048576")}
                               << "rec_b/video1.mp4" << 4 * mib << mib << 0ll;
    // 70000 / 7000 gives ten full pieces, then one empty answer.
    QTest::newRow("small chunks, odd size")
        << QStringList() << "rec_b/audio1.mp4" << 7000ll << 7000ll << 0ll;
    QTest::newRow("compressed") << QStringList{QStringLiteral("--compress")} << "rec_b/audio2.mp4"
                                << 4 * mib << 4 * mib << 0ll;
    QTest::newRow("wrong size for this file")
        << QStringList{QStringLiteral("--wrong-size"), QStringLiteral("video1.mp4")}
        << "rec_b/video1.mp4" << 4 * mib << 4 * mib << 1ll;
    QTest::newRow("wrong size for another file")
        << QStringList{QStringLiteral("--wrong-size"), QStringLiteral("video1.mp4")}
        << "rec_b/audio1.mp4" << 4 * mib << 4 * mib << 0ll;
}

// Asks for consecutive pieces from offset got.size() until an empty payload marks the end. Every
// answer, the empty one included, also reports the file size in arg1.
void TestBoxSim::downloadsInChunks()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, file);
    QFETCH(qint64, ask);
    QFETCH(qint64, most);
    QFETCH(qint64, sizeError);
    auto box = startBox(extra);
    QVERIFY(box);
    const QByteArray want = readFile(m_storage + QLatin1Char('/') + file);
    QVERIFY(!want.isEmpty());

    QByteArray got;
    int answers = 0;
    for (;;) {
        const SvpResponse r = request(box->svpPort(), SVP_API_FILE_DOWNLOAD, 0, 0, 0,
                                      downloadPiece(file, got.size(), ask), 30000);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.arg0, 0u);
        QCOMPARE(qint64(r.arg1), want.size() + sizeError);
        ++answers;
        // Keeps a box that never sends an empty answer from looping the test forever.
        QVERIFY(answers < 2000);
        if (r.payload.isEmpty())
            break;
        QVERIFY(r.payload.size() <= most);
        got += r.payload;
    }
    QVERIFY(got == want);
    // One answer per full or partial piece, plus the empty one. With a 1 MiB cap, video1.mp4 needs
    // ceil(3158073 / 1048576) = 4 pieces, so 5 answers; with 4 MiB asked it needs 1 piece, so 2
    // answers.
    QCOMPARE(answers, int((want.size() + most - 1) / most) + 1);

    // The end, asked again past it, stays empty.
    const SvpResponse past = request(box->svpPort(), SVP_API_FILE_DOWNLOAD, 0, 0, 0,
                                     downloadPiece(file, want.size() + 100, ask));
    QCOMPARE(past.arg0, 0u);
    QVERIFY(past.payload.isEmpty());

    // File bytes are framed like text: payloadLength counts one zero byte after them.
    const QByteArray raw = rawExchange(box->svpPort(), SvpHeader(SVP_API_FILE_DOWNLOAD, kClientId),
                                       downloadPiece(file, 0, 1000));
    SvpHeader head;
    QVERIFY(SvpHeader::unpack(raw.left(SVP_HEADER_SIZE), head));
    // The 1000 bytes asked plus the zero byte make 1001, with or without --compress.
    QCOMPARE(head.payloadLength, 1001u);
    const QByteArray wire = raw.mid(SVP_HEADER_SIZE);
    QCOMPARE(qsizetype(head.wireLength), wire.size());
    const QByteArray text = (head.flags & SVP_FLAG_COMPRESSED) ? svpInflate(wire, 1001) : wire;
    QCOMPARE(text, want.left(1000) + '\0');
}

// Status 5 for any path that does not name a file inside the storage: missing, climbing out with
// "..", absolute or a folder. Status 14 for a body that is not a usable request: not JSON, no
// path, offset -1 or length 0.
void TestBoxSim::downloadRefusals_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<quint32>("status");
    QTest::newRow("missing file") << downloadPiece(QStringLiteral("rec_b/audio3.mp4"), 0, 10) << 5u;
    QTest::newRow("out of the storage")
        << downloadPiece(QStringLiteral("../journal.txt"), 0, 10) << 5u;
    QTest::newRow("absolute") << downloadPiece(m_storage + QStringLiteral("/rec_b/audio1.mp4"), 0,
                                               10)
                              << 5u;
    QTest::newRow("a folder") << downloadPiece(QStringLiteral("rec_b"), 0, 10) << 5u;
    QTest::newRow("not JSON") << QByteArray("path=rec_b/audio1.mp4") << 14u;
    QTest::newRow("no path") << QByteArray(R"({"offset":0,"length":10})") << 14u;
    QTest::newRow("negative offset")
        << downloadPiece(QStringLiteral("rec_b/audio1.mp4"), -1, 10) << 14u;
    QTest::newRow("zero length") << downloadPiece(QStringLiteral("rec_b/audio1.mp4"), 0, 0) << 14u;
}

void TestBoxSim::downloadRefusals()
{
    QFETCH(QByteArray, payload);
    QFETCH(quint32, status);
    auto box = startBox();
    QVERIFY(box);
    const SvpResponse r = request(box->svpPort(), SVP_API_FILE_DOWNLOAD, 0, 0, 0, payload);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.arg0, status);
    QVERIFY(r.payload.isEmpty());
}

// Each row starts a box with its switches and sends one request. status is the arg0 expected when
// an answer comes back, and journalStatus is what the box writes for that request, "none" when it
// sent no answer. A switch names its request as a full api name, part of one such as LIST, or a
// number, as in "1:4".
void TestBoxSim::faultSwitches_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<quint16>("api");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("error"); // transport error text; empty: answered
    QTest::addColumn<quint32>("status");
    QTest::addColumn<QString>("journalStatus");

    QTest::newRow("refused start")
        << QStringList{QStringLiteral("--refuse"), QStringLiteral("DVR_START:16")}
        << SVP_API_DVR_START << kTimeoutMs << QString() << 16u << "16";
    QTest::newRow("refused list") << QStringList{QStringLiteral("--refuse"), QStringLiteral("1:4")}
                                  << SVP_API_DVR_LIST_PLAY << kTimeoutMs << QString() << 4u << "4";
    // The silent box never answers, so a short 600 ms wait is enough for the client to give up.
    QTest::newRow("silent list") << QStringList{QStringLiteral("--silent"), QStringLiteral("LIST")}
                                 << SVP_API_DVR_LIST_PLAY << 600
                                 << "no response header (timeout/closed)" << 0u << "none";
    QTest::newRow("silent list, start still answered")
        << QStringList{QStringLiteral("--silent"), QStringLiteral("LIST")} << SVP_API_DVR_START
        << kTimeoutMs << QString() << 0u << "0";
    // --delay LIST:800 with a 4000 ms wait is answered normally. The "given up" row at the end
    // keeps the box's status 0 in its journal although the client stopped waiting after 300 ms.
    QTest::newRow("slow list, waited for")
        << QStringList{QStringLiteral("--delay"), QStringLiteral("LIST:800")}
        << SVP_API_DVR_LIST_PLAY << 4000 << QString() << 0u << "0";
    // The box journals status 0, but the client reads a payload that ends before its announced
    // length.
    QTest::newRow("list reset in the middle of its payload")
        << QStringList{QStringLiteral("--tcp-fault"), QStringLiteral("reset")}
        << SVP_API_DVR_LIST_PLAY << kTimeoutMs << "truncated response payload" << 0u << "0";
    QTest::newRow("fault for another request only")
        << QStringList{QStringLiteral("--tcp-fault"), QStringLiteral("bad-magic"),
                       QStringLiteral("--fault-api"), QStringLiteral("STOP")}
        << SVP_API_DVR_LIST_PLAY << kTimeoutMs << QString() << 0u << "0";
    QTest::newRow("fault for this request")
        << QStringList{QStringLiteral("--tcp-fault"), QStringLiteral("bad-magic"),
                       QStringLiteral("--fault-api"), QStringLiteral("LIST")}
        << SVP_API_DVR_LIST_PLAY << kTimeoutMs << "bad response header (magic/size)" << 0u << "0";
    QTest::newRow("slow list, given up")
        << QStringList{QStringLiteral("--delay"), QStringLiteral("LIST:3000")}
        << SVP_API_DVR_LIST_PLAY << 300 << "no response header (timeout/closed)" << 0u << "0";
}

void TestBoxSim::faultSwitches()
{
    QFETCH(QStringList, extra);
    QFETCH(quint16, api);
    QFETCH(int, timeoutMs);
    QFETCH(QString, error);
    QFETCH(quint32, status);
    QFETCH(QString, journalStatus);
    auto box = startBox(extra);
    QVERIFY(box);
    // Arguments 1, 0, 7 fit both kinds of request: play id 1 with instance 7 for a start, and 1 as
    // the list's first argument.
    const SvpResponse r = request(box->svpPort(), api, 1, 0, 7, {}, timeoutMs);
    QCOMPARE(r.error, error);
    if (error.isEmpty())
        QCOMPARE(r.arg0, status);
    const auto journal = box->journal(journalPath());
    // Exactly one journal line per row: a refused, silent, delayed or faulted answer is still
    // journaled once.
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal[0].status, journalStatus);
}

// --fault-after counts per request kind: the first two lists are answered, the third refused, and
// a start, the first of its kind, is answered although it is the fourth request.
void TestBoxSim::faultsStartAfterTheFirstRequests()
{
    auto box = startBox({QStringLiteral("--refuse"), QStringLiteral("LIST:4"),
                         QStringLiteral("--refuse"), QStringLiteral("START:16"),
                         QStringLiteral("--fault-after"), QStringLiteral("2")});
    QVERIFY(box);
    QList<quint32> statuses;
    for (int i = 0; i < 3; ++i)
        statuses << request(box->svpPort(), SVP_API_DVR_LIST_PLAY, 1).arg0;
    statuses << request(box->svpPort(), SVP_API_DVR_START, 1, 0, 7).arg0;
    // Only the third list crosses --fault-after 2 and gets the refusal 4; the start's count is
    // still 1.
    QCOMPARE(statuses, (QList<quint32>{0, 0, 4, 0}));
}

// --master-fault changes what the session's master URL serves: a playlist without STREAM-INF
// (media), status 500 (error) or no answer (silent). --start-url replaces the url in the start
// answer, and with "none" the answer carries no url object at all, while the master stays normal.
void TestBoxSim::masterFaults_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("url"); // expected "url" member; "session": the box's own
    QTest::addColumn<int>("status");  // of the GET of the box's master URL; 0: no answer
    QTest::addColumn<bool>("isMaster");

    QTest::newRow("not a master") << QStringList{QStringLiteral("--master-fault"),
                                                 QStringLiteral("media")}
                                  << "session" << 200 << false;
    QTest::newRow("server error") << QStringList{QStringLiteral("--master-fault"),
                                                 QStringLiteral("error")}
                                  << "session" << 500 << false;
    QTest::newRow("silent server")
        << QStringList{QStringLiteral("--master-fault"), QStringLiteral("silent")} << "session" << 0
        << false;
    QTest::newRow("other url") << QStringList{QStringLiteral("--start-url"),
                                              QStringLiteral("file:///etc/passwd")}
                               << "file:///etc/passwd" << 200 << true;
    QTest::newRow("no url") << QStringList{QStringLiteral("--start-url"), QStringLiteral("none")}
                            << "" << 200 << true;
}

void TestBoxSim::masterFaults()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, url);
    QFETCH(int, status);
    QFETCH(bool, isMaster);
    auto box = startBox(extra);
    QVERIFY(box);
    const SvpResponse started = request(box->svpPort(), SVP_API_DVR_START, 1, 0, 7);
    QCOMPARE(started.arg0, 0u);
    const QJsonObject answer = QJsonDocument::fromJson(started.payload).object();
    // An empty url column means the start answer holds no JSON object, which QJsonDocument turns
    // into an empty object.
    QVERIFY(answer.isEmpty() == url.isEmpty());
    const QString session =
        QStringLiteral("http://%1:%2/s/1/master.m3u8").arg(kBoxAddress).arg(box->httpPort());
    if (!url.isEmpty())
        QCOMPARE(answer.value(QStringLiteral("url")).toString(),
                 url == QLatin1String("session") ? session : url);

    // 1500 ms is enough for a normal answer, and it ends the silent row quickly with status 0.
    const HttpAnswer master = httpGet(session, {}, 1500);
    QCOMPARE(master.status, status);
    if (status == 200) {
        QCOMPARE(master.body.contains("#EXT-X-STREAM-INF"), isMaster);
        QVERIFY(master.body.startsWith("#EXTM3U"));
    }
}

// Runs without a GUI application object; the tests need only an event loop for the network
// replies.
QTEST_GUILESS_MAIN(TestBoxSim)
#include "tst_boxsim.moc"
