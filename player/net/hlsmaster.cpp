// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "hlsmaster.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace {

const QString &attributePattern()
{
    static const QString pattern = QStringLiteral("%1=\"([^\"]*)\"");
    return pattern;
}

const QRegularExpression &lineBreak()
{
    static const QRegularExpression expression(QStringLiteral("\\r\\n|\\r|\\n"));
    return expression;
}

// A relative URI resolved against base; an absolute one as written. So is one that does not
// parse as a URL at all (an unusable host after "//", say): resolving it gives nothing, and an
// empty URI line would pair the variant with the next variant's URI.
QString absoluteUri(const QString &uri, const QUrl &base)
{
    const QUrl url(uri, QUrl::TolerantMode);
    if (!url.isRelative())
        return uri;
    const QString resolved = base.resolved(url).toString();
    return resolved.isEmpty() ? uri : resolved;
}

} // namespace

QString hlsAttribute(const QString &line, const QString &name)
{
    const QRegularExpression expression(attributePattern().arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch match = expression.match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString absolutizeUriAttribute(const QString &line, const QUrl &base)
{
    const QString value = hlsAttribute(line, QStringLiteral("URI"));
    if (value.isEmpty())
        return line;
    const QString resolved = absoluteUri(value, base);
    QString out = line;
    out.replace(QStringLiteral("URI=\"") + value + QLatin1Char('"'),
                QStringLiteral("URI=\"") + resolved + QLatin1Char('"'), Qt::CaseSensitive);
    return out;
}

QString rewriteHlsMaster(const QByteArray &body, const QUrl &base)
{
    const QStringList lines = QString::fromUtf8(body).split(lineBreak());
    const QLatin1String streamInf("#EXT-X-STREAM-INF");
    const QLatin1String media("#EXT-X-MEDIA:");

    bool isMaster = false;
    QSet<QString> audioUris;
    for (const QString &line : lines) {
        if (line.startsWith(streamInf))
            isMaster = true;
        if (line.startsWith(media) && line.contains(QLatin1String("TYPE=AUDIO"))) {
            const QString uri = hlsAttribute(line, QStringLiteral("URI"));
            if (!uri.isEmpty())
                audioUris.insert(uri);
        }
    }
    if (!isMaster)
        return QString();

    QStringList out;
    out.reserve(lines.size());
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const QString &line = lines.at(j);
        if (line.startsWith(streamInf)) {
            qsizetype k = j + 1;
            while (k < lines.size() && lines.at(k).trimmed().isEmpty())
                ++k;
            if (k >= lines.size()) {
                out << line;
                continue;
            }
            const QString uri = lines.at(k).trimmed();
            if (!audioUris.contains(uri)) {
                out << line;
                out << absoluteUri(uri, base);
            }
            j = k;
        } else if (line.startsWith(media) && line.contains(QLatin1String("URI=\""))) {
            out << absolutizeUriAttribute(line, base);
        } else {
            out << line;
        }
    }
    return out.join(QLatin1Char('\n'));
}

HlsMasterFetch fetchHlsMaster(const QUrl &url, int timeoutMs)
{
    HlsMasterFetch result;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        result.error = QStringLiteral("master playlist URL is not http or https");
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    // The network is read only while what arrived is unread: an oversized body stalls once it
    // holds twice the limit, however fast the box sends. (The stall comes somewhat before the
    // buffer is full, so the buffer must be larger than the limit for the check below to see it
    // crossed.)
    reply->setReadBufferSize(2 * HLS_MASTER_MAX_BYTES);

    bool tooLarge = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The announced length or the bytes so far, whichever tells first, end an oversized body.
    const auto checkSize = [&] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > HLS_MASTER_MAX_BYTES || reply->bytesAvailable() > HLS_MASTER_MAX_BYTES) {
            tooLarge = true;
            loop.quit();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, checkSize);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, checkSize);
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    if (tooLarge || (reply->isFinished() && reply->bytesAvailable() > HLS_MASTER_MAX_BYTES)) {
        reply->abort();
        result.error =
            QStringLiteral("master playlist larger than %1 bytes").arg(HLS_MASTER_MAX_BYTES);
    } else if (!reply->isFinished()) {
        reply->abort();
        result.error = QStringLiteral("master playlist fetch timed out after %1ms").arg(timeoutMs);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else {
        const QString text = rewriteHlsMaster(reply->readAll(), url);
        if (text.isEmpty()) {
            result.error = QStringLiteral("response was not an HLS master playlist");
        } else {
            result.ok = true;
            result.text = text;
        }
    }
    return result;
}
