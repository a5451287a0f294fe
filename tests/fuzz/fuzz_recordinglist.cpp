// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Whatever JSON (or not JSON) a box sends as its recording list: the parser never throws and
// every row it gives is built from one object of the list by the list's rules, so that a box
// cannot put a path into a folder name, a negative time into the list or a wrong version on a
// channel.
#include "fuzzsupport.h"

#include "recordinglist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The array the rows come from: the document's own, the first array member of an object, or
// the object alone.
QJsonArray listOf(const QJsonDocument &doc)
{
    if (doc.isArray())
        return doc.array();
    if (!doc.isObject())
        return {};
    const QJsonObject object = doc.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isArray())
            return it.value().toArray();
    }
    return QJsonArray{object};
}

// A text field as the list reads it: strings as they are, numbers as whole numbers.
bool textMatches(const QString &got, const QJsonValue &v)
{
    if (v.isString())
        return got == v.toString();
    if (v.isDouble()) {
        static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
        return integer.match(got).hasMatch();
    }
    return got.isEmpty();
}

void checkRow(const RemoteRecording &r, const QJsonObject &o)
{
    const QString where = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    for (const auto &[field, key] :
         {std::pair{&r.name, "name"}, std::pair{&r.title, "title"},
          std::pair{&r.description, "description"}, std::pair{&r.thumbName, "thumb_name"},
          std::pair{&r.posterUrl, "poster"}}) {
        FUZZ_CHECK(textMatches(*field, o.value(QLatin1String(key))),
                   QStringLiteral("%1 read as \"%2\" from %3")
                       .arg(QLatin1String(key), *field, where.left(300)));
    }

    const QJsonValue protocol = o.value(QLatin1String("protocol"));
    const QString protocolText = protocol.isString() ? protocol.toString() : QString();
    const int expectedAtsc = protocolText == QLatin1String("ATSC-3")   ? 3
                             : protocolText == QLatin1String("ATSC-1") ? 1
                                                                       : -1;
    FUZZ_CHECK(r.atscVersion == expectedAtsc,
               QStringLiteral("ATSC version %1 from %2").arg(r.atscVersion).arg(where.left(300)));

    // A channel is a positive major number, a minor number and perhaps the protocol text.
    if (!r.channel.isEmpty()) {
        static const QRegularExpression channel(
            QStringLiteral("^([1-9]\\d*)\\.-?\\d+( \\(.*\\))?$"),
            QRegularExpression::DotMatchesEverythingOption);
        const auto m = channel.match(r.channel);
        FUZZ_CHECK(m.hasMatch(), QStringLiteral("channel \"%1\"").arg(r.channel));
        if (protocol.isString() && !protocolText.isEmpty())
            FUZZ_CHECK(r.channel.endsWith(QStringLiteral(" (%1)").arg(protocolText)),
                       QStringLiteral("channel \"%1\" without its protocol").arg(r.channel));
    }
    if (o.value(QLatin1String("chan_major")).isUndefined())
        FUZZ_CHECK(r.channel.isEmpty(), QStringLiteral("channel without a major number"));

    FUZZ_CHECK(r.seasonEpisode.isEmpty() || (r.seasonEpisode.startsWith(QLatin1Char('S')) &&
                                             r.seasonEpisode.contains(QLatin1Char('E'))),
               r.seasonEpisode);
    if (o.value(QLatin1String("season_num")).isUndefined() ||
        o.value(QLatin1String("episode_num")).isUndefined())
        FUZZ_CHECK(r.seasonEpisode.isEmpty(),
                   QStringLiteral("\"%1\" with a number missing").arg(r.seasonEpisode));

    FUZZ_CHECK(!r.recordedAt.isValid() || r.recordedAt.toSecsSinceEpoch() >= 1,
               QStringLiteral("recorded at %1").arg(r.recordedAt.toSecsSinceEpoch()));

    // The folder name is the last part of drive_path and never a path itself.
    const QJsonValue drivePath = o.value(QLatin1String("drive_path"));
    FUZZ_CHECK(!r.driveBasename.contains(QLatin1Char('/')), r.driveBasename);
    if (drivePath.isString())
        FUZZ_CHECK(drivePath.toString().endsWith(r.driveBasename), r.driveBasename);
    else if (!drivePath.isDouble())
        FUZZ_CHECK(r.driveBasename.isEmpty(), r.driveBasename);

    // Whatever the box named it, a name the rules let through is a plain folder name.
    for (const FolderNameRules rules : {FolderNameRules::Portable, FolderNameRules::Windows}) {
        if (!folderNameProblem(r.driveBasename, rules).isEmpty())
            continue;
        FUZZ_CHECK(!r.driveBasename.isEmpty() && r.driveBasename != QLatin1String(".") &&
                       r.driveBasename != QLatin1String("..") &&
                       !r.driveBasename.contains(QLatin1Char('\\')) &&
                       r.driveBasename.toUtf8().size() <= 255,
                   QStringLiteral("folder name \"%1\" let through").arg(r.driveBasename));
        if (rules == FolderNameRules::Windows)
            FUZZ_CHECK(
                !r.driveBasename.contains(QRegularExpression(QStringLiteral("[<>:\"|?*]"))) &&
                    !r.driveBasename.endsWith(QLatin1Char('.')) &&
                    !r.driveBasename.endsWith(QLatin1Char(' ')),
                QStringLiteral("folder name \"%1\" let through for Windows").arg(r.driveBasename));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::init();
    const QByteArray input = fuzz::bytes(data, size);
    const QList<RemoteRecording> rows = parseRecordingList(input);

    QList<QJsonObject> objects;
    for (const QJsonValue &element : listOf(QJsonDocument::fromJson(input))) {
        if (element.isObject())
            objects.append(element.toObject());
    }
    FUZZ_CHECK(rows.size() == objects.size(),
               QStringLiteral("%1 rows from %2 objects").arg(rows.size()).arg(objects.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        checkRow(rows.at(i), objects.at(i));
    return 0;
}
