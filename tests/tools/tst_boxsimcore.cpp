// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The stand-in box's pure parts: Range answers, the download path rules, the list entry built
// from a recording's metadata, the command line's test switches and the journal's fields.
#include <boxconfig.h>
#include <boxjournal.h>
#include <boxserver.h>
#include <boxstorage.h>
#include <byterange.h>
#include <imgr.h>
#include <svp.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using Kind = ByteRange::Kind;

namespace {

// Builds a QStringList from C string literals decoded as UTF-8, so the switch tables below can
// list command-line words briefly, e.g. args({"--delay", "PLAY_POS:700"}) gives two entries.
QStringList args(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

} // namespace
// QTest data columns need a registered metatype, so without this declaration ByteRange::Kind could
// not be used in addColumn or QFETCH in rangeAnswers.
Q_DECLARE_METATYPE(ByteRange::Kind)

class TestBoxSimCore : public QObject
{
    Q_OBJECT

private slots:
    // Each slot with a _data partner runs once per row that the partner adds; contentRangeTexts
    // and journalLines check fixed cases inline.
    void rangeAnswers_data();
    void rangeAnswers();
    void contentRangeTexts();
    void downloadPaths_data();
    void downloadPaths();
    void listEntries_data();
    void listEntries();
    void testSwitches_data();
    void testSwitches();
    void badSwitches_data();
    void badSwitches();
    void journalLines();
    void discoveryAnswers_data();
    void discoveryAnswers();
};

// One row per Range header against a body size, giving the kind and, for Partial answers only, the
// inclusive first and last byte; the first and last columns of the other rows are never read.
void TestBoxSimCore::rangeAnswers_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");

    // With no header, answerRange must treat the request as one for the whole body.
    QTest::newRow("no header") << QByteArray() << qint64(100) << Kind::Whole << 0ll << -1ll;
    QTest::newRow("first byte") << QByteArray("bytes=0-0") << 100ll << Kind::Partial << 0ll << 0ll;
    QTest::newRow("whole as range")
        << QByteArray("bytes=0-99") << 100ll << Kind::Partial << 0ll << 99ll;
    QTest::newRow("last byte inclusive")
        << QByteArray("bytes=99-99") << 100ll << Kind::Partial << 99ll << 99ll;
    // An open end runs to the last byte, so with size 100 "bytes=10-" gives 10..99.
    QTest::newRow("open end") << QByteArray("bytes=10-") << 100ll << Kind::Partial << 10ll << 99ll;
    QTest::newRow("end past the size is cut")
        << QByteArray("bytes=90-200") << 100ll << Kind::Partial << 90ll << 99ll;
    // A start equal to the size names no byte that exists, so the range cannot be met, unlike
    // 99-99, which is the last byte.
    QTest::newRow("start at the size")
        << QByteArray("bytes=100-") << 100ll << Kind::Unsatisfiable << 0ll << -1ll;
    QTest::newRow("start past the size")
        << QByteArray("bytes=150-160") << 100ll << Kind::Unsatisfiable << 0ll << -1ll;
    // A suffix counts back from the end: with size 100, "-10" gives first 100-10 = 90 and last 99;
    // a suffix of 200 is cut to the whole body, 0..99.
    QTest::newRow("suffix") << QByteArray("bytes=-10") << 100ll << Kind::Partial << 90ll << 99ll;
    QTest::newRow("suffix longer than the body")
        << QByteArray("bytes=-200") << 100ll << Kind::Partial << 0ll << 99ll;
    // A zero-length suffix or any range over an empty body has no bytes to send, so these rows
    // expect Unsatisfiable rather than Whole.
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 100ll << Kind::Unsatisfiable << 0ll
                                  << -1ll;
    QTest::newRow("empty body") << QByteArray("bytes=0-") << 0ll << Kind::Unsatisfiable << 0ll
                                << -1ll;
    QTest::newRow("suffix of an empty body")
        << QByteArray("bytes=-5") << 0ll << Kind::Unsatisfiable << 0ll << -1ll;
    // The unit name is matched without regard to case, and spaces around the numbers and the dash
    // are accepted.
    QTest::newRow("unit in capitals")
        << QByteArray("Bytes=1-2") << 100ll << Kind::Partial << 1ll << 2ll;
    QTest::newRow("spaces") << QByteArray(" bytes= 1 - 2 ") << 100ll << Kind::Partial << 1ll << 2ll;
    // Headers that cannot be read as one byte range fall back to the whole body rather than an
    // error: a reversed range, several ranges, another unit, a missing dash, letters, a sign, a
    // number too big for qint64 or a unit alone.
    QTest::newRow("end before start")
        << QByteArray("bytes=5-4") << 100ll << Kind::Whole << 0ll << -1ll;
    QTest::newRow("several ranges")
        << QByteArray("bytes=0-1,5-6") << 100ll << Kind::Whole << 0ll << -1ll;
    QTest::newRow("other unit") << QByteArray("items=0-1") << 100ll << Kind::Whole << 0ll << -1ll;
    QTest::newRow("no dash") << QByteArray("bytes=12") << 100ll << Kind::Whole << 0ll << -1ll;
    QTest::newRow("letters") << QByteArray("bytes=a-b") << 100ll << Kind::Whole << 0ll << -1ll;
    QTest::newRow("sign") << QByteArray("bytes=+1-2") << 100ll << Kind::Whole << 0ll << -1ll;
    QTest::newRow("overflow") << QByteArray("bytes=99999999999999999999-") << 100ll << Kind::Whole
                              << 0ll << -1ll;
    QTest::newRow("just the unit") << QByteArray("bytes=") << 100ll << Kind::Whole << 0ll << -1ll;
}

// Only Partial answers carry meaningful bounds, so first, last and the length, which must equal
// last - first + 1, are compared just for that kind.
void TestBoxSimCore::rangeAnswers()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, size);
    QFETCH(Kind, kind);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    const ByteRange range = answerRange(header, size);
    QCOMPARE(range.kind, kind);
    if (kind == Kind::Partial) {
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
        QCOMPARE(range.length(), last - first + 1);
    }
}

void TestBoxSimCore::contentRangeTexts()
{
    QCOMPARE(contentRange(answerRange("bytes=0-0", 100), 100), QByteArray("bytes 0-0/100"));
    QCOMPARE(contentRange(answerRange("bytes=-10", 100), 100), QByteArray("bytes 90-99/100"));
    QCOMPARE(contentRange(answerRange("bytes=100-", 100), 100), QByteArray("bytes */100"));
}

// Each path is tried against a storage tree built freshly for the row; only a path naming an
// existing plain file inside the storage resolves, and anything else must yield an empty string.
void TestBoxSimCore::downloadPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved"); // relative to the storage; empty: refused

    QTest::newRow("file") << QStringLiteral("rec/video1") << QStringLiteral("rec/video1");
    QTest::newRow("metadata") << QStringLiteral("rec/sv_metadata.db")
                              << QStringLiteral("rec/sv_metadata.db");
    // A missing file and a folder are refused just as unsafe paths are, so callers can treat any
    // empty result as a refusal.
    QTest::newRow("missing") << QStringLiteral("rec/audio9") << QStringLiteral("");
    QTest::newRow("folder") << QStringLiteral("rec") << QStringLiteral("");
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QStringLiteral("");
    QTest::newRow("parent") << QStringLiteral("../outside") << QStringLiteral("");
    // Paths are not normalised before checking: ".." or "." segments, doubled slashes, backslashes
    // and drive letters are refused even when they would lead back to a valid file.
    QTest::newRow("parent inside") << QStringLiteral("rec/../rec/video1") << QStringLiteral("");
    QTest::newRow("dot") << QStringLiteral("rec/./video1") << QStringLiteral("");
    QTest::newRow("double slash") << QStringLiteral("rec//video1") << QStringLiteral("");
    QTest::newRow("backslash") << QStringLiteral("rec\\video1") << QStringLiteral("");
    QTest::newRow("drive letter") << QStringLiteral("C:/rec/video1") << QStringLiteral("");
    // escape is a symbolic link from inside the storage to a file beside it, so the check must
    // follow links; alias points at rec/video1 and is accepted because its target stays inside.
    QTest::newRow("link out of the storage") << QStringLiteral("rec/escape") << QStringLiteral("");
    QTest::newRow("link inside the storage")
        << QStringLiteral("rec/alias") << QStringLiteral("rec/video1");
}

// Builds storage/rec with video1 and sv_metadata.db, puts a file named outside next to storage,
// then adds the two links, before loading the storage and resolving the row's path.
void TestBoxSimCore::downloadPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("storage"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/rec")));
    for (const QString &name :
         {QStringLiteral("storage/rec/video1"), QStringLiteral("storage/rec/sv_metadata.db"),
          QStringLiteral("outside")}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each file gets one byte so that it exists and is not empty.
        f.write("x");
    }
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("outside")), root + QStringLiteral("/rec/escape")));
    QVERIFY(QFile::link(root + QStringLiteral("/rec/video1"), root + QStringLiteral("/rec/alias")));

    // Links are made before load so the storage sees the finished tree.
    BoxStorage storage;
    QString error;
    QVERIFY(storage.load(root, &error)); // rec has no readable metadata: no recordings
    QVERIFY(storage.recordings().isEmpty());
    // The expected path is built from storage.root() rather than from root, so the comparison uses
    // whatever form of the root the storage keeps; an empty resolved column stays an empty
    // QString.
    const QString expected =
        resolved.isEmpty() ? QString() : QDir(storage.root()).filePath(resolved);
    QCOMPARE(storage.resolveDownload(path), expected);
}

// Each row gives a recording's info and state JSON, whether it has a poster and its stored
// position; expected lists only the members that must appear with those values, and absent lists
// keys that must be missing, so other members are not checked.
void TestBoxSimCore::listEntries_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("poster");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("expected"); // the members that must be there, with values
    QTest::addColumn<QStringList>("absent");

    // The full row expects program fields copied through, num_seconds from the state, channel
    // numbers and protocol from the channel id, and paths built from the basename, the drive
    // prefix and the poster base plus the play id.
    QTest::newRow("full")
        << QByteArray(R"({"program":{"name":"News","title":"Late","description":"d",)"
                      R"("season_num":3,"episode_num":"12","start_time":1700000000,)"
                      R"("duration":1800},"channel":{"id":"3000000000007005"}})")
        << QByteArray(R"({"num_seconds":1795})") << true << 0
        << QByteArray(R"({"name":"News","title":"Late","description":"d","season_num":3,)"
                      R"("episode_num":"12","start_time":1700000000,"duration":1800,)"
                      R"("num_seconds":1795,"chan_major":7,"chan_minor":5,"protocol":"ATSC-3",)"
                      R"("play_id":4,"record_id":1004,"position":0,)"
                      R"("thumb_name":"thumbnails/rec_1004.jpg","poster":"http://box/poster/4",)"
                      R"("drive_path":"/media/store/rec_4","num_bytes":123})")
        << QStringList();
    // An ISO start time must come out as whole seconds since the epoch, and without a poster,
    // duration, title or num_seconds those keys must be left out rather than written as empty
    // values.
    QTest::newRow("iso start, milliseconds, ATSC 1")
        << QByteArray(R"({"program":{"name":"A","start_time":"2023-11-14T22:13:20Z"},)"
                      R"("channel":{"id":"1000000000002001"}})")
        << QByteArray(R"({"position":42})") << false << 42
        << QByteArray(R"({"start_time":1700000000,"chan_major":2,"chan_minor":1,)"
                      R"("protocol":"ATSC-1","position":42})")
        << QStringList{QStringLiteral("poster"), QStringLiteral("num_seconds"),
                       QStringLiteral("duration"), QStringLiteral("title")};
    // A numeric start time given as a string of milliseconds is reduced to seconds: 1700000000000
    // / 1000 = 1700000000; with no channel, no channel members appear.
    QTest::newRow("start time in milliseconds")
        << QByteArray(R"({"program":{"name":"A","start_time":"1700000000000"}})") << QByteArray()
        << false << 0 << QByteArray(R"({"start_time":1700000000})")
        << QStringList{QStringLiteral("chan_major"), QStringLiteral("protocol")};
    // An unreadable start time or channel id drops those members instead of failing, while
    // position is still written.
    QTest::newRow("unreadable start time and channel")
        << QByteArray(R"({"program":{"name":"A","start_time":"soon"},"channel":{"id":"zz"}})")
        << QByteArray() << false << 0 << QByteArray(R"({"position":0})")
        << QStringList{QStringLiteral("start_time"), QStringLiteral("chan_major")};
}

void TestBoxSimCore::listEntries()
{
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, state);
    QFETCH(bool, poster);
    QFETCH(int, position);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, absent);

    // The ids, basename, byte count and poster flag are fixed so the expected paths can be written
    // out in the rows, e.g. "/media/store/" + "rec_4".
    BoxRecording r;
    r.playId = 4;
    r.recordId = 1004;
    r.basename = QStringLiteral("rec_4");
    r.info = QJsonDocument::fromJson(info).object();
    // An empty state array parses to a null document, whose object() is empty, so rows without
    // state test an entry built from info alone.
    r.state = QJsonDocument::fromJson(state).object();
    r.position = position;
    r.numBytes = 123;
    r.hasPoster = poster;
    const QJsonObject entry =
        listEntry(r, QStringLiteral("/media/store/"), QStringLiteral("http://box/poster/"));
    const QJsonObject want = QJsonDocument::fromJson(expected).object();
    // If expected were malformed JSON, want would be empty and the loop below would check nothing,
    // so an empty want fails the row instead.
    QVERIFY(!want.isEmpty());
    // On a mismatch the message names the key and prints the whole entry compactly to show what
    // was produced.
    for (auto it = want.begin(); it != want.end(); ++it)
        QVERIFY2(
            entry.value(it.key()) == it.value(),
            qPrintable(it.key() + QStringLiteral(": ") +
                       QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact))));
    for (const QString &key : absent)
        QVERIFY2(!entry.contains(key), qPrintable(key));
}

// Each row's check string says which config fields to print and how; testSwitches rebuilds the
// same text from the parsed BoxConfig and compares it.
void TestBoxSimCore::testSwitches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("check");

    QTest::newRow("storage and port") << args({"--storage", "/srv/rec", "--http-port", "8080"})
                                      << QStringLiteral("storage=/srv/rec http=8080");
    // Per these rows, an api can be named in full, by a short name or by number, followed by a
    // colon and the status to answer with; the check string pairs each api code with that status.
    QTest::newRow("refuse by name")
        << args({"--refuse", "DVR_START:16"}) << QStringLiteral("refuse 2=16");
    QTest::newRow("refuse by short name and number")
        << args({"--refuse", "download:22", "--refuse", "1:4"})
        << QStringLiteral("refuse 18=22 1=4");
    QTest::newRow("delay") << args({"--delay", "PLAY_POS:700"}) << QStringLiteral("delay 4=700");
    QTest::newRow("silent") << args({"--silent", "STOP"}) << QStringLiteral("silent 3");
    QTest::newRow("download faults")
        << args({"--chunk-bytes", "1048576", "--wrong-size", "video1.ts"})
        << QStringLiteral("chunk=1048576 wrong=video1.ts");
    // --fault-api may repeat and collects a set; the expected codes are listed in ascending order
    // because the test sorts them.
    QTest::newRow("fault scope") << args({"--tcp-fault", "reset", "--fault-api", "DOWNLOAD",
                                          "--fault-api", "STOP", "--fault-after", "3"})
                                 << QStringLiteral("scope reset apis=3,18 after=3");
    // Options not given keep their defaults, so this row also expects an empty start url and
    // instance 7.
    QTest::newRow("huge master") << args({"--master-fault", "huge", "--master-bytes", "5000000"})
                                 << QStringLiteral("master=4 url= instance=7 bytes=5000000");
    QTest::newRow("master and start")
        << args({"--master-fault", "media", "--start-url", "none", "--instance", "9"})
        << QStringLiteral("master=1 url=none instance=9");
}

// A program name is put in front of the switches because the parser is given a whole argument list
// including argv[0].
void TestBoxSimCore::testSwitches()
{
    QFETCH(QStringList, args);
    QFETCH(QString, check);
    BoxConfig c;
    QString error;
    QVERIFY2(parseBoxConfig(QStringList{QStringLiteral("boxsim")} + args, &c, &error),
             qPrintable(error));
    QString got;
    // The prefix of the check string picks which fields to print, so a row only exercises the part
    // of BoxConfig that its switches touch.
    if (check.startsWith(QLatin1String("storage")))
        got = QStringLiteral("storage=%1 http=%2").arg(c.storage).arg(c.httpPort);
    else if (check.startsWith(QLatin1String("refuse"))) {
        got = QStringLiteral("refuse");
        // The codes are tried in the fixed order 2, 18, 1 so the output does not depend on the
        // hash order of c.refuse; absent codes print nothing.
        for (const quint16 api : {2, 18, 1})
            if (c.refuse.contains(api))
                got += QStringLiteral(" %1=%2").arg(api).arg(c.refuse.value(api));
    } else if (check.startsWith(QLatin1String("delay")))
        got = QStringLiteral("delay 4=%1").arg(c.delayMs.value(4));
    else if (check.startsWith(QLatin1String("silent")))
        got = c.silent == QSet<quint16>{3} ? QStringLiteral("silent 3") : QString();
    else if (check.startsWith(QLatin1String("scope"))) {
        // faultApis is a set without a defined order, so its values are sorted before being
        // joined, giving "3,18" for STOP and DOWNLOAD.
        QList<quint16> apis = c.faultApis.values();
        std::sort(apis.begin(), apis.end());
        QStringList codes;
        for (const quint16 api : apis)
            codes << QString::number(api);
        got = QStringLiteral("scope %1 apis=%2 after=%3")
                  .arg(c.tcpFault == BoxConfig::TcpFault::Reset ? QStringLiteral("reset")
                                                                : QStringLiteral("other"))
                  .arg(codes.join(QLatin1Char(',')))
                  .arg(c.faultAfter);
    } else if (check.startsWith(QLatin1String("chunk")))
        got = QStringLiteral("chunk=%1 wrong=%2").arg(c.chunkBytes).arg(c.wrongSizeFile);
    else
        got = QStringLiteral("master=%1 url=%2 instance=%3")
                  .arg(int(c.masterFault))
                  .arg(c.startUrl)
                  .arg(c.instance) +
              (check.contains(QLatin1String("bytes="))
                   ? QStringLiteral(" bytes=%1").arg(c.masterBytes)
                   : QString());
    QCOMPARE(got, check);
}

// Each row must make parsing fail; error is only the start of the message, since the parser may
// add details after it.
void TestBoxSimCore::badSwitches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown api") << args({"--refuse", "DVR_FLY:3"})
                                 << QStringLiteral("bad --refuse");
    QTest::newRow("no status") << args({"--refuse", "DVR_START"}) << QStringLiteral("bad --refuse");
    QTest::newRow("negative delay")
        << args({"--delay", "START:-5"}) << QStringLiteral("bad --delay");
    QTest::newRow("unknown silent")
        << args({"--silent", "nothing"}) << QStringLiteral("bad --silent");
    QTest::newRow("master fault") << args({"--master-fault", "maybe"})
                                  << QStringLiteral("unknown --master-fault");
    QTest::newRow("http port") << args({"--http-port", "70000"})
                               << QStringLiteral("bad --http-port");
    QTest::newRow("chunk") << args({"--chunk-bytes", "-1"}) << QStringLiteral("bad --chunk-bytes");
    QTest::newRow("fault api") << args({"--fault-api", "nothing"})
                               << QStringLiteral("bad --fault-api");
    // Out-of-range numbers for some options share one generic message rather than naming the
    // option.
    QTest::newRow("fault after") << args({"--fault-after", "-1"})
                                 << QStringLiteral("a numeric option is out of range");
    QTest::newRow("answer magic") << args({"--answer-magic", "SVn"})
                                  << QStringLiteral("--answer-magic takes 4 characters");
    QTest::newRow("answer count") << args({"--answer-count", "0"})
                                  << QStringLiteral("a numeric option is out of range");
    QTest::newRow("master bytes") << args({"--master-bytes", "x"})
                                  << QStringLiteral("bad --master-bytes");
}

void TestBoxSimCore::badSwitches()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    BoxConfig c;
    QString text;
    // The failure result is checked first; the message is printed if its start does not match.
    QVERIFY(!parseBoxConfig(QStringList{QStringLiteral("boxsim")} + args, &c, &text));
    QVERIFY2(text.startsWith(error), qPrintable(text));
}

// svpLine writes transport, api name, the four header numbers, the number passed in and the
// payload with unsafe bytes percent-encoded, so a space becomes %20 and a percent sign %25.
void TestBoxSimCore::journalLines()
{
    BoxRequest request;
    request.header = SvpHeader(SVP_API_FILE_DOWNLOAD, "id", 1, 2, 3, 4);
    request.payload = R"({"length":4194304,"offset":0,"path":"rec 1/video1%"})";
    QCOMPARE(
        BoxJournal::svpLine(request, 0, true),
        QStringLiteral(
            R"(tcp FILE_DOWNLOAD 1 2 3 4 0 {"length":4194304,"offset":0,"path":"rec%201/video1%25"})"));
    // An api code with no known name is printed as its number, an empty payload as "-", and
    // passing false here yields "none" in the field where the first line shows 0.
    request.overUdp = true;
    request.header.api = 77;
    request.payload.clear();
    QCOMPARE(BoxJournal::svpLine(request, 5, false), QStringLiteral("udp 77 1 2 3 4 none -"));
    // field escapes line breaks, control bytes and every byte of a non-ASCII UTF-8 character as
    // %XX, keeping plain ASCII as it is.
    QCOMPARE(BoxJournal::field(QByteArray("a\nb\x01\xc3\xa9")), QStringLiteral("a%0Ab%01%C3%A9"));
}

// One box answering as many: each answer its own id, counted up from the configured one in
// hexadecimal, with a name of its own; the magic as configured.
void TestBoxSimCore::discoveryAnswers_data()
{
    // Rows give extra switches, which answer to ask for, the magic expected in its first four
    // bytes and the id and name expected after parsing.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");

    // Index 0 is the box itself, with the configured id and the plain name; later answers add the
    // index to the id and 1 to the name's number.
    QTest::newRow("the box itself") << QStringList() << 0 << QByteArray("SVnv") << "001122334455"
                                    << "Norvale Box";
    QTest::newRow("the second") << QStringList() << 1 << QByteArray("SVnv") << "001122334456"
                                << "Norvale Box 2";
    // Counting is done on the id as a hexadecimal number, so 0xff + 1 carries into 0x100 rather
    // than appending digits.
    QTest::newRow("past a hex digit")
        << args({"--id", "0000000000ff"}) << 1 << QByteArray("SVnv") << "000000000100"
        << "Norvale Box 2";
    // Index 499 adds 499 to 0x...455: 0x455 + 499 = 1109 + 499 = 1608 = 0x648, and the name takes
    // 499 + 1 = 500.
    QTest::newRow("the five hundredth")
        << QStringList() << 499 << QByteArray("SVnv") << "001122334648"
        << "Norvale Box 500";
    QTest::newRow("wrong magic") << args({"--answer-magic", "SVrp"}) << 0 << QByteArray("SVrp")
                                 << "001122334455"
                                 << "Norvale Box";
}

// Builds a BoxServer from the parsed config and checks one discovery answer's size, magic, id,
// name and address.
void TestBoxSimCore::discoveryAnswers()
{
    QFETCH(QStringList, args);
    QFETCH(int, index);
    QFETCH(QByteArray, magic);
    BoxConfig c;
    QString error;
    QVERIFY2(parseBoxConfig(QStringList{QStringLiteral("boxsim")} + args, &c, &error),
             qPrintable(error));
    const BoxServer box(c);
    QByteArray answer = box.discoveryAnswer(index);
    // The answer has a fixed length of 92 bytes regardless of index or magic.
    QCOMPARE(answer.size(), 92);
    QCOMPARE(answer.left(4), magic);
    // After the magic is checked it is overwritten with "SVnv" so parseImgr reads the rest of the
    // answer, which lets the wrong-magic row still check the id and name.
    answer.replace(0, 4, "SVnv");
    imgr::ImgrMsg msg;
    QVERIFY(imgr::parseImgr(answer, msg));
    // QTEST compares against the current row's column of that name; fixedText reads the text out
    // of the message's fixed-size field.
    QTEST(fixedText(msg.id), "id");
    QTEST(fixedText(msg.name), "name");
    QCOMPARE(fixedText(msg.ip), QStringLiteral("127.0.0.2"));
}

// Runs the tests without a GUI application, as nothing here needs one.
QTEST_GUILESS_MAIN(TestBoxSimCore)
#include "tst_boxsimcore.moc"
