// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// `cmake --install` of the build into a prefix of its own: the programs, desktop entries,
// AppStream metadata, icons and licences are there and pass the desktop's validators, the
// installed programs start from their desktop entries and load nothing from the build, and under
// a real display Norplay from the prefix finds Norremote beside it and starts it.
#include "e2eharness.h"
#include "packagingsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>

namespace {

// Ends, by their ids, the children a process started (Norplay leaves Norremote running when it
// ends), when the test leaves the scope it is made in.
struct ChildrenEnder
{
    // Id of the process whose children are ended; zero means nothing is left to end, both before
    // anything is set and after end() has run.
    qint64 parent = 0;
    // The destructor ends the children even when a QVERIFY returns from the test early; after an
    // explicit end() the id is zero, so nothing is signalled twice.
    ~ChildrenEnder() { end(); }
    void end()
    {
        // The kernel lists here the children of the process's main thread, whose task id equals
        // the process id. The zero check comes first in the condition, so a zero parent never
        // opens the file.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
        if (parent <= 0 || !children.open(QIODevice::ReadOnly))
            return;
        // The file holds ids separated by spaces, e.g. "4312 4320 "; simplified() trims it so the
        // split gives "4312" and "4320". An empty list gives one empty piece, which reads as 0 and
        // is skipped.
        for (const QByteArray &pid : children.readAll().simplified().split(' ')) {
            if (pid.toLongLong() > 0)
                ::kill(pid_t(pid.toLongLong()), SIGTERM);
        }
        // Only the direct children listed at this moment get SIGTERM; clearing the id makes later
        // calls, including the destructor's, do nothing.
        parent = 0;
    }
};

// Pixel sizes of the PNG icons expected under hicolor/<n>x<n>/apps. icons_data makes a row for
// each size and each id, plus one scalable row per id: 9 × 2 + 2 = 20 rows.
const QString kSizes[] = {QStringLiteral("16"),  QStringLiteral("22"),  QStringLiteral("24"),
                          QStringLiteral("32"),  QStringLiteral("48"),  QStringLiteral("64"),
                          QStringLiteral("128"), QStringLiteral("256"), QStringLiteral("512")};

} // namespace

// initTestCase installs the build once into a temporary prefix; every other slot only reads that
// prefix, so all of them rely on that install having succeeded.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingElseInstalled();
    void icons_data();
    void icons();
    void desktopEntries_data();
    void desktopEntries();
    void metainfo_data();
    void metainfo();
    void licences();
    void startsFromPrefix_data();
    void startsFromPrefix();
    void remoteControlFromPrefix();

private:
    // Joins the prefix and a path relative to it without checking that anything exists there.
    QString installed(const QString &relative) const
    {
        return m_prefix + QLatin1Char('/') + relative;
    }

    // Owns the folder that holds the prefix and the programs' homes; all of it is removed when the
    // test object is destroyed.
    QTemporaryDir m_tmp;
    QString m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // The prefix folder does not exist yet; cmake --install creates it.
    m_prefix = m_tmp.filePath(QStringLiteral("prefix"));
    // Runs with run()'s default time limit of two minutes.
    const packaging::Run install =
        packaging::run(QStringLiteral(CMAKE_COMMAND),
                       {QStringLiteral("--install"), QStringLiteral(NORVALE_BUILD_DIR),
                        QStringLiteral("--prefix"), m_prefix});
    QVERIFY2(install.ok(), qPrintable(install.out + install.err));
}

// The programs and their desktop files, nothing of the build's tools, libraries or tests.
void TestInstall::nothingElseInstalled()
{
    // Matched by startsWith, so the entries ending in '/' admit anything beneath those folders.
    const QStringList allowed{
        QStringLiteral("bin/Norplay"),          QStringLiteral("bin/Norremote"),
        QStringLiteral("share/applications/"),  QStringLiteral("share/metainfo/"),
        QStringLiteral("share/icons/hicolor/"), QStringLiteral("share/doc/norvale/")};
    QStringList stray;
    int count = 0;
    // Hidden files are listed too, so a stray dot-file counts; folders themselves are not counted.
    QDirIterator it(m_prefix, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(m_prefix).relativeFilePath(it.next());
        ++count;
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const QString &a) { return relative.startsWith(a); }))
            stray << relative;
    }
    QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QLatin1Char(' '))));
    for (const char *program : {"bin/Norplay", "bin/Norremote"}) {
        const QFileInfo info(installed(QString::fromLatin1(program)));
        QVERIFY2(info.isFile() && info.isExecutable(), program);
    }
    // Guards against an install that put almost nothing in the prefix, which would pass the stray
    // check with nothing to check.
    QVERIFY(count > 10);
}

void TestInstall::icons_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("size");
    // Rows are named like "org.norvale.Norplay 48" or "org.norvale.Norplay scalable".
    for (const char *id : {"org.norvale.Norplay", "org.norvale.Norremote"}) {
        for (const QString &size : kSizes)
            QTest::addRow("%s %s", id, qPrintable(size)) << QString::fromLatin1(id) << size;
        QTest::addRow("%s scalable", id) << QString::fromLatin1(id) << QStringLiteral("scalable");
    }
}

void TestInstall::icons()
{
    QFETCH(QString, id);
    QFETCH(QString, size);
    QImage picture;
    // The SVG is drawn into a 64×64 transparent image so the same pixel checks as for the PNGs
    // apply. A square view box keeps the drawing undistorted in that square.
    if (size == QLatin1String("scalable")) {
        QSvgRenderer svg(
            installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id)));
        QVERIFY(svg.isValid());
        QCOMPARE(svg.viewBoxF().width(), svg.viewBoxF().height());
        picture = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        svg.render(&painter);
    } else {
        const QString path =
            installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size, id));
        QVERIFY2(picture.load(path), qPrintable(path));
        // The folder name gives the size: "48" means a 48×48 picture.
        QCOMPARE(picture.size(), QSize(size.toInt(), size.toInt()));
    }
    // A drawn mark: the middle is opaque, the corners of the rounded square are not.
    const QImage rgba = picture.convertToFormat(QImage::Format_ARGB32);
    // Every picture is square by this point (checked or drawn so), so (n/2, n/2) is the centre;
    // for 16 pixels that is (8, 8).
    const int n = rgba.width();
    // The centre must be fully opaque and the top-left corner fully transparent; a picture filling
    // its whole square fails the second check.
    QCOMPARE(qAlpha(rgba.pixel(n / 2, n / 2)), 255);
    QCOMPARE(qAlpha(rgba.pixel(0, 0)), 0);
}

void TestInstall::desktopEntries_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("categories");
    // Categories are compared as exact strings, trailing semicolon included.
    QTest::newRow("Norplay") << "org.norvale.Norplay"
                             << "Norplay"
                             << "AudioVideo;Video;Player;";
    QTest::newRow("Norremote") << "org.norvale.Norremote"
                               << "Norremote"
                               << "Utility;";
}

void TestInstall::desktopEntries()
{
    QFETCH(QString, id);
    QFETCH(QString, program);
    QFETCH(QString, categories);
    const QString path = installed(QStringLiteral("share/applications/%1.desktop").arg(id));
    const packaging::Run validate = packaging::run(QStringLiteral("desktop-file-validate"), {path});
    qInfo().noquote() << "desktop-file-validate" << QFileInfo(path).fileName() << "exit"
                      << validate.exitCode << validate.out << validate.err;
    QVERIFY2(validate.ok(), qPrintable(validate.out + validate.err));
    // desktop-file-validate can print hints and warnings while still exiting with 0, so an empty
    // standard output is required as well.
    QVERIFY2(validate.out.trimmed().isEmpty(), qPrintable(validate.out));

    const QMap<QString, QString> entry = packaging::readDesktopEntry(path);
    // Absolute, because the prefix lies in the temporary folder; the entry must name this exact
    // path.
    const QString program_path = installed(QStringLiteral("bin/") + program);
    // Started by its full path in the prefix, with nothing to open: no field codes, no types.
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Exec")), program_path);
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/TryExec")), program_path);
    // No MimeType matches an Exec line without field codes: the program is never handed files to
    // open.
    QVERIFY(!entry.contains(QStringLiteral("Desktop Entry/MimeType")));
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Type")), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Name")), program);
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Categories")), categories);
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Icon")), id);
    // The Icon key names the id, so the scalable icon with that name must be in the prefix's
    // hicolor theme.
    QVERIFY(QFile::exists(
        installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id))));
}

void TestInstall::metainfo_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("Norplay") << "org.norvale.Norplay";
    QTest::newRow("Norremote") << "org.norvale.Norremote";
}

void TestInstall::metainfo()
{
    QFETCH(QString, id);
    const QString path = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id));
    const packaging::Run validate =
        packaging::run(QStringLiteral("appstreamcli"),
                       {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
    qInfo().noquote() << "appstreamcli validate --no-net" << QFileInfo(path).fileName() << "exit"
                      << validate.exitCode << validate.out << validate.err;
    QVERIFY2(validate.ok(), qPrintable(validate.out + validate.err));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    // setContent fails on malformed XML, so the validated file must also parse here.
    QVERIFY(doc.setContent(&file));
    const QDomElement component = doc.documentElement();
    QCOMPARE(component.attribute(QStringLiteral("type")), QStringLiteral("desktop-application"));
    QCOMPARE(component.firstChildElement(QStringLiteral("id")).text(), id);
    const QString launchable = component.firstChildElement(QStringLiteral("launchable")).text();
    // The launchable names the desktop entry by its id, and that entry must be installed beside
    // it.
    QCOMPARE(launchable, id + QStringLiteral(".desktop"));
    QVERIFY(QFile::exists(installed(QStringLiteral("share/applications/") + launchable)));
    QVERIFY(!component.firstChildElement(QStringLiteral("summary")).text().isEmpty());
    QVERIFY(!component.firstChildElement(QStringLiteral("description")).isNull());
    QVERIFY(!component.firstChildElement(QStringLiteral("content_rating")).isNull());
    // Only the first release element in the file is compared with the build's version.
    const QDomElement release = component.firstChildElement(QStringLiteral("releases"))
                                    .firstChildElement(QStringLiteral("release"));
    QCOMPARE(release.attribute(QStringLiteral("version")), QStringLiteral(NORVALE_VERSION));
    // The date is only required to be present; its value is not checked.
    QVERIFY(!release.attribute(QStringLiteral("date")).isEmpty());
}

void TestInstall::licences()
{
    for (const char *text : {"MIT.txt", "Apache-2.0.txt", "copyright"}) {
        QFile file(installed(QStringLiteral("share/doc/norvale/") + QString::fromLatin1(text)));
        // More than 100 bytes rules out an empty or placeholder file.
        QVERIFY2(file.open(QIODevice::ReadOnly) && file.size() > 100, text);
    }
    QFile mit(installed(QStringLiteral("share/doc/norvale/MIT.txt")));
    QVERIFY(mit.open(QIODevice::ReadOnly));
    QFile source(QStringLiteral(NORVALE_SOURCE_DIR "/LICENSES/MIT.txt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The installed MIT text must equal the one in the sources byte for byte.
    QCOMPARE(mit.readAll(), source.readAll());
}

void TestInstall::startsFromPrefix_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("Norplay") << "org.norvale.Norplay";
    QTest::newRow("Norremote") << "org.norvale.Norremote";
}

// Started the way the desktop starts it, from its entry's Exec line: it stays up, runs from the
// prefix, and maps nothing from the build or the sources.
void TestInstall::startsFromPrefix()
{
    QFETCH(QString, id);
    // The Exec line read here is the absolute path in the prefix that desktopEntries checks.
    const QMap<QString, QString> entry = packaging::readDesktopEntry(
        installed(QStringLiteral("share/applications/%1.desktop").arg(id)));
    const QString exec = entry.value(QStringLiteral("Desktop Entry/Exec"));
    QVERIFY(!exec.isEmpty());

    QString error;
    const QProcessEnvironment env =
        packaging::programEnvironment(m_tmp.filePath(QStringLiteral("home-") + id), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Watched for watch()'s default of four seconds, then ended.
    const packaging::Watched watched = packaging::watch(exec, env);
    QVERIFY2(watched.stayedUp, qPrintable(watched.log));
    // canonicalFilePath resolves symbolic links, as the kernel does for the process's executable,
    // so the comparison holds even when the temporary path passes through a link.
    QCOMPARE(watched.exe, QFileInfo(exec).canonicalFilePath());
    // What the test run itself preloads into every process (the sanitizer build's helper) is
    // not the program's doing.
    const QStringList preloaded =
        env.value(QStringLiteral("LD_PRELOAD"))
            .split(QRegularExpression(QStringLiteral("[: ]")), Qt::SkipEmptyParts);
    QStringList fromTheBuild;
    for (const QString &file : watched.mappedFiles) {
        // Any mapped file under the build or source folder counts, unless the test's own
        // environment preloaded it.
        if ((file.startsWith(QStringLiteral(NORVALE_BUILD_DIR)) ||
             file.startsWith(QStringLiteral(NORVALE_SOURCE_DIR))) &&
            !preloaded.contains(file))
            fromTheBuild << file;
    }
    QVERIFY2(fromTheBuild.isEmpty(), qPrintable(fromTheBuild.join(QLatin1Char(' '))));
    // The scene loaded without a complaint about a missing module or type.
    QVERIFY2(!watched.log.contains(QLatin1String("is not installed")) &&
                 !watched.log.contains(QLatin1String("is not a type")),
             qPrintable(watched.log));
    // Only Norplay's environment has a library of one recording, so only Norplay must have mapped
    // the SQLite driver.
    if (id == QLatin1String("org.norvale.Norplay")) {
        // The library of one recording was read through the SQLite driver.
        QVERIFY2(std::any_of(
                     watched.mappedFiles.begin(), watched.mappedFiles.end(),
                     [](const QString &f) { return f.endsWith(QLatin1String("/libqsqlite.so")); }),
                 qPrintable(watched.mappedFiles.join(QLatin1Char(' '))));
    }
}

// Under a real display: Norplay started from the prefix shows "Remote Control" in its Library
// menu, and the item starts the Norremote that sits beside it in the prefix. The windows carry
// the class their desktop entries name, so the desktop puts each under its launcher.
void TestInstall::remoteControlFromPrefix()
{
    QString error;
    const QString home = m_tmp.filePath(QStringLiteral("home-display"));
    // A home of its own, separate from the ones startsFromPrefix used.
    QProcessEnvironment env = packaging::programEnvironment(home, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The variable is removed so that Qt picks its platform from the display started below rather
    // than from the environment.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    e2e::VirtualDisplay display;
    // start() fails when the display, window manager or xdotool cannot be run; the test is then
    // skipped, not failed.
    if (!display.start(1600, 1000, env))
        QSKIP("no X display could be started here (Xvfb, openbox, xdotool)");
    const QString shots = QStringLiteral(SHOT_DIR);
    QVERIFY(QDir().mkpath(shots));

    // isolated() returns the command to start first and its arguments after it, which may wrap
    // Norplay in a network namespace.
    const QStringList norplay = packaging::isolated(installed(QStringLiteral("bin/Norplay")));
    std::unique_ptr<QProcess> process = display.launch(norplay.constFirst(), norplay.mid(1),
                                                       shots + QStringLiteral("/norplay.log"));
    QVERIFY(process->waitForStarted(10000));
    // Made right after Norplay starts, so a Norremote it launches gets SIGTERM even if a later
    // check returns early.
    ChildrenEnder endChildren{process->processId()};
    QString window;
    QVERIFY2(display.waitForWindow(QStringLiteral("^Norplay$"), &window, 20000),
             "no Norplay window appeared");
    QVERIFY(display.activate(window));

    // xprop prints e.g. WM_CLASS(STRING) = "norplay", "Norplay"; the checks below take the last
    // quoted string, the class, and compare it with StartupWMClass.
    const auto wmClass = [&display](const QString &id) {
        return e2e::run(QStringLiteral("xprop"),
                        {QStringLiteral("-id"), id, QStringLiteral("WM_CLASS")}, display.env())
            .trimmed();
    };
    // Reads StartupWMClass from the installed entry, so the window class is checked against what
    // the desktop will match.
    const auto startupClass = [this](const QString &id) {
        return packaging::readDesktopEntry(
                   installed(QStringLiteral("share/applications/%1.desktop").arg(id)))
            .value(QStringLiteral("Desktop Entry/StartupWMClass"));
    };
    const QString norplayClass = wmClass(window);
    QVERIFY2(norplayClass.endsWith(
                 QStringLiteral("\"%1\"").arg(startupClass(QStringLiteral("org.norvale.Norplay")))),
             qPrintable(norplayClass));

    // Alt+L opens the Library menu through its mnemonic; the half-second wait lets it draw before
    // the screenshot.
    display.key(QStringLiteral("alt+l"));
    QTest::qWait(500);
    const QImage menu =
        display.shoot(shots + QStringLiteral("/library-menu.png"), display.screen());
    QVERIFY(!e2e::dropDownMenu(menu, display.windowGeometry(window)).isEmpty());
    // "&Remote Control": the item exists only when Norremote was found beside Norplay.
    display.key(QStringLiteral("r"));
    QString remoteWindow;
    QVERIFY2(display.waitForWindow(QStringLiteral("^Norremote$"), &remoteWindow, 20000),
             "the Remote Control item started no Norremote");
    // xdotool reports the process id of the window's owner; a failed lookup parses as 0 and fails
    // the next check.
    const qint64 remotePid =
        display.xdotool({QStringLiteral("getwindowpid"), remoteWindow}).trimmed().toLongLong();
    QVERIFY(remotePid > 0);
    // Read while Norremote still runs, because /proc/<pid>/exe vanishes once the process ends
    // below.
    const QString remoteExe =
        QFileInfo(QStringLiteral("/proc/%1/exe").arg(remotePid)).symLinkTarget();
    // Norremote's drawn remote shows: many colours where its window is, beside Norplay's.
    const QRect norplayArea = display.windowGeometry(window);
    // Keeps only the part of Norremote's window left of Norplay's. With Norplay's left edge at 800
    // this is x 0 to 799; qMax(1, …) keeps at least one column when Norplay sits at x = 0.
    const QRect remoteArea =
        display.windowGeometry(remoteWindow)
            .intersected(QRect(0, 0, qMax(1, norplayArea.left()), display.screen().height()));
    QImage started;
    // Screenshots are taken again until the check returns an empty string, meaning the remote has
    // been drawn.
    E2E_SHOOT_UNTIL(started,
                    display.shoot(shots + QStringLiteral("/remote-started.png"), display.screen()),
                    [&](const QImage &shot) {
                        // More than 8 coarse colours in that area counts as a drawn remote rather
                        // than a blank window.
                        return e2e::coarseColours(shot, remoteArea) > 8
                                   ? QString()
                                   : QStringLiteral("Norremote's window is still blank");
                    });
    // Read before the processes end, since the window disappears with them.
    const QString remoteClass = wmClass(remoteWindow);
    qInfo().noquote() << "window classes:" << norplayClass << "/" << remoteClass;
    // Norremote is ended first, through Norplay's child list, while Norplay's id still has that
    // child; then Norplay stops. The comparisons come after, once nothing is left running.
    endChildren.end();
    e2e::stopProcess(process.get());

    // Compared with the canonical path of the installed Norremote, so it must be the one in the
    // prefix beside Norplay, not one from the build or the system.
    QCOMPARE(remoteExe, QFileInfo(installed(QStringLiteral("bin/Norremote"))).canonicalFilePath());
    QVERIFY2(remoteClass.endsWith(QStringLiteral("\"%1\"").arg(
                 startupClass(QStringLiteral("org.norvale.Norremote")))),
             qPrintable(remoteClass));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
