// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// VlcVideoItem: the letterbox geometry as a table, the libvlc callbacks driven by hand with
// known pictures (painted through the software scene graph and measured in a window grab), and
// the item together with a real VlcPlayer and libvlc.
#include "recordingmaker.h"
#include "testmedia.h"
#include "vlcplayer.h"
#include "vlcvideoitem.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

namespace {

// A grey picture of luma `luma` (16 black, 235 white), handed to the item the way libvlc does:
// format set-up (optional, I420 at the given size), lock, write, unlock, display.
void feedFrame(VlcVideoItem *item, unsigned width, unsigned height, int luma, bool setUp = true)
{
    // Set-up is what fixes the frame size that frameLayout() later reports. Without it the lock
    // below depends on a format left by an earlier call, so callers pass setUp = false only after
    // a set-up at the same size.
    if (setUp) {
        char chroma[5] = "I420";
        unsigned w = width;
        unsigned h = height;
        unsigned pitches[3] = {};
        unsigned lines[3] = {};
        // The item takes I420 at exactly the proposed size and reports it by returning 1. The
        // chroma height is rounded up, so a 36-line picture gets 18 chroma lines and a 37-line one
        // would get 19.
        QCOMPARE(item->setupFormat(chroma, &w, &h, pitches, lines, QSize()), 1u);
        QCOMPARE(QByteArray(chroma), QByteArray("I420"));
        QCOMPARE(w, width);
        QCOMPARE(h, height);
        QVERIFY(pitches[0] >= width);
        QCOMPARE(lines[0], height);
        QCOMPARE(lines[1], (height + 1) / 2);
    }
    // The layout is read after set-up so that each memset below covers exactly pitch times lines
    // of its own plane and no more.
    const PictureLayout layout = item->frameLayout();
    QVERIFY(layout.isValid());
    void *planes[3] = {};
    void *picture = item->lockFrame(planes);
    QVERIFY(picture);
    for (int plane = 0; plane < 3; ++plane) {
        QVERIFY(planes[plane]);
        // Luma fills plane 0 and 128 fills both chroma planes. 128 is the neutral chroma value, so
        // the picture is a flat grey whose brightness depends only on luma.
        std::memset(planes[plane], plane == 0 ? luma : 128,
                    size_t(layout.pitches[size_t(plane)]) * size_t(layout.lines[size_t(plane)]));
    }
    // The calls follow libvlc's order: unlock after writing, then display. Tests check the painted
    // result only after display.
    item->unlockFrame(picture);
    item->displayFrame(picture);
}

// Bounding box of the pixels that are not (nearly) black.
QRect pictureBounds(const QImage &image)
{
    // A default QRect is null, and uniting with a null rectangle yields the other one. So the
    // first bright pixel starts the box, and an all-dark image returns a null, empty rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The threshold 40 separates the black window colour set in init() from the grey and
            // coloured pictures the tests paint, which are all far brighter.
            if (qGray(line[x]) > 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Compares painted pixels with an ideal fractional rectangle. Each edge may differ by up to
// `slack` pixels, which absorbs rounding and filtering at the picture border.
bool near(const QRect &actual, const QRectF &expected, double slack = 1.5)
{
    // QRect::right() and bottom() are the last pixel inside, so 1 is added to compare them with
    // QRectF's exclusive edges. A box covering x 0..399 therefore matches an expected right edge
    // of 400.
    return qAbs(actual.left() - expected.left()) <= slack &&
           qAbs(actual.top() - expected.top()) <= slack &&
           qAbs(actual.right() + 1 - expected.right()) <= slack &&
           qAbs(actual.bottom() + 1 - expected.bottom()) <= slack;
}

// Builds the failure message so a failed comparison shows both rectangles side by side.
QString describe(const QRect &actual, const QRectF &expected)
{
    return QStringLiteral("painted (%1,%2 %3x%4), expected (%5,%6 %7x%8)")
        .arg(actual.x())
        .arg(actual.y())
        .arg(actual.width())
        .arg(actual.height())
        .arg(expected.x())
        .arg(expected.y())
        .arg(expected.width())
        .arg(expected.height());
}

} // namespace

// Tests run in two groups. The first group feeds pictures into the item by hand, with no libvlc.
// The second group pairs the item with a real VlcPlayer and media that initTestCase creates.
// init() and cleanup() give every test a fresh window and item.
class TestVlcVideoItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void geometry_data();
    void geometry();
    void callbacksAnnounceFirstFrameOncePerSetup();
    void paintsLetterboxed_data();
    void paintsLetterboxed();
    void stillPictureFollowsResize_data();
    void stillPictureFollowsResize();
    void cleanupRemovesPicture();

    void framesFromLibvlc();
    void settingSamePlayerTwiceEmitsOnce();
    void settingNullStopsPlayback();
    void destroyingItemDetachesFromPlayer();
    void destroyingPlayerFirstLeavesItemSafe();
    void sampleRecordingFirstFrame();
    void formatAnswer_data();
    void formatAnswer();
    void coloursAndEdges_data();
    void coloursAndEdges();
    void pausedPictureFollowsResize();

private:
    // Sizes the window and the item together, because the item is not anchored to its parent and
    // would otherwise keep its old size.
    void showWindow(int width, int height);
    bool waitPlaying(int timeoutMs = 10000);

    // Holds the generated media for the whole run. It is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_first;  // 4 s, 320x240
    QString m_second; // 3 s, 480x270
    // Created in init() and destroyed in cleanup(), so no picture or scene state carries over from
    // one test to the next.
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<VlcPlayer> m_player;
    // This is a plain pointer because the window's content item owns the item. It becomes dangling
    // once the window is reset, so it is nulled there.
    VlcVideoItem *m_item = nullptr; // child of the window's content item
};

// The graphics API must be chosen before any QQuickWindow exists. It is set here because windows
// are only created later, in init().
void TestVlcVideoItem::initTestCase()
{
    // Without a display there is no GPU: the software scene graph paints, and grabbing the
    // window reads it back. Under an X server (the "_opengl" run of this test) the scene graph
    // draws through OpenGL as the program does, and the GPU converts the colours.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qInfo("scene graph: %s",
          QGuiApplication::platformName() == QLatin1String("offscreen") ? "software" : "OpenGL");
    // Media is generated once per run, because every libvlc test reads one of these two files.
    QVERIFY(m_dir.isValid());
    testmedia::StreamOptions first;
    first.seconds = 4;
    m_first = testmedia::make(m_dir.path(), QStringLiteral("first.ts"), first);
    QVERIFY(!m_first.isEmpty());
    testmedia::StreamOptions second;
    second.width = 480;
    second.height = 270;
    second.seconds = 3;
    m_second = testmedia::make(m_dir.path(), QStringLiteral("second.ts"), second);
    QVERIFY(!m_second.isEmpty());
}

// The black window colour is what pictureBounds treats as empty, so only the video picture counts
// as painted.
void TestVlcVideoItem::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(Qt::black);
    m_item = new VlcVideoItem(m_window->contentItem());
}

// The player is destroyed before the window, so the item still exists while the player shuts down.
// This matches the order in destroyingPlayerFirstLeavesItemSafe.
void TestVlcVideoItem::cleanup()
{
    m_player.reset();
    m_window.reset();
    m_item = nullptr;
}

void TestVlcVideoItem::showWindow(int width, int height)
{
    // The window and item are sized first, then shown, so the first exposed frame already has the
    // final geometry.
    m_window->resize(width, height);
    m_item->setSize(QSizeF(width, height));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

bool TestVlcVideoItem::waitPlaying(int timeoutMs)
{
    // Polls every 20 ms until the player reports playing or the timeout runs out. It returns the
    // last state, so callers check the result.
    QElapsedTimer clock;
    clock.start();
    while (!m_player->playing() && clock.elapsed() < timeoutMs)
        QTest::qWait(20);
    return m_player->playing();
}

// Each row gives the item size, a forced aspect (0 for none), a measured source aspect (0 for
// unmeasured) and the frame size. The expected rectangle comes from effectiveVideoAspect followed
// by letterboxRect.
void TestVlcVideoItem::geometry_data()
{
    QTest::addColumn<QSizeF>("bounds");
    QTest::addColumn<double>("forced");
    QTest::addColumn<double>("source");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRectF>("expected");

    const double wide = 16.0 / 9.0;
    const double standard = 4.0 / 3.0;
    // Worked example: 800 wide at 16:9 is 800 / 1.7778 = 450 high, centred with (600 - 450) / 2 =
    // 75 above.
    QTest::newRow("16:9 in a 4:3 item: bars above and below")
        << QSizeF(800, 600) << 0.0 << wide << QSize(1280, 720) << QRectF(0, 75, 800, 450);
    QTest::newRow("forced 4:3 on a 16:9 stream in a 16:9 item: bars left and right")
        << QSizeF(1600, 900) << standard << wide << QSize(1920, 1080) << QRectF(200, 0, 1200, 900);
    // With no aspect given, the 720x480 frame is taken at 720 / 480 = 1.5. The picture is 900 ×
    // 1.5 = 1350 wide, with (1600 - 1350) / 2 = 125 on each side.
    QTest::newRow("720x480 before the aspect is measured: its pixel ratio 1.5")
        << QSizeF(1600, 900) << 0.0 << 0.0 << QSize(720, 480) << QRectF(125, 0, 1350, 900);
    // The source aspect here is the product of the frame ratio 4:3 and the sample ratio 4:3, which
    // is 16:9. The expected rectangle is therefore the same as in the first row.
    QTest::newRow("1440x1080 with SAR 4:3 is drawn at 16:9")
        << QSizeF(800, 600) << 0.0 << 1440.0 / 1080.0 * (4.0 / 3.0) << QSize(1440, 1080)
        << QRectF(0, 75, 800, 450);
    QTest::newRow("1440x1080 unmeasured fills a 4:3 item")
        << QSizeF(800, 600) << 0.0 << 0.0 << QSize(1440, 1080) << QRectF(0, 0, 800, 600);
    // The forced 16:9 beats the measured 4:3. The height is 900 / 1.7778 = 506.25 and the top is
    // (900 - 506.25) / 2 = 196.875.
    QTest::newRow("forced aspect wins over the measured one")
        << QSizeF(900, 900) << wide << standard << QSize(640, 480)
        << QRectF(0, 196.875, 900, 506.25);
    // The 738-line frame alone would give a narrower aspect. The measured 16:9 fills the 1280x720
    // item exactly instead.
    QTest::newRow("padded decoder size: measured aspect wins over the frame's")
        << QSizeF(1280, 720) << 0.0 << wide << QSize(1280, 738) << QRectF(0, 0, 1280, 720);
    // A null expected rectangle marks rows where the result must be empty: an unknown frame size,
    // or an item with zero width.
    QTest::newRow("no size known: nothing drawn")
        << QSizeF(800, 600) << 0.0 << 0.0 << QSize(0, 0) << QRectF();
    QTest::newRow("empty item: nothing drawn")
        << QSizeF(0, 600) << 0.0 << wide << QSize(1280, 720) << QRectF();
}

void TestVlcVideoItem::geometry()
{
    QFETCH(QSizeF, bounds);
    QFETCH(double, forced);
    QFETCH(double, source);
    QFETCH(QSize, frame);
    QFETCH(QRectF, expected);

    // Tests only the free functions, with no window, so the numbers here are exact and compared to
    // 1e-6.
    const QRectF actual = letterboxRect(bounds, effectiveVideoAspect(forced, source, frame));
    // QRectF::isNull() is true only for a zero-sized rectangle, so only the two "nothing drawn"
    // rows take this branch.
    if (expected.isNull()) {
        QVERIFY(actual.isEmpty());
        return;
    }
    QVERIFY2(qAbs(actual.x() - expected.x()) < 1e-6 && qAbs(actual.y() - expected.y()) < 1e-6 &&
                 qAbs(actual.width() - expected.width()) < 1e-6 &&
                 qAbs(actual.height() - expected.height()) < 1e-6,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(actual.width())
                            .arg(actual.height())));
}

void TestVlcVideoItem::callbacksAnnounceFirstFrameOncePerSetup()
{
    // The spy is attached before the first feed so that the later announcement is counted.
    QSignalSpy first(m_item, &VlcVideoItem::firstFrameReceived);

    feedFrame(m_item, 64, 36, 200);
    QCOMPARE(m_item->frameSize(), QSize(64, 36));
    QCOMPARE(first.count(), 0); // announced on the GUI thread, not from libvlc's
    QTRY_COMPARE(first.count(), 1);

    // Repeated displays without a new set-up must not announce again. The 100 ms wait gives any
    // stray queued signal time to arrive before the count is checked.
    for (int i = 0; i < 5; ++i)
        feedFrame(m_item, 64, 36, 120, false);
    QTest::qWait(100);
    QCOMPARE(first.count(), 1);

    // A new format set-up (a new media, or a format change) announces its first picture again.
    feedFrame(m_item, 32, 18, 80);
    QCOMPARE(m_item->frameSize(), QSize(32, 18));
    QTRY_COMPARE(first.count(), 2);

    // Cleanup drops the format, and frameSize reads 0x0 until the next set-up.
    m_item->cleanupFormat();
    QCOMPARE(m_item->frameSize(), QSize(0, 0));
}

// The mode column is passed to VlcPlayer::forcedAspectForMode. The row names show mode 0 forcing
// nothing, mode 1 forcing 16:9 and mode 2 forcing 4:3.
void TestVlcVideoItem::paintsLetterboxed_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<double>("source");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRectF>("expected");

    // 400 wide at 16:9 is 225 high, with (300 - 225) / 2 = 37.5 above and below.
    QTest::newRow("16:9 picture in a 4:3 item")
        << QSize(400, 300) << QSize(320, 180) << 0.0 << 0 << QRectF(0, 37.5, 400, 225);
    // Mode 2 forces 4:3 in a 270-line window: 270 × 4/3 = 360 wide, with (480 - 360) / 2 = 60 on
    // each side.
    QTest::newRow("aspect mode 4:3 on 16:9 in a 16:9 item")
        << QSize(480, 270) << QSize(320, 180) << 16.0 / 9.0 << 2 << QRectF(60, 0, 360, 270);
    // The 720x480 frame at ratio 1.5 fills the 270-line height: 405 wide, starting at (480 - 405)
    // / 2 = 37.5.
    QTest::newRow("720x480 at its pixel ratio")
        << QSize(480, 270) << QSize(720, 480) << 0.0 << 0 << QRectF(37.5, 0, 405, 270);
    QTest::newRow("1440x1080 with a measured 16:9")
        << QSize(400, 300) << QSize(1440, 1080) << 16.0 / 9.0 << 0 << QRectF(0, 37.5, 400, 225);
    QTest::newRow("aspect mode 16:9 on a 4:3 picture")
        << QSize(400, 300) << QSize(320, 240) << 0.0 << 1 << QRectF(0, 37.5, 400, 225);
}

void TestVlcVideoItem::paintsLetterboxed()
{
    QFETCH(QSize, window);
    QFETCH(QSize, frame);
    QFETCH(double, source);
    QFETCH(int, mode);
    QFETCH(QRectF, expected);

    showWindow(window.width(), window.height());
    // Aspects are set before the frame is fed, so the first paint already uses them.
    m_item->setSourceAspect(source);
    m_item->setForcedAspect(VlcPlayer::forcedAspectForMode(mode));
    feedFrame(m_item, unsigned(frame.width()), unsigned(frame.height()), 230);
    // The spy is created after feedFrame. The tests above show the signal is queued to the GUI
    // thread, so it still arrives here and QTRY waits for it.
    QSignalSpy first(m_item, &VlcVideoItem::firstFrameReceived);
    QTRY_COMPARE(first.count(), 1);

    // The grab reads back what the scene graph painted, and its size is checked to match the
    // window first.
    const QImage grab = m_window->grabWindow();
    QCOMPARE(grab.size(), window);
    const QRect painted = pictureBounds(grab);
    QVERIFY2(near(painted, expected), qPrintable(describe(painted, expected)));
}

// The frame fed in the test is 320x180, which is 16:9. Each expected rectangle is letterboxRect of
// the new window size at that aspect.
void TestVlcVideoItem::stillPictureFollowsResize_data()
{
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QSize>("after");
    QTest::addColumn<QRectF>("expected");

    // A 16:9 picture, painted once and then left alone (paused): the window changes under it.
    QTest::newRow("wider window: the bars move to the sides")
        << QSize(400, 300) << QSize(600, 250) << QRectF(77.7778, 0, 444.4444, 250);
    QTest::newRow("full-screen size: the picture grows with the window")
        << QSize(400, 300) << QSize(640, 360) << QRectF(0, 0, 640, 360);
    // 320 wide at 16:9 is 180 high, with (240 - 180) / 2 = 30 above.
    QTest::newRow("back to a small window")
        << QSize(640, 360) << QSize(320, 240) << QRectF(0, 30, 320, 180);
}

void TestVlcVideoItem::stillPictureFollowsResize()
{
    QFETCH(QSize, before);
    QFETCH(QSize, after);
    QFETCH(QRectF, expected);

    showWindow(before.width(), before.height());
    feedFrame(m_item, 320, 180, 230);
    // No source aspect is set, so the 320x180 frame supplies the 16:9 by itself.
    const QRectF first = letterboxRect(QSizeF(before), 16.0 / 9.0);
    // QTRY retries the grab, because the first paint comes after the queued announcement and not
    // at once.
    QTRY_VERIFY2(near(pictureBounds(m_window->grabWindow()), first),
                 qPrintable(describe(pictureBounds(m_window->grabWindow()), first)));

    // No further frame arrives: only the new size can bring the picture to its new place.
    m_window->resize(after);
    m_item->setSize(QSizeF(after));
    // The grab's size is waited for first, so the picture check below never runs against a frame
    // still at the old size.
    QTRY_COMPARE(m_window->grabWindow().size(), after);
    QTRY_VERIFY2(near(pictureBounds(m_window->grabWindow()), expected),
                 qPrintable(describe(pictureBounds(m_window->grabWindow()), expected)));
}

void TestVlcVideoItem::cleanupRemovesPicture()
{
    showWindow(320, 240);
    feedFrame(m_item, 64, 48, 230);
    // The picture must be painted before cleanup, or the empty check below would pass trivially.
    QTRY_VERIFY(!pictureBounds(m_window->grabWindow()).isEmpty());

    m_item->cleanupFormat();
    // cleanupFormat alone is not relied on to repaint, so update() asks for a new frame in which
    // the picture must be gone.
    m_item->update();
    QTRY_VERIFY(pictureBounds(m_window->grabWindow()).isEmpty());
}

void TestVlcVideoItem::framesFromLibvlc()
{
    // The window is shown before the player starts, so libvlc's pictures land in an exposed scene.
    showWindow(320, 240);
    m_player = std::make_unique<VlcPlayer>();
    QSignalSpy playerSpy(m_item, &VlcVideoItem::playerChanged);
    // Attaching the player links both sides: the item emits playerChanged once, and the player
    // reports the item back.
    m_item->setPlayer(m_player.get());
    QCOMPARE(playerSpy.count(), 1);
    QCOMPARE(m_player->videoItem(), m_item);

    QSignalSpy first(m_item, &VlcVideoItem::firstFrameReceived);
    m_player->open(QUrl::fromLocalFile(m_first));
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, 10000);
    // libvlc may set up the format more than once before showing anything, and never shows the
    // picture smaller than the stream.
    const QSize frame = m_item->frameSize();
    QVERIFY2(frame.width() >= 320 && frame.height() >= 240,
             qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
    // Playback continues for 1.5 s with no further set-up announcing a picture, which shows the
    // count holds at 1 throughout one media.
    QTRY_VERIFY(m_player->time() >= 1500);
    QCOMPARE(first.count(), 1);
    QVERIFY(!pictureBounds(m_window->grabWindow()).isEmpty());

    // Opening a second media on the same player triggers a new format set-up, and so a second
    // announcement.
    m_player->open(QUrl::fromLocalFile(m_second));
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 2, 10000);
    QTRY_VERIFY(m_player->time() >= 1000);
    QCOMPARE(first.count(), 2);
    QVERIFY(m_item->frameSize().width() >= 480);
}

// A repeated setPlayer with the same player must neither emit again nor disturb playback. The time
// must still advance 500 ms afterwards.
void TestVlcVideoItem::settingSamePlayerTwiceEmitsOnce()
{
    showWindow(320, 240);
    m_player = std::make_unique<VlcPlayer>();
    QSignalSpy playerSpy(m_item, &VlcVideoItem::playerChanged);
    m_item->setPlayer(m_player.get());
    m_player->open(QUrl::fromLocalFile(m_first));
    QVERIFY(waitPlaying());

    m_item->setPlayer(m_player.get());
    QCOMPARE(playerSpy.count(), 1);
    const qint64 before = m_player->time();
    QTRY_VERIFY(m_player->time() >= before + 500);
    QVERIFY(m_player->playing());
}

// Detaching with null unlinks both sides and stops the player. The frozen time after the 500 ms
// wait shows playback has truly stopped, not just that the flag changed.
void TestVlcVideoItem::settingNullStopsPlayback()
{
    showWindow(320, 240);
    m_player = std::make_unique<VlcPlayer>();
    m_item->setPlayer(m_player.get());
    QSignalSpy first(m_item, &VlcVideoItem::firstFrameReceived);
    m_player->open(QUrl::fromLocalFile(m_first));
    QVERIFY(waitPlaying());
    QTRY_COMPARE(first.count(), 1);

    QSignalSpy playerSpy(m_item, &VlcVideoItem::playerChanged);
    m_item->setPlayer(nullptr);
    QCOMPARE(playerSpy.count(), 1);
    QCOMPARE(m_item->player(), nullptr);
    QCOMPARE(m_player->videoItem(), nullptr);
    QTRY_COMPARE(m_player->playing(), false);
    const qint64 stoppedAt = m_player->time();
    QTest::qWait(500);
    QCOMPARE(m_player->time(), stoppedAt);
}

// Deleting the item while frames flow must detach it from the player and stop playback. The 500 ms
// wait gives libvlc's threads time to call back, so a missed detach would show up here.
void TestVlcVideoItem::destroyingItemDetachesFromPlayer()
{
    showWindow(320, 240);
    m_player = std::make_unique<VlcPlayer>();
    m_item->setPlayer(m_player.get());
    QSignalSpy first(m_item, &VlcVideoItem::firstFrameReceived);
    m_player->open(QUrl::fromLocalFile(m_first));
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, 10000);

    // Frames are flowing; libvlc must not reach the item once it is gone.
    delete m_item;
    m_item = nullptr;
    QCOMPARE(m_player->videoItem(), nullptr);
    QTRY_COMPARE(m_player->playing(), false);
    QTest::qWait(500);
}

// The player is destroyed while playing, and the item must drop its reference. The wait and the
// delete then exercise the item alone.
void TestVlcVideoItem::destroyingPlayerFirstLeavesItemSafe()
{
    showWindow(320, 240);
    m_player = std::make_unique<VlcPlayer>();
    m_item->setPlayer(m_player.get());
    QSignalSpy first(m_item, &VlcVideoItem::firstFrameReceived);
    m_player->open(QUrl::fromLocalFile(m_first));
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, 10000);

    // The program's own order: the player goes first, then the scene.
    m_player.reset();
    QCOMPARE(m_item->player(), nullptr);
    QTest::qWait(200);
    delete m_item;
    m_item = nullptr;
}

void TestVlcVideoItem::sampleRecordingFirstFrame()
{
    // An anamorphic sample recording: 1440x1080 stored, 16:9 shown.
    mkrec::RecordingOptions options;
    // The recording is written beside the other media in the temporary directory, so it is removed
    // with them.
    options.folder = m_dir.filePath(QStringLiteral("sample"));
    options.durationSeconds = 3;
    options.width = 1440;
    options.height = 1080;
    // The stored frame ratio 1440/1080 = 4:3 times a sample ratio of 4:3 gives 16:9 on screen.
    options.sarNum = 4;
    options.sarDen = 3;
    options.audioTracks = 1;
    const QString error = mkrec::makeRecording(options);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString video = QDir(options.folder).filePath(QStringLiteral("video1.ts"));
    QVERIFY(QFileInfo::exists(video));

    showWindow(640, 480);
    m_player = std::make_unique<VlcPlayer>();
    m_item->setPlayer(m_player.get());

    QImage firstFrame;
    // The grab is taken inside the slot, so it captures the very first painted picture before any
    // later frame replaces it. Capture by reference is valid because the test waits for the image
    // below while the lambda's targets are still alive.
    connect(m_item, &VlcVideoItem::firstFrameReceived, this,
            [&] { firstFrame = m_window->grabWindow(); });
    m_player->open(QUrl::fromLocalFile(video));
    QTRY_VERIFY_WITH_TIMEOUT(!firstFrame.isNull(), 10000);

    // The picture is kept in the build directory for inspection. Saving must succeed for the test
    // to pass.
    const QString png =
        QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("first_frame.png"));
    QVERIFY(firstFrame.save(png));
    qInfo("first frame of the sample recording: %s", qPrintable(png));

    // 16:9 in the 4:3 window from the very first picture: 360 lines high, bars of 60 above and
    // below (the stream reports its size only once decoding has begun).
    QVERIFY(qFuzzyCompare(m_item->sourceAspect(), 16.0 / 9.0));
    // 640 wide at 16:9 is 360 lines, with (480 - 360) / 2 = 60 above. Slack 2.0 allows for the
    // scaled anamorphic edge.
    const QRect painted = pictureBounds(firstFrame);
    const QRectF expected(0, 60, 640, 360);
    QVERIFY2(near(painted, expected, 2.0), qPrintable(describe(painted, expected)));
}

void TestVlcVideoItem::formatAnswer_data()
{
    // Columns: the chroma and size libvlc proposes, the visible size handed in (an invalid size
    // means unknown), the expected answer, and the expected plane count. A count of 0 marks a
    // refusal.
    QTest::addColumn<QByteArray>("proposed");
    QTest::addColumn<QSize>("proposedSize");
    QTest::addColumn<QSize>("visible");
    QTest::addColumn<QByteArray>("chroma");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("planes");

    // libvlc rescales the visible picture onto whatever size is answered: the visible size,
    // where known, makes that a copy.
    QTest::newRow("1080-line H.264: the visible size, not the padded one")
        << QByteArray("I420") << QSize(1920, 1090) << QSize(1920, 1080) << QByteArray("I420")
        << QSize(1920, 1080) << 3;
    // With no visible size, a 1088-line picture is taken to be a padded 1080-line picture and is
    // answered at 1080.
    QTest::newRow("visible size not known yet: a padded 1080-line MPEG-2 picture")
        << QByteArray("I420") << QSize(1920, 1088) << QSize() << QByteArray("I420")
        << QSize(1920, 1080) << 3;
    QTest::newRow("visible size not known yet: a padded 720-line H.264 picture")
        << QByteArray("I420") << QSize(1280, 738) << QSize() << QByteArray("I420")
        << QSize(1280, 720) << 3;
    // 1100 lines matches no padded broadcast height, so the proposal is answered unchanged.
    QTest::newRow("visible size not known yet: a size that is no padded broadcast size stays")
        << QByteArray("I420") << QSize(1000, 1100) << QSize() << QByteArray("I420")
        << QSize(1000, 1100) << 3;
    QTest::newRow("visible size not known yet: an unpadded broadcast size stays")
        << QByteArray("I420") << QSize(704, 480) << QSize() << QByteArray("I420") << QSize(704, 480)
        << 3;
    // A visible size larger than the proposed picture is ignored, and the proposed size is kept.
    QTest::newRow("a visible size larger than the picture is not believed")
        << QByteArray("I420") << QSize(720, 480) << QSize(1920, 1080) << QByteArray("I420")
        << QSize(720, 480) << 3;
    QTest::newRow("full-range 4:2:0 stays")
        << QByteArray("J420") << QSize(1280, 738) << QSize(1280, 720) << QByteArray("J420")
        << QSize(1280, 720) << 3;
    QTest::newRow("4:2:2 stays") << QByteArray("I422") << QSize(720, 576) << QSize(720, 576)
                                 << QByteArray("I422") << QSize(720, 576) << 3;
    // NV12 interleaves both chroma components in one plane, so only two planes are set and the
    // third pitch stays 0.
    QTest::newRow("NV12 stays, two planes") << QByteArray("NV12") << QSize(640, 360) << QSize()
                                            << QByteArray("NV12") << QSize(640, 360) << 2;
    // A chroma the item does not keep is converted: RV32 is answered as I420 with three planes.
    QTest::newRow("RGB becomes I420") << QByteArray("RV32") << QSize(640, 360) << QSize()
                                      << QByteArray("I420") << QSize(640, 360) << 3;
    // A hardware decoder's surface is refused: libvlc decodes in software at once.
    QTest::newRow("VA-API surface refused")
        << QByteArray("VAOP") << QSize(1920, 1088) << QSize() << QByteArray() << QSize() << 0;
    QTest::newRow("VDPAU surface refused")
        << QByteArray("VDV0") << QSize(1920, 1088) << QSize() << QByteArray() << QSize() << 0;
    QTest::newRow("D3D11 surface refused")
        << QByteArray("DX11") << QSize(1920, 1088) << QSize() << QByteArray() << QSize() << 0;
}

void TestVlcVideoItem::formatAnswer()
{
    QFETCH(QByteArray, proposed);
    QFETCH(QSize, proposedSize);
    QFETCH(QSize, visible);
    QFETCH(QByteArray, chroma);
    QFETCH(QSize, size);
    QFETCH(int, planes);

    // The fifth byte stays zero, so the answer can be read back as a C string after setupFormat
    // rewrites the four chroma bytes. Every row proposes exactly four bytes.
    char answer[5] = {};
    std::memcpy(answer, proposed.constData(), 4);
    unsigned width = unsigned(proposedSize.width());
    unsigned height = unsigned(proposedSize.height());
    unsigned pitches[3] = {};
    unsigned lines[3] = {};
    // On refusal the item must return 0, keep no frame size and hand out no buffer, so a lock
    // after a refused set-up returns null.
    if (planes == 0) {
        QCOMPARE(m_item->setupFormat(answer, &width, &height, pitches, lines, visible), 0u);
        QCOMPARE(m_item->frameSize(), QSize(0, 0));
        void *planePointers[3] = {};
        QCOMPARE(m_item->lockFrame(planePointers), nullptr);
        return;
    }
    QCOMPARE(m_item->setupFormat(answer, &width, &height, pitches, lines, visible), 1u);
    QCOMPARE(QByteArray(answer), chroma);
    QCOMPARE(QSize(int(width), int(height)), size);
    QCOMPARE(m_item->frameSize(), size);

    // I422 keeps full-height chroma, and the other accepted formats halve it. For 1080 lines that
    // gives 540 chroma lines, or 1080 for I422.
    const bool halfLines = chroma != "I422";
    // Each chroma row needs half the width rounded up, doubled for NV12's interleaved pairs. At
    // 640 wide that is 320 bytes for I420 and 640 for NV12.
    const unsigned chromaBytes = chroma == "NV12" ? 2 * ((width + 1) / 2) : (width + 1) / 2;
    QVERIFY(pitches[0] >= width);
    QCOMPARE(lines[0], height);
    for (int plane = 1; plane < planes; ++plane) {
        QVERIFY(pitches[plane] >= chromaBytes);
        QCOMPARE(lines[plane], halfLines ? (height + 1) / 2 : height);
    }
    // Planes the format does not use must be left at zero pitch.
    for (int plane = planes; plane < 3; ++plane)
        QCOMPARE(pitches[plane], 0u);

    // Every plane lies inside the picture's buffer and apart from the others.
    void *planePointers[3] = {};
    void *picture = m_item->lockFrame(planePointers);
    QVERIFY(picture);
    const PictureLayout layout = m_item->frameLayout();
    for (int plane = 0; plane < planes; ++plane) {
        const auto *start = static_cast<const uchar *>(planePointers[plane]);
        // The end of each plane is its offset into the picture plus pitch times lines, and it must
        // not pass the buffer size that frameLayout reports.
        const size_t end = size_t(start - static_cast<const uchar *>(picture)) +
                           size_t(pitches[plane]) * lines[plane];
        QVERIFY(end <= layout.bytes);
        // Consecutive planes must be packed with no gap or overlap, so plane n + 1 starts exactly
        // pitch × lines bytes after plane n.
        if (plane + 1 < planes)
            QCOMPARE(static_cast<const uchar *>(planePointers[plane + 1]) - start,
                     qint64(pitches[plane]) * lines[plane]);
    }
    m_item->unlockFrame(picture);
    // The test finishes with a full lock, unlock and cleanup cycle, and the size reads back as 0x0
    // afterwards.
    m_item->cleanupFormat();
    QCOMPARE(m_item->frameSize(), QSize(0, 0));
}

namespace {

// A test pattern of four colour bars between a white band at the top and one at the bottom,
// encoded with the colour matrix a player must use for its size (BT.709 for HD, BT.601 for SD)
// in limited range.
struct Pattern
{
    // The coded picture size. The white bands take `band` rows at the top and `band` rows at the
    // bottom, and the bars fill the rest.
    QSize size;
    int band = 0; // rows of each white band
    // Passed to ffmpeg as the video encoder name. libx264 gets a speed preset, and any other codec
    // gets a fixed bitrate.
    QString codec;
    // Selects the BT.709 matrix and tags when true, and BT.601 with smpte170m tags when false.
    bool hd = false;
};

// The RGB values each bar is encoded with, and the values the colour check compares against. Bar i
// is the i-th quarter of the width.
const QRgb kBars[4] = {qRgb(0xC0, 0x30, 0x30), qRgb(0x30, 0xC0, 0x30), qRgb(0x30, 0x30, 0xC0),
                       qRgb(0xC8, 0xC8, 0x40)};

// Builds an ffmpeg filter graph and runs ffmpeg to write an MPEG-TS clip. It returns the path on
// success, or an empty string after logging ffmpeg's output on failure or after a 120 s timeout.
QString makePattern(const QString &dir, const QString &name, const Pattern &pattern)
{
    const QString path = QDir(dir).filePath(name);
    const int barWidth = pattern.size.width() / 4;
    // For 1920x1080 with a band of 40, each bar is 1920 / 4 = 480 wide and 1080 - 80 = 1000 high.
    const int barHeight = pattern.size.height() - 2 * pattern.band;
    QString graph;
    for (int i = 0; i < 4; ++i) {
        // Each colour source is one bar lasting 3 s at 25 frames per second. The colour is written
        // as six hex digits taken from the low 24 bits of the QRgb.
        graph += QStringLiteral("color=c=0x%1:s=%2x%3:r=25:d=3,format=gbrp[b%4];")
                     .arg(kBars[i] & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                     .arg(barWidth)
                     .arg(barHeight)
                     .arg(i);
    }
    const QString matrix = pattern.hd ? QStringLiteral("bt709") : QStringLiteral("bt601");
    // The bars are stacked side by side and padded with white to the full size, placed `band` rows
    // down. So the same number of white rows lies above and below. The result is converted to
    // limited-range YUV with the chosen matrix.
    graph += QStringLiteral("[b0][b1][b2][b3]hstack=4,pad=%1:%2:0:%3:white,"
                            "scale=out_color_matrix=%4:out_range=tv,format=yuv420p")
                 .arg(pattern.size.width())
                 .arg(pattern.size.height())
                 .arg(pattern.band)
                 .arg(matrix);
    // The stream is tagged with the same colour space as the conversion uses, so a decoder reading
    // the tags matches how the pixels were made.
    const QString tag = pattern.hd ? QStringLiteral("bt709") : QStringLiteral("smpte170m");
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     graph,
                     QStringLiteral("-c:v"),
                     pattern.codec};
    if (pattern.codec == QLatin1String("libx264"))
        args << QStringLiteral("-preset") << QStringLiteral("ultrafast");
    else
        args << QStringLiteral("-b:v") << QStringLiteral("8M");
    // Range and colour tags are written explicitly. A single thread is used for encoding.
    args << QStringLiteral("-colorspace") << tag << QStringLiteral("-color_primaries") << tag
         << QStringLiteral("-color_trc") << tag << QStringLiteral("-color_range")
         << QStringLiteral("tv") << QStringLiteral("-threads") << QStringLiteral("1")
         << QStringLiteral("-f") << QStringLiteral("mpegts") << path;
    QProcess ffmpeg;
    // Merging stdout and stderr lets readAll() return everything ffmpeg printed when it fails.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << ffmpeg.readAll();
        return {};
    }
    return path;
}

// The mean colour of a small square around `centre`.
QRgb meanColour(const QImage &image, QPoint centre, int radius = 6)
{
    // The sum covers a (2 × radius + 1)-pixel square, which is 13 × 13 = 169 pixels at the default
    // radius. The integer mean rounds down.
    int r = 0;
    int g = 0;
    int b = 0;
    int n = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            const QRgb pixel = image.pixel(x, y);
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
            ++n;
        }
    }
    return qRgb(r / n, g / n, b / n);
}

// Rows of the longest run of white pixels in column `x` between `top` and `bottom`.
QPair<int, int> whiteRun(const QImage &image, int x, int top, int bottom)
{
    // bestStart stays -1 and bestLength 0 when the column has no white pixel in the range.
    int bestStart = -1;
    int bestLength = 0;
    int start = -1;
    // The loop runs one row past `bottom`, where `white` is forced false. This closes a run that
    // reaches the last row, so it is still measured.
    for (int y = top; y <= bottom + 1; ++y) {
        // The white threshold is a grey value above 220, which leaves the picture's edge pixels
        // and the coloured bars out of any run.
        const bool white = y <= bottom && qGray(image.pixel(x, y)) > 220;
        if (white && start < 0)
            start = y;
        if (!white && start >= 0) {
            // Only a strictly longer run replaces the best, so of two equal runs the upper one is
            // kept.
            if (y - start > bestLength) {
                bestLength = y - start;
                bestStart = start;
            }
            start = -1;
        }
    }
    return {bestStart, bestLength};
}

} // namespace

void TestVlcVideoItem::coloursAndEdges_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("hd");

    // 1080 lines of H.264 come padded to 1090 from the decoder, 480 lines of MPEG-2 do not.
    QTest::newRow("HD H.264 1920x1080, BT.709")
        << QSize(1920, 1080) << 40 << QStringLiteral("libx264") << true;
    QTest::newRow("SD MPEG-2 720x480, BT.601")
        << QSize(720, 480) << 16 << QStringLiteral("mpeg2video") << false;
}

void TestVlcVideoItem::coloursAndEdges()
{
    QFETCH(QSize, size);
    QFETCH(int, band);
    QFETCH(QString, codec);
    QFETCH(bool, hd);

    // The clip is named by its height, so the two rows write separate files.
    const QString clip = makePattern(m_dir.path(), QStringLiteral("bars-%1.ts").arg(size.height()),
                                     {size, band, codec, hd});
    QVERIFY(!clip.isEmpty());

    // A 16:10 window: the HD picture is shown 1:1 with bars above and below, the SD picture
    // (pixel ratio 1.5) full height with bars left and right.
    const QSize windowSize(1920, 1200);
    showWindow(windowSize.width(), windowSize.height());
    m_player = std::make_unique<VlcPlayer>();
    m_item->setPlayer(m_player.get());
    QSignalSpy first(m_item, &VlcVideoItem::firstFrameReceived);
    m_player->open(QUrl::fromLocalFile(clip));
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, 10000);
    // Waiting for the visible size to equal the encoded size ensures the check runs on the picture
    // after the real size is known, not on one drawn from a padded size.
    QTRY_COMPARE_WITH_TIMEOUT(m_item->visibleSize(), size, 10000);
    // Half a second of playback moves the check past the first pictures.
    QTRY_VERIFY(m_player->time() >= 500);
    const QImage shot = m_window->grabWindow();
    const QString png =
        QDir(QStringLiteral(QT_TESTCASE_BUILDDIR))
            .filePath(QStringLiteral("colour_bars_%1_%2.png")
                          .arg(size.height())
                          .arg(QGuiApplication::platformName() == QLatin1String("offscreen")
                                   ? QStringLiteral("software")
                                   : QStringLiteral("opengl")));
    QVERIFY(shot.save(png));
    qInfo("colour bars: %s (pictures %dx%d from libvlc)", qPrintable(png),
          m_item->frameSize().width(), m_item->frameSize().height());

    // Edges: the whole visible picture and nothing else, at the measured aspect.
    const QRectF expected =
        letterboxRect(QSizeF(windowSize), double(size.width()) / double(size.height()));
    const QRect painted = pictureBounds(shot);
    QVERIFY2(near(painted, expected, 1.5), qPrintable(describe(painted, expected)));

    // The white bands keep their height at both edges: no padding rows, no stretch.
    const double scale = expected.height() / size.height();
    const int column = int(expected.center().x());
    const int middle = int(expected.center().y());
    // The top band is searched from the picture's top edge to its middle, and the bottom band from
    // the middle to the last row inside it, so the two searches never overlap.
    const QPair<int, int> top = whiteRun(shot, column, int(expected.top()), middle);
    const QPair<int, int> bottom = whiteRun(shot, column, middle, int(expected.bottom()) - 1);
    const double bandRows = band * scale;
    // The top band must start within 1.5 rows of the picture's top edge and be within 2 rows of
    // its scaled height. Extra padding rows or a stretch would break one of the two.
    QVERIFY2(qAbs(top.first - expected.top()) <= 1.5 && qAbs(top.second - bandRows) <= 2.0,
             qPrintable(QStringLiteral("top band at %1, %2 rows; expected at %3, %4 rows")
                            .arg(top.first)
                            .arg(top.second)
                            .arg(expected.top())
                            .arg(bandRows)));
    // The bottom band's end (start plus length) must reach the picture's bottom edge, with the
    // same height tolerance.
    QVERIFY2(qAbs(bottom.first + bottom.second - expected.bottom()) <= 1.5 &&
                 qAbs(bottom.second - bandRows) <= 2.0,
             qPrintable(QStringLiteral("bottom band ends at %1, %2 rows; expected at %3, %4 rows")
                            .arg(bottom.first + bottom.second)
                            .arg(bottom.second)
                            .arg(expected.bottom())
                            .arg(bandRows)));

    // Colours: the middle of each bar within a few steps of what was encoded.
    const int tolerance = 8;
    for (int i = 0; i < 4; ++i) {
        // Each sample is taken at the horizontal centre of bar i, i.e. (i + 0.5) quarters across
        // the painted picture, on the middle row.
        const QPoint centre(int(expected.left() + expected.width() * (i + 0.5) / 4.0), middle);
        const QRgb seen = meanColour(shot, centre);
        const QRgb wanted = kBars[i];
        // Each channel may differ by up to 8 steps. A wrong matrix or range would shift the
        // colours beyond that.
        QVERIFY2(qAbs(qRed(seen) - qRed(wanted)) <= tolerance &&
                     qAbs(qGreen(seen) - qGreen(wanted)) <= tolerance &&
                     qAbs(qBlue(seen) - qBlue(wanted)) <= tolerance,
                 qPrintable(QStringLiteral("bar %1: seen %2, expected %3")
                                .arg(i)
                                .arg(seen & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                .arg(wanted & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
    }
}

// Pausing stops new pictures arriving. The resize must still repaint the last picture at the new
// geometry, as a full-screen switch would.
void TestVlcVideoItem::pausedPictureFollowsResize()
{
    showWindow(640, 480);
    m_player = std::make_unique<VlcPlayer>();
    m_item->setPlayer(m_player.get());
    QSignalSpy first(m_item, &VlcVideoItem::firstFrameReceived);
    m_player->open(QUrl::fromLocalFile(m_first)); // 320x240
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, 10000);
    QVERIFY(waitPlaying());
    m_player->toggle();
    QTRY_VERIFY(!m_player->playing());
    // The 320x240 stream is 4:3 and fills the 640x480 window exactly, so the expected rectangle is
    // the whole window.
    const QRectF before = letterboxRect(QSizeF(640, 480), 4.0 / 3.0);
    QTRY_VERIFY2(near(pictureBounds(m_window->grabWindow()), before),
                 qPrintable(describe(pictureBounds(m_window->grabWindow()), before)));

    // Paused: no picture arrives, the new size alone must move it (a full-screen switch).
    const QSize after(800, 450);
    m_window->resize(after);
    m_item->setSize(QSizeF(after));
    // In 800x450 at 4:3 the picture is 450 × 4/3 = 600 wide, with (800 - 600) / 2 = 100 on each
    // side.
    const QRectF expected = letterboxRect(QSizeF(after), 4.0 / 3.0);
    QTRY_VERIFY2(near(pictureBounds(m_window->grabWindow()), expected),
                 qPrintable(describe(pictureBounds(m_window->grabWindow()), expected)));
    // Playback must still be paused, which proves the move came from the resize and not from a new
    // frame.
    QVERIFY(!m_player->playing());
}

QTEST_MAIN(TestVlcVideoItem)
#include "tst_vlcvideoitem.moc"
