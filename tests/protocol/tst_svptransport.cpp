// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The transports against the stand-in box on loopback, with real sockets.
#include "boxsimprocess.h"

#include <svptransport.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

namespace {

// Every test that starts a box passes this as --address and sends its requests to the same
// loopback address.
const QString kBoxAddress = QStringLiteral("127.0.0.2");
// Sixteen bytes: twelve characters padded with four NUL bytes, the same shape the device id has
// when it comes back in tcpSuccess.
const QByteArray kClientId = QByteArray("6e6f74616e76").append(4, '\0');

// The box echoes arg1 back in its answer, so tests pass a distinct value (0x1234, 5, 99) and
// compare r.arg1 to tie the answer to this request.
SvpHeader ping(quint32 arg1 = 0)
{
    return SvpHeader(SVP_API_PING, kClientId, 0, arg1, 0, 0, 1);
}

// A port on which nothing listens: bound for a moment, then released.
quint16 closedPort()
{
    QTcpServer server;
    // A failed listen gives 0, which refusedConnect rejects before using the port.
    if (!server.listen(QHostAddress(QStringLiteral("127.0.0.9")), 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// Each test starts its own box simulator with --svp-port 0 and reads the port it bound from
// svpPort(); --no-discovery keeps it to the request ports, and the --tcp-fault and --udp-fault
// options make it misbehave in one named way per data row.
class TestSvpTransport : public QObject
{
    Q_OBJECT

private slots:
    void tcpSuccess_data();
    void tcpSuccess();
    void payloadIntoAHandedBackBuffer_data();
    void payloadIntoAHandedBackBuffer();
    void noWireBytesMeansNoPayload();
    void deviceStatusIsNoTransportError();
    void tcpFailures_data();
    void tcpFailures();
    void refusedConnect();
    void silentBoxTimesOutAfterTheLimit();
    void udpSuccess();
    void udpFailures_data();
    void udpFailures();
    void udpNeedsALiteralAddress();
};

void TestSvpTransport::tcpSuccess_data()
{
    QTest::addColumn<QStringList>("boxArgs");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("compressed");

    // Repeated records up to at least 200000 bytes: the text compresses well, which the wireLength
    // check below relies on.
    QByteArray big;
    for (int i = 0; big.size() < 200000; ++i)
        big += "{\"play_id\":" + QByteArray::number(i) + ",\"name\":\"Recording\"},";
    QTest::newRow("no payload") << QStringList() << QByteArray() << false;
    QTest::newRow("payload") << QStringList() << QByteArray("hello box") << false;
    QTest::newRow("compressed payload") << QStringList{QStringLiteral("--compress")} << big << true;
    QTest::newRow("large plain payload") << QStringList() << big << false;
}

void TestSvpTransport::tcpSuccess()
{
    QFETCH(QStringList, boxArgs);
    QFETCH(QByteArray, payload);
    QFETCH(bool, compressed);

    // Extra box arguments from the data row are appended; "--compress" makes the box compress its
    // answer payload.
    BoxSimProcess box(QStringList{QStringLiteral("--address"), kBoxAddress,
                                  QStringLiteral("--svp-port"), QStringLiteral("0"),
                                  QStringLiteral("--no-discovery")} +
                      boxArgs);
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));

    SvpHeader request = ping(0x1234);
    // requestId is set apart from the header constructor so the test can see it come back
    // unchanged (77).
    request.requestId = 77;
    const SvpResponse r = svpRequestTcp(kBoxAddress, box.svpPort(), request, payload, 5000);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.arg0, SVP_STATUS_SUCCESS);
    QCOMPARE(r.arg1, 0x1234u);
    QCOMPARE(r.requestId, quint16(77));
    QCOMPARE(r.api, SVP_API_PING);
    // The answer's device id keeps its four NUL padding bytes rather than being trimmed to the
    // twelve characters.
    QCOMPARE(r.deviceId, QByteArray("001122334455").append(4, '\0'));
    QCOMPARE(bool(r.flags & SVP_FLAG_COMPRESSED), compressed);
    QCOMPARE(r.payload.size(), payload.size());
    QCOMPARE(r.payload, payload);
    // For the compressed row, a payload of at least 200000 announced bytes must travel in under a
    // quarter of that, e.g. fewer than 50000 bytes on the wire for 200000.
    if (compressed)
        QVERIFY(r.wireLength < r.payloadLength / 4);
}

void TestSvpTransport::payloadIntoAHandedBackBuffer_data()
{
    QTest::addColumn<qsizetype>("bufferSize");
    // With shared, `kept` holds a second reference to the same bytes before the buffer is moved
    // into the call.
    QTest::addColumn<bool>("shared"); // the caller keeps a copy of the buffer

    QTest::newRow("room to spare") << qsizetype(300000) << false;
    // A buffer of 1000 bytes for a 200000-byte payload: the whole payload must still come back.
    QTest::newRow("too small") << qsizetype(1000) << false;
    QTest::newRow("still the caller's too") << qsizetype(300000) << true;
}

void TestSvpTransport::payloadIntoAHandedBackBuffer()
{
    QFETCH(qsizetype, bufferSize);
    QFETCH(bool, shared);
    BoxSimProcess box({QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                       QStringLiteral("0"), QStringLiteral("--no-discovery")});
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));

    QByteArray payload(200000, Qt::Uninitialized);
    // A cycling a..z pattern, so a byte read to the wrong offset would show in the comparison.
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char('a' + i % 26);
    QByteArray buffer(bufferSize, 'x');
    const QByteArray kept = shared ? buffer : QByteArray();
    const SvpResponse r =
        svpRequestTcp(kBoxAddress, box.svpPort(), ping(), payload, 5000, std::move(buffer));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.payload.size(), payload.size());
    QVERIFY(r.payload == payload);
    // The caller's copy is still all 'x': the payload went into storage of its own rather than
    // into bytes another reference still sees.
    if (shared)
        QVERIFY(kept == QByteArray(bufferSize, 'x')); // read into storage of its own
}

void TestSvpTransport::noWireBytesMeansNoPayload()
{
    // The box announces a payload length but no bytes on the wire, and keeps the connection
    // open: the answer is complete with the header.
    BoxSimProcess box({QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                       QStringLiteral("0"), QStringLiteral("--no-discovery"),
                       QStringLiteral("--tcp-fault"), QStringLiteral("length-only")});
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    QElapsedTimer clock;
    clock.start();
    const SvpResponse r = svpRequestTcp(kBoxAddress, box.svpPort(), ping(), {}, 5000);
    // Finishing well under the 5000 ms deadline shows the transport did not wait for the 50
    // announced bytes.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.payloadLength, 50u);
    QCOMPARE(r.wireLength, 0u);
    QVERIFY(r.payload.isEmpty());
}

void TestSvpTransport::deviceStatusIsNoTransportError()
{
    BoxSimProcess box({QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                       QStringLiteral("0"), QStringLiteral("--no-discovery")});
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    // API 999 is one the box does not know.
    const SvpResponse r =
        svpRequestTcp(kBoxAddress, box.svpPort(), SvpHeader(999, kClientId), QByteArray(), 5000);
    // The box's status (3, named BAD_API) lives in arg0; error stays empty because the transport
    // itself succeeded.
    QCOMPARE(r.error, QString());
    QCOMPARE(r.arg0, 3u);
    QCOMPARE(svpStatusName(r.arg0), QStringLiteral("BAD_API"));
}

void TestSvpTransport::tcpFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("error");
    // Whether the failure comes after a good header, so api and arg1 from that header are still in
    // the result.
    QTest::addColumn<bool>("headerUnpacked");

    QTest::newRow("short header then close")
        << "short-header" << QByteArray() << "no response header (timeout/closed)" << false;
    QTest::newRow("bad magic") << "bad-magic" << QByteArray() << "bad response header (magic/size)"
                               << false;
    QTest::newRow("truncated payload")
        << "truncated" << QByteArray("sixty bytes or so of payload that never all arrive")
        << "truncated response payload" << true;
    QTest::newRow("truncated, no payload")
        << "truncated" << QByteArray() << "truncated response payload" << true;
    // The limit in these messages is 67108864 bytes, i.e. 64 × 1024 × 1024; the announced size is
    // compared against it before any payload is read.
    QTest::newRow("oversize announcement")
        << "oversize" << QByteArray()
        << "response payload too large: 4294967040 bytes announced, limit 67108864" << true;
    QTest::newRow("absurd inflated size")
        << "huge-inflate" << QByteArray("x")
        << "compressed response payload too large: 4026531840 bytes announced, limit 67108864"
        << true;
    // Here the announced size passes, and the limit is only crossed while inflating.
    QTest::newRow("inflate bomb")
        << "inflate-bomb" << QByteArray()
        << "compressed response payload inflates past the limit of 67108864 bytes" << true;
}

void TestSvpTransport::tcpFailures()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, payload);
    QFETCH(QString, error);
    QFETCH(bool, headerUnpacked);

    BoxSimProcess box({QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                       QStringLiteral("0"), QStringLiteral("--no-discovery"),
                       QStringLiteral("--tcp-fault"), fault});
    QString startError;
    QVERIFY2(box.start(&startError), qPrintable(startError));

    // Every one of these is decided by what the box sends, never by waiting for the deadline.
    QElapsedTimer clock;
    clock.start();
    // A 20000 ms deadline against a 10000 ms bound: any case that waited out the deadline fails
    // the timing check.
    const SvpResponse r = svpRequestTcp(kBoxAddress, box.svpPort(), ping(5), payload, 20000);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.error, error);
    // No failing case hands back a partial payload.
    QVERIFY(r.payload.isEmpty());
    if (headerUnpacked) {
        QCOMPARE(r.api, SVP_API_PING);
        QCOMPARE(r.arg1, 5u);
    } else {
        // Before a header was unpacked the result holds the defaults: status 0 means nothing.
        QCOMPARE(r.arg0, 0u);
        QCOMPARE(r.arg1, 0u);
        // 16 is the value control2 holds when no header was unpacked into the result.
        QCOMPARE(r.control2, quint8(16));
        QVERIFY(r.deviceId.isEmpty());
    }
}

void TestSvpTransport::refusedConnect()
{
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    // The error names the host and port and carries the system's reason text.
    const SvpResponse r = svpRequestTcp(QStringLiteral("127.0.0.9"), port, ping(), {}, 2000);
    QCOMPARE(r.error,
             QStringLiteral("connect to 127.0.0.9:%1 failed: Connection refused").arg(port));
    // A refused connect leaves arg0 at 0, the same "nothing" status as an unread header.
    QCOMPARE(r.arg0, 0u);
}

void TestSvpTransport::silentBoxTimesOutAfterTheLimit()
{
    BoxSimProcess box({QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                       QStringLiteral("0"), QStringLiteral("--no-discovery"),
                       QStringLiteral("--tcp-fault"), QStringLiteral("silent")});
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    QElapsedTimer clock;
    clock.start();
    // A 700 ms limit; the box accepts but never answers.
    const SvpResponse r = svpRequestTcp(kBoxAddress, box.svpPort(), ping(), {}, 700);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(r.error, QStringLiteral("no response header (timeout/closed)"));
    // The lower bound 650 allows for timer granularity, the upper 2500 catches a request that
    // hangs past its limit.
    QVERIFY2(elapsed >= 650 && elapsed < 2500, qPrintable(QString::number(elapsed)));
}

void TestSvpTransport::udpSuccess()
{
    BoxSimProcess box({QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                       QStringLiteral("0"), QStringLiteral("--no-discovery")});
    QString error;
    QVERIFY2(box.start(&error), qPrintable(error));
    // Over UDP the request has no payload argument; only the header travels.
    SvpHeader request(SVP_API_PLAY_POS, kClientId, 42, 1234);
    const SvpResponse r = svpRequestUdp(kBoxAddress, box.svpPort(), request, 1000);
    QCOMPARE(r.error, QString());
    // NOT_FOUND is still a device answer, so error stays empty and api matches the request.
    QCOMPARE(r.arg0, 5u); // a play id the box does not know: NOT_FOUND, still an answer
    QCOMPARE(r.api, SVP_API_PLAY_POS);

    const SvpResponse pong = svpRequestUdp(kBoxAddress, box.svpPort(), ping(99), 1000);
    QCOMPARE(pong.error, QString());
    QCOMPARE(pong.arg0, SVP_STATUS_SUCCESS);
    QCOMPARE(pong.arg1, 99u);
    // A ping carries no payload back over UDP.
    QVERIFY(pong.payload.isEmpty());
}

void TestSvpTransport::udpFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("minMs");
    // A silent box ends at the 300 ms limit, so at least 280 ms must pass; malformed answers fail
    // at once, hence a minimum of 0.
    QTest::newRow("no answer") << "silent"
                               << "udp request timed out after 300ms" << 280;
    QTest::newRow("short answer") << "short"
                                  << "bad udp response" << 0;
    QTest::newRow("wrong magic") << "bad-magic"
                                 << "bad udp response" << 0;
}

void TestSvpTransport::udpFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(int, minMs);
    BoxSimProcess box({QStringLiteral("--address"), kBoxAddress, QStringLiteral("--svp-port"),
                       QStringLiteral("0"), QStringLiteral("--no-discovery"),
                       QStringLiteral("--udp-fault"), fault});
    QString startError;
    QVERIFY2(box.start(&startError), qPrintable(startError));
    QElapsedTimer clock;
    clock.start();
    const SvpResponse r = svpRequestUdp(kBoxAddress, box.svpPort(), ping(), 300);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(r.error, error);
    // Every UDP failure leaves arg0 at 0.
    QCOMPARE(r.arg0, 0u);
    QVERIFY2(elapsed >= minMs && elapsed < 2000, qPrintable(QString::number(elapsed)));
}

void TestSvpTransport::udpNeedsALiteralAddress()
{
    // A host name instead of a literal address fails at sending; only the message prefix is fixed,
    // the rest is the socket's own error text.
    const SvpResponse r = svpRequestUdp(QStringLiteral("box.invalid"), SVP_PORT, ping(), 300);
    QVERIFY2(r.error.startsWith(QLatin1String("udp send failed: ")), qPrintable(r.error));
}

// Runs the slots with a QCoreApplication, no GUI needed for sockets and child processes.
QTEST_GUILESS_MAIN(TestSvpTransport)
#include "tst_svptransport.moc"
