// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "desktoptestsupport.h"

#include "childprocess.h"
#include "playlistgenerator.h"
#include "recordingmaker.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QTest>

namespace desktoptest {

// Makes the recording with mkrec, then its playlists, and returns the master playlist as a file
// URL; an empty QUrl always comes with *error filled.
QUrl makePlayableRecording(const QString &root, const QString &folder, const QString &name,
                           const QString &title, double seconds, QString *error)
{
    mkrec::RecordingOptions options;
    options.folder = QDir(root).filePath(folder);
    options.name = name;
    options.title = title;
    options.durationSeconds = seconds;
    options.width = 320;
    options.height = 180;
    *error = mkrec::makeRecording(options);
    if (!error->isEmpty())
        return QUrl();
    // The playlists are generated from the files in the folder, so this step has to follow the
    // recording.
    const PlaylistGenerator::Result playlists =
        PlaylistGenerator::generatePlaylists(options.folder);
    if (!playlists.ok) {
        *error = playlists.error;
        return QUrl();
    }
    return QUrl::fromLocalFile(QDir(options.folder).filePath(QStringLiteral("master.m3u8")));
}

QString sessionBusProblem()
{
    // dbus-run-session starts a daemon of its own and tells its child where.
    const QString address =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (address.isEmpty())
        return QStringLiteral("no session bus: run the test under dbus-run-session");
    // The variable can name a daemon that is gone; only a connection attempt tells that case
    // apart.
    if (!QDBusConnection::sessionBus().isConnected())
        return QStringLiteral("the session bus at %1 cannot be reached").arg(address);
    return QString();
}

QString gdbus(const QStringList &args, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral("gdbus"), args);
    if (!process.waitForStarted(5000)) {
        qWarning() << "gdbus did not start:" << process.errorString();
        return QString();
    }
    QDeadlineTimer deadline(timeoutMs);
    // waitForFinished would block this thread's event loop, so a gdbus call aimed at this
    // process's own service could not be answered before the timeout; qWait keeps the loop
    // running.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        qWarning() << "gdbus timed out:" << args;
        return QString();
    }
    // A crash or a non-zero exit, such as after a D-Bus error reply, counts as failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "gdbus failed:" << args << process.readAllStandardError();
        return QString();
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // No output comes back as an empty but non-null string, so callers can tell success from
    // failure with isNull().
    return out.isNull() ? QStringLiteral("") : out;
}

QString callWithGdbus(const QString &service, const QString &path, const QString &method,
                      const QStringList &args)
{
    // E.g. method "org.mpris.MediaPlayer2.Player.Seek" with args {"4000000"} runs gdbus call
    // --session --dest <service> --object-path <path> --method org.mpris.MediaPlayer2.Player.Seek
    // 4000000.
    return gdbus(QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                             QStringLiteral("--dest"), service, QStringLiteral("--object-path"),
                             path, QStringLiteral("--method"), method} +
                 args);
}

namespace {

QDBusMessage await(const QDBusConnection &client, const QDBusMessage &call, int timeoutMs = 10000)
{
    QDBusPendingCall pending = client.asyncCall(call, timeoutMs);
    // One second past the call's own timeout lets the bus deliver its timeout error as a reply
    // before this loop gives up.
    QDeadlineTimer deadline(timeoutMs + 1000);
    while (!pending.isFinished() && !deadline.hasExpired())
        QTest::qWait(5);
    // On expiry this is an empty QDBusMessage, whose type is not ReplyMessage; callers detect
    // failure by that type.
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

} // namespace

QVariant readProperty(const QDBusConnection &client, const QString &service, const QString &path,
                      const QString &interface, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = await(client, call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qWarning() << "Get" << interface << name << "failed:" << reply.errorMessage();
        return QVariant();
    }
    // Get returns one variant, which arrives as a QDBusVariant and is unwrapped to the plain
    // value.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QVariantMap toMap(const QVariant &value)
{
    // A map inside a variant is delivered still marshalled as a QDBusArgument and needs
    // qdbus_cast; an already plain map converts directly.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

bool hasOwner(const QDBusConnection &client, const QString &service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << service;
    const QDBusMessage reply = await(client, call);
    // Any error or timeout counts as no owner.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

ScreenSaverStandIn::~ScreenSaverStandIn()
{
    stop();
}

bool ScreenSaverStandIn::start(QString *error)
{
    // Separate channels keep standard error for the failure message while standard output carries
    // the call lines.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    testsupport::endWithTest(&m_process);
    m_process.start(QStringLiteral(SCREENSAVER_STANDIN), QStringList());
    if (!m_process.waitForStarted(5000)) {
        *error = m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(10000);
    // Reads in rounds of up to 100 ms until "ready" has come, ten seconds have passed, or the
    // child has exited.
    while (!m_buffer.contains("ready\n") && !deadline.hasExpired() &&
           m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        m_buffer += m_process.readAllStandardOutput();
    }
    if (!m_buffer.contains("ready\n")) {
        *error = QStringLiteral("the stand-in screen saver did not come up: ") +
                 QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    // Drops everything through "ready\n" (6 bytes), so calls() starts with the lines after it;
    // bytes that came later stay buffered.
    m_buffer.remove(0, m_buffer.indexOf("ready\n") + 6);
    return true;
}

void ScreenSaverStandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void ScreenSaverStandIn::read()
{
    m_buffer += m_process.readAllStandardOutput();
    // Only whole lines are taken; one still missing its newline waits in m_buffer for a later
    // read.
    for (int end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        m_lines << QString::fromUtf8(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
    }
}

QStringList ScreenSaverStandIn::calls(int settleMs)
{
    // The wait runs the event loop, which delivers the child's output to m_process for read() to
    // collect.
    if (settleMs > 0)
        QTest::qWait(settleMs);
    read();
    // m_lines is never cleared, so this holds every call since start.
    return m_lines;
}

bool ScreenSaverStandIn::waitForCalls(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (calls().size() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return calls().size() >= count;
}

} // namespace desktoptest
