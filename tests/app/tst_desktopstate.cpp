// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// What Norplay tells the desktop, without a bus: the line a media control shows, which list
// describes the media, the media-player interface's status, metadata and positions, and when
// the screen is kept on.
#include "mpris.h"
#include "nowplaying.h"
#include "sleepinhibitor.h"

#include <QTest>

namespace {

QUrl media(const char *path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

// A NowPlaying that shows url. A lengthMs of -1 stands for a length not yet known, and the serial
// tells showings of the same media apart, which trackIdsDiffer relies on.
NowPlaying showing(const QUrl &url, qint64 lengthMs = -1, quint64 serial = 1)
{
    NowPlaying now;
    now.media = url;
    now.lengthMs = lengthMs;
    now.serial = serial;
    return now;
}

// A list row as the recording lookups take it, with the keys name and title.
QVariantMap row(const QString &name, const QString &title = QString())
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("title"), title}};
}

} // namespace

class TestDesktopState : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot feeds its namesake one row at a time through QFETCH.
    void displayTitle_data();
    void displayTitle();
    void recordingShowing_data();
    void recordingShowing();
    void playbackStatus_data();
    void playbackStatus();
    void metadata();
    void metadataOfNothing();
    void trackIdsDiffer();
    void acceptsPosition_data();
    void acceptsPosition();
    void keepsScreenOn_data();
    void keepsScreenOn();
};

// The expected titles join name and title with " – " and drop a blank or whitespace-only title.
// With neither, the title falls back on the media URL: the folder for a master.m3u8, otherwise the
// file name, local or network.
void TestDesktopState::displayTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QUrl>("media");
    QTest::addColumn<QString>("expected");

    const QUrl master = media("/lib/Evening News S1E2/master.m3u8");
    QTest::newRow("name and title") << "Evening News"
                                    << "Storm Special" << master << "Evening News – Storm Special";
    QTest::newRow("name only") << "Evening News"
                               << "" << master << "Evening News";
    QTest::newRow("title only") << ""
                                << "Storm Special" << master << "Storm Special";
    QTest::newRow("blank title") << "Evening News"
                                 << "  " << master << "Evening News";
    QTest::newRow("unknown recording: its folder") << ""
                                                   << "" << master << "Evening News S1E2";
    QTest::newRow("unknown playlist: its file") << ""
                                                << "" << media("/tmp/clip.m3u8") << "clip.m3u8";
    QTest::newRow("network playlist")
        << ""
        << "" << QUrl(QStringLiteral("http://127.0.0.1:8080/p/index.m3u8")) << "index.m3u8";
    // An empty URL and no names give an empty title rather than a placeholder.
    QTest::newRow("nothing at all") << ""
                                    << "" << QUrl() << "";
}

void TestDesktopState::displayTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QUrl, media);
    QFETCH(QString, expected);
    NowPlaying now = showing(media);
    now.name = name;
    now.title = title;
    // ::displayTitle names the free function, which the slot of the same name would otherwise
    // hide.
    QCOMPARE(::displayTitle(now), expected);
}

// A live network session wins with its own row. Once the session row is gone, or when there is no
// session, the library row is used; with neither, the name stays empty.
void TestDesktopState::recordingShowing_data()
{
    QTest::addColumn<bool>("sessionActive");
    QTest::addColumn<QVariantMap>("sessionRow");
    QTest::addColumn<QVariantMap>("libraryRow");
    QTest::addColumn<QString>("expectedName");

    const QVariantMap boxRow = row(QStringLiteral("On the box"));
    const QVariantMap localRow = row(QStringLiteral("In the library"));
    QTest::newRow("network session") << true << boxRow << localRow << "On the box";
    QTest::newRow("session, list reloaded without it")
        << true << QVariantMap() << localRow << "In the library";
    QTest::newRow("no session: the library") << false << boxRow << localRow << "In the library";
    QTest::newRow("no session, not in the library") << false << boxRow << QVariantMap() << "";
}

void TestDesktopState::recordingShowing()
{
    QFETCH(bool, sessionActive);
    QFETCH(QVariantMap, sessionRow);
    QFETCH(QVariantMap, libraryRow);
    QFETCH(QString, expectedName);
    NowPlaying now = showing(media("/lib/x/master.m3u8"));
    // The choice reaches now only through applyRecording, so the name is read back from now.
    applyRecording(now, ::recordingShowing(sessionActive, sessionRow, libraryRow));
    QCOMPARE(now.name, expectedName);
}

// hasMedia is decided before playing: without media the status is Stopped whatever the playing
// flag says.
void TestDesktopState::playbackStatus_data()
{
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("hasMedia");
    QTest::addColumn<QString>("expected");
    QTest::newRow("playing") << true << true << "Playing";
    QTest::newRow("paused or opening") << false << true << "Paused";
    QTest::newRow("stopped") << false << false << "Stopped";
    // stop() forgets the media at once; libvlc's stopped event follows.
    QTest::newRow("stopped, libvlc not yet told") << true << false << "Stopped";
}

void TestDesktopState::playbackStatus()
{
    QFETCH(bool, playing);
    QFETCH(bool, hasMedia);
    QFETCH(QString, expected);
    QCOMPARE(mpris::playbackStatus(playing, hasMedia), expected);
}

void TestDesktopState::metadata()
{
    // Length 754321 ms and serial 7; the metadata should give 754321 × 1000 = 754321000 µs.
    NowPlaying now = showing(media("/lib/news/master.m3u8"), 754321, 7);
    now.name = QStringLiteral("Evening News");
    now.title = QStringLiteral("Storm Special");
    now.posterUrl = media("/lib/news/poster.png");

    const QVariantMap map = mpris::metadata(now);
    QCOMPARE(map.value(QStringLiteral("xesam:title")).toString(),
             QStringLiteral("Evening News – Storm Special"));
    // The bus types matter: a track id is an object path, a length a 64-bit count of µs.
    const QVariant id = map.value(QStringLiteral("mpris:trackid"));
    QCOMPARE(id.metaType(), QMetaType::fromType<QDBusObjectPath>());
    // The id in the map is the one trackId gives for the same NowPlaying.
    QCOMPARE(id.value<QDBusObjectPath>(), mpris::trackId(now));
    const QVariant length = map.value(QStringLiteral("mpris:length"));
    QCOMPARE(length.metaType(), QMetaType::fromType<qlonglong>());
    QCOMPARE(length.toLongLong(), 754321000LL);
    // The poster's local path comes back as a file URL string.
    QCOMPARE(map.value(QStringLiteral("mpris:artUrl")).toString(),
             QStringLiteral("file:///lib/news/poster.png"));

    // Before libvlc knows the length, and without a poster, those keys are left out.
    now.lengthMs = -1;
    now.posterUrl = QUrl();
    // Only the optional keys go; the track id stays.
    const QVariantMap early = mpris::metadata(now);
    QVERIFY(!early.contains(QStringLiteral("mpris:length")));
    QVERIFY(!early.contains(QStringLiteral("mpris:artUrl")));
    QVERIFY(early.contains(QStringLiteral("mpris:trackid")));
}

void TestDesktopState::metadataOfNothing()
{
    // A default NowPlaying has no media, so the leftover name and length must not leak into the
    // metadata.
    NowPlaying none;
    none.name = QStringLiteral("left over");
    none.lengthMs = 5000;
    QVERIFY(mpris::metadata(none).isEmpty());
    // With nothing shown, the id is the fixed NoTrack path of the media-player interface.
    QCOMPARE(mpris::trackId(none).path(),
             QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

void TestDesktopState::trackIdsDiffer()
{
    const QUrl url = media("/lib/news/master.m3u8");
    // Same URL and length, serials 1 and 2: the ids have to differ, so a position meant for an
    // earlier showing of the same file can be told apart.
    const QDBusObjectPath first = mpris::trackId(showing(url, 1000, 1));
    const QDBusObjectPath again = mpris::trackId(showing(url, 1000, 2));
    QVERIFY(first != again);
    // Valid object paths: the bus refuses anything else.
    for (const QDBusObjectPath &path : {first, again})
        QVERIFY2(
            QRegularExpression(QStringLiteral("^(/[A-Za-z0-9_]+)+$")).match(path.path()).hasMatch(),
            qPrintable(path.path()));
}

void TestDesktopState::acceptsPosition_data()
{
    QTest::addColumn<bool>("sameTrack");
    QTest::addColumn<bool>("hasMedia");
    QTest::addColumn<qlonglong>("lengthMs");
    QTest::addColumn<qlonglong>("positionUs");
    QTest::addColumn<bool>("accepted");

    // 10000 ms is 10,000,000 µs; both ends are accepted, so 10000000 passes and 10000001 does not.
    QTest::newRow("inside") << true << true << 10000LL << 4000000LL << true;
    QTest::newRow("start") << true << true << 10000LL << 0LL << true;
    QTest::newRow("end") << true << true << 10000LL << 10000000LL << true;
    QTest::newRow("past the end") << true << true << 10000LL << 10000001LL << false;
    QTest::newRow("negative") << true << true << 10000LL << -1LL << false;
    // The other track's id comes from serial 2, while the shown one has serial 3 and the same
    // media.
    QTest::newRow("another track") << false << true << 10000LL << 4000000LL << false;
    // An unknown length refuses even position 0.
    QTest::newRow("length unknown") << true << true << -1LL << 0LL << false;
    QTest::newRow("nothing shown") << true << false << 10000LL << 0LL << false;
}

void TestDesktopState::acceptsPosition()
{
    QFETCH(bool, sameTrack);
    QFETCH(bool, hasMedia);
    QFETCH(qlonglong, lengthMs);
    QFETCH(qlonglong, positionUs);
    QFETCH(bool, accepted);
    const NowPlaying now = showing(hasMedia ? media("/lib/a/master.m3u8") : QUrl(), lengthMs, 3);
    const QDBusObjectPath requested =
        sameTrack ? mpris::trackId(now) : mpris::trackId(showing(now.media, lengthMs, 2));
    QCOMPARE(mpris::acceptsPosition(requested, now, positionUs), accepted);
}

void TestDesktopState::keepsScreenOn_data()
{
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QUrl>("media");
    QTest::addColumn<bool>("expected");
    // Only playing with media keeps the screen on; a stale playing flag after stop does not.
    QTest::newRow("playing") << true << media("/lib/a/master.m3u8") << true;
    QTest::newRow("paused, ended or opening") << false << media("/lib/a/master.m3u8") << false;
    QTest::newRow("stopped") << false << QUrl() << false;
    QTest::newRow("stopped, libvlc not yet told") << true << QUrl() << false;
}

void TestDesktopState::keepsScreenOn()
{
    QFETCH(bool, playing);
    QFETCH(QUrl, media);
    QFETCH(bool, expected);
    QCOMPARE(::keepsScreenOn(playing, media), expected);
}

// Runs with a QCoreApplication: these checks need neither a window nor a bus.
QTEST_GUILESS_MAIN(TestDesktopState)
#include "tst_desktopstate.moc"
