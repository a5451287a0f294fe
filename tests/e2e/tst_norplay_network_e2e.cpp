// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// A user's session with the network side of the real Norplay window (Xvfb with a window manager,
// driven with xdotool) inside the test network, against two stand-in boxes that serve recordings
// made by mkrecording: a sweep with no box on the network finds nothing; with both boxes up it
// finds them; a box whose recordings are all ATSC 3.0 shows the filter message until File > Show
// ATSC-3 lets them through; that box refuses playback (the banner) and downloads (the red
// toast), then its list (Retry), then never answers it; the other box lists its recordings, gets
// Norremote aimed at it from the Library menu, plays a recording from where the box had stopped,
// is disconnected from the Library menu with the position stored on the box, resumes from the new
// position after a reload, and hands a recording down into the local library, where it plays.
// Screenshots of each step stay in the build tree.
#include "boxsimprocess.h"
#include "e2eharness.h"
#include "testnet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <signal.h>
#endif

using namespace e2e;

namespace {

constexpr int ScreenWidth = 1600;
constexpr int ScreenHeight = 1000;

// The network views' layout, in scene pixels.
constexpr int HeaderHeight = 56;
constexpr int DeviceListTop = HeaderHeight + 8;
constexpr int DeviceRowHeight = 72;
constexpr int BannerHeight = 40;
constexpr int RecordingRowHeight = 64;
constexpr int LocalListTop = 56 + 48; // the local library: header and search band
constexpr int LocalRowHeight = 64;
constexpr int RefreshWidth = 80; // the header's Refresh button

const QString Box1Address = QStringLiteral("10.231.1.2");
const QString Box2Address = QStringLiteral("10.231.2.2");

const QRgb ViewBackground = qRgb(0x1a, 0x1a, 0x1a);
const QRgb HeaderColour = qRgb(0x26, 0x26, 0x26);
const QRgb Divider = qRgb(0x22, 0x22, 0x22);
const QRgb PopupBorder = qRgb(0x3a, 0x3a, 0x3a);
const QRgb PopupSurface = qRgb(0x26, 0x26, 0x26);
const QRgb ErrorRed = qRgb(0x5a, 0x20, 0x20); // the start-error banner and the failure toast
const QRgb ToastGreen = qRgb(0x1f, 0x4d, 0x2a);
const QRgb LedGreen = qRgb(0x3e, 0xc4, 0x6d); // Norremote's lamp when the box acknowledged a key

// A push button's face on the dark views: a flat mid grey.
bool buttonFace(QRgb p)
{
    const int g = qGray(p);
    return g >= 56 && g <= 80 && qAbs(qRed(p) - qGreen(p)) < 6 && qAbs(qGreen(p) - qBlue(p)) < 6;
}

bool brightText(QRgb p)
{
    return qGray(p) > 150;
}

bool white(QRgb p)
{
    return qGray(p) > 220;
}

// Text at opacity 0.6 to 0.7 on the dark surfaces.
bool dimText(QRgb p)
{
    return qGray(p) > 90;
}

// The "Library" badge's light blue. (White text has coloured fringes, but never this bright a
// blue that much above its red.)
bool badgeBlue(QRgb p)
{
    return qBlue(p) > 150 && qBlue(p) > qRed(p) + 50;
}

struct Fixture
{
    QString storage; // "box1" or "box2"
    QString folder;
    QStringList options;
};

} // namespace

class TestNorplayNetworkE2e : public QObject
{
    Q_OBJECT

public:
    bool noNetwork() const { return m_noNetwork; }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sweepWithoutBoxesFindsNothing();
    void refreshFindsBothBoxes();
    void allAtsc3BoxShowsTheFilterMessage();
    void refusedStartShowsTheBanner();
    void refusedDownloadShowsTheRedToast();
    void failedListsOfferRetry();
    void boxRecordingsAreListed();
    void remoteControlStartsForTheListedBox();
    void playsFromWhereTheBoxStopped();
    void disconnectStoresThePositionOnTheBox();
    void downloadCanBeCancelledThenCompletes();
    void downloadedRecordingPlaysLocally();
    void closingExitsCleanly();

private:
    bool alive() const { return m_norplay && m_norplay->state() == QProcess::Running; }
    QString log() const;
    void endRemote();
    bool startBox1(QString *error);
    bool startBox2(const QStringList &faults, const QString &journalName, QString *error);

    // The scene (the window's client area below the menu bar) in screen coordinates.
    QRect scene() const;
    QPoint global(const QPoint &inScene) const { return scene().topLeft() + inScene; }
    // Saves a screenshot of the whole window; returns the scene part of it.
    QImage shoot(const QString &name) const;
    // Opens a menu of the menu bar (alt+`menuKey`) and waits until it shows; the scene shot.
    QImage openMenu(const QString &menuKey, const QString &shotName);

    // Probes, on scene shots.
    static int rowsShown(const QImage &scene, int top, int rowHeight);
    static QRect centre(const QImage &scene);
    static bool centreButton(const QImage &scene);
    static bool headerBusy(const QImage &scene);
    static bool refreshEnabled(const QImage &scene);
    static bool bannerShown(const QImage &scene);
    static QRect toast(const QImage &scene, QRgb colour);
    static int recordingRowTop(int row, bool banner)
    {
        return HeaderHeight + (banner ? BannerHeight : 0) + 4 + row * RecordingRowHeight;
    }
    static bool downloading(const QImage &scene, int row);
    static int glyphBrightness(const QImage &scene, const QRect &area);
    QRect popupFrame(const QImage &scene) const;
    QList<QRect> fullWidthButtons(const QImage &scene, const QRect &frame) const;
    static QRect disconnectItem(const QImage &scene);

    // What the steps wait for on the screen.
    ShotCheck devicesScanning() const;
    ShotCheck devicesFound(int rows) const;
    ShotCheck recordingsShow(int rows, bool banner = false) const;
    ShotCheck emptyBody(bool withRetry) const;
    ShotCheck loadingBody() const;
    ShotCheck resumeOffered() const;
    ShotCheck playing() const;

    // The box's journal.
    static QList<BoxSimProcess::JournalEntry> journal(const QString &path);
    static int requests(const QString &path, const QString &api);
    static QList<int> positionsReported(const QString &path, quint32 playId);

    bool m_noNetwork = false;
    QTemporaryDir m_tmp;
    QString m_shotDir;
    QString m_library;
    QString m_box1Storage;
    QString m_box2Storage;
    QString m_box1Journal;
    QString m_box2Journal;
    VirtualDisplay m_display;
    std::unique_ptr<BoxSimProcess> m_livingRoom;
    std::unique_ptr<BoxSimProcess> m_bedroom;
    std::unique_ptr<QProcess> m_norplay;
    QString m_window;
    int m_menuHeight = 0;
    qint64 m_remotePid = 0;
    int m_stoppedAt = -1; // the position the box stored when the user disconnected
};

void TestNorplayNetworkE2e::initTestCase()
{
    // Discovery broadcasts: only inside the namespaced test network. Entered before any thread
    // starts, so the display and every program here live on the client host too.
    QString reason;
    if (!testnet::enterClient(&reason)) {
        m_noNetwork = true;
        QSKIP(qPrintable(reason));
    }
    QVERIFY(m_tmp.isValid());
    m_shotDir = QStringLiteral(E2E_SHOT_DIR);
    QVERIFY(QDir().mkpath(m_shotDir));
    for (const QString &old :
         QDir(m_shotDir).entryList({QStringLiteral("*.png"), QStringLiteral("*.log")}))
        QFile::remove(m_shotDir + QLatin1Char('/') + old);

    // The boxes' recordings, in the layout a box writes (media files without extension). The
    // Living Room box: the evening news, an episode the box had stopped at 0:20, one without a
    // date, and one on an ATSC 3.0 channel; the Bedroom box holds only ATSC 3.0 recordings.
    m_box1Storage = m_tmp.filePath(QStringLiteral("box1"));
    m_box2Storage = m_tmp.filePath(QStringLiteral("box2"));
    m_library = m_tmp.filePath(QStringLiteral("library"));
    QVERIFY(QDir().mkpath(m_library));
    const QString noExt = QStringLiteral("--no-extension");
    const QList<Fixture> fixtures = {
        {QStringLiteral("box1"),
         QStringLiteral("evening-news"),
         {QStringLiteral("--name"), QStringLiteral("Evening News"), QStringLiteral("--title"),
          QStringLiteral("Tuesday edition"), QStringLiteral("--channel-id"),
          QStringLiteral("1000000000004001"), QStringLiteral("--start-time"),
          QStringLiteral("2026-12-08T18:00:00Z"), QStringLiteral("--duration"),
          QStringLiteral("12"), QStringLiteral("--num-seconds"), QStringLiteral("1800"), noExt}},
        {QStringLiteral("box1"),
         QStringLiteral("harbor-s1e1"),
         {QStringLiteral("--name"),
          QStringLiteral("Harbor Lights"),
          QStringLiteral("--title"),
          QStringLiteral("The Fog Rolls In"),
          QStringLiteral("--season"),
          QStringLiteral("1"),
          QStringLiteral("--episode"),
          QStringLiteral("1"),
          QStringLiteral("--description"),
          QStringLiteral("A lighthouse keeper finds a message in the fog."),
          QStringLiteral("--channel-id"),
          QStringLiteral("1000000000007001"),
          QStringLiteral("--start-time"),
          QStringLiteral("2026-11-02T20:00:00Z"),
          QStringLiteral("--duration"),
          QStringLiteral("90"),
          QStringLiteral("--num-seconds"),
          QStringLiteral("2640"),
          QStringLiteral("--position"),
          QStringLiteral("20"),
          QStringLiteral("--poster"),
          noExt}},
        {QStringLiteral("box1"),
         QStringLiteral("kitchen-s3e12"),
         {QStringLiteral("--name"), QStringLiteral("Kitchen Classics"), QStringLiteral("--title"),
          QStringLiteral("Bread and Butter"), QStringLiteral("--season"), QStringLiteral("3"),
          QStringLiteral("--episode"), QStringLiteral("12"), QStringLiteral("--channel-id"),
          QStringLiteral("1000000000011002"), QStringLiteral("--duration"), QStringLiteral("6"),
          QStringLiteral("--num-seconds"), QStringLiteral("1620"), noExt}},
        {QStringLiteral("box1"),
         QStringLiteral("mountain-trails"),
         {QStringLiteral("--name"), QStringLiteral("Mountain Trails"),
          QStringLiteral("--channel-id"), QStringLiteral("300000000001E001"),
          QStringLiteral("--variant"), QStringLiteral("fmp4"), QStringLiteral("--duration"),
          QStringLiteral("6"), QStringLiteral("--num-seconds"), QStringLiteral("5400"), noExt}},
        {QStringLiteral("box2"),
         QStringLiteral("coastal-skies"),
         {QStringLiteral("--name"), QStringLiteral("Coastal Skies"), QStringLiteral("--title"),
          QStringLiteral("Low Tide"), QStringLiteral("--channel-id"),
          QStringLiteral("300000000002E001"), QStringLiteral("--start-time"),
          QStringLiteral("2026-10-04T19:00:00Z"), QStringLiteral("--variant"),
          QStringLiteral("fmp4"), QStringLiteral("--duration"), QStringLiteral("6"),
          QStringLiteral("--num-seconds"), QStringLiteral("3600"), noExt}},
        {QStringLiteral("box2"),
         QStringLiteral("night-markets"),
         {QStringLiteral("--name"), QStringLiteral("Night Markets"), QStringLiteral("--season"),
          QStringLiteral("2"), QStringLiteral("--episode"), QStringLiteral("4"),
          QStringLiteral("--channel-id"), QStringLiteral("300000000002E001"),
          QStringLiteral("--variant"), QStringLiteral("fmp4"), QStringLiteral("--duration"),
          QStringLiteral("6"), QStringLiteral("--num-seconds"), QStringLiteral("2700"), noExt}},
    };
    std::vector<std::unique_ptr<QProcess>> makers;
    for (const Fixture &f : fixtures) {
        auto maker = std::make_unique<QProcess>();
        maker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        maker->setStandardOutputFile(QProcess::nullDevice());
        const QString storage = f.storage == QLatin1String("box1") ? m_box1Storage : m_box2Storage;
        maker->start(QStringLiteral(MKRECORDING_EXE),
                     f.options + QStringList{storage + QLatin1Char('/') + f.folder});
        makers.push_back(std::move(maker));
    }
    for (const auto &maker : makers) {
        QVERIFY(maker->waitForFinished(180000));
        QCOMPARE(maker->exitCode(), 0);
    }

    // A user whose local library is an empty folder, with settings in the test's own home.
    const QString home = m_tmp.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/Norvale")));
    {
        QFile conf(home + QStringLiteral("/.config/Norvale/Norplay.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\nlibraryRoot=" + QUrl::fromLocalFile(m_library).toString().toUtf8() +
                   "\n");
    }
    QVERIFY2(m_display.start(ScreenWidth, ScreenHeight, userEnvironment(home, m_tmp.path())),
             "could not start the display");

    // No box is on the network yet.
    m_norplay = m_display.launch(QStringLiteral(NORPLAY_EXE), {},
                                 m_shotDir + QStringLiteral("/norplay.log"), m_tmp.path());
    QVERIFY2(m_norplay->waitForStarted(10000), "Norplay did not start");
    QVERIFY2(m_display.waitForWindow(QStringLiteral("^Norplay$"), &m_window, 20000),
             "no Norplay window appeared");
    QVERIFY(m_display.activate(m_window));

    // The menu bar's height: the scene starts at the first row of the library's header band.
    QImage first;
    E2E_SHOOT_UNTIL(first,
                    m_display.shoot(m_shotDir + QStringLiteral("/00-start.png"),
                                    m_display.windowGeometry(m_window)),
                    [&](const QImage &s) {
                        return sceneTop(s, HeaderColour) > 10
                                   ? QString()
                                   : QStringLiteral("no menu bar above the scene");
                    });
    m_menuHeight = sceneTop(first, HeaderColour);
}

void TestNorplayNetworkE2e::cleanupTestCase()
{
    endRemote();
    stopProcess(m_norplay.get());
    m_display.stop();
    m_livingRoom.reset();
    m_bedroom.reset();
}

// Norremote outlives the Norplay that started it: ends the one this test had Norplay start, and
// waits until it is gone (or only waits for its parent to collect it).
void TestNorplayNetworkE2e::endRemote()
{
    if (m_remotePid <= 0)
        return;
#ifdef Q_OS_LINUX
    const auto gone = [pid = m_remotePid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        // "pid (name) state ...": a zombie has ended.
        const QByteArray fields = stat.readAll();
        return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
    };
    if (!gone())
        ::kill(pid_t(m_remotePid), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(gone(), 10000);
#endif
    m_remotePid = 0;
}

QString TestNorplayNetworkE2e::log() const
{
    QFile file(m_shotDir + QStringLiteral("/norplay.log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The Living Room box: four tuners, the recordings of box1, a list that takes 3 s (so its
// loading state shows), and downloads in 64 KiB pieces 150 ms apart (so one can be watched and
// cancelled).
bool TestNorplayNetworkE2e::startBox1(QString *error)
{
    m_box1Journal = m_shotDir + QStringLiteral("/box1-journal.log");
    m_livingRoom =
        std::make_unique<BoxSimProcess>(QStringList{QStringLiteral("--address"),
                                                    Box1Address,
                                                    QStringLiteral("--discovery-address"),
                                                    QStringLiteral("0.0.0.0"),
                                                    QStringLiteral("--id"),
                                                    QStringLiteral("0a1b2c3d4e01"),
                                                    QStringLiteral("--name"),
                                                    QStringLiteral("Living Room"),
                                                    QStringLiteral("--tuners"),
                                                    QStringLiteral("4"),
                                                    QStringLiteral("--storage"),
                                                    m_box1Storage,
                                                    QStringLiteral("--journal"),
                                                    m_box1Journal,
                                                    QStringLiteral("--delay"),
                                                    QStringLiteral("DVR_LIST_PLAY:3000"),
                                                    QStringLiteral("--delay"),
                                                    QStringLiteral("FILE_DOWNLOAD:150"),
                                                    QStringLiteral("--chunk-bytes"),
                                                    QStringLiteral("65536")},
                                        QStringLiteral("box1"));
    return m_livingRoom->start(error);
}

// The Bedroom box: a library without tuners that refuses playback and downloads, plus the
// faults of the step (its list is served while `faults` leave it alone).
bool TestNorplayNetworkE2e::startBox2(const QStringList &faults, const QString &journalName,
                                      QString *error)
{
    m_bedroom.reset(); // a box that restarts is first gone
    m_box2Journal = m_shotDir + QLatin1Char('/') + journalName;
    m_bedroom = std::make_unique<BoxSimProcess>(QStringList{QStringLiteral("--address"),
                                                            Box2Address,
                                                            QStringLiteral("--discovery-address"),
                                                            QStringLiteral("0.0.0.0"),
                                                            QStringLiteral("--id"),
                                                            QStringLiteral("0a1b2c3d4e02"),
                                                            QStringLiteral("--name"),
                                                            QStringLiteral("Bedroom"),
                                                            QStringLiteral("--tuners"),
                                                            QStringLiteral("0"),
                                                            QStringLiteral("--flags"),
                                                            QStringLiteral("1"),
                                                            QStringLiteral("--storage"),
                                                            m_box2Storage,
                                                            QStringLiteral("--journal"),
                                                            m_box2Journal,
                                                            QStringLiteral("--refuse"),
                                                            QStringLiteral("DVR_START:16"),
                                                            QStringLiteral("--refuse"),
                                                            QStringLiteral("FILE_DOWNLOAD:22")} +
                                                    faults,
                                                QStringLiteral("box2"));
    return m_bedroom->start(error);
}

QRect TestNorplayNetworkE2e::scene() const
{
    const QRect window = m_display.windowGeometry(m_window);
    return window.adjusted(0, m_menuHeight, 0, 0);
}

QImage TestNorplayNetworkE2e::shoot(const QString &name) const
{
    const QRect window = m_display.windowGeometry(m_window);
    const QImage shot = m_display.shoot(m_shotDir + QLatin1Char('/') + name, window);
    if (shot.isNull())
        return shot;
    return shot.copy(0, m_menuHeight, shot.width(), shot.height() - m_menuHeight);
}

QImage TestNorplayNetworkE2e::openMenu(const QString &menuKey, const QString &shotName)
{
    m_display.key(QStringLiteral("alt+") + menuKey);
    QString problem;
    const QImage menu = shootUntil([&] { return shoot(shotName); },
                                   [](const QImage &s) {
                                       return dropDownMenu(s, QRect(0, 0, 500, 150)).isEmpty()
                                                  ? QStringLiteral("the menu did not open")
                                                  : QString();
                                   },
                                   &problem);
    if (!problem.isEmpty())
        qWarning() << shotName << problem;
    return menu;
}

// Rows of a list starting at `top`: each ends in its divider line; below the last row the view is
// bare.
int TestNorplayNetworkE2e::rowsShown(const QImage &scene, int top, int rowHeight)
{
    const int x = scene.width() * 3 / 5;
    int rows = 0;
    while (top + rows * rowHeight + rowHeight - 1 < scene.height() &&
           near(scene.pixel(x, top + rows * rowHeight + rowHeight - 1), Divider, 3))
        ++rows;
    return rows;
}

// Where the views put a message instead of a list: the middle of the scene.
QRect TestNorplayNetworkE2e::centre(const QImage &scene)
{
    return QRect(scene.width() / 2 - 240, scene.height() / 2 - 120, 480, 240);
}

bool TestNorplayNetworkE2e::centreButton(const QImage &scene)
{
    return !runsWhere(scene, centre(scene), buttonFace, 20).isEmpty();
}

// The recordings view's busy indicator, left of its Refresh button.
bool TestNorplayNetworkE2e::headerBusy(const QImage &scene)
{
    const QRect spot(scene.width() - 16 - RefreshWidth - 12 - 24 - 8, 8, 40, 40);
    return countWhere(scene, spot, [](QRgb p) { return qGray(p) > 110; }) > 15;
}

// The header's Refresh button: white text when it takes clicks, faded while it waits.
bool TestNorplayNetworkE2e::refreshEnabled(const QImage &scene)
{
    return glyphBrightness(scene, QRect(scene.width() - 16 - RefreshWidth + 8, 16,
                                        RefreshWidth - 16, 24)) > 220;
}

bool TestNorplayNetworkE2e::bannerShown(const QImage &scene)
{
    return countNear(scene, QRect(0, HeaderHeight, scene.width(), BannerHeight), ErrorRed, 6) >
           scene.width() * BannerHeight / 2;
}

// The toast of that colour at the bottom (empty when none shows).
QRect TestNorplayNetworkE2e::toast(const QImage &scene, QRgb colour)
{
    return runsWhere(
        scene, QRect(0, scene.height() - 100, scene.width(), 100),
        [colour](QRgb p) { return near(p, colour, 6); }, 40);
}

// The row's download control while it downloads: the cancel button's glyph at the right end of a
// control 132 wide, with the progress bar left of it, where an idle row has nothing.
bool TestNorplayNetworkE2e::downloading(const QImage &scene, int row)
{
    const int top = recordingRowTop(row, false);
    const int right = scene.width() - 16 - 36 - 12; // the info button and the spacing
    const QRect cancel(right - 30, top + 17, 30, 30);
    // The bar's frame, blue along the part done and light grey along the rest (the track inside
    // is dark): its top and bottom edges are long runs, 24 pixels apart.
    const QRect bar(right - 132, top + 12, 132 - 30 - 6, 40);
    const auto frame = [](QRgb p) {
        return qGray(p) > 80 || (qBlue(p) > 120 && qBlue(p) > qRed(p) + 60);
    };
    return countWhere(scene, cancel, brightText) > 12 &&
           runsWhere(scene, bar, frame, 60).height() >= 20;
}

// The brightest pixel of a glyph (an enabled icon button's glyph is white).
int TestNorplayNetworkE2e::glyphBrightness(const QImage &scene, const QRect &area)
{
    int brightest = 0;
    const QRect clipped = area.intersected(scene.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            brightest = qMax(brightest, qGray(scene.pixel(x, y)));
    }
    return brightest;
}

QRect TestNorplayNetworkE2e::popupFrame(const QImage &scene) const
{
    return frameOf(scene, scene.rect(), PopupBorder, 3, 60);
}

// Buttons that span the popup's content width, top to bottom (the resume choices).
QList<QRect> TestNorplayNetworkE2e::fullWidthButtons(const QImage &scene, const QRect &frame) const
{
    const QRect content = frame.adjusted(24, 24, -24, -24);
    QList<QRect> bands;
    for (int y = content.top(); y <= content.bottom(); ++y) {
        const int covered = countWhere(scene, QRect(content.left(), y, content.width(), 1),
                                       [](QRgb p) { return !near(p, PopupSurface, 3); });
        if (covered < content.width() * 9 / 10)
            continue;
        if (!bands.isEmpty() && bands.last().bottom() == y - 1)
            bands.last().setBottom(y);
        else
            bands.append(QRect(content.left(), y, content.width(), 1));
    }
    return bands;
}

// The Library menu's last item, "Disconnect from Norvale", in a shot of the open menu.
QRect TestNorplayNetworkE2e::disconnectItem(const QImage &scene)
{
    const QRect menu = dropDownMenu(scene, QRect(0, 0, 500, 150));
    return QRect(menu.left() + 20, menu.bottom() - 17, menu.width() - 40, 14);
}

ShotCheck TestNorplayNetworkE2e::devicesScanning() const
{
    return [](const QImage &s) {
        if (rowsShown(s, DeviceListTop, DeviceRowHeight) != 0)
            return QStringLiteral("devices are listed");
        if (centreButton(s))
            return QStringLiteral("a Refresh button in the middle: the sweep is over");
        if (refreshEnabled(s))
            return QStringLiteral("Refresh takes clicks during the sweep");
        // The busy indicator and "Searching for Norvale devices…" under it.
        if (countWhere(s, centre(s), brightText) < 80)
            return QStringLiteral("no searching message");
        return QString();
    };
}

ShotCheck TestNorplayNetworkE2e::devicesFound(int rows) const
{
    return [rows](const QImage &s) {
        const int shown = rowsShown(s, DeviceListTop, DeviceRowHeight);
        if (shown != rows)
            return QStringLiteral("%1 devices, not %2").arg(shown).arg(rows);
        return refreshEnabled(s) ? QString() : QStringLiteral("Refresh is disabled");
    };
}

// The recordings list with `rows` rows (under the banner when it shows), nothing loading and no
// popup.
ShotCheck TestNorplayNetworkE2e::recordingsShow(int rows, bool banner) const
{
    return [this, rows, banner](const QImage &s) {
        if (!popupFrame(s).isEmpty())
            return QStringLiteral("a popup is open");
        if (bannerShown(s) != banner)
            return banner ? QStringLiteral("no banner") : QStringLiteral("a banner");
        if (headerBusy(s))
            return QStringLiteral("still loading");
        if (!refreshEnabled(s))
            return QStringLiteral("Refresh is disabled");
        const int shown = rowsShown(s, recordingRowTop(0, banner), RecordingRowHeight);
        return shown == rows ? QString()
                             : QStringLiteral("%1 recordings, not %2").arg(shown).arg(rows);
    };
}

// A message instead of the list, with or without the Retry button under it.
ShotCheck TestNorplayNetworkE2e::emptyBody(bool withRetry) const
{
    return [withRetry](const QImage &s) {
        if (headerBusy(s))
            return QStringLiteral("still loading");
        if (rowsShown(s, recordingRowTop(0, false), RecordingRowHeight) != 0)
            return QStringLiteral("recordings are listed");
        if (countWhere(s, centre(s), brightText) < 150)
            return QStringLiteral("no message");
        if (centreButton(s) != withRetry)
            return withRetry ? QStringLiteral("no Retry button") : QStringLiteral("a Retry button");
        return refreshEnabled(s) ? QString() : QStringLiteral("Refresh is disabled");
    };
}

ShotCheck TestNorplayNetworkE2e::loadingBody() const
{
    return [](const QImage &s) {
        if (!headerBusy(s))
            return QStringLiteral("not loading");
        if (refreshEnabled(s))
            return QStringLiteral("Refresh takes clicks while loading");
        if (centreButton(s))
            return QStringLiteral("a button in the middle");
        if (countWhere(s, centre(s), brightText) < 60)
            return QStringLiteral("no loading message");
        return QString();
    };
}

ShotCheck TestNorplayNetworkE2e::resumeOffered() const
{
    return [this](const QImage &s) {
        const QRect frame = popupFrame(s);
        if (frame.isEmpty())
            return QStringLiteral("no popup");
        if (qAbs(frame.width() - 420) > 1)
            return QStringLiteral("popup %1 wide, not 420").arg(frame.width());
        const int n = int(fullWidthButtons(s, frame).size());
        return n == 2 ? QString() : QStringLiteral("%1 choices").arg(n);
    };
}

// A playing recording: a moving, bright, many-coloured picture and no popup.
ShotCheck TestNorplayNetworkE2e::playing() const
{
    return allOf({pictureMoves([](const QImage &s) { return s.rect(); }), [this](const QImage &s) {
                      if (!popupFrame(s).isEmpty())
                          return QStringLiteral("a popup is open");
                      if (coarseColours(s, s.rect()) < 8)
                          return QStringLiteral("the video area shows no picture");
                      const double luma = meanLuma(s, s.rect());
                      return luma > 60 ? QString()
                                       : QStringLiteral("a dark picture: luma %1").arg(luma);
                  }});
}

QList<BoxSimProcess::JournalEntry> TestNorplayNetworkE2e::journal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return BoxSimProcess::parseJournal(
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

int TestNorplayNetworkE2e::requests(const QString &path, const QString &api)
{
    int n = 0;
    for (const auto &e : journal(path))
        n += e.api == api ? 1 : 0;
    return n;
}

// The positions the session reported for `playId`, in order.
QList<int> TestNorplayNetworkE2e::positionsReported(const QString &path, quint32 playId)
{
    QList<int> positions;
    for (const auto &e : journal(path)) {
        if (e.api == QLatin1String("PLAY_POS") && e.args.value(0) == playId)
            positions << int(e.args.value(1));
    }
    return positions;
}

void TestNorplayNetworkE2e::sweepWithoutBoxesFindsNothing()
{
    // The first opening of Library > Norvale Devices… sweeps; no box answers.
    openMenu(QStringLiteral("l"), QStringLiteral("01-library-menu.png"));
    m_display.key(QStringLiteral("n"));
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("02-devices-searching.png")), devicesScanning());
    // The sweep lasts 8 s; then the message with its Refresh button.
    E2E_SHOOT_UNTIL_WITHIN(
        shot, shoot(QStringLiteral("03-devices-none-found.png")),
        [](const QImage &s) {
            if (rowsShown(s, DeviceListTop, DeviceRowHeight) != 0)
                return QStringLiteral("devices are listed");
            if (!centreButton(s))
                return QStringLiteral("no Refresh button in the middle");
            return countWhere(s, centre(s), brightText) > 300 ? QString()
                                                              : QStringLiteral("no message");
        },
        25000);
}

void TestNorplayNetworkE2e::refreshFindsBothBoxes()
{
    QString error;
    QVERIFY2(startBox1(&error), qPrintable(error));
    QVERIFY2(startBox2({}, QStringLiteral("box2-journal.log"), &error), qPrintable(error));

    // The header's Refresh button sweeps again.
    const QRect refresh(scene().width() - 16 - RefreshWidth, 8, RefreshWidth, 40);
    m_display.click(global(refresh.center()));
    m_display.moveTo(global(QPoint(scene().width() / 2, scene().height() - 20))); // off the button
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("04-devices-searching-again.png")),
                    devicesScanning());
    E2E_SHOOT_UNTIL_WITHIN(shot, shoot(QStringLiteral("05-devices-found.png")), devicesFound(2),
                           25000);

    // Sorted by name: Bedroom, then Living Room. Each row: the name in bold with the tuner label
    // beside it; under them the address and the id; the "Library" badge at the right end.
    const int w = shot.width();
    for (int row = 0; row < 2; ++row) {
        const int top = DeviceListTop + row * DeviceRowHeight;
        const QString which = QStringLiteral("row %1: ").arg(row);
        QVERIFY2(countWhere(shot, QRect(16, top + 10, 110, 24), brightText) > 60,
                 qPrintable(which + QStringLiteral("no name")));
        QVERIFY2(countWhere(shot, QRect(16 + 90, top + 10, 200, 24), dimText) > 40,
                 qPrintable(which + QStringLiteral("no tuner label")));
        QVERIFY2(countWhere(shot, QRect(16, top + 36, 200, 22), dimText) > 80,
                 qPrintable(which + QStringLiteral("no address and id")));
        QVERIFY2(countWhere(shot, QRect(w - 100, top + 30, 100 - 8, 30), badgeBlue) > 15,
                 qPrintable(which + QStringLiteral("no Library badge")));
    }
    // The Bedroom box's name is the shorter one.
    QVERIFY(countWhere(shot, QRect(16, DeviceListTop + 10, 200, 24), brightText) <
            countWhere(shot, QRect(16, DeviceListTop + DeviceRowHeight + 10, 200, 24), brightText));
}

void TestNorplayNetworkE2e::allAtsc3BoxShowsTheFilterMessage()
{
    // Bedroom (the first row): every recording is ATSC 3.0 and "Show ATSC-3" is off.
    m_display.click(global(QPoint(scene().width() / 2, DeviceListTop + DeviceRowHeight / 2)));
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("06-atsc3-box-filtered.png")), emptyBody(false));
    QCOMPARE(requests(m_box2Journal, QStringLiteral("DVR_LIST_PLAY")), 1);

    // File > Show ATSC-3 lets them through, without asking the box again.
    openMenu(QStringLiteral("f"), QStringLiteral("07-file-menu.png"));
    m_display.key(QStringLiteral("s"));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("08-atsc3-box-shown.png")), recordingsShow(2));
    QCOMPARE(requests(m_box2Journal, QStringLiteral("DVR_LIST_PLAY")), 1);
}

void TestNorplayNetworkE2e::refusedStartShowsTheBanner()
{
    // The box refuses to play: the reason in a red band under the header, the list below it.
    QElapsedTimer sinceClick;
    sinceClick.start();
    m_display.click(
        global(QPoint(scene().width() / 2, recordingRowTop(0, false) + RecordingRowHeight / 2)));
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("09-start-refused-banner.png")),
                    recordingsShow(2, true));
    QVERIFY(countWhere(shot, QRect(16, HeaderHeight + 8, 300, 24), white) > 60);
    QVERIFY(journal(m_box2Journal).constLast().api == QLatin1String("DVR_START"));
    QCOMPARE(journal(m_box2Journal).constLast().status, QStringLiteral("16"));

    // It clears itself 6 s after it came.
    m_display.moveTo(global(QPoint(scene().width() / 2, scene().height() - 40)));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("10-banner-cleared.png")), recordingsShow(2));
    QVERIFY2(sinceClick.elapsed() >= 6000, qPrintable(QString::number(sinceClick.elapsed())));
    QVERIFY(alive());
}

void TestNorplayNetworkE2e::refusedDownloadShowsTheRedToast()
{
    // The first row's download button; the box refuses the first file.
    const int w = scene().width();
    const QPoint downloadButton(w - 16 - 36 - 12 - 18,
                                recordingRowTop(0, false) + RecordingRowHeight / 2);
    QElapsedTimer sinceClick;
    sinceClick.start();
    m_display.click(global(downloadButton));
    QImage shot;
    E2E_SHOOT_UNTIL(
        shot, shoot(QStringLiteral("11-download-refused-toast.png")), [](const QImage &s) {
            const QRect t = toast(s, ErrorRed);
            if (t.isEmpty())
                return QStringLiteral("no red toast");
            if (qAbs(t.height() - 40) > 2 || qAbs(t.bottom() - (s.height() - 25)) > 2 ||
                qAbs(t.center().x() - s.width() / 2) > 2)
                return QStringLiteral("the toast is at %1,%2 %3x%4")
                    .arg(t.x())
                    .arg(t.y())
                    .arg(t.width())
                    .arg(t.height());
            return countWhere(s, t, white) > 100 ? QString() : QStringLiteral("no toast text");
        });
    QCOMPARE(QDir(m_library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());

    m_display.moveTo(global(QPoint(w / 2, scene().height() / 2)));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("12-toast-cleared.png")), [](const QImage &s) {
        return toast(s, ErrorRed).isEmpty() ? QString() : QStringLiteral("the toast still shows");
    });
    QVERIFY2(sinceClick.elapsed() >= 5000, qPrintable(QString::number(sinceClick.elapsed())));

    // Show ATSC-3 off again: the filter message is back.
    openMenu(QStringLiteral("f"), QStringLiteral("13-file-menu.png"));
    m_display.key(QStringLiteral("s"));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("14-atsc3-box-filtered-again.png")),
                    emptyBody(false));
}

void TestNorplayNetworkE2e::failedListsOfferRetry()
{
    // The box now fails its list: the reason and Retry, also though the filter hides the rows
    // of the list before.
    QString error;
    QVERIFY2(startBox2({QStringLiteral("--refuse"), QStringLiteral("DVR_LIST_PLAY:9")},
                       QStringLiteral("box2-refusing-journal.log"), &error),
             qPrintable(error));
    const QRect refresh(scene().width() - 16 - RefreshWidth, 8, RefreshWidth, 40);
    m_display.click(global(refresh.center()));
    m_display.moveTo(global(QPoint(scene().width() / 2, scene().height() - 20))); // off the button
    QTRY_COMPARE_WITH_TIMEOUT(requests(m_box2Journal, QStringLiteral("DVR_LIST_PLAY")), 1, 10000);
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("15-list-refused-retry.png")), emptyBody(true));
    static const QRegularExpression refused(
        QStringLiteral("RemoteRecordingsModel: DVR_LIST error \"?DATABASE_ERROR"));
    QVERIFY(refused.match(log()).hasMatch());

    // Then the box hears the list request and never answers: Retry loads until the request
    // gives up, and the failure comes back with Retry.
    QVERIFY2(startBox2({QStringLiteral("--silent"), QStringLiteral("DVR_LIST_PLAY")},
                       QStringLiteral("box2-silent-journal.log"), &error),
             qPrintable(error));
    const QRect retry = runsWhere(shot, centre(shot), buttonFace, 20);
    m_display.click(global(retry.center()));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("16-list-silent-loading.png")), loadingBody());
    QTRY_COMPARE_WITH_TIMEOUT(requests(m_box2Journal, QStringLiteral("DVR_LIST_PLAY")), 1, 10000);
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("17-list-silent-retry.png")), emptyBody(true));
}

void TestNorplayNetworkE2e::boxRecordingsAreListed()
{
    // Back to the devices; Living Room (the second row). Its list takes 3 s.
    m_display.click(global(QPoint(12 + 20, HeaderHeight / 2)));
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("18-devices-again.png")), devicesFound(2));
    // The box picked last is the current row, tinted.
    const QRgb tint = qRgb(0x22, 0x2a, 0x36); // #2a3a52 at half opacity over the surface
    const int x = shot.width() / 2;
    QVERIFY(near(shot.pixel(x, DeviceListTop + DeviceRowHeight - 4), tint, 3));
    QVERIFY(near(shot.pixel(x, DeviceListTop + 2 * DeviceRowHeight - 4), ViewBackground, 3));
    m_display.click(
        global(QPoint(scene().width() / 2, DeviceListTop + DeviceRowHeight + DeviceRowHeight / 2)));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("19-recordings-loading.png")), loadingBody());

    // Three rows in the box's order; the ATSC 3.0 one stays hidden. Each row: the name in bold
    // and the title; under them season and episode, channel and duration; the date at the right
    // (not for Kitchen Classics, which has none); the download and info buttons.
    m_display.moveTo(global(QPoint(scene().width() / 2, scene().height() - 20)));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("20-recordings-listed.png")), recordingsShow(3));
    const int w = shot.width();
    for (int row = 0; row < 3; ++row) {
        const int top = recordingRowTop(row, false);
        const QString which = QStringLiteral("row %1: ").arg(row);
        QVERIFY2(countWhere(shot, QRect(16, top + 8, 100, 24), brightText) > 60,
                 qPrintable(which + QStringLiteral("no name")));
        QVERIFY2(countWhere(shot, QRect(16, top + 34, 200, 20), dimText) > 40,
                 qPrintable(which + QStringLiteral("no second line")));
        const QRect date(w - 16 - 36 - 12 - 36 - 12 - 100, top + 32, 100, 22);
        QVERIFY2((countWhere(shot, date, dimText) > 30) == (row != 2),
                 qPrintable(which + QStringLiteral("date shown wrongly")));
        QVERIFY2(glyphBrightness(shot, QRect(w - 16 - 36 - 12 - 36, top + 14, 36, 36)) > 220,
                 qPrintable(which + QStringLiteral("no download button")));
        QVERIFY2(glyphBrightness(shot, QRect(w - 16 - 36, top + 14, 36, 36)) > 220,
                 qPrintable(which + QStringLiteral("no info button")));
    }
    QCOMPARE(requests(m_box1Journal, QStringLiteral("DVR_LIST_PLAY")), 1);
}

void TestNorplayNetworkE2e::remoteControlStartsForTheListedBox()
{
    // Library > Remote Control starts Norremote with the address of the box just listed.
    openMenu(QStringLiteral("l"), QStringLiteral("21-library-menu.png"));
    m_display.key(QStringLiteral("r"));
    QString remote;
    QVERIFY2(m_display.waitForWindow(QStringLiteral("^Norremote$"), &remote, 20000),
             "Library > Remote Control started no Norremote");
    m_remotePid =
        m_display.xdotool({QStringLiteral("getwindowpid"), remote}).trimmed().toLongLong();
    QVERIFY(m_remotePid > 0);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(m_remotePid));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    QVERIFY2(args.size() >= 2 && args.at(1) == Box1Address.toLatin1(),
             QByteArray(cmdline.fileName().toLatin1() + " holds " + args.join(' ')).constData());

    // A key pressed there reaches the Living Room box, and the remote's lamp flashes green. (The
    // flash lasts 300 ms: the remote is filmed while the key goes out.)
    QVERIFY(m_display.activate(remote));
    const QRect window = m_display.windowGeometry(remote);
    QImage shot;
    E2E_SHOOT_UNTIL(
        shot, m_display.shoot(m_shotDir + QStringLiteral("/22-norremote-for-box1.png"), window),
        [](const QImage &s) {
            return countWhere(s, QRect(0, 0, s.width(), 40), dimText) > 40
                       ? QString()
                       : QStringLiteral("no device bar");
        });
    const QString filmDir = m_tmp.filePath(QStringLiteral("film"));
    auto film = m_display.film(filmDir, QRect(window.topLeft(), QSize(window.width(), 200)), 20, 4);
    QVERIFY2(film, "could not film the remote");
    const int before = int(m_livingRoom->keysReceived(0).size());
    m_display.key(QStringLiteral("g"));
    QVERIFY(film->waitForFinished(20000));
    const auto keys = m_livingRoom->keysReceived(500);
    QCOMPARE(keys.size(), before + 1);
    QCOMPARE(keys.constLast().keys, QStringLiteral("guide"));
    QCOMPARE(keys.constLast().result, 0);
    QVERIFY(m_bedroom->keysReceived(0).isEmpty());

    const QList<QImage> frames = VirtualDisplay::frames(filmDir);
    QVERIFY2(frames.size() >= 10, qPrintable(QString::number(frames.size())));
    const QImage &rest = frames.first();
    int litFrame = -1;
    for (int i = 1; i < frames.size() && litFrame < 0; ++i) {
        int lit = 0;
        for (int y = 0; y < rest.height(); ++y) {
            for (int x = 0; x < rest.width(); ++x)
                lit += near(frames[i].pixel(x, y), LedGreen, 30) &&
                       !near(rest.pixel(x, y), LedGreen, 30);
        }
        if (lit >= 8) // the lamp is 8 pixels across
            litFrame = i;
    }
    QVERIFY2(litFrame > 0, "the remote's lamp never lit green");
    frames[litFrame].save(m_shotDir + QStringLiteral("/23-norremote-lamp-lit.png"));

    // Ended again (Norplay, its parent, collects it); Norplay gets the keyboard back.
    endRemote();
    QVERIFY(m_display.activate(m_window));
}

void TestNorplayNetworkE2e::playsFromWhereTheBoxStopped()
{
    // Harbor Lights (the second row) was stopped at 0:20 on the box: the resume offer.
    m_display.click(
        global(QPoint(scene().width() / 2, recordingRowTop(1, false) + RecordingRowHeight / 2)));
    QImage offer;
    E2E_SHOOT_UNTIL(offer, shoot(QStringLiteral("24-resume-offered.png")), resumeOffered());
    QCOMPARE(requests(m_box1Journal, QStringLiteral("DVR_START")), 0); // nothing asked yet

    // "Resume from 0:20": the box starts the session, the picture moves, and the first position
    // reported is past the start of the 6-second segment that holds 0:20 (libvlc starts there),
    // far from the start of the recording.
    m_display.click(global(fullWidthButtons(offer, popupFrame(offer)).first().center()));
    QImage shot;
    E2E_SHOOT_UNTIL_WITHIN(shot, shoot(QStringLiteral("25-playing-resumed.png")), playing(), 30000);
    QCOMPARE(requests(m_box1Journal, QStringLiteral("DVR_START")), 1);
    const auto start = journal(m_box1Journal);
    const auto started = std::find_if(start.cbegin(), start.cend(), [](const auto &e) {
        return e.api == QLatin1String("DVR_START");
    });
    QCOMPARE(started->args.value(0), 2u); // Harbor Lights' play id
    QCOMPARE(started->args.value(2), 7u); // the list's instance
    QTRY_VERIFY_WITH_TIMEOUT(positionsReported(m_box1Journal, 2).count(0) <
                                 positionsReported(m_box1Journal, 2).size(),
                             20000);
    const QList<int> reported = positionsReported(m_box1Journal, 2);
    const int firstReal =
        *std::find_if(reported.cbegin(), reported.cend(), [](int p) { return p > 0; });
    QVERIFY2(firstReal >= 15, qPrintable(QStringLiteral("first position %1").arg(firstReal)));
}

void TestNorplayNetworkE2e::disconnectStoresThePositionOnTheBox()
{
    // Watch until 0:36, then Esc brings the box's list over the video.
    const auto lastReport = [this] {
        const QList<int> all = positionsReported(m_box1Journal, 2);
        return all.isEmpty() ? -1 : all.constLast();
    };
    QTRY_VERIFY_WITH_TIMEOUT(lastReport() >= 36, 60000);
    m_display.moveTo(global(QPoint(scene().width() / 2, scene().height() - 20)));
    m_display.key(QStringLiteral("Escape"));
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("26-recordings-over-video.png")), recordingsShow(3));

    // Library > Disconnect from Norvale is enabled while it plays; it stops the session with the
    // position on the box.
    const auto darkText = [](QRgb p) { return qGray(p) < 100; };
    QImage menu = openMenu(QStringLiteral("l"), QStringLiteral("27-library-menu-playing.png"));
    QVERIFY2(countWhere(menu, disconnectItem(menu), darkText) > 40,
             "Disconnect from Norvale is disabled while a recording plays");
    const int lastReported = lastReport();
    m_display.key(QStringLiteral("d"));
    QTRY_COMPARE_WITH_TIMEOUT(requests(m_box1Journal, QStringLiteral("DVR_STOP")), 1, 10000);
    const auto entries = journal(m_box1Journal);
    const auto stop = std::find_if(entries.cbegin(), entries.cend(), [](const auto &e) {
        return e.api == QLatin1String("DVR_STOP");
    });
    QCOMPARE(stop->args.value(0), 2u);
    m_stoppedAt = int(stop->args.value(1));
    QVERIFY2(
        m_stoppedAt >= lastReported && m_stoppedAt <= lastReported + 6,
        qPrintable(
            QStringLiteral("stopped at %1 after reporting %2").arg(m_stoppedAt).arg(lastReported)));
    QImage stopped;
    E2E_SHOOT_UNTIL(stopped, shoot(QStringLiteral("28-disconnected.png")), recordingsShow(3));

    // Now it is disabled.
    menu = openMenu(QStringLiteral("l"), QStringLiteral("29-library-menu-stopped.png"));
    QCOMPARE(countWhere(menu, disconnectItem(menu), darkText), 0);
    m_display.key(QStringLiteral("Escape"));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("30-menu-closed.png")), recordingsShow(3));

    // The list reloaded from the box carries the new position: picking the row offers it, and
    // resuming goes on from there (from the start of the segment holding it), not from 0:20.
    const int lists = requests(m_box1Journal, QStringLiteral("DVR_LIST_PLAY"));
    const QRect refresh(scene().width() - 16 - RefreshWidth, 8, RefreshWidth, 40);
    m_display.click(global(refresh.center()));
    m_display.moveTo(global(QPoint(scene().width() / 2, scene().height() - 20))); // off the button
    QTRY_COMPARE_WITH_TIMEOUT(requests(m_box1Journal, QStringLiteral("DVR_LIST_PLAY")), lists + 1,
                              10000);
    m_display.moveTo(global(QPoint(scene().width() / 2, scene().height() - 20)));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("31-recordings-reloaded.png")), recordingsShow(3));
    m_display.click(
        global(QPoint(scene().width() / 2, recordingRowTop(1, false) + RecordingRowHeight / 2)));
    QImage offer;
    E2E_SHOOT_UNTIL(offer, shoot(QStringLiteral("32-resume-offered-new-position.png")),
                    resumeOffered());
    const int reportsBefore = int(positionsReported(m_box1Journal, 2).size());
    m_display.click(global(fullWidthButtons(offer, popupFrame(offer)).first().center()));
    E2E_SHOOT_UNTIL_WITHIN(shot, shoot(QStringLiteral("33-playing-new-position.png")), playing(),
                           30000);
    const auto realReport = [&] {
        const QList<int> all = positionsReported(m_box1Journal, 2).mid(reportsBefore);
        const auto it = std::find_if(all.cbegin(), all.cend(), [](int p) { return p > 0; });
        return it == all.cend() ? -1 : *it;
    };
    QTRY_VERIFY_WITH_TIMEOUT(realReport() > 0, 20000);
    // (Had the row kept 0:20, it would go on from 0:18.)
    const int segmentStart = int(std::floor(m_stoppedAt / 6.006) * 6.006);
    QVERIFY2(
        realReport() >= segmentStart - 2,
        qPrintable(
            QStringLiteral("stopped at %1, went on from %2").arg(m_stoppedAt).arg(realReport())));

    // Stopped again from the menu, over the list.
    m_display.key(QStringLiteral("Escape"));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("34-recordings-over-video-again.png")),
                    recordingsShow(3));
    openMenu(QStringLiteral("l"), QStringLiteral("35-library-menu-playing-again.png"));
    m_display.key(QStringLiteral("d"));
    QTRY_COMPARE_WITH_TIMEOUT(requests(m_box1Journal, QStringLiteral("DVR_STOP")), 2, 10000);
}

void TestNorplayNetworkE2e::downloadCanBeCancelledThenCompletes()
{
    // The evening news (the first row): its row shows the progress bar and the cancel button,
    // and every other row's download button is disabled meanwhile.
    const int w = scene().width();
    const auto downloadButtonOf = [w](int row) {
        return QRect(w - 16 - 36 - 12 - 36, recordingRowTop(row, false) + 14, 36, 36);
    };
    QImage idle;
    E2E_SHOOT_UNTIL(idle, shoot(QStringLiteral("36-before-download.png")), recordingsShow(3));
    const int idleGlyph = glyphBrightness(idle, downloadButtonOf(1));
    m_display.click(global(downloadButtonOf(0).center()));
    m_display.moveTo(global(QPoint(w / 2, scene().height() - 20)));
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("37-downloading.png")), [](const QImage &s) {
        return downloading(s, 0) ? QString() : QStringLiteral("no progress and cancel");
    });
    QVERIFY2(glyphBrightness(shot, downloadButtonOf(1)) < idleGlyph - 40,
             "another row's download button stays enabled");
    QVERIFY(!downloading(shot, 1));
    QVERIFY(QFileInfo(m_library + QStringLiteral("/.norplay-dl/evening-news")).isDir());
    // A click on it starts nothing (an enabled one would be told "A download is already in
    // progress." in a red toast).
    m_display.click(global(downloadButtonOf(1).center()));
    m_display.moveTo(global(QPoint(w / 2, scene().height() - 20)));
    QTest::qWait(1000);
    shot = shoot(QStringLiteral("37b-other-row-refused-nothing.png"));
    QVERIFY(toast(shot, ErrorRed).isEmpty());
    QVERIFY(downloading(shot, 0));

    // Cancel: the row is back as it was, silently; nothing is left in the library.
    const int top = recordingRowTop(0, false);
    m_display.click(global(QPoint(w - 16 - 36 - 12 - 15, top + RecordingRowHeight / 2)));
    m_display.moveTo(global(QPoint(w / 2, scene().height() - 20)));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("38-download-cancelled.png")), [&](const QImage &s) {
        if (downloading(s, 0))
            return QStringLiteral("still downloading");
        return glyphBrightness(s, downloadButtonOf(1)) >= idleGlyph - 5
                   ? QString()
                   : QStringLiteral("the other rows' buttons are disabled");
    });
    QTRY_COMPARE_WITH_TIMEOUT(
        QDir(m_library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList(), 10000);
    QTest::qWait(1000); // a toast would have come by now
    shot = shoot(QStringLiteral("39-no-toast-after-cancel.png"));
    QVERIFY(toast(shot, ToastGreen).isEmpty());
    QVERIFY(toast(shot, ErrorRed).isEmpty());

    // Again, to the end: the green toast, and the recording in the library.
    QElapsedTimer sinceClick;
    sinceClick.start();
    m_display.click(global(downloadButtonOf(0).center()));
    m_display.moveTo(global(QPoint(w / 2, scene().height() - 20)));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("40-downloading-again.png")), [](const QImage &s) {
        return downloading(s, 0) ? QString() : QStringLiteral("no progress and cancel");
    });
    E2E_SHOOT_UNTIL_WITHIN(
        shot, shoot(QStringLiteral("41-downloaded-toast.png")),
        [](const QImage &s) {
            const QRect t = toast(s, ToastGreen);
            if (t.isEmpty())
                return QStringLiteral("no green toast");
            if (qAbs(t.height() - 40) > 2 || qAbs(t.bottom() - (s.height() - 25)) > 2 ||
                qAbs(t.center().x() - s.width() / 2) > 2)
                return QStringLiteral("the toast is at %1,%2 %3x%4")
                    .arg(t.x())
                    .arg(t.y())
                    .arg(t.width())
                    .arg(t.height());
            return downloading(s, 0) ? QStringLiteral("still downloading") : QString();
        },
        60000);
    const QString copy = m_library + QStringLiteral("/evening-news");
    for (const QString &file :
         {QStringLiteral("sv_metadata.db"), QStringLiteral("video1"), QStringLiteral("audio1")}) {
        QVERIFY2(QFileInfo(copy + QLatin1Char('/') + file).size() ==
                     QFileInfo(m_box1Storage + QStringLiteral("/evening-news/") + file).size(),
                 qPrintable(file));
    }
    QVERIFY(!QFileInfo::exists(m_library + QStringLiteral("/.norplay-dl")));
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("42-toast-cleared.png")), [](const QImage &s) {
        return toast(s, ToastGreen).isEmpty() ? QString() : QStringLiteral("the toast still shows");
    });
    QVERIFY2(sinceClick.elapsed() >= 5000, qPrintable(QString::number(sinceClick.elapsed())));
}

void TestNorplayNetworkE2e::downloadedRecordingPlaysLocally()
{
    // Library > Local Recordings: the downloaded recording is the local list's one row.
    openMenu(QStringLiteral("l"), QStringLiteral("43-library-menu.png"));
    m_display.key(QStringLiteral("l"));
    QImage shot;
    E2E_SHOOT_UNTIL(shot, shoot(QStringLiteral("44-local-library.png")), [](const QImage &s) {
        const int rows = rowsShown(s, LocalListTop, LocalRowHeight);
        return rows == 1 ? QString() : QStringLiteral("%1 local rows, not 1").arg(rows);
    });

    // It has no playlists yet: they are made, then it plays.
    m_display.click(global(QPoint(scene().width() / 2, LocalListTop + LocalRowHeight / 2)));
    E2E_SHOOT_UNTIL_WITHIN(shot, shoot(QStringLiteral("45-local-playing.png")), playing(), 30000);
    QVERIFY(QFile::exists(m_library + QStringLiteral("/evening-news/master.m3u8")));
    QCOMPARE(requests(m_box1Journal, QStringLiteral("DVR_START")), 2); // the box was not asked
}

void TestNorplayNetworkE2e::closingExitsCleanly()
{
    QVERIFY(alive());
    m_display.key(QStringLiteral("ctrl+q"));
    QVERIFY2(m_norplay->waitForFinished(15000), "Norplay did not quit");
    QCOMPARE(m_norplay->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_norplay->exitCode(), 0);

    // The network views and the documents around them logged no QML errors on the way.
    static const QRegularExpression sceneError(
        QStringLiteral("qrc:/qml/(Main|DeviceListView|RemoteLibraryView|ResumePopup|"
                       "LibraryView|PlaylistGenPopup)\\.qml[^\\n]*"));
    const auto match = sceneError.match(log());
    QVERIFY2(!match.hasMatch(), qPrintable(match.captured(0)));
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestNorplayNetworkE2e test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failures = QTest::qExec(&test, argc, argv);
    return failures == 0 && test.noNetwork() ? testnet::kSkippedExitCode : failures;
}
#include "tst_norplay_network_e2e.moc"
