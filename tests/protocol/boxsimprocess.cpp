// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "boxsimprocess.h"

#include <childprocess.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

BoxSimProcess::BoxSimProcess(QStringList arguments, QString netnsHost)
    : m_arguments(std::move(arguments))
    , m_host(std::move(netnsHost))
{
    // Inside the test network the child is scripts/testnet, which execs boxsim in place.
    testsupport::endWithTest(&m_process);
}

BoxSimProcess::~BoxSimProcess()
{
    // Stopping here means a box never outlives its owner; stop() returns at once when the child
    // has already ended.
    stop();
}

bool BoxSimProcess::start(QString *error)
{
    // Work on a copy so m_arguments keeps the plain boxsim arguments.
    QStringList args = m_arguments;
    if (m_host.isEmpty()) {
        m_process.start(QStringLiteral(BOXSIM_PATH), args);
    } else {
        // The three prepends run in reverse, so with host "box1" and arguments "--trace" the
        // script gets "exec box1 BOXSIM_PATH --trace".
        args.prepend(QStringLiteral(BOXSIM_PATH));
        args.prepend(m_host);
        args.prepend(QStringLiteral("exec"));
        m_process.start(QStringLiteral(TESTNET_SCRIPT), args);
    }
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("boxsim did not start: %1").arg(m_process.errorString());
        return false;
    }
    // Only the SVP and discovery ports are required for readiness; the key and HTTP ports are
    // looked up separately below and become 0 when absent.
    const QRegularExpression ready(
        QStringLiteral("boxsim: ready \\S+ svp=(\\d+) discovery=\\S+:(\\d+)"));
    // One 10 s budget for the whole wait, polled in slices of at most 100 ms.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        drain();
        // The whole buffer is matched each time, so a ready line split across two reads matches
        // once its second part arrives.
        const auto match = ready.match(QString::fromLatin1(m_stdout));
        if (match.hasMatch()) {
            m_svpPort = quint16(match.captured(1).toUInt());
            m_discoveryPort = quint16(match.captured(2).toUInt());
            // `.` does not cross a newline, so key= and http= count only on a ready line itself.
            const auto key = QRegularExpression(QStringLiteral("boxsim: ready .* key=(\\d+)"))
                                 .match(QString::fromLatin1(m_stdout));
            m_keyPort = key.hasMatch() ? quint16(key.captured(1).toUInt()) : 0;
            const auto http = QRegularExpression(QStringLiteral("boxsim: ready .* http=(\\d+)"))
                                  .match(QString::fromLatin1(m_stdout));
            m_httpPort = http.hasMatch() ? quint16(http.captured(1).toUInt()) : 0;
            return true;
        }
        // The child has exited, so waiting longer cannot help; fall through and report what it
        // printed on both streams.
        if (m_process.state() == QProcess::NotRunning)
            break;
        m_process.waitForReadyRead(100);
    }
    *error = QStringLiteral("boxsim not ready: %1 %2")
                 .arg(QString::fromLocal8Bit(m_stdout),
                      QString::fromLocal8Bit(m_process.readAllStandardError()));
    // A child that started but never got ready is stopped, not left running.
    stop();
    return false;
}

void BoxSimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Ask politely first, then kill if it has not finished within 3 s.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void BoxSimProcess::drain()
{
    // The buffer only grows, so every parser below sees all output since start, not just new
    // lines.
    m_stdout += m_process.readAllStandardOutput();
}

QList<BoxSimProcess::ReceivedKey> BoxSimProcess::keysReceived(int settleMs)
{
    // The packet list is discarded; the call is made only for its wait and drain.
    received(settleMs); // waits and drains
    QList<ReceivedKey> keys;
    const QRegularExpression line(
        QStringLiteral("^boxsim: key from \\S+ seq=(\\d+) result=(\\d+) (\\S*)$"));
    const auto all = QString::fromLatin1(m_stdout).split(QLatin1Char('\n'));
    for (const QString &text : all) {
        const auto match = line.match(text);
        // The struct order is sequence, keys, result, hence captures 1, 3, 2; the key text is
        // percent-decoded, then read as UTF-8.
        if (match.hasMatch())
            keys.append(
                {match.captured(1).toInt(),
                 QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(3).toLatin1())),
                 match.captured(2).toInt()});
    }
    return keys;
}

QStringList BoxSimProcess::received(int settleMs)
{
    // Always waits the full settle time, even when output comes early; the timeout is kept at
    // least 1 ms.
    QDeadlineTimer settle(settleMs);
    while (!settle.hasExpired()) {
        m_process.waitForReadyRead(int(std::max<qint64>(settle.remainingTime(), 1)));
        drain();
    }
    // With settleMs 0 the loop never runs, so this drain alone collects pending output.
    drain();
    QStringList lines;
    const QRegularExpression packet(QStringLiteral("^boxsim: (\\w+) from \\S+ ([0-9a-f]*)$"));
    const auto all = QString::fromLatin1(m_stdout).split(QLatin1Char('\n'));
    for (const QString &line : all) {
        const auto match = packet.match(line);
        if (match.hasMatch())
            lines << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }
    return lines;
}

QList<BoxSimProcess::JournalEntry> BoxSimProcess::journal(const QString &path, int settleMs)
{
    QStringList lines;
    // An empty path means the journal went to standard output; it is read as UTF-8 there, unlike
    // the Latin-1 reads above.
    if (path.isEmpty()) {
        received(settleMs); // waits and drains
        const QString prefix = QStringLiteral("boxsim: journal ");
        const auto all = QString::fromUtf8(m_stdout).split(QLatin1Char('\n'));
        for (const QString &line : all) {
            if (line.startsWith(prefix))
                lines << line.mid(prefix.size());
        }
    } else {
        QFile file(path);
        // A file that cannot be opened yields no lines and so an empty list.
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return parseJournal(lines);
}

QList<BoxSimProcess::JournalEntry> BoxSimProcess::parseJournal(const QStringList &lines)
{
    QList<JournalEntry> entries;
    // "-" stands for an empty field; anything else is percent-decoded.
    const auto unescape = [](const QString &field) {
        return field == QLatin1String("-") ? QByteArray()
                                           : QByteArray::fromPercentEncoding(field.toLatin1());
    };
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        JournalEntry e;
        // SVP line: ms, channel, api, arg0 to arg3, status, payload, nine fields in all.
        if (f.size() == 9 && (f[1] == QLatin1String("tcp") || f[1] == QLatin1String("udp"))) {
            e.ms = f[0].toLongLong();
            e.channel = f[1];
            e.api = f[2];
            for (int i = 3; i < 7; ++i)
                e.args << f[i].toUInt();
            e.status = f[7];
            e.payload = unescape(f[8]);
        } else if (f.size() == 6 && f[1] == QLatin1String("http")) {
            e.ms = f[0].toLongLong();
            e.channel = f[1];
            e.api = f[2];
            e.path = QString::fromUtf8(unescape(f[3]));
            e.payload = unescape(f[4]);
            e.status = f[5];
        } else {
            // Lines of any other shape are skipped without error.
            continue;
        }
        entries << e;
    }
    return entries;
}
