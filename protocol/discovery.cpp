// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "discovery.h"

#include "protocollog.h"
#include "svp.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QThread>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace {

const QHostAddress kLimitedBroadcast(QHostAddress::Broadcast);

bool cancelled(const QAtomicInt *flag)
{
    return flag && flag->loadAcquire() != 0;
}

// Every box answers each DISCOVER at the same moment, and the sweep reads only after its second
// pass: the socket's queue must hold the answers of both passes. The system's default (about
// 200 KiB here, 64 KiB on Windows) holds some 250 answers and drops the rest unseen; this is room
// for both passes of SVP_DISCOVERY_MAX_BOXES boxes, at about a kilobyte each in the queue. The
// system may grant less (a Linux machine caps it at net.core.rmem_max).
constexpr int kDiscoveryReceiveBufferBytes = 2 * SVP_DISCOVERY_MAX_BOXES * 1024;

bool bindDiscoverySocket(QUdpSocket &socket)
{
    if (!socket.bind(QHostAddress::AnyIPv4, SVP_DISCOVERY_PORT,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return false;
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                           QVariant(kDiscoveryReceiveBufferBytes));
    return true;
}

// The local address the system would send from towards the outside. Connecting a UDP socket
// sends nothing; it only picks the route. "0.0.0.0" when there is none.
QString routeSourceAddress()
{
    QUdpSocket probe;
    probe.connectToHost(QHostAddress(QStringLiteral("1.1.1.1")), 1);
    const bool connected = probe.waitForConnected(200);
    if (connected || !probe.localAddress().isNull())
        return probe.localAddress().toString();
    return QStringLiteral("0.0.0.0");
}

// The socket of one sweep: DISCOVERs go out from the discovery port and answers come back to
// it. A datagram that cannot be sent (a network without a route, an address of the wrong
// family) leaves an error on the socket that Qt acts on at the next timed-out wait by closing
// it, which would end the sweep for every other network too. So after the sends, a socket with
// a failed send is replaced by a fresh one on the same port; the old one is kept open and read
// along until the sweep ends, so answers already queued there, or still delivered there, are
// not lost. Nothing ever waits on the old one.
class SweepSocket : public DiscoveryDatagramSource
{
public:
    bool bind()
    {
        m_socket = std::make_unique<QUdpSocket>();
        return bindDiscoverySocket(*m_socket);
    }

    void send(const QByteArray &packet, const QHostAddress &to)
    {
        if (m_socket->writeDatagram(packet, to, SVP_DISCOVERY_PORT) != packet.size())
            m_sendFailed = true;
    }

    void renewAfterFailedSend()
    {
        if (!m_sendFailed)
            return;
        m_sendFailed = false;
        auto fresh = std::make_unique<QUdpSocket>();
        if (!bindDiscoverySocket(*fresh))
            return; // keep the old one: it hears until Qt closes it
        m_retired = std::move(m_socket);
        m_socket = std::move(fresh);
    }

    void waitForDatagrams(int ms) override
    {
        if (retiredHasDatagrams())
            return;
        m_socket->waitForReadyRead(ms);
    }

    bool isValid() const override { return m_socket->isValid(); }

    bool hasPendingDatagrams() override
    {
        return retiredHasDatagrams() || m_socket->hasPendingDatagrams();
    }

    QNetworkDatagram receiveDatagram() override
    {
        if (retiredHasDatagrams())
            return m_retired->receiveDatagram();
        return m_socket->receiveDatagram();
    }

private:
    bool retiredHasDatagrams() const
    {
        return m_retired && m_retired->state() == QAbstractSocket::BoundState &&
               m_retired->hasPendingDatagrams();
    }

    std::unique_ptr<QUdpSocket> m_socket;
    std::unique_ptr<QUdpSocket> m_retired;
    bool m_sendFailed = false;
};

// True for the text of a literal IPv4 address in its plain dotted form ("192.168.1.20"), and for
// nothing else: no names, no IPv6, no short or octal forms, no spaces.
bool isDottedIPv4(const QString &text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.toString() == text;
}

} // namespace

QHostAddress discoveryBroadcastFor(const QNetworkAddressEntry &entry)
{
    if (!entry.broadcast().isNull())
        return entry.broadcast();
    bool ok = false;
    const quint32 mask = entry.netmask().toIPv4Address(&ok);
    if (!ok || mask == 0)
        return {};
    const quint32 address = entry.ip().toIPv4Address();
    return QHostAddress((address & mask) | ~mask);
}

bool isUsableDiscoveryAnswer(const imgr::ImgrMsg &msg)
{
    if (msg.type != imgr::IMGR_TYPE_ANSWER && msg.type != imgr::IMGR_TYPE_ANSWER_OLD)
        return false;
    return isDottedIPv4(fixedText(msg.ip));
}

QList<imgr::ImgrMsg> collectDiscoveryAnswers(DiscoveryDatagramSource &source, int timeoutMs,
                                             QAtomicInt *cancelFlag, bool verbose)
{
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    if (deadline.hasExpired())
        return {};
    QHash<QString, imgr::ImgrMsg> found;
    while (!cancelled(cancelFlag)) {
        const qint64 slice = std::min<qint64>(deadline.remainingTime(), 250);
        if (slice > 0)
            source.waitForDatagrams(int(slice));
        // A closed socket hears nothing more and would not wait either.
        if (!source.isValid())
            break;
        while (source.hasPendingDatagrams() && !cancelled(cancelFlag) && !deadline.hasExpired()) {
            const QNetworkDatagram datagram = source.receiveDatagram();
            const QByteArray data = datagram.data();
            imgr::ImgrMsg msg;
            if (!imgr::parseImgr(data, msg)) {
                if (verbose)
                    qCDebug(lcProtocol, "svpDiscover: recv %d bytes from %s:%u (unparsable)",
                            int(data.size()), qPrintable(datagram.senderAddress().toString()),
                            unsigned(datagram.senderPort()));
                continue;
            }
            const QString id = fixedText(msg.id);
            if (verbose)
                qCDebug(lcProtocol, "svpDiscover: recv from %s:%u  type=%d  id=%s",
                        qPrintable(datagram.senderAddress().toString()),
                        unsigned(datagram.senderPort()), int(msg.type), qPrintable(id));
            if (msg.type != imgr::IMGR_TYPE_ANSWER && msg.type != imgr::IMGR_TYPE_ANSWER_OLD)
                continue; // DISCOVERs, this client's own among them
            if (!isUsableDiscoveryAnswer(msg)) {
                if (verbose)
                    qCDebug(lcProtocol,
                            "svpDiscover: answer of id=%s dropped: ip \"%s\" is not an IPv4 "
                            "address",
                            qPrintable(id), qPrintable(fixedText(msg.ip)));
                continue;
            }
            if (found.size() >= SVP_DISCOVERY_MAX_BOXES && !found.contains(id))
                continue;
            found.insert(id, msg);
        }
        if (deadline.hasExpired())
            break;
    }
    return found.values();
}

QList<DiscoveryTarget> discoveryTargets(const QHostAddress &target)
{
    QList<DiscoveryTarget> targets;
    if (target != kLimitedBroadcast) {
        targets.append({QStringLiteral("(explicit)"), routeSourceAddress(), target});
        return targets;
    }
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QHostAddress broadcast = discoveryBroadcastFor(entry);
            if (broadcast.isNull())
                continue;
            targets.append({iface.humanReadableName(), entry.ip().toString(), broadcast});
        }
    }
    return targets;
}

QList<imgr::ImgrMsg> svpDiscover(const QByteArray &clientId, const QByteArray &clientName,
                                 int timeoutMs, QAtomicInt *cancelFlag, const QHostAddress &target)
{
    return svpDiscoverTargets(clientId, clientName, timeoutMs, cancelFlag,
                              discoveryTargets(target));
}

QList<imgr::ImgrMsg> svpDiscoverTargets(const QByteArray &clientId, const QByteArray &clientName,
                                        int timeoutMs, QAtomicInt *cancelFlag,
                                        const QList<DiscoveryTarget> &targets)
{
    SweepSocket socket;
    if (!socket.bind())
        return {};

    if (targets.isEmpty())
        qCWarning(lcProtocol, "svpDiscover: no eligible IPv4 interface to broadcast on");

    for (int pass = 0; pass < 2; ++pass) {
        for (const DiscoveryTarget &t : targets) {
            const QByteArray packet = imgr::makeDiscover(clientId, clientName, t.source).pack();
            if (pass == 0)
                qCDebug(lcProtocol, "svpDiscover: DISCOVER on %s  src=%s  bcast=%s",
                        qPrintable(t.label), qPrintable(t.source),
                        qPrintable(t.broadcast.toString()));
            socket.send(packet, t.broadcast);
        }
        if (pass == 0)
            QThread::msleep(100);
    }
    socket.renewAfterFailedSend();

    return collectDiscoveryAnswers(socket, timeoutMs, cancelFlag, true);
}

QList<imgr::ImgrMsg> svpDiscoverRemote(const QByteArray &clientId, const QByteArray &clientName,
                                       int timeoutMs, QAtomicInt *cancelFlag,
                                       const QHostAddress &target)
{
    SweepSocket socket;
    if (!socket.bind())
        return {};

    const QByteArray packet = imgr::makeDiscover(clientId, clientName, routeSourceAddress()).pack();

    QList<QHostAddress> destinations{target};
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress broadcast = entry.broadcast();
            if (!broadcast.isNull() && !destinations.contains(broadcast))
                destinations.append(broadcast);
        }
    }

    for (int pass = 0; pass < 2; ++pass) {
        for (const QHostAddress &destination : std::as_const(destinations))
            socket.send(packet, destination);
        if (pass == 0)
            QThread::msleep(100);
    }
    socket.renewAfterFailedSend();

    return collectDiscoveryAnswers(socket, timeoutMs, cancelFlag, false);
}
