// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The box's master playlist: the rewrite for a local copy, and its fetch over HTTP from a small
// server on loopback.
#include "hlsmaster.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers every GET on 127.0.0.1 with one fixed response, or never when it is empty.
class OneAnswerServer : public QObject
{
public:
    // Request bytes collect in m_request across readyRead signals until the header's blank line
    // arrives. Only then is the path recorded, the buffer cleared and the fixed response written
    // before the socket is closed. With an empty response the request is read but never answered,
    // which the timeout test relies on. Each socket is the context of its lambda, so the handler
    // goes away with the socket.
    explicit OneAnswerServer(QByteArray response)
        : m_response(std::move(response))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n") || m_response.isEmpty())
                        return;
                    // The second space-separated token of the request line, so "GET
                    // /moved/master.m3u8 HTTP/1.1" records "/moved/master.m3u8". A request line
                    // without a space records empty text.
                    m_paths << m_request.split(' ').value(1);
                    m_request.clear();
                    socket->write(m_response);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    // Port 0 lets the system choose. url() reads the chosen port back, so it only makes sense
    // after a successful listen().
    bool listen() { return m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    QUrl url(const QString &path) const
    {
        // The path is appended right after the port and needs its leading slash.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void setResponse(const QByteArray &response) { m_response = response; }
    // Paths come in the order the requests were answered.
    QByteArrayList paths() const { return m_paths; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
    QByteArrayList m_paths;
};

// Answers a GET with a master playlist that never ends: a valid head, then padding lines for
// as long as the client reads. Counts the bytes it wrote.
class EndlessServer : public QObject
{
public:
    // The head has no Content-Length and says Connection: close, so the body has no announced end.
    // After the head, one piece is queued at once and another on each bytesWritten while less than
    // 256 KiB waits to be sent. The body therefore grows only as fast as the client takes it, and
    // the queue stays bounded. Each incoming read is checked on its own for the header's end.
    EndlessServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl"
                                  "\r\nConnection: close\r\n\r\n#EXTM3U\n"
                                  "#EXT-X-STREAM-INF:BANDWIDTH=1\nvideo.m3u8\n");
                    more(socket);
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                    if (socket->bytesToWrite() < 256 * 1024)
                        more(socket);
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/master.m3u8").arg(m_server.serverPort()));
    }
    qint64 written() const { return m_written; }

private:
    void more(QTcpSocket *socket)
    {
        // Once the client has closed or aborted, nothing more is queued, which ends the feeding
        // driven by bytesWritten.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray line = "# more\n";
        // The 7-byte line repeated 65536 / 7 = 9362 times gives pieces of 65534 bytes. m_written
        // counts what was queued, without the head.
        const QByteArray piece = line.repeated(64 * 1024 / line.size());
        socket->write(piece);
        m_written += piece.size();
    }

    QTcpServer m_server;
    qint64 m_written = 0;
};

// Content-Length is taken from the body, so "404 Not Found" with body "nope" announces 4. Each
// extra header must bring its own CRLF, as the Location headers below do.
QByteArray httpResponse(const QByteArray &status, const QByteArray &body,
                        const QByteArray &extraHeaders = QByteArray())
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/vnd.apple.mpegurl\r\n" +
           extraHeaders + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// A master with one variant whose relative URI the rewrite turns absolute.
const QByteArray MasterBody = "#EXTM3U\n"
                              "#EXT-X-STREAM-INF:BANDWIDTH=800000\n"
                              "video.m3u8\n";

} // namespace

class TestHlsMaster : public QObject
{
    Q_OBJECT

private slots:
    void rewrite_data();
    void rewrite();
    void attribute_data();
    void attribute();
    void absolutize_data();
    void absolutize();

    void fetchRewritesAgainstRequestedUrl();
    void fetchFailures_data();
    void fetchFailures();
    void fetchTimesOut();
    void fetchRefusesOversizedBodies_data();
    void fetchRefusesOversizedBodies();
    void fetchStopsReadingAnEndlessBody();
    void fetchRefusesOtherSchemes_data();
    void fetchRefusesOtherSchemes();
    void redirectsStayOnHttp_data();
    void redirectsStayOnHttp();
};

void TestHlsMaster::rewrite_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("relative variant made absolute")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nvideo.m3u8\n")
        << QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n"
                          "http://box:8080/rec/7/video.m3u8\n");
    QTest::newRow("rooted and parent paths")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n/hls/v.m3u8\n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=2\n../other/v.m3u8")
        << QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhttp://box:8080/hls/v.m3u8\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=2\nhttp://box:8080/rec/other/v.m3u8");
    QTest::newRow("absolute variant unchanged")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhttp://cdn.invalid/x.m3u8\n")
        << QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhttp://cdn.invalid/x.m3u8\n");
    // A variant whose URI is also an audio rendition's URI is dropped along with its tag, while
    // the rendition line keeps its URI, made absolute.
    QTest::newRow("audio variant dropped, rendition kept and absolute")
        << QByteArray("#EXTM3U\n"
                      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"a1\",URI=\"audio1.m3u8\"\n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=900000,AUDIO=\"aud\"\n"
                      "video1.m3u8\n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=64000,AUDIO=\"aud\"\n"
                      "audio1.m3u8\n")
        << QStringLiteral("#EXTM3U\n"
                          "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"a1\","
                          "URI=\"http://box:8080/rec/7/audio1.m3u8\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=900000,AUDIO=\"aud\"\n"
                          "http://box:8080/rec/7/video1.m3u8\n");
    // The match is on the trimmed text as written: "  a.m3u8  " equals the rendition's "a.m3u8"
    // and goes. "./a.m3u8" does not match, so it stays even though both resolve to the same URL.
    QTest::newRow("audio variant compared as written, after trimming")
        << QByteArray("#EXT-X-MEDIA:TYPE=AUDIO,URI=\"a.m3u8\"\n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=1\n"
                      "  a.m3u8  \n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=2\n"
                      "./a.m3u8\n")
        << QStringLiteral("#EXT-X-MEDIA:TYPE=AUDIO,URI=\"http://box:8080/rec/7/a.m3u8\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=2\n"
                          "http://box:8080/rec/7/a.m3u8\n");
    QTest::newRow("CRLF gives LF")
        << QByteArray("#EXTM3U\r\n#EXT-X-VERSION:6\r\n#EXT-X-STREAM-INF:BANDWIDTH=1\r\nv.m3u8\r\n")
        << QStringLiteral("#EXTM3U\n#EXT-X-VERSION:6\n#EXT-X-STREAM-INF:BANDWIDTH=1\n"
                          "http://box:8080/rec/7/v.m3u8\n");
    QTest::newRow("lone CR lines") << QByteArray("#EXTM3U\r#EXT-X-STREAM-INF:BANDWIDTH=1\rv.m3u8")
                                   << QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n"
                                                     "http://box:8080/rec/7/v.m3u8");
    // Only blank lines between a variant tag and its URI vanish; the blank line after #EXTM3U and
    // the trailing ones remain.
    QTest::newRow("blank lines between tag and URI dropped, others kept")
        << QByteArray("#EXTM3U\n\n#EXT-X-STREAM-INF:BANDWIDTH=1\n\n   \n\t\nv.m3u8\n\n")
        << QStringLiteral("#EXTM3U\n\n#EXT-X-STREAM-INF:BANDWIDTH=1\n"
                          "http://box:8080/rec/7/v.m3u8\n\n");
    QTest::newRow("tag at the end keeps its trailing blank lines")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n\n\n")
        << QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n\n\n");
    QTest::newRow("media without URI copied, subtitles made absolute")
        << QByteArray("#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"main\"\n"
                      "#EXT-X-MEDIA:TYPE=SUBTITLES,URI=\"subs/en.m3u8\"\n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8")
        << QStringLiteral("#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"main\"\n"
                          "#EXT-X-MEDIA:TYPE=SUBTITLES,URI=\"http://box:8080/rec/7/subs/en.m3u8\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=1\nhttp://box:8080/rec/7/v.m3u8");
    // Only EXT-X-MEDIA lines get their URI attribute resolved; the I-frame line passes through
    // untouched.
    QTest::newRow("I-frame variant's URI left alone")
        << QByteArray("#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,URI=\"iframe.m3u8\"\n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8")
        << QStringLiteral("#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,URI=\"iframe.m3u8\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=1\nhttp://box:8080/rec/7/v.m3u8");
    QTest::newRow("media playlist refused")
        << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg0.ts\n"
                      "#EXT-X-ENDLIST\n")
        << QString();
    QTest::newRow("lower-case tag is not a variant")
        << QByteArray("#extm3u\n#ext-x-stream-inf:BANDWIDTH=1\nv.m3u8\n") << QString();
    QTest::newRow("empty body") << QByteArray() << QString();
    QTest::newRow("error page") << QByteArray("<html><body>Not found</body></html>") << QString();
}

void TestHlsMaster::rewrite()
{
    QFETCH(QByteArray, body);
    QTEST(rewriteHlsMaster(body, QUrl(QStringLiteral("http://box:8080/rec/7/master.m3u8"))),
          "expected");
}

// An empty expected value stands for a missing name, an unquoted value and an empty quoted value
// alike, since the result cannot tell them apart. The name is matched as literal text with no
// boundary before it: "A+B" does not match "A.B", and "ID" finds the value of GROUP-ID.
void TestHlsMaster::attribute_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("present") << "#EXT-X-MEDIA:TYPE=AUDIO,URI=\"a.m3u8\""
                             << "URI"
                             << "a.m3u8";
    QTest::newRow("first match") << "#X:URI=\"one\",URI=\"two\""
                                 << "URI"
                                 << "one";
    QTest::newRow("missing") << "#EXT-X-MEDIA:TYPE=AUDIO"
                             << "URI"
                             << "";
    QTest::newRow("case-sensitive") << "#X:uri=\"a\""
                                    << "URI"
                                    << "";
    QTest::newRow("unquoted value") << "#X:BANDWIDTH=100"
                                    << "BANDWIDTH"
                                    << "";
    QTest::newRow("empty value") << "#X:URI=\"\""
                                 << "URI"
                                 << "";
    QTest::newRow("name with pattern characters") << "#X:A.B=\"no\",A+B=\"yes\""
                                                  << "A+B"
                                                  << "yes";
    QTest::newRow("suffix of a longer name matches anywhere") << "#X:GROUP-ID=\"g\""
                                                              << "ID"
                                                              << "g";
}

void TestHlsMaster::attribute()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QTEST(hlsAttribute(line, name), "value");
}

// Resolution uses the same base as the rewrite rows. Every occurrence of the quoted URI text is
// replaced, so ALT-URI with the same value changes too. An absolute URI and a line without a URI
// come back as they were.
void TestHlsMaster::absolutize_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("relative") << "#EXT-X-MEDIA:TYPE=AUDIO,URI=\"a/b.m3u8\",NAME=\"x\""
                              << "#EXT-X-MEDIA:TYPE=AUDIO,URI=\"http://box:8080/rec/7/a/b.m3u8\","
                                 "NAME=\"x\"";
    QTest::newRow("absolute unchanged") << "#EXT-X-MEDIA:URI=\"https://other:1/a.m3u8\""
                                        << "#EXT-X-MEDIA:URI=\"https://other:1/a.m3u8\"";
    QTest::newRow("no URI") << "#EXT-X-MEDIA:TYPE=AUDIO"
                            << "#EXT-X-MEDIA:TYPE=AUDIO";
    QTest::newRow("every occurrence of the same attribute text")
        << "#X:URI=\"a.m3u8\",ALT-URI=\"a.m3u8\""
        << "#X:URI=\"http://box:8080/rec/7/a.m3u8\",ALT-URI=\"http://box:8080/rec/7/a.m3u8\"";
}

void TestHlsMaster::absolutize()
{
    QFETCH(QString, line);
    QTEST(absolutizeUriAttribute(line, QUrl(QStringLiteral("http://box:8080/rec/7/master.m3u8"))),
          "expected");
}

// The base is the URL asked for, also when the server redirected elsewhere.
void TestHlsMaster::fetchRewritesAgainstRequestedUrl()
{
    // target must listen before the redirect's response is built, because its URL carries target's
    // port.
    OneAnswerServer target(httpResponse("200 OK", MasterBody));
    QVERIFY(target.listen());
    OneAnswerServer redirect(httpResponse(
        "302 Found", QByteArray(),
        "Location: " + target.url(QStringLiteral("/moved/master.m3u8")).toEncoded() + "\r\n"));
    QVERIFY(redirect.listen());

    // The expected variant is resolved against this URL, under /rec/7/ on the redirecting server,
    // not against /moved/ where the body came from. target's paths show the redirect was followed
    // with exactly one request.
    const QUrl asked = redirect.url(QStringLiteral("/rec/7/master.m3u8"));
    const HlsMasterFetch fetch = fetchHlsMaster(asked, 5000);
    QVERIFY2(fetch.ok, qPrintable(fetch.error));
    QCOMPARE(fetch.error, QString());
    QCOMPARE(fetch.text, QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\n") +
                             asked.resolved(QUrl(QStringLiteral("video.m3u8"))).toString() +
                             QLatin1Char('\n'));
    QCOMPARE(target.paths(), QByteArrayList{"/moved/master.m3u8"});
}

// errorPart is a substring. For status failures it is the HTTP reason phrase; for a 200 whose body
// is not a master it is the same refusal the rewrite gives.
void TestHlsMaster::fetchFailures_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("not found") << httpResponse("404 Not Found", "nope") << "Not Found";
    QTest::newRow("server error") << httpResponse("500 Internal Server Error", "x")
                                  << "Internal Server Error";
    QTest::newRow("media playlist") << httpResponse("200 OK", "#EXTM3U\n#EXTINF:2.0,\nseg0.ts\n")
                                    << "response was not an HLS master playlist";
    QTest::newRow("empty body") << httpResponse("200 OK", QByteArray())
                                << "response was not an HLS master playlist";
}

// Each response is served once by its own server on a free port, and a failure must leave the text
// empty.
void TestHlsMaster::fetchFailures()
{
    QFETCH(QByteArray, response);
    QFETCH(QString, errorPart);
    OneAnswerServer server(response);
    QVERIFY(server.listen());
    const HlsMasterFetch fetch = fetchHlsMaster(server.url(QStringLiteral("/master.m3u8")), 5000);
    QVERIFY(!fetch.ok);
    QVERIFY2(fetch.error.contains(errorPart), qPrintable(fetch.error));
    QCOMPARE(fetch.text, QString());
}

// The silent server accepts and reads the request but never answers, so only the 300 ms timeout
// can end the fetch, and its value appears in the message.
void TestHlsMaster::fetchTimesOut()
{
    OneAnswerServer silent{QByteArray()};
    QVERIFY(silent.listen());
    const HlsMasterFetch fetch = fetchHlsMaster(silent.url(QStringLiteral("/master.m3u8")), 300);
    QVERIFY(!fetch.ok);
    QCOMPARE(fetch.error, QStringLiteral("master playlist fetch timed out after 300ms"));
}

// A master is a few kilobytes; a body past the limit is refused, whether its length is announced
// or it simply goes on, and one at the limit is still read.
void TestHlsMaster::fetchRefusesOversizedBodies_data()
{
    // With a Content-Length the size is known from the head. Without one, the body ends only when
    // the server closes, so the client has to count what it reads.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("announced"); // with a Content-Length, else ended by the close
    QTest::addColumn<bool>("ok");

    QTest::newRow("at the limit, announced") << HLS_MASTER_MAX_BYTES << true << true;
    QTest::newRow("one byte past the limit, announced")
        << HLS_MASTER_MAX_BYTES + 1 << true << false;
    QTest::newRow("at the limit, until the close") << HLS_MASTER_MAX_BYTES << false << true;
    QTest::newRow("past the limit, until the close")
        << HLS_MASTER_MAX_BYTES + 4096 << false << false;
}

// The body is MasterBody, then 10-byte padding lines while a whole line still fits, then '#' bytes
// up to the exact size. With the 4194304-byte limit named in the expected error, MasterBody's 54
// bytes plus 419425 lines hit the limit exactly. One byte past it adds a single '#', which starts
// a comment line after the last newline.
void TestHlsMaster::fetchRefusesOversizedBodies()
{
    QFETCH(qint64, size);
    QFETCH(bool, announced);
    QFETCH(bool, ok);
    QByteArray body = MasterBody;
    const QByteArray line = "# padding\n";
    while (body.size() + line.size() <= size)
        body += line;
    body += QByteArray(size - body.size(), '#');
    QCOMPARE(body.size(), size);
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\n" +
        (announced ? "Content-Length: " + QByteArray::number(size) + "\r\n" : QByteArray()) +
        "Connection: close\r\n\r\n";
    OneAnswerServer server(head + body);
    QVERIFY(server.listen());
    // A 10 s timeout leaves time to move over 4 MiB on loopback, so a refusal comes from the size
    // and not from the clock.
    const HlsMasterFetch fetch = fetchHlsMaster(server.url(QStringLiteral("/master.m3u8")), 10000);
    if (ok) {
        QVERIFY2(fetch.ok, qPrintable(fetch.error));
        QVERIFY(fetch.text.startsWith(QLatin1String("#EXTM3U\n#EXT-X-STREAM-INF")));
    } else {
        QVERIFY(!fetch.ok);
        QCOMPARE(fetch.error, QStringLiteral("master playlist larger than 4194304 bytes"));
        QCOMPARE(fetch.text, QString());
    }
}

// The client has to give up on its own count of bytes: the body has no length and no end, and the
// 5 s timeout would yield a different error text.
void TestHlsMaster::fetchStopsReadingAnEndlessBody()
{
    EndlessServer server;
    QVERIFY(server.listen());
    const HlsMasterFetch fetch = fetchHlsMaster(server.url(), 5000);
    QVERIFY(!fetch.ok);
    QCOMPARE(fetch.error, QStringLiteral("master playlist larger than 4194304 bytes"));
    // Reading stopped near the limit, not at the timeout: the server wrote what the client read
    // and what the sockets' buffers hold on top of it, a few megabytes.
    QVERIFY2(server.written() < 16 * HLS_MASTER_MAX_BYTES,
             qPrintable(QString::number(server.written())));
}

// Only the box's web server is ever asked: a file or other URL is refused before any request.
void TestHlsMaster::fetchRefusesOtherSchemes_data()
{
    // A URL without a scheme is refused like file, data and ftp. No server is started, so the
    // expected error can only come from the URL check.
    QTest::addColumn<QUrl>("url");
    QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/hostname"));
    QTest::newRow("data") << QUrl(QStringLiteral("data:,%23EXT-X-STREAM-INF%0Av.m3u8"));
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/master.m3u8"));
    QTest::newRow("relative") << QUrl(QStringLiteral("master.m3u8"));
}

void TestHlsMaster::fetchRefusesOtherSchemes()
{
    QFETCH(QUrl, url);
    const HlsMasterFetch fetch = fetchHlsMaster(url, 1000);
    QVERIFY(!fetch.ok);
    QCOMPARE(fetch.error, QStringLiteral("master playlist URL is not http or https"));
}

// A redirect cannot lead the fetch away from the web either, not even to a local master.
void TestHlsMaster::redirectsStayOnHttp_data()
{
    // Each Location names a scheme other than http. The file row points at a real master written
    // below, so a fetch that followed it would succeed.
    QTest::addColumn<QByteArray>("location"); // %1: a local master playlist
    QTest::newRow("file") << QByteArray("file://%1");
    QTest::newRow("data") << QByteArray("data:,%23EXTM3U%0A%23EXT-X-STREAM-INF:B=1%0Av.m3u8%0A");
    QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/master.m3u8");
}

void TestHlsMaster::redirectsStayOnHttp()
{
    QFETCH(QByteArray, location);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString local = dir.filePath(QStringLiteral("master.m3u8"));
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(MasterBody);
    file.close();
    location.replace("%1", QUrl::fromLocalFile(local).path(QUrl::FullyEncoded).toUtf8());
    OneAnswerServer redirect(
        httpResponse("302 Found", QByteArray(), "Location: " + location + "\r\n"));
    QVERIFY(redirect.listen());
    const HlsMasterFetch fetch = fetchHlsMaster(redirect.url(QStringLiteral("/master.m3u8")), 5000);
    // On an unexpected success, the message shows the text that was read.
    QVERIFY2(!fetch.ok, qPrintable(fetch.text));
    QCOMPARE(fetch.text, QString());
}

QTEST_GUILESS_MAIN(TestHlsMaster)
#include "tst_hlsmaster.moc"
