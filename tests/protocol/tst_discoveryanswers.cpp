// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The answer half of a discovery sweep without sockets: which answers are kept, and when the
// answer loop stops, fed from a stand-in datagram source (a quiet network, a flood, a closed
// socket). The sweeps on real sockets are in tst_discovery, inside the test network.
#include <discovery.h>
#include <svp.h>

#include "logcapture.h"

#include <QTest>
#include <QThread>

#include <functional>

namespace {

imgr::ImgrMsg answer(const QByteArray &id, const QByteArray &ip, quint8 type = 2,
                     const QByteArray &name = "Box")
{
    imgr::ImgrMsg msg;
    msg.type = type;
    msg.control3 = 1;
    msg.id = id;
    msg.ip = ip;
    msg.name = name;
    return msg;
}

QNetworkDatagram datagram(const QByteArray &bytes, const char *from = "10.0.0.9")
{
    QNetworkDatagram d(bytes);
    d.setSender(QHostAddress(QLatin1String(from)), SVP_DISCOVERY_PORT);
    return d;
}

// Datagrams from a list, then (with `endless`) made up without end; waits sleep when nothing
// is there. Counts what it handed out.
class FakeSource : public DiscoveryDatagramSource
{
public:
    QList<QNetworkDatagram> queue;
    // Makes datagram number n once the queue is empty; null: the network is quiet.
    std::function<QNetworkDatagram(qint64)> endless;
    // A guard for a broken loop: an endless source dries up after this many.
    qint64 endlessLimit = 2'000'000;
    // Called after each datagram handed out, with its number.
    std::function<void(qint64)> afterReceive;
    int invalidAfterWaits = -1;

    qint64 delivered = 0;
    int waits = 0;

    void waitForDatagrams(int ms) override
    {
        ++waits;
        if (!hasPendingDatagrams())
            QThread::msleep(ulong(ms));
    }
    bool isValid() const override { return invalidAfterWaits < 0 || waits < invalidAfterWaits; }
    bool hasPendingDatagrams() override
    {
        return !queue.isEmpty() || (endless && delivered < endlessLimit);
    }
    QNetworkDatagram receiveDatagram() override
    {
        const QNetworkDatagram d = queue.isEmpty() ? endless(delivered) : queue.takeFirst();
        ++delivered;
        if (afterReceive)
            afterReceive(delivered);
        return d;
    }
};

QMap<QString, QString> namesById(const QList<imgr::ImgrMsg> &found)
{
    QMap<QString, QString> map;
    for (const imgr::ImgrMsg &m : found)
        map.insert(fixedText(m.id), fixedText(m.name));
    return map;
}

} // namespace

class TestDiscoveryAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answerFilter_data();
    void answerFilter();
    void keepsTheLastAnswerPerBox_data();
    void keepsTheLastAnswerPerBox();
    void floodCannotHoldTheLoop_data();
    void floodCannotHoldTheLoop();
    void tableIsCapped();
    void closedSourceEndsTheLoop();
    void zeroTimeoutListensNot();
};

void TestDiscoveryAnswers::initTestCase()
{
    logcapture::install(logcapture::Forward::No);
}

void TestDiscoveryAnswers::answerFilter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("ip");
    QTest::addColumn<bool>("kept");

    QTest::newRow("answer") << 2 << QByteArray("192.168.11.50") << true;
    QTest::newRow("older answer type 0") << 0 << QByteArray("10.0.0.1") << true;
    QTest::newRow("all sixteen bytes used")
        << 2 << QByteArray("255.255.255.255").append('\0') << true;
    QTest::newRow("type 1") << 1 << QByteArray("192.168.11.50") << false;
    QTest::newRow("a DISCOVER") << 3 << QByteArray("192.168.11.50") << false;
    QTest::newRow("host name") << 2 << QByteArray("evil.example") << false;
    QTest::newRow("localhost") << 2 << QByteArray("localhost") << false;
    QTest::newRow("empty") << 2 << QByteArray() << false;
    QTest::newRow("IPv6") << 2 << QByteArray("fe80::1") << false;
    QTest::newRow("three parts") << 2 << QByteArray("10.0.1") << false;
    QTest::newRow("octal-looking part") << 2 << QByteArray("010.0.0.1") << false;
    QTest::newRow("part above 255") << 2 << QByteArray("10.0.0.256") << false;
    QTest::newRow("trailing space") << 2 << QByteArray("10.0.0.1 ") << false;
    QTest::newRow("sixteen characters, no end") << 2 << QByteArray("10.0.0.1xxxxxxxx") << false;
}

void TestDiscoveryAnswers::answerFilter()
{
    QFETCH(int, type);
    QFETCH(QByteArray, ip);
    QFETCH(bool, kept);
    // Through the wire form, as an answer arrives.
    imgr::ImgrMsg parsed;
    QVERIFY(imgr::parseImgr(answer("0000000000a1", ip, quint8(type)).pack(), parsed));
    QCOMPARE(isUsableDiscoveryAnswer(parsed), kept);
}

void TestDiscoveryAnswers::keepsTheLastAnswerPerBox_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("player, with log lines") << true;
    QTest::newRow("remote control, quiet") << false;
}

void TestDiscoveryAnswers::keepsTheLastAnswerPerBox()
{
    QFETCH(bool, verbose);
    FakeSource source;
    source.queue = {
        datagram(answer("0000000000a1", "10.0.0.9", 2, "First").pack()),
        datagram(answer("0000000000a1", "10.0.0.9", 2, "First").pack().left(91)),
        datagram(imgr::makeDiscover("6e6f74616e76", "Norplay", QStringLiteral("10.0.0.1")).pack(),
                 "10.0.0.1"),
        datagram(answer("0000000000b2", "10.0.0.10", 0, "Old type").pack() + "trailing bytes",
                 "10.0.0.10"),
        datagram(answer("0000000000c3", "box.example", 2, "Named").pack(), "10.0.0.11"),
        datagram(answer("0000000000a1", "10.0.0.9", 2, "Second").pack()),
    };
    logcapture::take();
    const auto found = collectDiscoveryAnswers(source, 300, nullptr, verbose);
    QCOMPARE(namesById(found), (QMap<QString, QString>{
                                   {QStringLiteral("0000000000a1"), QStringLiteral("Second")},
                                   {QStringLiteral("0000000000b2"), QStringLiteral("Old type")}}));
    QVERIFY(source.queue.isEmpty());

    const QStringList log = logcapture::take();
    if (!verbose) {
        QVERIFY2(log.isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(log,
             (QStringList{
                 QStringLiteral("svpDiscover: recv from 10.0.0.9:31064  type=2  id=0000000000a1"),
                 QStringLiteral("svpDiscover: recv 91 bytes from 10.0.0.9:31064 (unparsable)"),
                 QStringLiteral("svpDiscover: recv from 10.0.0.1:31064  type=3  id=6e6f74616e76"),
                 QStringLiteral("svpDiscover: recv from 10.0.0.10:31064  type=0  id=0000000000b2"),
                 QStringLiteral("svpDiscover: recv from 10.0.0.11:31064  type=2  id=0000000000c3"),
                 QStringLiteral("svpDiscover: answer of id=0000000000c3 dropped: ip "
                                "\"box.example\" is not an IPv4 address"),
                 QStringLiteral("svpDiscover: recv from 10.0.0.9:31064  type=2  id=0000000000a1"),
             }));
}

void TestDiscoveryAnswers::floodCannotHoldTheLoop_data()
{
    QTest::addColumn<bool>("byCancel");
    QTest::newRow("cancel flag set during the flood") << true;
    QTest::newRow("deadline passes during the flood") << false;
}

void TestDiscoveryAnswers::floodCannotHoldTheLoop()
{
    QFETCH(bool, byCancel);
    // Datagrams keep coming faster than they are read: the loop never finds the socket empty.
    FakeSource source;
    const QByteArray one = answer("0000000000f1", "10.0.0.9").pack();
    source.endless = [&](qint64) { return datagram(one); };
    QAtomicInt cancel;
    constexpr qint64 cancelAt = 1000;
    if (byCancel)
        source.afterReceive = [&](qint64 n) {
            if (n == cancelAt)
                cancel.storeRelease(1);
        };
    const auto found = collectDiscoveryAnswers(source, byCancel ? 60000 : 100, &cancel, false);
    // A loop that only looked between bursts would have read the source dry.
    QVERIFY2(source.delivered < source.endlessLimit, qPrintable(QString::number(source.delivered)));
    if (byCancel)
        QCOMPARE(source.delivered, cancelAt);
    QCOMPARE(found.size(), 1); // what was stored before the end comes back
}

void TestDiscoveryAnswers::tableIsCapped()
{
    FakeSource source;
    const int offered = SVP_DISCOVERY_MAX_BOXES + 500;
    for (int i = 0; i < offered; ++i)
        source.queue << datagram(
            answer(QByteArray::number(i).rightJustified(12, '0'), "10.0.0.9", 2, "First").pack());
    // After the cap: a box already kept still updates its entry, a new one stays out.
    source.queue << datagram(answer("000000000005", "10.0.0.9", 2, "Updated").pack());
    source.queue << datagram(answer("00000000ffff", "10.0.0.9", 2, "Late").pack());
    const auto found = namesById(collectDiscoveryAnswers(source, 300, nullptr, false));
    QCOMPARE(found.size(), SVP_DISCOVERY_MAX_BOXES);
    QCOMPARE(found.value(QStringLiteral("000000000005")), QStringLiteral("Updated"));
    QVERIFY(found.contains(QStringLiteral("000000000000")));
    QVERIFY(!found.contains(
        QString::number(SVP_DISCOVERY_MAX_BOXES).rightJustified(12, QLatin1Char('0'))));
    QVERIFY(!found.contains(QStringLiteral("00000000ffff")));
}

void TestDiscoveryAnswers::closedSourceEndsTheLoop()
{
    FakeSource source;
    source.invalidAfterWaits = 2;
    source.queue << datagram(answer("0000000000a1", "10.0.0.9").pack());
    const auto found = collectDiscoveryAnswers(source, 60000, nullptr, false);
    QCOMPARE(source.waits, 2); // the first slice read the answer, the second found it closed
    QCOMPARE(namesById(found).keys(), QStringList{QStringLiteral("0000000000a1")});
}

void TestDiscoveryAnswers::zeroTimeoutListensNot()
{
    FakeSource source;
    source.queue << datagram(answer("0000000000a1", "10.0.0.9").pack());
    QVERIFY(collectDiscoveryAnswers(source, 0, nullptr, true).isEmpty());
    QCOMPARE(source.waits, 0);
    QCOMPARE(source.delivered, 0);
}

QTEST_GUILESS_MAIN(TestDiscoveryAnswers)
#include "logcapture.h"
#include "tst_discoveryanswers.moc"
