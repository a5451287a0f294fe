// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// What a box can make large, each case in a child process of its own so that its peak memory
// (VmHWM) is its own: a recording list of 10,000 recordings and one just under the SVP payload
// limit, loaded through RemoteRecordingsModel; a list of 100 MB, which the transport refuses;
// a master playlist body of 100 MB fetched through fetchHlsMaster, and the rewrite of such a body
// on its own; a discovery sweep that 500 boxes answer, inside the test network (root; one
// stand-in box answers as 500) or, without it, the sweep's answer loop fed 500 answers twice
// through its datagram-source seam. Each line: the time, the resident size before the work and
// the peak during it, and what came out.
#include "boxlist.h"
#include "discovery.h"
#include "hlsmaster.h"
#include "recordingmaker.h"
#include "remoterecordingsmodel.h"
#include "svp.h"
#include "svptransport.h"
#include "testnet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Decimal, unlike MiB: 60 * MB is 60,000,000 bytes, under 64 MiB (67,108,864), and 100 * MB is
// over it.
constexpr qint64 MB = 1000 * 1000;
const QString kBoxAddress = QStringLiteral("127.0.0.1");
// Twelve text bytes followed by four zero bytes, 16 bytes in all; the same id is sent by the DVR
// start request and the sweep.
const QByteArray kClientId = QByteArray("6e6f74616e76").append(4, '\0');

// A field of /proc/self/status in KiB, or -1 where there is none.
qint64 statusKiB(const char *field)
{
    // The file is read again on each call, so each figure is current when asked for; a missing
    // file or field gives -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The pattern is anchored at a line start and needs the colon right after the name, so only
    // that exact field matches.
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// What a child prints: one line of figures.
void report(qint64 beforeKiB, double ms, const QString &outcome)
{
    // VmHWM is read here, at report time, so the peak covers everything the child did before this
    // line, including setup done before `before` was taken. The outcome comes last because
    // runCase's pattern takes it to the end of the line, spaces and all.
    std::printf("figures ms=%.1f rss_before_kib=%lld hwm_kib=%lld outcome=%s\n", ms,
                static_cast<long long>(beforeKiB), static_cast<long long>(statusKiB("VmHWM")),
                qPrintable(outcome));
    std::fflush(stdout);
}

// A stand-in box on loopback; `extra` adds its switches. Waits for its ready line.
struct Box
{
    QProcess process;
    // Both ports stay 0 until start() reads them from the ready line.
    quint16 svp = 0;
    quint16 http = 0;

    bool start(const QStringList &extra, const QString &netnsHost = QString())
    {
        // Port 0 lets the system pick a free port, which is why the real ports must be read back
        // from boxsim's output.
        QStringList args{QStringLiteral("--svp-port"),  QStringLiteral("0"),
                         QStringLiteral("--http-port"), QStringLiteral("0"),
                         QStringLiteral("--key-port"),  QStringLiteral("0")};
        // With no host, boxsim runs here on loopback with discovery off. With a host, the
        // test-network script runs it inside that host, and the caller's `extra` must supply the
        // address.
        if (netnsHost.isEmpty()) {
            args << QStringLiteral("--address") << kBoxAddress << QStringLiteral("--no-discovery");
            process.start(QStringLiteral(BOXSIM_PATH), args + extra);
        } else {
            process.start(
                QStringLiteral(TESTNET_SCRIPT),
                QStringList{QStringLiteral("exec"), netnsHost, QStringLiteral(BOXSIM_PATH)} + args +
                    extra);
        }
        QByteArray out;
        const QRegularExpression ready(
            QStringLiteral("boxsim: ready \\S+ svp=(\\d+) .* http=(\\d+)"));
        // Output is gathered until the ready line matches. If boxsim exits, or prints nothing for
        // 30 s, the loop ends and everything it printed is shown.
        while (process.waitForReadyRead(30000)) {
            out += process.readAllStandardOutput();
            const auto match = ready.match(QString::fromLatin1(out));
            if (match.hasMatch()) {
                svp = quint16(match.captured(1).toUInt());
                http = quint16(match.captured(2).toUInt());
                return true;
            }
        }
        std::fprintf(stderr, "bench_largeinputs: boxsim is not ready: %s %s\n", out.constData(),
                     process.readAllStandardError().constData());
        return false;
    }
    // Stops a running box: terminate, then kill if it has not ended after 5 s. Each Box therefore
    // stops its boxsim at the end of its scope, so no box outlives its case.
    ~Box()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
};

// --- the children -------------------------------------------------------------------------

int childList(quint16 port)
{
    // Taken before the model exists, so the peak's rise over it includes the model and the whole
    // list it loads.
    const qint64 before = statusKiB("VmRSS");
    RemoteRecordingsModel model(nullptr);
    model.setSvpPort(port);
    QEventLoop loop;
    QString outcome;
    // The loop quits on the first loadFinished; the outcome is the row count on success or the
    // error text on failure.
    QObject::connect(&model, &RemoteRecordingsModel::loadFinished, &loop,
                     [&](bool ok, const QString &error) {
                         outcome = ok ? QStringLiteral("%1 rows").arg(model.count())
                                      : QStringLiteral("failed: ") + error;
                         loop.quit();
                     });
    QElapsedTimer clock;
    clock.start();
    model.load(kBoxAddress);
    loop.exec();
    report(before, double(clock.nsecsElapsed()) / 1e6, outcome);
    return 0;
}

int childMaster(const QString &url)
{
    const qint64 before = statusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    // The outcome gives the length of the fetched text on success, or the fetch's error on
    // failure.
    const HlsMasterFetch fetch = fetchHlsMaster(QUrl(url), 5000);
    report(before, double(clock.nsecsElapsed()) / 1e6,
           fetch.ok ? QStringLiteral("ok, %1 characters").arg(fetch.text.size())
                    : QStringLiteral("failed: ") + fetch.error);
    return 0;
}

int childRewrite(qint64 bytes)
{
    QByteArray body = "#EXTM3U\n#EXT-X-VERSION:6\n"
                      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"1\",URI=\"audio1.m3u8\"\n"
                      "#EXT-X-STREAM-INF:BANDWIDTH=800000,AUDIO=\"a\"\nvideo.m3u8\n";
    // Each padding line is 10 + 100 + 1 = 111 bytes. The loop stops before a line would pass
    // `bytes`, so the body ends less than 111 bytes under the target.
    const QByteArray line = "# padding " + QByteArray(100, 'p') + '\n';
    // Reserving first means the 100 MB body is not regrown and copied as it is built.
    body.reserve(bytes);
    while (body.size() + line.size() <= bytes)
        body += line;
    // Taken after the body exists, so both the RSS and the peak already include the roughly 100 MB
    // input; only the rewrite's own growth shows as the difference.
    const qint64 before = statusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const QString text =
        rewriteHlsMaster(body, QUrl(QStringLiteral("http://127.0.0.1:8080/s/1/master.m3u8")));
    report(before, double(clock.nsecsElapsed()) / 1e6,
           QStringLiteral("%1 MB in, %2 characters out")
               .arg(double(body.size()) / MB, 0, 'f', 1)
               .arg(text.size()));
    return 0;
}

// The answer loop fed `count` answers twice (both passes), with nothing else on the line.
class Answers : public DiscoveryDatagramSource
{
public:
    // Builds 2 * count answers, and the second pass repeats the first. Ids are lower-case hex of
    // 0x001122334455 + i padded to 12 digits: i = 0 gives "001122334455". All answers carry the
    // same sender address and port.
    explicit Answers(int count)
    {
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < count; ++i) {
                imgr::ImgrMsg msg;
                msg.type = imgr::IMGR_TYPE_ANSWER;
                msg.control3 = 1;
                msg.id = QByteArray::number(0x001122334455ll + i, 16).rightJustified(12, '0');
                msg.ip = "10.231.1.2";
                msg.name = "Norvale Box " + QByteArray::number(i + 1);
                msg.model = "NV-1000";
                QNetworkDatagram d(msg.pack());
                d.setSender(QHostAddress(QStringLiteral("10.231.1.2")), SVP_DISCOVERY_PORT);
                m_queue.append(d);
            }
        }
    }
    // An empty queue behaves like a quiet line: it sleeps the whole wait. Otherwise it returns at
    // once.
    void waitForDatagrams(int ms) override
    {
        if (m_queue.isEmpty())
            QThread::msleep(ulong(ms));
    }
    bool isValid() const override { return true; }
    bool hasPendingDatagrams() override { return !m_queue.isEmpty(); }
    // Answers come out in the order they were built: all of the first pass, then the second.
    QNetworkDatagram receiveDatagram() override { return m_queue.takeFirst(); }

private:
    QList<QNetworkDatagram> m_queue;
};

int childSeam(int count)
{
    // The queue is built before `before`, so its memory is already in the RSS figure.
    Answers source(count);
    const qint64 before = statusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    // Every answer is there at once; the loop then listens on for the rest of its 1000 ms.
    const QList<imgr::ImgrMsg> found = collectDiscoveryAnswers(source, 1000, nullptr, false);
    report(before, double(clock.nsecsElapsed()) / 1e6,
           QStringLiteral("%1 boxes from %2 answers, listening 1000 ms")
               .arg(found.size())
               .arg(2 * count));
    return 0;
}

int childSweep(int count)
{
    QString reason;
    // Without the test network, the child prints "skipped" and the reason and exits 0; runCase
    // recognises that prefix.
    if (!testnet::enterClient(&reason)) {
        std::printf("skipped %s\n", qPrintable(reason));
        return 0;
    }
    int status = 0;
    {
        Box box;
        // One boxsim in host "box1" answers the sweep `count` times, with SVP off.
        if (!box.start({QStringLiteral("--address"), QStringLiteral("10.231.1.2"),
                        QStringLiteral("--discovery-address"), QStringLiteral("0.0.0.0"),
                        QStringLiteral("--no-svp"), QStringLiteral("--answer-count"),
                        QString::number(count)},
                       QStringLiteral("box1"))) {
            // Status is 1 only when the box does not start; a sweep that finds fewer boxes is
            // still reported as figures.
            status = 1;
        } else {
            const qint64 before = statusKiB("VmRSS");
            QElapsedTimer clock;
            clock.start();
            const QList<imgr::ImgrMsg> found =
                svpDiscover(kClientId, "Norplay", SVP_DISCOVERY_TIMEOUT_MS, nullptr,
                            QHostAddress(QHostAddress::Broadcast));
            report(
                before, double(clock.nsecsElapsed()) / 1e6,
                QStringLiteral("%1 of %2 boxes found in one sweep").arg(found.size()).arg(count));
        }
    }
    testnet::leave();
    return status;
}

// The arguments are the program, "--case", the case name and one parameter. A missing parameter
// reads as 0 or an empty string, and an unknown case returns 2.
int runChild(const QStringList &args)
{
    const QString what = args.value(2);
    if (what == QLatin1String("list"))
        return childList(quint16(args.value(3).toUInt()));
    if (what == QLatin1String("master"))
        return childMaster(args.value(3));
    if (what == QLatin1String("rewrite"))
        return childRewrite(args.value(3).toLongLong());
    if (what == QLatin1String("seam"))
        return childSeam(args.value(3).toInt());
    if (what == QLatin1String("sweep"))
        return childSweep(args.value(3).toInt());
    return 2;
}

// --- the parent ---------------------------------------------------------------------------

// Runs one case as a child and prints its line under `label`.
bool runCase(const QString &label, const QStringList &args)
{
    QProcess child;
    // Runs this same program as a child, so each case's VmHWM belongs to that case alone.
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--case")} + args);
    // After 300 s the child is killed and the case counts as failed.
    if (!child.waitForFinished(300000)) {
        child.kill();
        child.waitForFinished();
        std::printf("%-52s did not finish\n", qPrintable(label));
        return false;
    }
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QRegularExpression figures(
        QStringLiteral("figures ms=(\\S+) rss_before_kib=(\\S+) hwm_kib=(\\S+) outcome=(.*)"));
    const auto match = figures.match(out);
    // This check comes before the exit code, because a skipped child exits 0 without a figures
    // line. mid(8) drops "skipped " and keeps the reason's own newline, so the format has none.
    if (out.startsWith(QLatin1String("skipped"))) {
        std::printf("%-52s skipped: %s", qPrintable(label), qPrintable(out.mid(8)));
        return true;
    }
    // A case fails on a nonzero exit or a missing figures line; both its stdout and its stderr are
    // printed.
    if (child.exitCode() != 0 || !match.hasMatch()) {
        std::printf("%-52s failed: %s %s\n", qPrintable(label), qPrintable(out),
                    child.readAllStandardError().constData());
        return false;
    }
    // The child reports KiB, and dividing by 1024 gives the MiB columns of the header.
    std::printf("%-52s %10.1f %9.1f %9.1f  %s\n", qPrintable(label), match.captured(1).toDouble(),
                match.captured(2).toDouble() / 1024.0, match.captured(3).toDouble() / 1024.0,
                qPrintable(match.captured(4).trimmed()));
    std::fflush(stdout);
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A list of about `bytes`: the 10,000-row list's rows repeated with fresh play ids.
QByteArray listOfSize(qint64 bytes)
{
    // perRow includes the one-row wrapper, and later rows have longer numbers, so the size comes
    // out near `bytes`, not exactly. If one row came to 600 bytes, 60 MB would give 100,000 rows.
    const QByteArray one = makeBoxList(1);
    const qint64 perRow = one.size();
    return makeBoxList(int(bytes / perRow));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Child mode; runChild reads the case from argument 2.
    if (app.arguments().value(1) == QLatin1String("--case"))
        return runChild(app.arguments());

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    bool ok = true;
    std::printf("%-52s %10s %9s %9s  %s\n", "case", "time (ms)", "RSS MiB", "peak MiB", "outcome");

    // Lists: 10,000 recordings; just under the 64 MiB payload limit; 100 MB.
    const struct
    {
        const char *label;
        qint64 rows;  // > 0: that many rows
        qint64 bytes; // else: about this size
    } lists[] = {
        {"list of 10,000 recordings", 10000, 0},
        {"list of 60 MB (under the 64 MiB limit)", 0, 60 * MB},
        {"list of 100 MB (over the limit)", 0, 100 * MB},
    };
    for (const auto &l : lists) {
        // Every case reuses the same file path; each one's box is started only after its file is
        // written.
        const QByteArray list = l.rows > 0 ? makeBoxList(int(l.rows)) : listOfSize(l.bytes);
        const QString file = dir.filePath(QStringLiteral("list.json"));
        if (!writeFile(file, list))
            return 1;
        Box box;
        // A fresh box per list, stopped when the iteration ends.
        if (!box.start({QStringLiteral("--list-file"), file}))
            return 1;
        // runCase comes before "&& ok", so every case still runs after an earlier one failed. The
        // label shows the real size to one decimal.
        ok = runCase(QStringLiteral("%1 (%2 MB)")
                         .arg(QLatin1String(l.label))
                         .arg(double(list.size()) / MB, 0, 'f', 1),
                     {QStringLiteral("list"), QString::number(box.svp)}) &&
             ok;
    }

    // A master playlist of 100 MB from a box serving a real recording.
    {
        mkrec::RecordingOptions options;
        options.folder = dir.filePath(QStringLiteral("store/rec_a"));
        options.durationSeconds = 2;
        options.mediaExtensions = false;
        const QString error = mkrec::makeRecording(options);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "bench_largeinputs: %s\n", qPrintable(error));
            return 1;
        }
        Box box;
        if (!box.start({QStringLiteral("--storage"), dir.filePath(QStringLiteral("store")),
                        QStringLiteral("--master-fault"), QStringLiteral("huge"),
                        QStringLiteral("--master-bytes"), QString::number(100 * MB)}))
            return 1;
        // The session's playlist URL comes from the "url" field of the JSON payload. A failed
        // request or a payload without that field leaves it empty.
        const SvpResponse started =
            svpRequestTcp(kBoxAddress, box.svp, SvpHeader(SVP_API_DVR_START, kClientId, 1, 0, 7),
                          QByteArray(), 5000);
        const QString url = QJsonDocument::fromJson(started.payload)
                                .object()
                                .value(QStringLiteral("url"))
                                .toString();
        if (url.isEmpty()) {
            std::fprintf(stderr, "bench_largeinputs: no session: %s\n", qPrintable(started.error));
            return 1;
        }
        ok = runCase(QStringLiteral("master playlist of 100 MB, fetched"),
                     {QStringLiteral("master"), url}) &&
             ok;
    }
    // No box is needed here; the child builds the body itself.
    ok = runCase(QStringLiteral("master playlist of 100 MB, rewrite alone"),
                 {QStringLiteral("rewrite"), QString::number(100 * MB)}) &&
         ok;

    // 500 boxes answering one sweep.
    ok = runCase(QStringLiteral("sweep answered by 500 boxes (test network)"),
                 {QStringLiteral("sweep"), QStringLiteral("500")}) &&
         ok;
    ok = runCase(QStringLiteral("answer loop fed 500 boxes twice (seam)"),
                 {QStringLiteral("seam"), QStringLiteral("500")}) &&
         ok;

    std::printf("\ntime: the operation alone (load() to loadFinished, the fetch, the rewrite, the "
                "sweep with its\n8 s of listening); RSS: the child's resident size before it; "
                "peak: its VmHWM after it.\n");
    // The exit status is 1 if any case failed or did not finish; skipped cases do not count as
    // failures.
    return ok ? 0 : 1;
}
