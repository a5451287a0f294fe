// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "svptransport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

// The context of the error texts, which reach the user; tr() may run on any thread.
struct SvpTransport
{
    // Gives tr() the context "SvpTransport" without a QObject, so the error texts are looked up
    // under that name.
    Q_DECLARE_TR_FUNCTIONS(SvpTransport)
};

// Reads exactly `count` bytes, waiting only while nothing is buffered. Stops early on the
// deadline, a failed wait or a closed socket; the caller checks the size. The bytes go straight
// into the result: `storage` when it holds enough, or one new allocation.
QByteArray readExactly(QTcpSocket &socket, qint64 count, const QDeadlineTimer &deadline,
                       QByteArray storage = QByteArray())
{
    // Reuses the caller's storage when its capacity already fits, so a chain of requests reading
    // into the previous payload allocates once. The content is overwritten, so fresh storage is
    // left uninitialized.
    QByteArray data = std::move(storage);
    if (data.capacity() >= count)
        data.resize(qsizetype(count));
    else
        data = QByteArray(qsizetype(count), Qt::Uninitialized);
    qint64 got = 0;
    while (got < count) {
        // Waits only when nothing is buffered, so data already there is read without a blocking
        // call. A timeoutMs of -1 makes the deadline endless; remainingTime is then -1 and the
        // wait has no limit.
        if (socket.bytesAvailable() == 0) {
            if (deadline.hasExpired())
                break;
            if (!socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        const qint64 n = socket.read(data.data() + got, count - got);
        // A read of 0 while still connected loops back to wait. A read of 0 after the peer closed,
        // or a read error, ends the loop short.
        if (n < 0 || (n == 0 && socket.state() != QAbstractSocket::ConnectedState))
            break;
        got += n;
    }
    // Cut to what arrived, so the caller sees a short array and picks its own error text.
    data.truncate(qsizetype(got));
    return data;
}

} // namespace

QString svpResponseLengthError(const SvpHeader &header)
{
    // No payload follows, so there is nothing to check. Example: wireLength 70,000,000 is over the
    // 67,108,864 limit and is refused before any buffer is sized from it.
    if (header.wireLength == 0)
        return {};
    if (header.wireLength > SVP_MAX_PAYLOAD_BYTES)
        return SvpTransport::tr("response payload too large: %1 bytes announced, limit %2")
            .arg(header.wireLength)
            .arg(SVP_MAX_PAYLOAD_BYTES);
    // Only a compressed payload's announced size is checked, since it sizes the first inflate
    // buffer. Uncompressed, payloadLength only trims the text.
    if ((header.flags & SVP_FLAG_COMPRESSED) && header.payloadLength > SVP_MAX_PAYLOAD_BYTES)
        return SvpTransport::tr(
                   "compressed response payload too large: %1 bytes announced, limit %2")
            .arg(header.payloadLength)
            .arg(SVP_MAX_PAYLOAD_BYTES);
    return {};
}

void svpFinishResponse(SvpResponse &response, QByteArray wire)
{
    SvpInflateStatus status = SvpInflateStatus::Ok;
    response.payload =
        svpDecodePayload(std::move(wire), response.flags, response.payloadLength, &status);
    // Only TooLarge becomes an error text; a corrupt stream leaves an empty payload.
    if (status == SvpInflateStatus::TooLarge) {
        response.payload.clear();
        response.error =
            SvpTransport::tr("compressed response payload inflates past the limit of %1 bytes")
                .arg(SVP_MAX_PAYLOAD_BYTES);
    }
}

SvpResponse svpParseResponse(const QByteArray &stream)
{
    SvpResponse result;
    if (stream.size() < SVP_HEADER_SIZE) {
        result.error = SvpTransport::tr("no response header (timeout/closed)");
        return result;
    }
    // The stream is cut as svpRequestTcp reads it: the header, then wireLength bytes, with the
    // rest ignored.
    if (!SvpHeader::unpack(stream.first(SVP_HEADER_SIZE), result)) {
        result.error = SvpTransport::tr("bad response header (magic/size)");
        return result;
    }
    // With no payload, the response stands with an empty payload and no error, as in
    // svpRequestTcp.
    if (result.wireLength == 0)
        return result;
    result.error = svpResponseLengthError(result);
    if (!result.error.isEmpty())
        return result;
    const QByteArray rest = stream.sliced(SVP_HEADER_SIZE);
    if (rest.size() < qint64(result.wireLength)) {
        result.error = SvpTransport::tr("truncated response payload");
        return result;
    }
    svpFinishResponse(result, rest.first(qsizetype(result.wireLength)));
    return result;
}

SvpResponse svpRequestTcp(const QString &host, quint16 port, SvpHeader header,
                          const QByteArray &payload, int timeoutMs, QByteArray buffer)
{
    SvpResponse result;

    QByteArray request;
    if (!payload.isEmpty()) {
        // The length counts the terminating zero appended below: "abc" gives 4, and the request is
        // 68 bytes. With an empty payload, the caller's lengths go out unchanged.
        header.payloadLength = quint32(payload.size() + 1);
        header.wireLength = header.payloadLength;
    }
    request = header.pack();
    if (!payload.isEmpty()) {
        request += payload;
        request += '\0';
    }

    QTcpSocket socket;
    // Unbuffered: reads go from the system straight into the caller's buffer, rather than
    // through a buffer of the socket's own and a copy out of it.
    socket.connectToHost(host, port, QIODevice::ReadWrite | QIODevice::Unbuffered,
                         QAbstractSocket::AnyIPProtocol);
    // The connect has its own timeoutMs; the deadline for the rest of the exchange starts only
    // after it.
    if (!socket.waitForConnected(timeoutMs)) {
        result.error = SvpTransport::tr("connect to %1:%2 failed: %3")
                           .arg(host)
                           .arg(port)
                           .arg(socket.errorString());
        return result;
    }

    const QDeadlineTimer deadline(timeoutMs);

    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        // remainingTime is 0 once the deadline has expired and -1 when it is endless, so a value
        // in [0,1) means no time is left. -1 passes through as an unlimited wait.
        if ((left >= 0 && left < 1) || !socket.waitForBytesWritten(int(left))) {
            result.error = SvpTransport::tr("send timed out");
            return result;
        }
    }

    // The header goes into fresh storage; the caller's buffer is kept for the payload.
    const QByteArray head = readExactly(socket, SVP_HEADER_SIZE, deadline);
    if (head.size() < SVP_HEADER_SIZE) {
        result.error = SvpTransport::tr("no response header (timeout/closed)");
        return result;
    }
    if (!SvpHeader::unpack(head, result)) {
        result.error = SvpTransport::tr("bad response header (magic/size)");
        return result;
    }

    if (result.wireLength != 0) {
        // A box cannot make us reserve, or inflate into, more than the limit.
        result.error = svpResponseLengthError(result);
        if (!result.error.isEmpty())
            return result;
        // The length was checked above, so at most SVP_MAX_PAYLOAD_BYTES is reserved here.
        QByteArray wire = readExactly(socket, result.wireLength, deadline, std::move(buffer));
        if (wire.size() < qint64(result.wireLength)) {
            result.error = SvpTransport::tr("truncated response payload");
            return result;
        }
        svpFinishResponse(result, std::move(wire));
        if (!result.error.isEmpty())
            return result;
    }

    socket.close();
    return result;
}

SvpResponse svpRequestUdp(const QString &host, quint16 port, const SvpHeader &header, int timeoutMs)
{
    SvpResponse result;
    QUdpSocket socket;
    // QHostAddress parses only literal addresses; a host name yields a null address.
    const QHostAddress address(host);
    if (address.isNull()) {
        // Qt would send to a null address as to 0.0.0.0, that is, to this machine.
        result.error = SvpTransport::tr("udp send failed: not an IP address: %1").arg(host);
        return result;
    }
    const QByteArray packet = header.pack();
    const qint64 sent = socket.writeDatagram(packet, address, port);
    // Anything but all 64 bytes sent counts as failure, including -1 from writeDatagram.
    if (sent != SVP_HEADER_SIZE) {
        result.error = SvpTransport::tr("udp send failed: %1").arg(socket.errorString());
        return result;
    }
    if (!socket.waitForReadyRead(timeoutMs)) {
        result.error = SvpTransport::tr("udp request timed out after %1ms").arg(timeoutMs);
        return result;
    }
    // Reads at most 64 bytes: readDatagram discards the rest of a longer datagram, and a shorter
    // one fails the size check.
    QByteArray buffer(SVP_HEADER_SIZE, '\0');
    const qint64 got = socket.readDatagram(buffer.data(), SVP_HEADER_SIZE);
    if (got < SVP_HEADER_SIZE || !SvpHeader::unpack(buffer, result))
        result.error = SvpTransport::tr("bad udp response");
    return result;
}
