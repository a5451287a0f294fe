// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "boxlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A list as a box sends it: every key the model reads, texts of a realistic length.
QByteArray makeBoxList(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        QJsonObject r;
        // Row i gets play_id i + 1 and record_id 100000 + i, so both stay unique across the list;
        // row 0 has play_id 1 and record_id 100000.
        r.insert(QStringLiteral("play_id"), i + 1);
        r.insert(QStringLiteral("record_id"), 100000 + i);
        // The name repeats every 700 rows, so a large list has many rows under one programme name;
        // rows 5 and 705 are both "Programme number 5".
        r.insert(QStringLiteral("name"), QStringLiteral("Programme number %1").arg(i % 700));
        r.insert(QStringLiteral("title"), QStringLiteral("Episode title %1").arg(i));
        r.insert(QStringLiteral("description"),
                 QStringLiteral("A description of recording %1, as long as a guide's usual "
                                "text about a programme: who is in it and what happens.")
                     .arg(i));
        r.insert(QStringLiteral("season_num"), 1 + i % 12);
        r.insert(QStringLiteral("episode_num"), 1 + i % 24);
        // Starts are an hour apart. The qint64 cast keeps i * 3600 from overflowing int once i
        // passes about 596,000.
        r.insert(QStringLiteral("start_time"), 1700000000 + qint64(i) * 3600);
        r.insert(QStringLiteral("duration"), 1800 + i % 5400);
        r.insert(QStringLiteral("num_seconds"), 1795 + i % 5400);
        r.insert(QStringLiteral("chan_major"), 2 + i % 60);
        r.insert(QStringLiteral("chan_minor"), 1 + i % 9);
        // Rows whose index is divisible by 3 get ATSC-3 and all others get ATSC-1, so rows 0, 3
        // and 6 are ATSC-3.
        r.insert(QStringLiteral("protocol"),
                 i % 3 ? QStringLiteral("ATSC-1") : QStringLiteral("ATSC-3"));
        r.insert(QStringLiteral("position"), i % 4000);
        r.insert(QStringLiteral("thumb_name"),
                 QStringLiteral("thumbnails/rec_%1.jpg").arg(100000 + i));
        r.insert(QStringLiteral("poster"),
                 QStringLiteral("http://127.0.0.1:8080/poster/%1").arg(i + 1));
        r.insert(QStringLiteral("drive_path"),
                 QStringLiteral("/media/store/rec_%1").arg(100000 + i));
        r.insert(QStringLiteral("num_bytes"), qint64(1500000000) + i);
        rows.append(r);
    }
    // The rows sit under the single key "recordings" with no whitespace; a count of 0 or less
    // gives an empty array.
    return QJsonDocument(QJsonObject{{QStringLiteral("recordings"), rows}})
        .toJson(QJsonDocument::Compact);
}
