// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "boxserver.h"

#include <imgr.h>
#include <keyprotocol.h>

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <zlib.h>

#include <cstring>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// Requests are small; a box refuses announcements past this.
constexpr quint32 kMaxRequestPayload = 1024 * 1024;

// Returns a bare zlib stream (header, deflate data and checksum) at the highest level; this is the
// form the compressed SVP answers below carry.
QByteArray zlibStream(const QByteArray &data)
{
    return qCompress(data, 9).mid(4); // Qt prefixes the stream with its length
}

// How long the reset fault lets the client read what was sent before the reset.
constexpr int kResetAfterMs = 200;

// Closes with a reset (RST) instead of an orderly close: no lingering on close.
void resetConnection(QTcpSocket *socket)
{
    // The descriptor is -1 when the socket has none left; then only the abort below runs.
    const qintptr fd = socket->socketDescriptor();
    if (fd != -1) {
        // SO_LINGER with l_onoff 1 and l_linger 0 makes the close discard unsent data and send RST
        // instead of FIN.
        struct linger noLinger;
        noLinger.l_onoff = 1;
        noLinger.l_linger = 0;
#ifdef Q_OS_WIN
        ::setsockopt(SOCKET(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&noLinger),
                     int(sizeof noLinger));
#else
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &noLinger, socklen_t(sizeof noLinger));
#endif
    }
    // Closes the descriptor at once; with the linger setting in place the peer sees a reset.
    socket->abort();
}

} // namespace

BoxServer::BoxServer(const BoxConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
    // PING: echoes the request's payload and its first two arguments.
    setHandler(SVP_API_PING, [](const BoxRequest &request) {
        BoxReply reply;
        reply.arg1 = request.header.arg1;
        reply.arg2 = request.header.arg2;
        reply.payload = request.payload;
        return reply;
    });
}

BoxServer::~BoxServer() = default;

// Binds only the channels the configuration enables, in this order: SVP TCP, SVP UDP on the same
// port, discovery, then keys. The first failure fills *error and returns false, and sockets
// already bound stay bound. On success m_config holds the ports actually in use, so a configured 0
// reads back through config() as the port the system chose.
bool BoxServer::start(QString *error)
{
    if (m_config.svp) {
        const QHostAddress address(m_config.address);
        m_tcp = new QTcpServer(this);
        if (!m_tcp->listen(address, m_config.svpPort)) {
            *error = QStringLiteral("SVP TCP %1:%2: %3")
                         .arg(m_config.address)
                         .arg(m_config.svpPort)
                         .arg(m_tcp->errorString());
            return false;
        }
        connect(m_tcp, &QTcpServer::newConnection, this, &BoxServer::onNewConnection);
        m_config.svpPort = m_tcp->serverPort(); // UDP takes the same port, also when it was 0

        m_svpUdp = new QUdpSocket(this);
        if (!m_svpUdp->bind(address, m_config.svpPort)) {
            *error = QStringLiteral("SVP UDP %1:%2: %3")
                         .arg(m_config.address)
                         .arg(m_config.svpPort)
                         .arg(m_svpUdp->errorString());
            return false;
        }
        connect(m_svpUdp, &QUdpSocket::readyRead, this, &BoxServer::onSvpDatagrams);
    }
    if (m_config.discovery) {
        const QString where = m_config.effectiveDiscoveryAddress();
        m_discovery = new QUdpSocket(this);
        // Shared, so several simulated boxes in one network can all hear a broadcast.
        if (!m_discovery->bind(QHostAddress(where), m_config.discoveryPort,
                               QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            *error = QStringLiteral("discovery UDP %1:%2: %3")
                         .arg(where)
                         .arg(m_config.discoveryPort)
                         .arg(m_discovery->errorString());
            return false;
        }
        connect(m_discovery, &QUdpSocket::readyRead, this, &BoxServer::onDiscoveryDatagrams);
        // Read back so that a configured port of 0 becomes the one actually bound; the key socket
        // below does the same.
        m_config.discoveryPort = m_discovery->localPort();
    }
    if (m_config.keys) {
        m_keys = new QUdpSocket(this);
        if (!m_keys->bind(QHostAddress(m_config.address), m_config.keyPort)) {
            *error = QStringLiteral("key UDP %1:%2: %3")
                         .arg(m_config.address)
                         .arg(m_config.keyPort)
                         .arg(m_keys->errorString());
            return false;
        }
        connect(m_keys, &QUdpSocket::readyRead, this, &BoxServer::onKeyDatagrams);
        m_config.keyPort = m_keys->localPort();
    }
    return true;
}

void BoxServer::setHandler(quint16 api, BoxHandler handler)
{
    // Replaces any handler already registered for the API, including the PING handler set in the
    // constructor.
    m_handlers.insert(api, std::move(handler));
}

bool BoxServer::countFaulted(quint16 api)
{
    // The count starts at 0 per API and is shared by TCP and UDP. With faultAfter 2, the first two
    // requests of an API count 1 and 2 and are not faulted; the third and every later one are.
    return ++m_requestsSeen[api] > m_config.faultAfter;
}

BoxReply BoxServer::dispatch(const BoxRequest &request, bool faulted) const
{
    // A refusal applies only to a faulted request of a refused API. The handler is then not
    // called, so the reply carries the configured status and default arguments with no payload.
    if (const auto refused = m_config.refuse.constFind(request.header.api);
        faulted && refused != m_config.refuse.constEnd()) {
        BoxReply reply;
        reply.status = refused.value();
        return reply;
    }
    const auto it = m_handlers.constFind(request.header.api);
    if (it == m_handlers.constEnd()) {
        BoxReply reply;
        reply.status = 3; // BAD_API
        return reply;
    }
    return it.value()(request);
}

QByteArray BoxReply::text() const
{
    // A framed reply drops the header room in front and the terminating zero byte at the end. For
    // example, SVP_HEADER_SIZE bytes followed by "hello" and a zero gives the five bytes "hello".
    if (framed.isEmpty())
        return payload;
    return framed.sliced(SVP_HEADER_SIZE, framed.size() - SVP_HEADER_SIZE - 1);
}

QByteArray BoxServer::responseBytes(const SvpHeader &request, BoxReply reply,
                                    BoxConfig::TcpFault fault) const
{
    SvpHeader head;
    head.deviceId = m_config.id;
    head.requestId = request.requestId;
    head.api = request.api;
    head.arg0 = reply.status;
    head.arg1 = reply.arg1;
    head.arg2 = reply.arg2;

    // Compression and every fault rewrite the bytes, so a framed payload is unwrapped into
    // `payload` and takes the plain path below. Past this point a framed reply is only ever sent
    // with fault None.
    if (!reply.framed.isEmpty() && (m_config.compress || fault != BoxConfig::TcpFault::None)) {
        reply.payload = reply.text();
        reply.framed.clear();
    }
    QByteArray wire;
    bool plain = false; // the payload and its zero byte go on the wire as they are
    if (!reply.framed.isEmpty()) {
        // Read into its place already: the header goes into the room before it.
        head.payloadLength = quint32(reply.framed.size() - SVP_HEADER_SIZE);
        head.wireLength = head.payloadLength;
        const QByteArray packed = head.pack();
        // Overwrites the room at the front of the buffer, so a large payload is not copied a
        // second time.
        std::memcpy(reply.framed.data(), packed.constData(), SVP_HEADER_SIZE);
        return std::move(reply.framed);
    }
    // An empty payload sends the header alone: `wire` stays empty, so wireLength comes out as 0
    // below.
    if (!reply.payload.isEmpty()) {
        // The +1 is the terminating zero byte; for example, "ok" declares 3.
        head.payloadLength = quint32(reply.payload.size() + 1);
        if (m_config.compress) {
            // The zero byte is compressed with the text, so inflating the stream yields exactly
            // payloadLength bytes.
            wire = zlibStream(reply.payload + '\0');
            head.flags |= SVP_FLAG_COMPRESSED;
        } else {
            plain = true;
        }
    }

    switch (fault) {
    // The stream inflates only to the text (or "{}") plus its zero byte, while the header declares
    // a payload length far beyond that.
    case BoxConfig::TcpFault::HugeInflate: {
        plain = false;
        const QByteArray text = reply.payload.isEmpty() ? QByteArray("{}") : reply.payload;
        wire = zlibStream(text + '\0');
        head.flags |= SVP_FLAG_COMPRESSED;
        head.payloadLength = 0xF0000000u;
        break;
    }
    // The opposite case: the header declares a 23-byte payload while the stream inflates to 80 MiB
    // of zeros.
    case BoxConfig::TcpFault::InflateBomb:
        plain = false;
        wire = inflateBombStream();
        head.flags |= SVP_FLAG_COMPRESSED;
        head.payloadLength = 23;
        break;
    // Every other fault leaves the bytes as built here; writeTcpResponse shapes them when they are
    // sent.
    default:
        break;
    }
    // Builds the header, text and zero byte in one reserved buffer.
    if (plain) {
        head.wireLength = head.payloadLength;
        QByteArray out;
        out.reserve(SVP_HEADER_SIZE + reply.payload.size() + 1);
        out += head.pack();
        out += reply.payload;
        out += '\0';
        return out;
    }
    // On the compressed path wireLength is the compressed size, and payloadLength keeps the
    // inflated size set above.
    head.wireLength = quint32(wire.size());
    return head.pack() + wire;
}

QByteArray BoxServer::inflateBombStream() const
{
    // Built on the first call and cached in the mutable member; later calls return the cached
    // stream.
    if (!m_bombStream.isEmpty())
        return m_bombStream;
    // 80 MiB of zeros, deflated piecewise: about 80 KiB on the wire.
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    deflateInit(&zs, 9);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray chunk(64 * 1024, '\0');
    // Feeds the same 1 MiB of zeros 80 times. Only the last round uses Z_FINISH, so the stream
    // ends exactly once.
    for (int i = 0; i < 80; ++i) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = uInt(zeros.size());
        const int flush = i == 79 ? Z_FINISH : Z_NO_FLUSH;
        int rc = Z_OK;
        // Drains output for as long as deflate fills the whole 64 KiB chunk. On the finishing
        // round it keeps calling until Z_STREAM_END, so the stream's trailer is written.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(chunk.data());
            zs.avail_out = uInt(chunk.size());
            rc = deflate(&zs, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    deflateEnd(&zs);
    m_bombStream = out;
    return out;
}

QByteArray BoxServer::discoveryAnswer(int index) const
{
    imgr::ImgrMsg answer;
    answer.type = quint8(m_config.answerType);
    answer.flags = quint8(m_config.flags);
    answer.control3 = 1;
    answer.id = m_config.id;
    answer.name = m_config.name;
    // For later boxes the id is read as hex and counted up, then padded to its original width:
    // "1000ABCD" at index 2 gives "1000abcf". An id that is not hex gets the decimal index
    // appended instead, so "box" becomes "box2". The name counts from 2, so "Box" at index 1 gives
    // "Box 2".
    if (index > 0) {
        bool ok = false;
        const quint64 base = m_config.id.toULongLong(&ok, 16);
        answer.id = ok ? QByteArray::number(base + quint64(index), 16)
                             .rightJustified(m_config.id.size(), '0')
                       : m_config.id + QByteArray::number(index);
        answer.name = m_config.name + ' ' + QByteArray::number(index + 1);
    }
    answer.ip = m_config.effectiveIp();
    answer.model = m_config.model;
    answer.numTuners = quint8(m_config.numTuners);
    answer.subscription = quint8(m_config.subscription);
    QByteArray bytes = answer.pack();
    // The configured magic may differ in length from the four bytes it replaces; the cut or fill
    // below brings the result to answerSize either way.
    bytes.replace(0, 4, m_config.answerMagic);
    // For example, an answerSize of 100 with 120 packed bytes keeps the first 100; with 80 packed
    // bytes it appends 20 zero bytes.
    if (m_config.answerSize < bytes.size())
        bytes.truncate(m_config.answerSize);
    else
        bytes.append(m_config.answerSize - bytes.size(), '\0');
    return bytes;
}

void BoxServer::trace(const char *channel, const QByteArray &bytes, const QHostAddress &peer)
{
    if (!m_config.trace)
        return;
    emit traced(
        QStringLiteral("%1 from %2 %3")
            .arg(QLatin1String(channel), peer.toString(), QString::fromLatin1(bytes.toHex())));
}

void BoxServer::onNewConnection()
{
    // One newConnection signal can stand for several connections, so every pending one is taken.
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onTcpReadyRead(socket); });
        // Drops any partial request buffered for the socket. deleteLater is used because the
        // signal comes from the socket itself.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void BoxServer::onTcpReadyRead(QTcpSocket *socket)
{
    // Writing may close the socket and drop its entry at once, so work on a copy.
    const QByteArray buffer = m_pending.value(socket) + socket->readAll();
    m_pending.insert(socket, buffer);
    // Nothing is parsed until a complete header has arrived.
    if (buffer.size() < SVP_HEADER_SIZE)
        return;

    BoxRequest request;
    request.peer = socket->peerAddress();
    const bool unpacked = SvpHeader::unpack(buffer.left(SVP_HEADER_SIZE), request.header);
    // A header that does not unpack, or that announces more than 1 MiB, gets PACKET_ERROR and the
    // connection is closed; a header that failed to unpack is echoed as a default one.
    // responseBytes applies the configured fault's byte changes without the fault-after count, and
    // writeTcpResponse is not used.
    if (!unpacked || request.header.wireLength > kMaxRequestPayload) {
        m_pending.remove(socket);
        trace("tcp", buffer, request.peer);
        BoxReply reply;
        reply.status = 14; // PACKET_ERROR
        socket->write(
            responseBytes(unpacked ? request.header : SvpHeader(), reply, m_config.tcpFault));
        socket->disconnectFromHost();
        return;
    }
    // Waits until wireLength payload bytes have followed the header.
    if (buffer.size() < SVP_HEADER_SIZE + qsizetype(request.header.wireLength))
        return;

    m_pending.remove(socket);
    // The request is exactly the header plus wireLength bytes.
    const QByteArray received = buffer.left(SVP_HEADER_SIZE + request.header.wireLength);
    trace("tcp", received, request.peer);
    request.payload =
        svpDecodePayload(received.mid(SVP_HEADER_SIZE), 0, request.header.payloadLength);

    const quint16 api = request.header.api;
    const bool faulted = countFaulted(api);
    // The transport fault needs a faulted request, and when faultApis is not empty, also an API on
    // that list. Refusals, silence and delays depend only on `faulted`. For example, with
    // faultApis {5}, a faulted request of API 7 can still be refused or delayed, but its bytes are
    // not shaped.
    const BoxConfig::TcpFault fault =
        faulted && (m_config.faultApis.isEmpty() || m_config.faultApis.contains(api))
            ? m_config.tcpFault
            : BoxConfig::TcpFault::None;
    BoxReply reply = dispatch(request, faulted);
    // The box stays silent when a faulted request's API is listed as silent, or when the transport
    // fault is Silent. requestReceived is emitted in both cases.
    const bool answered =
        !(faulted && m_config.silent.contains(api)) && fault != BoxConfig::TcpFault::Silent;
    emit requestReceived(request, reply.status, answered);
    if (!answered)
        return; // the connection stays open until the client gives up
    QByteArray response = responseBytes(request.header, std::move(reply), fault);
    // Only faulted requests are delayed. The timer's context is the socket, so a socket deleted
    // before the timer fires cancels the write.
    const int delay = faulted ? m_config.delayMs.value(api, 0) : 0;
    if (delay > 0) {
        QTimer::singleShot(delay, socket, [this, socket, response, fault] {
            writeTcpResponse(socket, response, fault);
        });
        return;
    }
    writeTcpResponse(socket, response, fault);
}

void BoxServer::writeTcpResponse(QTcpSocket *socket, QByteArray response, BoxConfig::TcpFault fault)
{
    switch (fault) {
    case BoxConfig::TcpFault::Silent:
        return; // the connection stays open until the client gives up
    case BoxConfig::TcpFault::ShortHeader:
        // Sends only the first 40 bytes of the response, then closes.
        socket->write(response.left(40));
        socket->disconnectFromHost();
        return;
    case BoxConfig::TcpFault::BadMagic:
        // Spoils only the first four bytes; the rest goes out intact.
        std::memcpy(response.data(), "XXXX", 4);
        socket->write(response);
        socket->disconnectFromHost();
        return;
    // Rewrites the header to claim 40 more wire bytes than are sent, then closes. An answer
    // without payload gets 60 filler bytes first, so it declares 100 and sends 60.
    case BoxConfig::TcpFault::Truncated: {
        SvpHeader head;
        SvpHeader::unpack(response.left(SVP_HEADER_SIZE), head);
        QByteArray wire = response.mid(SVP_HEADER_SIZE);
        if (wire.isEmpty())
            wire = QByteArray(60, 'x');
        head.wireLength = quint32(wire.size() + 40);
        socket->write(head.pack() + wire);
        socket->disconnectFromHost();
        return;
    }
    // Declares a wire length close to 4 GiB but sends only 16 bytes.
    case BoxConfig::TcpFault::Oversize: {
        SvpHeader head;
        SvpHeader::unpack(response.left(SVP_HEADER_SIZE), head);
        head.wireLength = 0xFFFFFF00u;
        socket->write(head.pack() + QByteArray(16, 'x'));
        return; // and keeps the connection open
    }
    // Declares a 50-byte payload with a wire length of 0 and sends the header alone.
    case BoxConfig::TcpFault::LengthOnly: {
        SvpHeader head;
        SvpHeader::unpack(response.left(SVP_HEADER_SIZE), head);
        head.payloadLength = 50;
        head.wireLength = 0;
        socket->write(head.pack());
        return; // and keeps the connection open
    }
    case BoxConfig::TcpFault::Reset: {
        // Sends the header and half the payload; for example, a 200-byte payload sends the header
        // plus 100 bytes. An answer without payload sends half the header.
        const qsizetype payload = response.size() - SVP_HEADER_SIZE;
        const qsizetype sent = payload > 0 ? SVP_HEADER_SIZE + payload / 2 : SVP_HEADER_SIZE / 2;
        socket->write(response.left(sent));
        socket->flush();
        QTimer::singleShot(kResetAfterMs, socket, [socket] { resetConnection(socket); });
        return;
    }
    default:
        // Covers None, HugeInflate and InflateBomb; responseBytes has already shaped the bytes of
        // the latter two.
        socket->write(response);
        socket->disconnectFromHost();
        return;
    }
}

void BoxServer::onSvpDatagrams()
{
    // UDP answers are the header alone: the reply's payload is never sent. A datagram whose header
    // does not unpack is dropped without an answer or a signal.
    while (m_svpUdp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_svpUdp->receiveDatagram();
        trace("udp", datagram.data(), datagram.senderAddress());
        BoxRequest request;
        request.peer = datagram.senderAddress();
        request.overUdp = true;
        if (!SvpHeader::unpack(datagram.data().left(SVP_HEADER_SIZE), request.header))
            continue;
        const quint16 api = request.header.api;
        const bool faulted = countFaulted(api);
        // Unlike TCP, the UDP fault does not consult faultApis.
        const BoxConfig::UdpFault fault = faulted ? m_config.udpFault : BoxConfig::UdpFault::None;
        BoxReply reply = dispatch(request, faulted);
        const bool answered =
            !(faulted && m_config.silent.contains(api)) && fault != BoxConfig::UdpFault::Silent;
        emit requestReceived(request, reply.status, answered);
        if (!answered)
            continue;
        SvpHeader head;
        head.deviceId = m_config.id;
        head.requestId = request.header.requestId;
        head.api = request.header.api;
        head.arg0 = reply.status;
        head.arg1 = reply.arg1;
        head.arg2 = reply.arg2;
        QByteArray answer = head.pack();
        switch (fault) {
        case BoxConfig::UdpFault::Silent:
            continue;
        case BoxConfig::UdpFault::Short:
            // Cuts the answer to its first 40 bytes.
            answer.truncate(40);
            break;
        case BoxConfig::UdpFault::BadMagic:
            std::memcpy(answer.data(), "XXXX", 4);
            break;
        case BoxConfig::UdpFault::None:
            break;
        }
        const QHostAddress to = datagram.senderAddress();
        const quint16 port = quint16(datagram.senderPort());
        const int delay = faulted ? m_config.delayMs.value(api, 0) : 0;
        if (delay > 0) {
            // The delayed send captures copies of the answer and the address, with the server as
            // the timer's context.
            QTimer::singleShot(delay, this, [this, answer, to, port] {
                m_svpUdp->writeDatagram(answer, to, port);
            });
        } else {
            m_svpUdp->writeDatagram(answer, to, port);
        }
    }
}

void BoxServer::onDiscoveryDatagrams()
{
    while (m_discovery->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_discovery->receiveDatagram();
        trace("discover", datagram.data(), datagram.senderAddress());
        imgr::ImgrMsg msg;
        // Only messages that parse as DISCOVER are answered. Each one gets answerCount answers,
        // one per simulated box index, all sent after the same delay when answerDelayMs is
        // positive.
        if (!imgr::parseImgr(datagram.data(), msg) || msg.type != imgr::IMGR_TYPE_DISCOVER)
            continue;
        const QHostAddress to = datagram.senderAddress();
        const quint16 port = quint16(datagram.senderPort());
        for (int i = 0; i < m_config.answerCount; ++i) {
            const QByteArray answer = discoveryAnswer(i);
            if (m_config.answerDelayMs <= 0) {
                m_discovery->writeDatagram(answer, to, port);
            } else {
                QTimer::singleShot(m_config.answerDelayMs, this, [this, answer, to, port] {
                    m_discovery->writeDatagram(answer, to, port);
                });
            }
        }
    }
}

void BoxServer::onKeyDatagrams()
{
    while (m_keys->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_keys->receiveDatagram();
        trace("key", datagram.data(), datagram.senderAddress());
        const std::optional<keyproto::KeyRequest> request = keyproto::parseRequest(datagram.data());
        if (!request)
            continue;
        // A key text found in the vocabulary is answered with result 0; anything else gets 1.
        // keyReceived is emitted before any reply, whatever the fault.
        const bool known = keyproto::vocabulary().contains(QString::fromUtf8(request->keys));
        const quint8 result = known ? 0 : 1;
        emit keyReceived(datagram.senderAddress(), request->sequence, request->keys, result);

        const QByteArray reply = keyproto::packReply(request->sequence, result);
        const QHostAddress to = datagram.senderAddress();
        const quint16 port = quint16(datagram.senderPort());
        switch (m_config.keyFault) {
        case BoxConfig::KeyFault::Silent:
            break;
        case BoxConfig::KeyFault::Late:
            // Each reply goes out keyDelayMs after its request, on a precise timer.
            QTimer::singleShot(m_config.keyDelayMs, Qt::PreciseTimer, this,
                               [this, reply, to, port] { sendKeyReply(reply, to, port); });
            break;
        case BoxConfig::KeyFault::Reverse:
            // The first reply is held; the next request sends its own reply and then the held one,
            // so each pair arrives in reverse order. At most one reply is held at a time.
            if (m_heldKeyReplies.isEmpty()) {
                m_heldKeyReplies.append({reply, to, port});
            } else {
                sendKeyReply(reply, to, port);
                const HeldKeyReply held = m_heldKeyReplies.takeFirst();
                sendKeyReply(held.reply, held.to, held.port);
            }
            break;
        case BoxConfig::KeyFault::Junk: {
            // Each carries a failing result for this very sequence, so a sender that took one for
            // the answer would report a failure.
            const quint8 seq = request->sequence;
            const QByteArray failing = keyproto::packReply(seq, 1);
            QByteArray otherMagic = failing;
            otherMagic[0] = 'M';
            QByteArray request0 = failing;
            request0[5] = char(keyproto::KIND_REQUEST);
            // In order: the failing reply cut to 7 bytes, the failing reply with another first
            // byte, the failing reply with byte 5 set to the request kind, and a failing reply
            // whose sequence is shifted by 128 (wrapping in 8 bits). The real reply comes last.
            sendKeyReply(failing.left(7), to, port);
            sendKeyReply(otherMagic, to, port);
            sendKeyReply(request0, to, port);
            sendKeyReply(keyproto::packReply(quint8(seq + 128), 1), to, port);
            sendKeyReply(reply, to, port);
            break;
        }
        case BoxConfig::KeyFault::Short:
            // Sends only the first 7 bytes of the reply.
            sendKeyReply(reply.left(7), to, port);
            break;
        case BoxConfig::KeyFault::BadMagic: {
            QByteArray otherMagic = reply;
            otherMagic[0] = 'M';
            sendKeyReply(otherMagic, to, port);
            break;
        }
        case BoxConfig::KeyFault::None:
            sendKeyReply(reply, to, port);
            break;
        }
    }
}

void BoxServer::sendKeyReply(const QByteArray &reply, const QHostAddress &to, quint16 port)
{
    m_keys->writeDatagram(reply, to, port);
}
