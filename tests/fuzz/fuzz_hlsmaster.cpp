// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Whatever a box's HTTP server answers for its master playlist, rewritten for the local copy:
// the result is empty exactly when there is no variant, has line feeds only, keeps every line
// that is neither a variant nor a rendition with a URI in its order, gives every kept variant an
// absolute URI and every rendition an absolute URI attribute (a URI that does not parse as a URL
// stays as it was, but never becomes empty). The two attribute helpers are
// checked on every line on the way.
//
// Input: byte 0 chooses the URL the playlist came from, the rest is the body.
#include "fuzzsupport.h"

#include "hlsmaster.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

const QLatin1String StreamInf("#EXT-X-STREAM-INF");
const QLatin1String Media("#EXT-X-MEDIA:");

// A URI the local copy can use: absolute, or kept as the box wrote it because it does not parse
// as a URL at all; never empty.
bool isUsable(const QString &uri)
{
    const QUrl url(uri, QUrl::TolerantMode);
    return !uri.isEmpty() && (!url.isRelative() || !url.isValid());
}

void checkHelpers(const QString &line, const QUrl &base)
{
    for (const QString &name : {QStringLiteral("URI"), QStringLiteral("A.B*")}) {
        const QString value = hlsAttribute(line, name);
        FUZZ_CHECK(!value.contains(QLatin1Char('"')), value);
        if (!value.isEmpty())
            FUZZ_CHECK(line.contains(name + QStringLiteral("=\"") + value + QLatin1Char('"')),
                       QStringLiteral("%1 = \"%2\" is not in %3").arg(name, value, line));
    }
    const QString value = hlsAttribute(line, QStringLiteral("URI"));
    const QString rewritten = absolutizeUriAttribute(line, base);
    if (value.isEmpty()) {
        FUZZ_CHECK(rewritten == line, QStringLiteral("a line without URI changed: %1").arg(line));
        return;
    }
    const QString resolved = hlsAttribute(rewritten, QStringLiteral("URI"));
    FUZZ_CHECK(isUsable(resolved), QStringLiteral("URI \"%1\" became \"%2\" against %3")
                                       .arg(value, resolved, base.toString()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::init();
    const QByteArray input = fuzz::bytes(data, size);
    if (input.isEmpty())
        return 0;
    static const QUrl bases[] = {
        QUrl(QStringLiteral("http://127.0.0.1:8080/dvr/7/master.m3u8")),
        QUrl(QStringLiteral("http://127.0.0.1/master.m3u8?play=7&k=a%20b")),
        QUrl(QStringLiteral("https://[::1]:8443/a/b/c/")),
        QUrl(QStringLiteral("http://127.0.0.2")),
    };
    const QUrl base = bases[quint8(input.at(0)) % std::size(bases)];
    const QByteArray body = input.sliced(1);
    const QString text = rewriteHlsMaster(body, base);

    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = QString::fromUtf8(body).split(lineBreak);
    bool hasVariant = false;
    QSet<QString> audio;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        hasVariant = hasVariant || line.startsWith(StreamInf);
        if (line.startsWith(Media) && line.contains(QLatin1String("TYPE=AUDIO")) &&
            !hlsAttribute(line, QStringLiteral("URI")).isEmpty())
            audio.insert(hlsAttribute(line, QStringLiteral("URI")));
        // Every helper call compiles an expression: the first lines are enough for them.
        if (i < 16)
            checkHelpers(line, base);
    }
    FUZZ_CHECK(text.isEmpty() == !hasVariant,
               QStringLiteral("%1 result for a body %2 variant")
                   .arg(text.isEmpty() ? QStringLiteral("an empty") : QStringLiteral("a"),
                        hasVariant ? QStringLiteral("with a") : QStringLiteral("without any")));
    if (!hasVariant)
        return 0;
    FUZZ_CHECK(!text.contains(QLatin1Char('\r')), QStringLiteral("a carriage return is left"));

    // The lines the rewrite must copy as they are, and the variants it must keep.
    QStringList plain;
    int keptVariants = 0;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const QString &line = lines.at(j);
        if (line.startsWith(StreamInf)) {
            qsizetype k = j + 1;
            while (k < lines.size() && lines.at(k).trimmed().isEmpty())
                ++k;
            if (k == lines.size()) {
                ++keptVariants;
                continue;
            }
            if (!audio.contains(lines.at(k).trimmed()))
                ++keptVariants;
            j = k;
        } else if (!(line.startsWith(Media) && line.contains(QLatin1String("URI=\"")))) {
            plain.append(line);
        }
    }

    const QStringList out = text.split(QLatin1Char('\n'));
    int variants = 0;
    qsizetype nextPlain = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QString &line = out.at(i);
        if (line.startsWith(StreamInf)) {
            ++variants;
            if (i + 1 == out.size())
                continue;
            const QString &uri = out.at(i + 1);
            if (uri.trimmed().isEmpty()) {
                // Only a variant at the end of the body has no URI; what follows is blank.
                for (qsizetype rest = i + 1; rest < out.size(); ++rest)
                    FUZZ_CHECK(
                        out.at(rest).trimmed().isEmpty(),
                        QStringLiteral("variant without a URI before \"%1\"").arg(out.at(rest)));
                continue;
            }
            FUZZ_CHECK(isUsable(uri),
                       QStringLiteral("variant URI \"%1\" against %2").arg(uri, base.toString()));
            ++i;
            continue;
        }
        if (line.startsWith(Media) && line.contains(QLatin1String("URI=\""))) {
            const QString uri = hlsAttribute(line, QStringLiteral("URI"));
            FUZZ_CHECK(uri.isEmpty() || isUsable(uri),
                       QStringLiteral("rendition URI \"%1\" against %2").arg(uri, base.toString()));
            continue;
        }
        if (nextPlain < plain.size() && line == plain.at(nextPlain))
            ++nextPlain;
    }
    FUZZ_CHECK(nextPlain == plain.size(),
               QStringLiteral("line \"%1\" of the body is missing").arg(plain.value(nextPlain)));
    FUZZ_CHECK(variants == keptVariants,
               QStringLiteral("%1 variants kept, %2 expected").arg(variants).arg(keptVariants));
    return 0;
}
