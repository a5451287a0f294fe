// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "byterange.h"

#include <QString>

#include <algorithm>

namespace {

// A non-empty run of decimal digits that fits a 64-bit signed integer.
bool readPosition(const QByteArray &text, qint64 *out)
{
    // An empty run is no position, so "bytes=-" reads neither bound and is answered with the whole
    // file.
    if (text.isEmpty())
        return false;
    // Checking the digits first refuses signs and inner spaces that toLongLong would otherwise
    // accept.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    // A value above the qint64 maximum makes ok false, so an overflowing bound counts as
    // unreadable.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return false;
    *out = value;
    return true;
}

} // namespace

ByteRange answerRange(const QByteArray &header, qint64 size)
{
    ByteRange whole;
    const QByteArray text = header.trimmed();
    const QByteArray unit = "bytes=";
    // The unit is matched case-insensitively; "bytes=" with nothing after it is no range and gets
    // the whole file.
    if (text.size() <= unit.size() || text.left(unit.size()).toLower() != unit)
        return whole;
    const QByteArray bounds = text.mid(unit.size()).trimmed();
    // A list of ranges is not served piece by piece; the whole file is answered instead.
    if (bounds.contains(','))
        return whole;
    const qsizetype dash = bounds.indexOf('-');
    if (dash < 0)
        return whole;
    const QByteArray firstText = bounds.left(dash).trimmed();
    const QByteArray lastText = bounds.mid(dash + 1).trimmed();

    ByteRange none;
    none.kind = ByteRange::Kind::Unsatisfiable;
    ByteRange partial;
    partial.kind = ByteRange::Kind::Partial;

    if (firstText.isEmpty()) {
        qint64 suffix = 0;
        if (!readPosition(lastText, &suffix))
            return whole;
        if (suffix == 0 || size <= 0)
            return none;
        // Suffix form: size 1000 and "bytes=-300" give 700–999, while a suffix of 5000 covers the
        // whole file, 0–999.
        partial.first = suffix >= size ? 0 : size - suffix;
        partial.last = size - 1;
        return partial;
    }

    qint64 first = 0;
    if (!readPosition(firstText, &first))
        return whole;
    qint64 last = size - 1;
    if (!lastText.isEmpty()) {
        if (!readPosition(lastText, &last) || last < first)
            return whole;
    }
    // A first byte past the end is unsatisfiable, e.g. "bytes=1000-" on a 1000-byte file; an end
    // past it is clamped, so "bytes=0-5000" gives 0–999.
    if (first >= size)
        return none;
    partial.first = first;
    partial.last = std::min(last, size - 1);
    return partial;
}

QByteArray contentRange(const ByteRange &range, qint64 size)
{
    if (range.kind == ByteRange::Kind::Partial)
        return QByteArray("bytes ") + QByteArray::number(range.first) + '-' +
               QByteArray::number(range.last) + '/' + QByteArray::number(size);
    return QByteArray("bytes */") + QByteArray::number(size);
}
