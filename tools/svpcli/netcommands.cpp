// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "netcommands.h"

#include <deviceidentity.h>
#include <remotedownload.h>
#include <remoterecordingsmodel.h>
#include <svp.h>
#include <svptransport.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

namespace svpcli {

namespace {

// One field of a row on one line: tabs, line breaks and other control characters become spaces.
QString cell(const QVariant &value)
{
    // Dates print as ISO 8601; other values go through QVariant::toString, which gives an empty
    // field for types it cannot convert.
    QString text = value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(Qt::ISODate)
                                                          : value.toString();
    // Tab and newline are control characters too, so afterwards no field holds a column separator
    // or line break and every row stays on one tab-separated line.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

// Unlike main's readNumber this takes only decimal and refuses port 0; the option always has a
// value because portOption gives it a default.
bool readPort(const QCommandLineParser &parser, quint16 *port, QTextStream &err)
{
    bool ok = false;
    const uint value = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || value == 0 || value > 0xffff) {
        err << "svpcli: bad --port: " << parser.value(QStringLiteral("port")) << Qt::endl;
        return false;
    }
    *port = quint16(value);
    return true;
}

QCommandLineOption portOption()
{
    return {QStringLiteral("port"), QStringLiteral("SVP port."), QStringLiteral("n"),
            QString::number(SVP_PORT)};
}

// The box's list through the model's own worker; false after printing why.
bool fetchList(const QString &host, quint16 port, QList<RemoteRecording> *rows, QTextStream &err)
{
    const RemoteRecordingsModel::Result result =
        RemoteRecordingsModel::fetchDvrList(host, DeviceIdentity().idBytes(), 1, port);
    // On failure the result's error text is printed after the "svpcli: " prefix and rows is left
    // untouched.
    if (!result.ok) {
        err << "svpcli: " << result.error << Qt::endl;
        return false;
    }
    *rows = result.recordings;
    return true;
}

} // namespace

QStringList listColumns()
{
    // Columns are the role names from NameRole through NumBytesRole inclusive, walked by integer,
    // so every role in that span becomes a column and a role without a name gives an empty one.
    const QHash<int, QByteArray> &names = RemoteRecordingsModel::roleNameTable();
    QStringList columns;
    for (int role = RemoteRecordingsModel::NameRole; role <= RemoteRecordingsModel::NumBytesRole;
         ++role)
        columns << QString::fromLatin1(names.value(role));
    return columns;
}

int runList(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("host"), QStringLiteral("Box address."));
    parser.addOption(portOption());
    if (!parser.parse(arguments)) {
        err << "svpcli: " << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.positionalArguments().size() != 1) {
        err << "svpcli: list needs a host" << Qt::endl;
        return 2;
    }
    quint16 port = SVP_PORT;
    if (!readPort(parser, &port, err))
        return 2;

    QList<RemoteRecording> rows;
    if (!fetchList(parser.positionalArguments().constFirst(), port, &rows, err))
        return 1;

    // The rows as the model holds them: a header of the role names, then one line per row.
    const QStringList columns = listColumns();
    // The "# " prefix sets the header apart from the data rows.
    out << "# " << columns.join(QLatin1Char('\t')) << Qt::endl;
    for (const RemoteRecording &row : std::as_const(rows)) {
        QStringList fields;
        // Each column is looked up by its role name in the row's map; a name absent from it gives
        // an empty cell.
        const QVariantMap map = RemoteRecordingsModel::recordingMap(row);
        for (const QString &column : columns)
            fields << cell(map.value(column));
        out << fields.join(QLatin1Char('\t')) << Qt::endl;
    }
    return 0;
}

int runDownload(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("host"), QStringLiteral("Box address."));
    parser.addPositionalArgument(QStringLiteral("basename"),
                                 QStringLiteral("The recording's folder name on the box."));
    parser.addOption(
        {QStringLiteral("library"), QStringLiteral("The library folder."), QStringLiteral("dir")});
    parser.addOption(portOption());
    if (!parser.parse(arguments)) {
        err << "svpcli: " << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.positionalArguments().size() != 2 || !parser.isSet(QStringLiteral("library"))) {
        err << "svpcli: download needs a host, a folder name and --library" << Qt::endl;
        return 2;
    }
    quint16 port = SVP_PORT;
    if (!readPort(parser, &port, err))
        return 2;
    const QString host = parser.positionalArguments().at(0);
    const QString basename = parser.positionalArguments().at(1);

    // The size and the name come from the box's list, as in the program.
    QList<RemoteRecording> rows;
    if (!fetchList(host, port, &rows, err))
        return 1;
    const RemoteRecording *row = nullptr;
    // The first row whose folder name matches exactly is used; row points into rows, which
    // outlives every use below.
    for (const RemoteRecording &r : std::as_const(rows)) {
        if (r.driveBasename == basename) {
            row = &r;
            break;
        }
    }
    if (!row) {
        err << "svpcli: " << host << " lists no recording in a folder named " << basename
            << Qt::endl;
        return 1;
    }

    // The download reads the library folder from a settings object's "libraryRoot".
    QObject settings;
    // A relative --library is made absolute against the current directory before it becomes a file
    // URL.
    settings.setProperty(
        "libraryRoot",
        QUrl::fromLocalFile(QFileInfo(parser.value(QStringLiteral("library"))).absoluteFilePath()));
    DeviceIdentity identity;
    RemoteDownload download(&identity, &settings);
    download.setSvpPort(port);

    // -1 means neither finishedOk nor error arrived; it is reported as exit 1.
    int failed = -1;
    int shownPercent = -1;
    const QString name = row->name.isEmpty() ? basename : row->name;
    QObject::connect(&download, &RemoteDownload::progressChanged, [&] {
        // A line is written only while active and only when progress()/10 changes, so repeated
        // signals within one step print nothing.
        const int percent = download.progress() / 10;
        if (!download.active() || percent == shownPercent)
            return;
        shownPercent = percent;
        err << "svpcli: downloading " << name << ": " << percent << "%" << Qt::endl;
    });
    QObject::connect(&download, &RemoteDownload::downloaded, [&](const QString &path) {
        // Only the resulting paths go to out; progress and errors go to err, so out carries
        // nothing else.
        out << QDir::toNativeSeparators(path) << Qt::endl;
    });
    QObject::connect(&download, &RemoteDownload::finishedOk, [&] { failed = 0; });
    QObject::connect(&download, &RemoteDownload::error, [&](const QString &message) {
        err << "svpcli: " << message << Qt::endl;
        failed = 1;
    });
    // The name shown and handed on is the list's title, or the folder name when the box gives
    // none.
    download.download(host, basename, row->numBytes, name);
    // A refusal is reported at once; otherwise the end comes with the last activeChanged.
    if (download.active()) {
        QEventLoop loop;
        // The loop ends on the first activeChanged that leaves the download inactive.
        QObject::connect(&download, &RemoteDownload::activeChanged, &loop, [&] {
            if (!download.active())
                loop.quit();
        });
        loop.exec();
    }
    // The last outcome signal decides: 0 after finishedOk, 1 after error or when none came.
    return failed < 0 ? 1 : failed;
}

} // namespace svpcli
