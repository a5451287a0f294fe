// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "packagingsupport.h"

#include "recordingmaker.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

namespace packaging {

// The program gets 10 s to start. If it does not start, started is false and err holds QProcess's
// reason. If it runs past timeoutMs it is killed and err is "timed out", with no output kept.
Run run(const QString &program, const QStringList &args, int timeoutMs,
        const QProcessEnvironment &env)
{
    Run result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    result.started = process.waitForStarted(10000);
    if (!result.started) {
        result.err = process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = QStringLiteral("timed out");
        return result;
    }
    // A crash gives -1, so a crash is never mistaken for a clean exit code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Builds a home under home with config, cache, data and runtime directories, a two-second
// recording in library/news and both programs' settings files. It returns an environment that
// points HOME and the XDG variables there. On any failure it sets *error and returns an empty
// environment; error must not be null.
QProcessEnvironment programEnvironment(const QString &home, QString *error)
{
    const QDir dir(home);
    for (const char *sub : {".config/Norvale", ".cache", ".local/share", "runtime", "library"}) {
        if (!dir.mkpath(QString::fromLatin1(sub))) {
            *error = QStringLiteral("cannot make ") + dir.filePath(QString::fromLatin1(sub));
            return {};
        }
    }
    // Qt expects XDG_RUNTIME_DIR to be owner-only (0700) and warns otherwise.
    QFile(dir.filePath(QStringLiteral("runtime")))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    mkrec::RecordingOptions recording;
    recording.folder = dir.filePath(QStringLiteral("library/news"));
    recording.durationSeconds = 2.0;
    recording.width = 320;
    recording.height = 180;
    *error = mkrec::makeRecording(recording);
    if (!error->isEmpty())
        return {};
    QFile settings(dir.filePath(QStringLiteral(".config/Norvale/Norplay.conf")));
    if (!settings.open(QIODevice::WriteOnly)) {
        *error = settings.errorString();
        return {};
    }
    // The library path is written as an encoded file URL, so characters such as spaces are
    // percent-encoded.
    settings.write("[General]\nlibraryRoot=" +
                   QUrl::fromLocalFile(dir.filePath(QStringLiteral("library"))).toEncoded() + "\n");
    settings.close();
    // Norremote without a box looks for boxes, which broadcasts on every network: it gets one on
    // loopback instead.
    QFile remote(dir.filePath(QStringLiteral(".config/Norvale/Norremote.conf")));
    if (!remote.open(QIODevice::WriteOnly)) {
        *error = remote.errorString();
        return {};
    }
    remote.write("[General]\nlastDeviceIp=127.0.0.1\nlastDeviceName=loopback\n");
    remote.close();

    // Starts from the caller's environment, so variables such as PATH are kept and only the ones
    // below are overridden.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The socket is never created here, so D-Bus clients fail to connect instead of reaching the
    // user's session bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    return env;
}

QStringList isolated(const QString &program)
{
    // Probed once per process. If unshare cannot make a network namespace here, programs run
    // without one.
    static const bool canUnshare =
        run(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("true")}, 10000)
            .ok();
    if (!canUnshare)
        return {program};
    // The first element is the program to start and the rest are its arguments, which is how
    // watch() splits the list.
    return {QStringLiteral("unshare"), QStringLiteral("--net"), QStringLiteral("--"), program};
}

// Starts the program, isolated if possible, with both output streams merged. It polls every 50 ms
// for up to ms milliseconds. If the program is still running, its executable and mapped files are
// read from /proc before it is terminated.
Watched watch(const QString &program, const QProcessEnvironment &env, int ms)
{
    Watched watched;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command = isolated(program);
    process.start(command.constFirst(), command.mid(1));
    if (!process.waitForStarted(10000)) {
        watched.log = process.errorString();
        return watched;
    }
    QDeadlineTimer deadline(ms);
    // qWait runs the event loop, so the process's output keeps being read while waiting.
    while (!deadline.hasExpired() && process.state() == QProcess::Running)
        QTest::qWait(50);
    watched.stayedUp = process.state() == QProcess::Running;
    if (watched.stayedUp) {
        // unshare without --fork replaces itself with the program, so this pid is the program's
        // own.
        const QString proc = QStringLiteral("/proc/%1").arg(process.processId());
        watched.exe = QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget();
        QFile maps(proc + QStringLiteral("/maps"));
        if (maps.open(QIODevice::ReadOnly)) {
            QSet<QString> seen;
            for (const QByteArray &line : maps.readAll().split('\n')) {
                // In a maps line, the path field starts at the first '/'. Anonymous mappings and
                // entries such as [heap] have none and are skipped.
                const int slash = line.indexOf('/');
                if (slash < 0)
                    continue;
                const QString path = QString::fromUtf8(line.mid(slash)).trimmed();
                // Each file is kept once, in first-seen order, leaving out deleted files and
                // device mappings.
                if (!path.endsWith(QLatin1String(" (deleted)")) &&
                    !path.startsWith(QLatin1String("/dev/")) && !seen.contains(path)) {
                    seen.insert(path);
                    watched.mappedFiles << path;
                }
            }
        }
        process.terminate();
        // The program gets 10 s to quit after terminate(), then is killed.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // If the program exited early, stayedUp is false and this log is what it printed before
    // leaving.
    watched.log = QString::fromUtf8(process.readAll());
    return watched;
}

// Flattens a desktop file into "Group/Key" to value, for example "Desktop Entry/Exec". Blank lines
// and comments are skipped, and a repeated key keeps its last value. An unreadable file gives an
// empty map.
QMap<QString, QString> readDesktopEntry(const QString &path)
{
    QMap<QString, QString> entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QString group;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // eq > 0 needs a non-empty key, so a line starting with '=' is ignored.
        if (eq > 0)
            entry.insert(group + QLatin1Char('/') + line.left(eq).trimmed(),
                         line.mid(eq + 1).trimmed());
    }
    return entry;
}

namespace {

// Returns dotted module names from import lines. "import QtQuick 2.15" yields "QtQuick", while
// quoted directory imports do not match. An unreadable file gives an empty list.
QStringList importsOf(const QString &qmlFile)
{
    static const QRegularExpression import(
        QStringLiteral("^\\s*import\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
        QRegularExpression::MultilineOption);
    QFile file(qmlFile);
    QStringList names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    auto it = import.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

} // namespace

// Walks imports breadth first, starting from extraModules and the imports of qmlFiles. A module
// maps to qmlRoot plus its dotted name as folders, so "QtQuick.Controls" maps to
// "<qmlRoot>/QtQuick/Controls/qmldir". A found module queues its import and depends lines and the
// imports of its listed .qml files. Modules without a qmldir are appended to *missing, which must
// not be null. Each module is handled once, and ownModules are skipped.
QMap<QString, QString> qmlModules(const QStringList &qmlFiles, const QStringList &extraModules,
                                  const QStringList &ownModules, const QString &qmlRoot,
                                  QStringList *missing)
{
    QMap<QString, QString> found;
    QStringList queue = extraModules;
    for (const QString &file : qmlFiles)
        queue << importsOf(file);
    static const QRegularExpression qmldirImport(
        QStringLiteral("^\\s*(?:default\\s+)?(?:import|depends)\\s+([A-Za-z_][A-Za-z0-9_.]*)"));
    while (!queue.isEmpty()) {
        const QString module = queue.takeFirst();
        if (found.contains(module) || missing->contains(module) || ownModules.contains(module))
            continue;
        const QString folder = qmlRoot + QLatin1Char('/') +
                               QString(module).replace(QLatin1Char('.'), QLatin1Char('/'));
        QFile qmldir(folder + QStringLiteral("/qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text)) {
            missing->append(module);
            continue;
        }
        found.insert(module, folder);
        for (const QString &line : QString::fromUtf8(qmldir.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = qmldirImport.match(line);
            if (m.hasMatch()) {
                queue << m.captured(1);
                continue;
            }
            // The module's own documents ("Button 6.0 Button.qml", "singleton ...").
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (word.endsWith(QLatin1String(".qml")))
                    queue << importsOf(folder + QLatin1Char('/') + word);
            }
        }
    }
    return found;
}

QStringList sharedLibraries(const QString &elf)
{
    QStringList libraries;
    // Matches both "name => /path (0x...)" and "/path (0x...)". Lines with "not found" or with no
    // path, such as the vDSO, are dropped.
    static const QRegularExpression resolved(QStringLiteral("(?:=>\\s*)?(/\\S+)\\s+\\(0x"));
    // ldd lists what is preloaded too; what the test run preloads (the sanitizer build's helper)
    // is not the program's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_PRELOAD"));
    for (const QString &line :
         run(QStringLiteral("ldd"), {elf}, 120000, env).out.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = resolved.match(line);
        if (m.hasMatch())
            libraries << m.captured(1);
    }
    return libraries;
}

// Maps each path to the packages dpkg says ship it. Paths that no package claims are absent from
// the result.
QMap<QString, QStringList> owners(const QStringList &paths)
{
    QMap<QString, QStringList> result;
    // dpkg knows a file by the path its package ships it under; with /usr merged a library may
    // be mapped as /usr/lib/... but shipped as /lib/..., and the other way round.
    QStringList asked;
    QMap<QString, QString> original;
    for (const QString &path : paths) {
        QStringList forms{path};
        if (path.startsWith(QLatin1String("/usr/")))
            forms << path.mid(4);
        else
            forms << QStringLiteral("/usr") + path;
        for (const QString &form : forms) {
            asked << form;
            original.insert(form, path);
        }
    }
    // Paths are asked in batches of 200 to keep each command line bounded.
    for (int start = 0; start < asked.size(); start += 200) {
        const Run query = run(QStringLiteral("dpkg-query"),
                              QStringList{QStringLiteral("-S")} + asked.mid(start, 200));
        for (const QString &line : query.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const int colon = line.indexOf(QStringLiteral(": "));
            // Output lines look like "pkg1, pkg2:amd64: /path". Diversion notices are not
            // ownership lines.
            if (colon < 0 || line.startsWith(QLatin1String("diversion ")))
                continue;
            const QString file = line.mid(colon + 2).trimmed();
            if (!original.contains(file))
                continue;
            QStringList &packages = result[original.value(file)];
            for (QString package : line.left(colon).split(QStringLiteral(", "))) {
                package = package.section(QLatin1Char(':'), 0, 0).trimmed();
                if (!packages.contains(package))
                    packages << package;
            }
        }
    }
    return result;
}

} // namespace packaging
