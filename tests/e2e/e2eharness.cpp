// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "e2eharness.h"

#include <childprocess.h>

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

namespace e2e {

// Runs a program to completion and returns its standard output; a start failure, timeout, crash or
// non-zero exit code logs the program's standard error and returns a null QString, so callers tell
// failure by isNull() rather than by emptiness.
QString run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
            int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << program << args.join(QLatin1Char(' '))
                             << "failed:" << process.readAllStandardError();
        // After a timeout the child is still running; it is killed and reaped so it does not
        // outlive this call.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
        return QString();
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Converting an empty output can give a null string, which callers would read as failure; an
    // empty but non-null string keeps success apart, as activate relies on.
    return out.isNull() ? QStringLiteral("") : out;
}

// Asks the process to end and, if it has not ended within graceMs, kills it and waits up to two
// more seconds; a null pointer or a process that is not running is left alone.
void stopProcess(QProcess *process, int graceMs)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(graceMs)) {
        process->kill();
        process->waitForFinished(2000);
    }
}

// Starts from the test's own environment and points HOME, the XDG config folder and the XDG
// runtime folder at the given paths, so programs that follow the XDG rules keep their settings
// under home.
QProcessEnvironment userEnvironment(const QString &home, const QString &runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return env;
}

// Finds the first row, within the top 80, whose pixel in column 5 is within 3 of sceneColour on
// each channel; when no row matches, the result is 0.
int sceneTop(const QImage &shot, QRgb sceneColour)
{
    for (int y = 0; y < 80 && y < shot.height(); ++y) {
        if (near(shot.pixel(5, y), sceneColour, 3))
            return y;
    }
    return 0;
}

// Compares each channel on its own against the tolerance, ignoring alpha; e.g. pixel (100,103,97)
// is near (100,100,100) with tolerance 3 but not with 2.
bool near(QRgb pixel, QRgb target, int tolerance)
{
    return qAbs(qRed(pixel) - qRed(target)) <= tolerance &&
           qAbs(qGreen(pixel) - qGreen(target)) <= tolerance &&
           qAbs(qBlue(pixel) - qBlue(target)) <= tolerance;
}

int countNear(const QImage &image, const QRect &area, QRgb target, int tolerance)
{
    return countWhere(image, area, [&](QRgb p) { return near(p, target, tolerance); });
}

// Counts pixels passing the test inside area, clipped to the image first so pixel() is never asked
// for a point outside; an area wholly outside counts 0.
int countWhere(const QImage &image, const QRect &area, const PixelTest &test)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (test(image.pixel(x, y)))
                ++count;
        }
    }
    return count;
}

// Collects horizontal runs of at least minRun consecutive passing pixels, row by row, as
// rectangles one pixel high.
QList<QRect> runsListWhere(const QImage &image, const QRect &area, const PixelTest &test,
                           int minRun)
{
    QList<QRect> runs;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        int run = 0;
        // The loop goes one past the right edge as a sentinel so a run touching the edge is still
        // closed and stored; e.g. with left 0, right 9 and pixels 6 to 9 passing, at x = 10 the
        // run of 4 becomes QRect(6, y, 4, 1).
        for (int x = clipped.left(); x <= clipped.right() + 1; ++x) {
            if (x <= clipped.right() && test(image.pixel(x, y))) {
                ++run;
                continue;
            }
            if (run >= minRun)
                runs.append(QRect(x - run, y, run, 1));
            run = 0;
        }
    }
    return runs;
}

// Bounding box of all runs: uniting with the initially null QRect yields the other rectangle, so
// no runs gives a null QRect.
QRect runsWhere(const QImage &image, const QRect &area, const PixelTest &test, int minRun)
{
    QRect box;
    for (const QRect &run : runsListWhere(image, area, test, minRun))
        box |= run;
    return box;
}

// A fixed tolerance of 20 per channel, far wider than the 3 that sceneTop uses.
QRect stripesOf(const QImage &image, const QRect &area, QRgb target, int minRun)
{
    return runsWhere(
        image, area, [target](QRgb p) { return near(p, target, 20); }, minRun);
}

// Estimates how varied an area is: every second pixel in both directions is reduced to the top
// three bits of each channel, one of 512 buckets, and the distinct buckets are counted; e.g.
// (255,0,128) becomes 7·64 + 0·8 + 4 = 452.
int coarseColours(const QImage &image, const QRect &area)
{
    QSet<int> seen;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); y += 2) {
        for (int x = clipped.left(); x <= clipped.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            seen.insert(((qRed(p) >> 5) << 6) | ((qGreen(p) >> 5) << 3) | (qBlue(p) >> 5));
        }
    }
    return int(seen.size());
}

// Mean of qGray, a weighted grey from 0 to 255, over the clipped area; an area with no pixels
// gives 0 rather than dividing by zero.
double meanLuma(const QImage &image, const QRect &area)
{
    double sum = 0;
    int n = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            sum += qGray(image.pixel(x, y));
            ++n;
        }
    }
    return n ? sum / n : 0;
}

// Longest unbroken vertical run of pixels near target in column x, between top and bottom
// inclusive, clamped to the image; a column outside the image or no hit gives a
// default-constructed Run.
Run verticalRun(const QImage &image, int x, int top, int bottom, QRgb target, int tolerance)
{
    Run best;
    if (x < 0 || x >= image.width())
        return best;
    top = qMax(0, top);
    bottom = qMin(image.height() - 1, bottom);
    int start = -1;
    // As in runsListWhere, one step past bottom closes a run that reaches it; the strict
    // comparison keeps the upper of two equally long runs.
    for (int y = top; y <= bottom + 1; ++y) {
        const bool hit = y <= bottom && near(image.pixel(x, y), target, tolerance);
        if (hit && start < 0)
            start = y;
        if (!hit && start >= 0) {
            if (y - start > best.length)
                best = Run{start, y - start};
            start = -1;
        }
    }
    return best;
}

// Finds a frame drawn in the border colour by its vertical sides: left and right are the outermost
// columns with a run of at least minHeight, and top and height come from the tallest such run;
// e.g. runs in columns 40 and 140, of lengths 60 and 62 starting at rows 10 and 9, give QRect(40,
// 9, 101, 62).
QRect frameOf(const QImage &image, const QRect &area, QRgb border, int tolerance, int minHeight)
{
    const QRect clipped = area.intersected(image.rect());
    int left = -1;
    int right = -1;
    Run tallest;
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
        const Run r = verticalRun(image, x, clipped.top(), clipped.bottom(), border, tolerance);
        if (r.length < minHeight)
            continue;
        if (left < 0)
            left = x;
        right = x;
        if (r.length > tallest.length)
            tallest = r;
    }
    if (left < 0)
        return QRect();
    return QRect(left, tallest.start, right - left + 1, tallest.length);
}

// A menu is taken as light neutral grey, with a grey level above 220 and channels within 8 of each
// other, in rows of at least 80 such pixels; the result is the bounding box of those rows, null if
// there are none.
QRect dropDownMenu(const QImage &image, const QRect &area)
{
    const auto menuBackground = [](QRgb p) {
        return qGray(p) > 220 && qAbs(qRed(p) - qGreen(p)) < 8 && qAbs(qGreen(p) - qBlue(p)) < 8;
    };
    return runsWhere(image, area, menuBackground, 80);
}

namespace {

// Pixels that differ between two images of the same size.
qsizetype differingPixels(const QImage &a, const QImage &b)
{
    // Alpha is masked off, so only colour counts; both images must have the same size and 32 bits
    // per pixel, which comparedWithPrevious and shoot see to.
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if ((lineA[x] & 0xffffff) != (lineB[x] & 0xffffff))
                ++count;
        }
    }
    return count;
}

// A picture moves when more than 1 % of the area changed; it stands still when at most 0.1 %
// did (the pointer, drawn into the shots, may have moved over it).
ShotCheck comparedWithPrevious(const AreaOf &area, bool same)
{
    // Held through a shared pointer so that every copy of the returned function reads and updates
    // the same previous picture.
    auto previous = std::make_shared<QImage>();
    return [area, same, previous](const QImage &shot) {
        const QImage now = shot.copy(area(shot));
        // The first call, or one after the area changed size, only stores the picture and reports
        // a problem, so a check can succeed no sooner than on the second shot.
        const bool compared = !previous->isNull() && previous->size() == now.size();
        const qsizetype changed = compared ? differingPixels(*previous, now) : 0;
        const qsizetype pixels = qsizetype(now.width()) * now.height();
        *previous = now;
        if (!compared)
            return QStringLiteral("nothing to compare the picture with yet");
        // Thresholds by example, for a 200 by 100 area of 20000 pixels: still allows at most 20
        // changed pixels, while moving needs more than 200.
        if (same && changed * 1000 > pixels)
            return QStringLiteral("the picture still moves (%1 pixels changed)").arg(changed);
        if (!same && changed * 100 <= pixels)
            return QStringLiteral("the picture stands still (%1 pixels changed)").arg(changed);
        return QString();
    };
}

} // namespace

ShotCheck pictureMoves(const AreaOf &area)
{
    return comparedWithPrevious(area, false);
}

ShotCheck pictureStill(const AreaOf &area)
{
    return comparedWithPrevious(area, true);
}

ShotCheck allOf(const QList<ShotCheck> &checks)
{
    // Every check runs on every shot even after one has failed, so stateful checks such as
    // pictureMoves keep their previous picture current; the first problem found is returned, or an
    // empty string if there is none.
    return [checks](const QImage &shot) {
        QString first;
        for (const ShotCheck &check : checks) {
            const QString problem = check(shot);
            if (first.isEmpty())
                first = problem;
        }
        return first;
    };
}

// Takes screenshots every 100 ms until check accepts one or timeoutMs has passed, and returns the
// last image either way; problem receives the empty string on success, otherwise the last reason,
// with a null image reported as no screenshot.
QImage shootUntil(const std::function<QImage()> &shoot, const ShotCheck &check, QString *problem,
                  int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QImage image = shoot();
        const QString wrong = image.isNull() ? QStringLiteral("no screenshot") : check(image);
        if (wrong.isEmpty() || clock.elapsed() >= timeoutMs) {
            if (problem)
                *problem = wrong;
            return image;
        }
        QTest::qWait(100);
    }
}

// Stops whatever start left running, including after a failed start.
VirtualDisplay::~VirtualDisplay()
{
    stop();
}

// Brings up an Xvfb server on a free display, waits until it takes clients, prepares the
// environment for programs on it, then starts openbox and waits until it manages the screen; any
// failure logs a warning and returns false, leaving cleanup to stop().
bool VirtualDisplay::start(int width, int height, const QProcessEnvironment &base)
{
    m_width = width;
    m_height = height;
    // A display number that no other server uses (lock file and socket both absent); a server
    // that loses the race for a number exits, and the next number is tried.
    for (int n = 120; n < 200 && m_name.isEmpty(); ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
            QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        const QString candidate = QStringLiteral(":%1").arg(n);
        m_server = std::make_unique<QProcess>();
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        testsupport::endWithTest(m_server.get());
        m_server->start(QStringLiteral("Xvfb"),
                        {candidate, QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("%1x%2x24").arg(width).arg(height),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         // No reset when the last client leaves: the readiness probe below is
                         // the first client, and a program connecting while the server resets
                         // is turned away.
                         QStringLiteral("-noreset")});
        if (!m_server->waitForStarted(5000)) {
            qWarning() << "VirtualDisplay: Xvfb did not start:" << m_server->errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && m_server->state() == QProcess::Running) {
            // The socket alone may be another server's that took the number first: the display
            // is ours only when the lock file names our server.
            QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
                lock.open(QIODevice::ReadOnly)) {
                if (lock.readAll().trimmed().toLongLong() == m_server->processId()) {
                    m_name = candidate;
                    break;
                }
            }
            QTest::qWait(50);
        }
        // Our server did not claim the number within 5 seconds, or exited after losing it: it is
        // stopped and the next number tried, with m_server replaced on the next pass.
        if (m_name.isEmpty())
            stopProcess(m_server.get(), 2000);
    }
    if (m_name.isEmpty()) {
        qWarning() << "VirtualDisplay: no free display number";
        return false;
    }

    // m_env is built only once a display is held, and every later program and tool call uses it.
    m_env = base;
    m_env.insert(QStringLiteral("DISPLAY"), m_name);
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The programs speak English whatever the machine's language, since the tests read their
    // texts and press their accelerators; a test that wants another language sets it for the one
    // program it starts.
    for (const QString &name :
         {QStringLiteral("LANGUAGE"), QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES")})
        m_env.remove(name);
    m_env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // No session bus: without one, libdbus would start a bus daemon for the display that outlives
    // the test, and Qt's connection to it leaves memory in libdbus that the leak checker reports
    // when the program exits.
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));

    // The socket shows up a moment before the server takes clients: wait for a client to get in.
    QElapsedTimer clock;
    clock.start();
    bool ready = false;
    // Each probe may itself take up to 5 seconds, so the 10-second budget can be overrun by one
    // probe.
    while (!ready && clock.elapsed() < 10000) {
        QProcess probe;
        probe.setProcessEnvironment(m_env);
        probe.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
        ready = probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0;
        if (!ready)
            QTest::qWait(100);
    }
    if (!ready) {
        qWarning() << "VirtualDisplay: the server on" << m_name << "takes no clients";
        return false;
    }

    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(m_env);
    m_windowManager->setProcessChannelMode(QProcess::MergedChannels);
    testsupport::endWithTest(m_windowManager.get());
    m_windowManager->start(QStringLiteral("openbox"), {});
    if (!m_windowManager->waitForStarted(5000)) {
        qWarning() << "VirtualDisplay: openbox did not start:" << m_windowManager->errorString();
        return false;
    }

    // The window manager takes the screen a moment after its process starts; until it announces
    // what it supports, activating a window fails. Wait for it to offer window activation.
    clock.restart();
    // The loop also ends if openbox exits, and the warning below then shows its exit code and
    // merged output.
    while (clock.elapsed() < 10000 && m_windowManager->state() == QProcess::Running) {
        QProcess probe;
        probe.setProcessEnvironment(m_env);
        probe.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")});
        if (probe.waitForFinished(5000) && QString::fromUtf8(probe.readAllStandardOutput())
                                               .contains(QLatin1String("_NET_ACTIVE_WINDOW")))
            return true;
        QTest::qWait(100);
    }
    qWarning() << "VirtualDisplay: the window manager on" << m_name
               << "did not take the screen; state" << m_windowManager->state() << "exit code"
               << m_windowManager->exitCode() << m_windowManager->readAll();
    return false;
}

// stopProcess ignores null or stopped processes, so stop() can run more than once, as the
// destructor calls it again.
void VirtualDisplay::stop()
{
    stopProcess(m_windowManager.get());
    stopProcess(m_server.get());
    m_windowManager.reset();
    m_server.reset();
}

// Starts program in the display's environment with stdout and stderr going to one log file, stdout
// truncating it and stderr appending; the process is returned whether or not it started, so the
// caller checks.
std::unique_ptr<QProcess> VirtualDisplay::launch(const QString &program, const QStringList &args,
                                                 const QString &logFile,
                                                 const QString &workingDirectory) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_env);
    if (!workingDirectory.isEmpty())
        process->setWorkingDirectory(workingDirectory);
    testsupport::endWithTest(process.get());
    process->setStandardOutputFile(logFile);
    process->setStandardErrorFile(logFile, QIODevice::Append);
    process->start(program, args);
    return process;
}

QString VirtualDisplay::xdotool(const QStringList &args, int timeoutMs) const
{
    return run(QStringLiteral("xdotool"), args, m_env, timeoutMs);
}

void VirtualDisplay::moveTo(const QPoint &global) const
{
    xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

void VirtualDisplay::click(const QPoint &global, int settleMs) const
{
    moveTo(global);
    QTest::qWait(settleMs); // the scene sees the pointer arrive before the press
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void VirtualDisplay::key(const QString &keys) const
{
    xdotool({QStringLiteral("key"), keys});
}

void VirtualDisplay::type(const QString &text, int delayMs) const
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

// Polls a search for a visible window whose name matches the pattern every 200 ms until timeoutMs;
// the first id listed is handed back.
bool VirtualDisplay::waitForWindow(const QString &namePattern, QString *id, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QProcess search;
        search.setProcessEnvironment(m_env);
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), namePattern});
        search.waitForFinished(5000);
        const QStringList ids = QString::fromUtf8(search.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!ids.isEmpty()) {
            if (id)
                *id = ids.first();
            return true;
        }
        QTest::qWait(200);
    }
    return false;
}

bool VirtualDisplay::activate(const QString &id) const
{
    // Success is judged by a non-null result, since the tool's output may be empty.
    return !xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}).isNull();
}

QString VirtualDisplay::activeWindow() const
{
    return xdotool({QStringLiteral("getactivewindow")}).trimmed();
}

// Parses the text of xwininfo for the absolute upper-left corner and the size; missing lines leave
// 0, so a failed call gives an empty QRect at 0,0.
QRect VirtualDisplay::windowGeometry(const QString &id) const
{
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, m_env);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    static const QRegularExpression line(
        QStringLiteral(
            "^\\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\\s*(-?\\d+)"),
        QRegularExpression::MultilineOption);
    auto it = line.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        const int v = m.captured(2).toInt();
        const QString key = m.captured(1);
        if (key.endsWith(QLatin1Char('X')))
            x = v;
        else if (key.endsWith(QLatin1Char('Y')))
            y = v;
        else if (key == QLatin1String("Width"))
            width = v;
        else
            height = v;
    }
    return QRect(x, y, width, height);
}

// Grabs one frame of area from the display with ffmpeg into path and loads it; the old file is
// removed first so a failed grab cannot return a stale picture, and the result is converted to
// RGB32 so the pixel helpers and differingPixels read 32-bit pixels.
QImage VirtualDisplay::shoot(const QString &path, const QRect &area) const
{
    QFile::remove(path);
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-video_size"),
         QStringLiteral("%1x%2").arg(area.width()).arg(area.height()), QStringLiteral("-i"),
         QStringLiteral("%1+%2,%3").arg(m_name).arg(area.x()).arg(area.y()),
         QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), path},
        m_env);
    QImage image(path);
    if (image.isNull()) {
        qWarning() << "no screenshot" << path;
        return image;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// Starts ffmpeg filming area at fps for the given seconds into numbered PNG files, after deleting
// earlier frames so frames() sees only this recording; returns the still-running recorder once the
// first frame exists, or null if the folder cannot be made or no frame appears within 15 seconds.
std::unique_ptr<QProcess> VirtualDisplay::film(const QString &folder, const QRect &area, int fps,
                                               int seconds) const
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return nullptr;
    for (const QString &old : dir.entryList({QStringLiteral("frame-*.png")}, QDir::Files))
        dir.remove(old);
    auto recorder = std::make_unique<QProcess>();
    recorder->setProcessEnvironment(m_env);
    recorder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testsupport::endWithTest(recorder.get());
    recorder->start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"),
         QString::number(fps), QStringLiteral("-video_size"),
         QStringLiteral("%1x%2").arg(area.width()).arg(area.height()), QStringLiteral("-i"),
         QStringLiteral("%1+%2,%3").arg(m_name).arg(area.x()).arg(area.y()), QStringLiteral("-t"),
         QString::number(seconds), QStringLiteral("-y"),
         dir.filePath(QStringLiteral("frame-%04d.png"))});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000 && recorder->state() != QProcess::NotRunning) {
        if (!dir.entryList({QStringLiteral("frame-*.png")}, QDir::Files).isEmpty())
            return recorder;
        QTest::qWait(20);
    }
    qWarning() << "VirtualDisplay: the recorder wrote no frame";
    stopProcess(recorder.get());
    return nullptr;
}

// Loads the frames in name order, which is capture order because the numbers are zero-padded to
// four digits; files that fail to load are skipped.
QList<QImage> VirtualDisplay::frames(const QString &folder)
{
    QList<QImage> images;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({QStringLiteral("frame-*.png")}, QDir::Files, QDir::Name)) {
        const QImage image(dir.filePath(name));
        if (!image.isNull())
            images << image.convertToFormat(QImage::Format_RGB32);
    }
    return images;
}

} // namespace e2e
