// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Whatever a client sends as an HTTP Range header to the stand-in box, for a body of any size:
// a partial answer lies inside the body and says so in its Content-Range, an unsatisfiable one
// only comes from a range that starts at or past the end (or an empty suffix), and a header in
// one of the three plain forms is answered as that form says.
//
// Input: bytes 0-3 give the body size (little-endian, so a fuzzer reaches small sizes first,
// with the top bit for a size near the largest file), the rest is the header.
#include "fuzzsupport.h"

#include "byterange.h"

#include <QRegularExpression>
#include <QtEndian>

#include <limits>

namespace {

// The three forms of a single range that must be honoured, read by a pattern of their own.
struct Plain
{
    bool matched = false;
    bool suffix = false;
    qint64 first = -1;
    qint64 last = -1; // -1: open end
};

Plain readPlain(const QByteArray &header)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*bytes=\\s*(\\d{1,18})?\\s*-\\s*(\\d{1,18})?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(QString::fromLatin1(header));
    Plain p;
    if (!m.hasMatch() || (!m.hasCaptured(1) && !m.hasCaptured(2)))
        return p;
    p.matched = true;
    p.suffix = !m.hasCaptured(1);
    if (m.hasCaptured(1))
        p.first = m.captured(1).toLongLong();
    if (m.hasCaptured(2))
        p.last = m.captured(2).toLongLong();
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::init();
    const QByteArray input = fuzz::bytes(data, size);
    if (input.size() < 4)
        return 0;
    const quint32 raw = qFromLittleEndian<quint32>(input.constData());
    const qint64 bodySize = (raw & 0x80000000u)
                                ? std::numeric_limits<qint64>::max() - qint64(raw & 0x7fffffffu)
                                : qint64(raw);
    const QByteArray header = input.sliced(4);
    const ByteRange r = answerRange(header, bodySize);
    const QString what = QStringLiteral("\"%1\" for %2 bytes")
                             .arg(QString::fromLatin1(header.left(200)))
                             .arg(bodySize);

    const QByteArray content = contentRange(r, bodySize);
    switch (r.kind) {
    case ByteRange::Kind::Partial:
        FUZZ_CHECK(r.first >= 0 && r.first <= r.last && r.last < bodySize && r.length() >= 1,
                   QStringLiteral("bytes %1-%2 of %3").arg(r.first).arg(r.last).arg(what));
        FUZZ_CHECK(content == "bytes " + QByteArray::number(r.first) + '-' +
                                  QByteArray::number(r.last) + '/' + QByteArray::number(bodySize),
                   QString::fromLatin1(content));
        break;
    case ByteRange::Kind::Unsatisfiable:
        FUZZ_CHECK(content == "bytes */" + QByteArray::number(bodySize),
                   QString::fromLatin1(content));
        break;
    case ByteRange::Kind::Whole:
        break;
    }

    const Plain p = readPlain(header);
    if (!p.matched) {
        // Anything else (several ranges, another unit, junk) is never refused outright.
        FUZZ_CHECK(r.kind != ByteRange::Kind::Unsatisfiable || header.contains('-'),
                   QStringLiteral("unsatisfiable without a range: %1").arg(what));
        return 0;
    }
    if (p.suffix) {
        if (p.last == 0 || bodySize == 0) {
            FUZZ_CHECK(r.kind == ByteRange::Kind::Unsatisfiable, what);
        } else {
            FUZZ_CHECK(r.kind == ByteRange::Kind::Partial && r.last == bodySize - 1 &&
                           r.length() == std::min(p.last, bodySize),
                       what);
        }
        return 0;
    }
    if (p.last >= 0 && p.last < p.first) {
        FUZZ_CHECK(r.kind == ByteRange::Kind::Whole, what);
        return 0;
    }
    if (p.first >= bodySize) {
        FUZZ_CHECK(r.kind == ByteRange::Kind::Unsatisfiable, what);
        return 0;
    }
    const qint64 last = p.last < 0 ? bodySize - 1 : std::min(p.last, bodySize - 1);
    FUZZ_CHECK(r.kind == ByteRange::Kind::Partial && r.first == p.first && r.last == last, what);
    return 0;
}
