// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The video path from libvlc to the screen: Norplay's real VlcPlayer and VlcVideoItem in a real
// window, against the least work that decodes the same clip (libvlc with the same arguments,
// writing every picture into memory once, at the decoder's chroma and the visible size), both
// measured in the same run. Clips of 30 s: H.264 1080p60 made by mkrecording, once as MPEG-TS
// and once as fragmented MP4 behind the library's HLS playlists (the form the program plays a
// local recording in), and MPEG-2 1080i25 made by ffmpeg.
//
// CPU is counted in CPU seconds of this process (threads that ended included). The software
// rasteriser's threads ("llvmpipe-*") draw the window and are counted apart; the ratio compares
// the rest with the least work. The load average is printed beside every figure: other work on
// the machine slows both paths, and a high load makes a run worth repeating.
//
// Usage: bench_videopipeline [--seconds N] [--clips DIR]
// Prints per clip, ending in the line "clip=NAME ratio=X.XX dropped=N".
// Needs an X display; without DISPLAY it runs itself under xvfb-run.
#include "playlistgenerator.h"
#include "recordingmaker.h"
#include "vlcplayer.h"
#include "vlcvideoitem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>
#include <vlc/vlc.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#ifndef BENCH_DATA_DIR
#define BENCH_DATA_DIR "bench-data"
#endif

namespace {

struct Clip
{
    QString name;
    QString path;
    QSize visible;
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this process's live threads whose name starts with `prefix`.
// CPU seconds of this process's live threads, by thread name.
QMap<QByteArray, double> cpuByThreadName()
{
    const double tick = double(sysconf(_SC_CLK_TCK));
    QMap<QByteArray, double> byName;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs);
    for (const QString &task : tasks) {
        if (task.startsWith(QLatin1Char('.')))
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        QByteArray name = line.mid(open + 1, close - open - 1);
        if (task.toLongLong() == qint64(getpid()))
            name = "main";
        else if (name.startsWith("llvmpipe"))
            name = "llvmpipe-*";
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12)
            byName[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return byName;
}

double threadCpuSeconds(const QByteArray &prefix)
{
    const double tick = double(sysconf(_SC_CLK_TCK));
    double total = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs);
    for (const QString &task : tasks) {
        if (task.startsWith(QLatin1Char('.')))
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        if (!line.mid(open + 1, close - open - 1).startsWith(prefix))
            continue;
        // Fields after the name: state is field 3; utime and stime are fields 14 and 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12)
            total += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return total;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

// The clips are made once and kept; a marker file says a clip is complete.
bool makeClips(const QString &dir, QList<Clip> *clips)
{
    QDir().mkpath(dir);
    const QString h264Folder = QDir(dir).filePath(QStringLiteral("h264-1080p60"));
    const QString h264Done = h264Folder + QStringLiteral(".complete");
    if (!QFile::exists(h264Done)) {
        std::printf("making a 30 s H.264 1080p60 recording in %s ...\n", qPrintable(h264Folder));
        std::fflush(stdout);
        mkrec::RecordingOptions options;
        options.folder = h264Folder;
        options.durationSeconds = 30;
        options.fragmentSeconds = 2;
        options.width = 1920;
        options.height = 1080;
        options.frameRateNum = 60;
        options.frameRateDen = 1;
        options.audioTracks = 1;
        const QString error = mkrec::makeRecording(options);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "mkrecording failed: %s\n", qPrintable(error));
            return false;
        }
        QFile(h264Done).open(QIODevice::WriteOnly);
    }
    clips->append({QStringLiteral("h264-1080p60"),
                   QDir(h264Folder).filePath(QStringLiteral("video1.ts")), QSize(1920, 1080)});

    // The same picture as the program plays a local recording: fragmented MP4 behind the HLS
    // playlists that the library writes for it.
    const QString hlsFolder = QDir(dir).filePath(QStringLiteral("h264-1080p60-hls"));
    const QString hlsDone = hlsFolder + QStringLiteral(".complete");
    if (!QFile::exists(hlsDone)) {
        std::printf("making a 30 s H.264 1080p60 fragmented MP4 recording with its playlists in "
                    "%s ...\n",
                    qPrintable(hlsFolder));
        std::fflush(stdout);
        mkrec::RecordingOptions options;
        options.folder = hlsFolder;
        options.variant = mkrec::Variant::FragmentedMp4;
        options.durationSeconds = 30;
        options.fragmentSeconds = 2;
        options.width = 1920;
        options.height = 1080;
        options.frameRateNum = 60;
        options.frameRateDen = 1;
        options.audioTracks = 1;
        const QString error = mkrec::makeRecording(options);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "mkrecording failed: %s\n", qPrintable(error));
            return false;
        }
        const PlaylistGenerator::Result playlists = PlaylistGenerator::generatePlaylists(hlsFolder);
        if (!playlists.ok) {
            std::fprintf(stderr, "playlists failed: %s\n", qPrintable(playlists.error));
            return false;
        }
        QFile(hlsDone).open(QIODevice::WriteOnly);
    }
    clips->append({QStringLiteral("h264-1080p60-hls"),
                   QDir(hlsFolder).filePath(QStringLiteral("master.m3u8")), QSize(1920, 1080)});

    const QString mpeg2 = QDir(dir).filePath(QStringLiteral("mpeg2-1080i25.ts"));
    const QString mpeg2Done = mpeg2 + QStringLiteral(".complete");
    if (!QFile::exists(mpeg2Done)) {
        std::printf("making a 30 s MPEG-2 1080i25 recording %s ...\n", qPrintable(mpeg2));
        std::fflush(stdout);
        const QStringList args{QStringLiteral("-v"),
                               QStringLiteral("error"),
                               QStringLiteral("-y"),
                               QStringLiteral("-f"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=30"),
                               QStringLiteral("-f"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440:duration=30"),
                               QStringLiteral("-c:v"),
                               QStringLiteral("mpeg2video"),
                               QStringLiteral("-flags"),
                               QStringLiteral("+ildct+ilme"),
                               QStringLiteral("-top"),
                               QStringLiteral("1"),
                               QStringLiteral("-b:v"),
                               QStringLiteral("15M"),
                               QStringLiteral("-maxrate"),
                               QStringLiteral("19M"),
                               QStringLiteral("-bufsize"),
                               QStringLiteral("8M"),
                               QStringLiteral("-g"),
                               QStringLiteral("15"),
                               QStringLiteral("-pix_fmt"),
                               QStringLiteral("yuv420p"),
                               QStringLiteral("-c:a"),
                               QStringLiteral("ac3"),
                               QStringLiteral("-b:a"),
                               QStringLiteral("192k"),
                               QStringLiteral("-f"),
                               QStringLiteral("mpegts"),
                               mpeg2};
        if (!runFfmpeg(args))
            return false;
        QFile(mpeg2Done).open(QIODevice::WriteOnly);
    }
    clips->append({QStringLiteral("mpeg2-1080i25"), mpeg2, QSize(1920, 1080)});
    return true;
}

struct Figures
{
    double cpu = 0;        // CPU seconds, rasteriser threads excluded
    double rasteriser = 0; // CPU seconds of the llvmpipe threads
    double wall = 0;
    qint64 firstFrameMs = -1;
    qint64 decoded = -1;
    qint64 shown = -1;
    qint64 dropped = -1;
    qint64 painted = -1; // frames the window drew (real path only)
    QSize pictureSize;   // the pictures libvlc wrote (real path only)
    QString loadBefore;
    QString loadAfter;
    QMap<QByteArray, double> threads; // live threads' CPU during the run, by name
};

// Runs the event loop until `done` or the timeout, looking every 10 ms. The loop sleeps in
// between: a loop that spins would count as the real path's CPU.
void waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Norplay's own path: the player and the item in a window of 1280x720.
Figures runRealPath(const Clip &clip, int seconds)
{
    Figures f;
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(1280, 720);
    auto *item = new VlcVideoItem(window.contentItem());
    item->setSize(QSizeF(1280, 720));
    window.show();
    waitFor([&] { return window.isExposed(); }, 5000);
    // Let the window's first frames and the rasteriser's threads start before measuring.
    std::atomic<qint64> painted{0};
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { ++painted; }, Qt::DirectConnection);
    waitFor([&] { return painted.load() > 0; }, 5000);

    VlcPlayer player;
    item->setPlayer(&player);
    QElapsedTimer clock;
    bool firstFrame = false;
    QObject::connect(item, &VlcVideoItem::firstFrameReceived, item, [&] {
        if (!firstFrame) {
            firstFrame = true;
            f.firstFrameMs = clock.elapsed();
        }
    });
    bool ended = false;
    QObject::connect(&player, &VlcPlayer::playbackEnded, &player, [&] { ended = true; });

    f.loadBefore = loadAverage();
    const double cpu0 = processCpuSeconds();
    const QMap<QByteArray, double> threads0 = cpuByThreadName();
    const double raster0 = threadCpuSeconds("llvmpipe");
    const qint64 painted0 = painted.load();
    clock.start();
    player.open(QUrl::fromLocalFile(clip.path));
    waitFor([&] { return ended || player.time() >= qint64(seconds) * 1000; },
            (seconds + 30) * 1000);
    const VideoPictureCounts counts = player.videoPictureCounts();
    f.pictureSize = item->frameSize();
    f.threads = cpuByThreadName();
    for (auto it = f.threads.begin(); it != f.threads.end(); ++it)
        it.value() -= threads0.value(it.key());
    const double raster1 = threadCpuSeconds("llvmpipe");
    const double cpu1 = processCpuSeconds();
    f.wall = clock.elapsed() / 1000.0;
    f.loadAfter = loadAverage();
    f.painted = painted.load() - painted0;
    player.stop();
    item->setPlayer(nullptr);

    f.rasteriser = raster1 - raster0;
    f.cpu = (cpu1 - cpu0) - f.rasteriser;
    f.decoded = counts.decoded;
    f.shown = counts.displayed;
    f.dropped = counts.lost;
    return f;
}

// The least work: libvlc decodes, and each picture is written once into memory at the decoder's
// own chroma and the visible size (any other size makes libvlc rescale the picture).
struct LeastSink
{
    std::vector<unsigned char> buffer;
    unsigned pitches[3] = {};
    unsigned lines[3] = {};
    QSize visible;
    std::atomic<qint64> frames{0};
    std::atomic<qint64> firstFrameNs{-1};
    QElapsedTimer clock;
};

unsigned leastSetup(void **opaque, char *chroma, unsigned *width, unsigned *height,
                    unsigned *pitches, unsigned *lines)
{
    auto *sink = static_cast<LeastSink *>(*opaque);
    const QByteArray fourcc(chroma, 4);
    // Only the planar 4:2:0 and 4:2:2 pictures a software decoder gives; hardware surfaces
    // are refused so that libvlc falls back to software decoding as it does for the player.
    const bool is420 = fourcc == "I420" || fourcc == "J420" || fourcc == "YV12";
    const bool is422 = fourcc == "I422" || fourcc == "J422";
    if (!is420 && !is422)
        return 0;
    *width = unsigned(sink->visible.width());
    *height = unsigned(sink->visible.height());
    const unsigned cw = (*width + 1) / 2;
    const unsigned ch = is420 ? (*height + 1) / 2 : *height;
    pitches[0] = *width;
    lines[0] = *height;
    pitches[1] = pitches[2] = cw;
    lines[1] = lines[2] = ch;
    std::memcpy(sink->pitches, pitches, sizeof(sink->pitches));
    std::memcpy(sink->lines, lines, sizeof(sink->lines));
    sink->buffer.assign(size_t(pitches[0]) * lines[0] + 2 * size_t(pitches[1]) * lines[1], 0);
    return 1;
}

void *leastLock(void *opaque, void **planes)
{
    auto *sink = static_cast<LeastSink *>(opaque);
    unsigned char *p = sink->buffer.data();
    planes[0] = p;
    planes[1] = p + size_t(sink->pitches[0]) * sink->lines[0];
    planes[2] = static_cast<unsigned char *>(planes[1]) + size_t(sink->pitches[1]) * sink->lines[1];
    return p;
}

void leastUnlock(void *, void *, void *const *) {}

void leastDisplay(void *opaque, void *)
{
    auto *sink = static_cast<LeastSink *>(opaque);
    qint64 expected = -1;
    sink->firstFrameNs.compare_exchange_strong(expected, sink->clock.nsecsElapsed());
    ++sink->frames;
}

Figures runLeastWork(const Clip &clip, int seconds)
{
    Figures f;
    // The player's five arguments.
    const QByteArray pluginDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/plugins"))
                                     .toLocal8Bit();
    const QByteArray pluginArg = QByteArrayLiteral("--plugin-path=") + pluginDir;
    const char *args[] = {"--no-video-title-show", "--no-snapshot-preview", "--sub-text-scale=80",
                          "--freetype-outline-thickness=4", pluginArg.constData()};
    libvlc_instance_t *instance = libvlc_new(5, args);
    if (!instance)
        return f;
    libvlc_media_t *media = libvlc_media_new_path(instance, QFile::encodeName(clip.path));
    libvlc_media_add_option(media, ":network-caching=1500");
    libvlc_media_player_t *mp = libvlc_media_player_new_from_media(media);
    auto sink = std::make_unique<LeastSink>();
    sink->visible = clip.visible;
    libvlc_video_set_callbacks(mp, leastLock, leastUnlock, leastDisplay, sink.get());
    libvlc_video_set_format_callbacks(mp, leastSetup, nullptr);
    libvlc_audio_set_volume(mp, 80);

    f.loadBefore = loadAverage();
    const double cpu0 = processCpuSeconds();
    sink->clock.start();
    libvlc_media_player_play(mp);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < (seconds + 30) * 1000) {
        if (libvlc_media_player_get_state(mp) == libvlc_Ended ||
            libvlc_media_player_get_time(mp) >= qint64(seconds) * 1000)
            break;
        usleep(10000);
    }
    libvlc_media_stats_t stats{};
    libvlc_media_get_stats(media, &stats);
    const double cpu1 = processCpuSeconds();
    f.wall = clock.elapsed() / 1000.0;
    f.loadAfter = loadAverage();
    libvlc_media_player_stop(mp);
    libvlc_media_player_release(mp);
    libvlc_media_release(media);
    libvlc_release(instance);

    f.cpu = cpu1 - cpu0;
    const qint64 firstNs = sink->firstFrameNs.load();
    f.firstFrameMs = firstNs < 0 ? -1 : firstNs / 1000000;
    f.decoded = stats.i_decoded_video;
    f.shown = stats.i_displayed_pictures;
    f.dropped = stats.i_lost_pictures;
    return f;
}

void printFigures(const char *label, const Figures &f)
{
    std::printf("  %-11s cpu=%.2f s", label, f.cpu);
    if (f.painted >= 0)
        std::printf(" rasteriser=%.2f s", f.rasteriser);
    std::printf(" wall=%.1f s first-frame=%lld ms decoded=%lld shown=%lld dropped=%lld", f.wall,
                static_cast<long long>(f.firstFrameMs), static_cast<long long>(f.decoded),
                static_cast<long long>(f.shown), static_cast<long long>(f.dropped));
    if (f.painted >= 0)
        std::printf(" window-frames=%lld pictures=%dx%d", static_cast<long long>(f.painted),
                    f.pictureSize.width(), f.pictureSize.height());
    std::printf(" load=%s..%s\n", qPrintable(f.loadBefore), qPrintable(f.loadAfter));
    if (!f.threads.isEmpty()) {
        std::printf("  %-11s by thread:", "");
        for (auto it = f.threads.cbegin(); it != f.threads.cend(); ++it) {
            if (it.value() >= 0.05)
                std::printf(" %s=%.2f", it.key().constData(), it.value());
        }
        std::printf(" (libvlc's threads that ended are not listed)\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("BENCH_UNDER_XVFB")) {
        // A real window needs an X display: run again under a virtual one.
        std::vector<char *> wrapped;
        static char xvfbRun[] = "xvfb-run";
        static char autoNumber[] = "-a";
        static char serverArgsOpt[] = "-s";
        static char serverArgs[] = "-screen 0 1920x1080x24 -nolisten tcp";
        wrapped.push_back(xvfbRun);
        wrapped.push_back(autoNumber);
        wrapped.push_back(serverArgsOpt);
        wrapped.push_back(serverArgs);
        for (int i = 0; i < argc; ++i)
            wrapped.push_back(argv[i]);
        wrapped.push_back(nullptr);
        setenv("BENCH_UNDER_XVFB", "1", 1);
        execvp("xvfb-run", wrapped.data());
        std::perror("xvfb-run");
        return 1;
    }
    // The real window system, drawn through OpenGL as the program is.
    qputenv("QT_QPA_PLATFORM", "xcb");

    QGuiApplication app(argc, argv);
    int seconds = 30;
    QString clipDir = QStringLiteral(BENCH_DATA_DIR "/videopipeline");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = qBound(1, args[++i].toInt(), 30);
        else if (args[i] == QLatin1String("--clips") && i + 1 < args.size())
            clipDir = args[++i];
        else {
            std::fprintf(stderr, "usage: bench_videopipeline [--seconds N] [--clips DIR]\n");
            return 2;
        }
    }

    QList<Clip> clips;
    if (!makeClips(clipDir, &clips))
        return 1;

    // libvlc and the sound libraries talk a lot on standard error (no sound device here); keep
    // it apart from the figures.
    const QString logPath = QDir(clipDir).filePath(QStringLiteral("videopipeline.log"));
    if (std::freopen(QFile::encodeName(logPath).constData(), "w", stderr))
        std::printf("libvlc's messages: %s\n", qPrintable(logPath));

    std::printf("video pipeline: %d s of each clip, window 1280x720, graphics %s\n", seconds,
                qPrintable(QString::fromLatin1(qgetenv("QT_QPA_PLATFORM"))));
    bool ok = true;
    for (const Clip &clip : clips) {
        const Figures real = runRealPath(clip, seconds);
        const Figures least = runLeastWork(clip, seconds);
        std::printf("clip %s (%s)\n", qPrintable(clip.name), qPrintable(clip.path));
        printFigures("real path", real);
        printFigures("least work", least);
        const double ratio = least.cpu > 0 ? real.cpu / least.cpu : 0.0;
        const double firstRatio =
            least.firstFrameMs > 0 ? double(real.firstFrameMs) / double(least.firstFrameMs) : 0.0;
        std::printf("  first-frame ratio=%.2f\n", firstRatio);
        std::printf("clip=%s ratio=%.2f dropped=%lld\n", qPrintable(clip.name), ratio,
                    static_cast<long long>(real.dropped));
        std::fflush(stdout);
        ok = ok && real.firstFrameMs >= 0 && least.firstFrameMs >= 0;
    }
    return ok ? 0 : 1;
}
