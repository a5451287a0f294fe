// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The Debian package that CPack makes of the build: its name and control fields, its contents,
// and its dependencies: they resolve here, they resolve on a machine that has nothing installed
// yet, and what they bring covers every library, plugin and QML module the programs load.
#include "packagingsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestDebPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlFields();
    void contents();
    void installsHere();
    void dependenciesCoverWhatLoads();

private:
    QString field(const QString &name) const;
    QStringList dependsNames() const;

    QTemporaryDir m_tmp;
    QString m_deb;
    QString m_root; // the package's files, extracted
};

void TestDebPackage::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    const QString out = m_tmp.filePath(QStringLiteral("out"));
    const packaging::Run cpack = packaging::run(
        QStringLiteral(CPACK_COMMAND),
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
         QStringLiteral(NORVALE_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out},
        600000);
    QVERIFY2(cpack.ok(), qPrintable(cpack.out + cpack.err));
    const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs, QStringList{QStringLiteral("norvale_" NORVALE_VERSION "_amd64.deb")});
    m_deb = QDir(out).filePath(debs.constFirst());

    m_root = m_tmp.filePath(QStringLiteral("root"));
    const packaging::Run extract =
        packaging::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
    QVERIFY2(extract.ok(), qPrintable(extract.err));
}

QString TestDebPackage::field(const QString &name) const
{
    return packaging::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, name})
        .out.trimmed();
}

// The package names in Depends, alternatives included, without versions.
QStringList TestDebPackage::dependsNames() const
{
    QStringList names;
    for (const QString &clause : field(QStringLiteral("Depends")).split(QLatin1Char(','))) {
        for (const QString &alternative : clause.split(QLatin1Char('|')))
            names << alternative.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return names;
}

void TestDebPackage::controlFields()
{
    const packaging::Run info =
        packaging::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), m_deb});
    qInfo().noquote() << info.out;
    QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("norvale"));
    QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(NORVALE_VERSION));
    QCOMPARE(field(QStringLiteral("Architecture")), QStringLiteral("amd64"));
    QCOMPARE(field(QStringLiteral("Section")), QStringLiteral("video"));
    QVERIFY(field(QStringLiteral("Maintainer")).contains(QLatin1Char('<')));
    QVERIFY(!field(QStringLiteral("Description")).isEmpty());
    const QStringList depends = dependsNames();
    // From the linked libraries (dpkg-shlibdeps) and from what is loaded at run time.
    for (const char *needed : {"libvlc5", "libqt6core6", "libqt6dbus6", "libqt6quick6",
                               "vlc-plugin-base", "libqt6sql6-sqlite"})
        QVERIFY2(depends.contains(QString::fromLatin1(needed)),
                 qPrintable(QString::fromLatin1(needed) + QStringLiteral(" missing from ") +
                            depends.join(QLatin1Char(' '))));
}

void TestDebPackage::contents()
{
    const packaging::Run list =
        packaging::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb});
    QVERIFY(list.ok());
    QStringList files;
    for (const QString &line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char(' '), -1);
        QVERIFY2(path.startsWith(QLatin1String("./usr/")) || path == QLatin1String("./"),
                 qPrintable(path));
        if (!path.endsWith(QLatin1Char('/')))
            files << path.mid(1);
    }
    for (const char *expected : {"/usr/bin/Norplay", "/usr/bin/Norremote",
                                 "/usr/share/applications/org.norvale.Norplay.desktop",
                                 "/usr/share/applications/org.norvale.Norremote.desktop",
                                 "/usr/share/metainfo/org.norvale.Norplay.metainfo.xml",
                                 "/usr/share/metainfo/org.norvale.Norremote.metainfo.xml",
                                 "/usr/share/icons/hicolor/scalable/apps/org.norvale.Norplay.svg",
                                 "/usr/share/icons/hicolor/48x48/apps/org.norvale.Norremote.png",
                                 "/usr/share/doc/norvale/copyright"})
        QVERIFY2(files.contains(QString::fromLatin1(expected)), expected);

    // The entries start the programs where the package puts them.
    for (const char *id : {"org.norvale.Norplay", "org.norvale.Norremote"}) {
        const QMap<QString, QString> entry = packaging::readDesktopEntry(
            m_root +
            QStringLiteral("/usr/share/applications/%1.desktop").arg(QString::fromLatin1(id)));
        const QString exec = entry.value(QStringLiteral("Desktop Entry/Exec"));
        QVERIFY2(exec.startsWith(QLatin1String("/usr/bin/")) && files.contains(exec),
                 qPrintable(exec));
    }
    // Stripped: the package carries no debugging information.
    for (const char *program : {"/usr/bin/Norplay", "/usr/bin/Norremote"}) {
        const packaging::Run sections =
            packaging::run(QStringLiteral("objdump"),
                           {QStringLiteral("-h"), m_root + QString::fromLatin1(program)});
        QVERIFY(sections.ok());
        QVERIFY2(!sections.out.contains(QLatin1String(".debug_info")), program);
    }
}

// On this machine, where everything is installed, apt takes the package as it is.
void TestDebPackage::installsHere()
{
    const packaging::Run apt = packaging::run(
        QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("--simulate"),
                                    QStringLiteral("--no-install-recommends"), m_deb});
    qInfo().noquote() << "apt-get install --simulate" << QFileInfo(m_deb).fileName() << "exit"
                      << apt.exitCode << apt.out.right(600) << apt.err;
    QVERIFY2(apt.ok(), qPrintable(apt.out + apt.err));
    QVERIFY2(apt.out.contains(QLatin1String("Inst norvale ")), qPrintable(apt.out));
}

// apt, told that nothing is installed yet, works out what the package brings onto a fresh
// machine; every file the programs load must come with it: the libraries and plugins they map
// at start-up (run from the package's files), the QML modules the scenes import with the style
// Norplay falls back on, and what is loaded only later (the SQLite driver, libvlc's plugins for
// the recordings, the file dialog's scene).
void TestDebPackage::dependenciesCoverWhatLoads()
{
    if (QDir(QStringLiteral("/var/lib/apt/lists"))
            .entryList({QStringLiteral("*Packages*")})
            .isEmpty())
        QSKIP("apt has no package lists here (apt-get update has not run)");
    const QString status = m_tmp.filePath(QStringLiteral("empty-status"));
    {
        QFile empty(status);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    const packaging::Run apt =
        packaging::run(QStringLiteral("apt-get"),
                       {QStringLiteral("-o"), QStringLiteral("Dir::State::status=") + status,
                        QStringLiteral("install"), QStringLiteral("--simulate"),
                        QStringLiteral("--no-install-recommends"), m_deb},
                       600000);
    QVERIFY2(apt.ok(), qPrintable(apt.out.right(2000) + apt.err));
    QSet<QString> brought;
    static const QRegularExpression inst(QStringLiteral("^Inst (\\S+)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = inst.globalMatch(apt.out); it.hasNext();)
        brought.insert(it.next().captured(1));
    qInfo() << "a fresh machine gets" << brought.size() << "packages with norvale";
    QVERIFY(brought.contains(QStringLiteral("norvale")));

    // What the programs load. libvlc looks into every plugin installed on the machine and Qt
    // tries every image format and icon engine it finds: what is merely there is mapped too.
    // So what must come with the package is worked out from the programs themselves, the QML
    // plugins their scenes loaded, and the plugins they need by name, with everything those
    // link.
    const QString qmlRoot = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    const QStringList programs{m_root + QStringLiteral("/usr/bin/Norplay"),
                               m_root + QStringLiteral("/usr/bin/Norremote")};
    QStringList roots = programs;
    QString error;
    const QProcessEnvironment env =
        packaging::programEnvironment(m_tmp.filePath(QStringLiteral("home")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QString &program : programs) {
        const packaging::Watched watched = packaging::watch(program, env);
        QVERIFY2(watched.stayedUp, qPrintable(watched.log));
        for (const QString &file : watched.mappedFiles) {
            if (file.startsWith(qmlRoot) && file.endsWith(QLatin1String(".so")) &&
                !roots.contains(file))
                roots << file;
        }
    }
    QVERIFY2(roots.size() > 10, qPrintable(roots.join(QLatin1Char(' '))));

    // Loaded by name later on, or on the desktop rather than here: the X11 platform, the
    // library's database driver, and libvlc's plugins for reading the recordings' files and
    // playlists (locally and over HTTP), decoding them, and handing the pictures to Norplay and
    // the sound to the desktop.
    const QString qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    roots << qtPlugins + QStringLiteral("/platforms/libqxcb.so")
          << qtPlugins + QStringLiteral("/sqldrivers/libqsqlite.so");
    const QString vlc = QStringLiteral(VLC_PLUGIN_DIR);
    for (const char *plugin :
         {"access/libfilesystem_plugin.so", "access/libhttp_plugin.so",
          "demux/libadaptive_plugin.so", "demux/libts_plugin.so", "demux/libmp4_plugin.so",
          "demux/libes_plugin.so", "codec/libavcodec_plugin.so", "video_output/libvmem_plugin.so",
          "video_chroma/libswscale_plugin.so", "audio_output/libpulse_plugin.so",
          "audio_output/libalsa_plugin.so", "text_renderer/libfreetype_plugin.so"})
        roots << vlc + QLatin1Char('/') + QString::fromLatin1(plugin);

    QSet<QString> needed;
    for (const QString &root : std::as_const(roots)) {
        QVERIFY2(QFileInfo::exists(root), qPrintable(root));
        if (!root.startsWith(m_root))
            needed.insert(root);
        const QStringList libraries = packaging::sharedLibraries(root);
        QVERIFY2(!libraries.isEmpty(), qPrintable(root));
        for (const QString &library : libraries)
            needed.insert(library);
    }

    // The QML modules the scenes import, and what those import, with the style Norplay falls
    // back on (it asks for one that Debian's Qt does not have and gets the platform's default)
    // and the file dialog's own scene, which the dialog module loads where the desktop offers
    // no dialog of its own.
    QStringList missing;
    QStringList sceneFiles;
    for (const char *dir : {"/player/qml", "/remote/qml"}) {
        QDirIterator it(QStringLiteral(NORVALE_SOURCE_DIR) + QString::fromLatin1(dir),
                        {QStringLiteral("*.qml")}, QDir::Files);
        while (it.hasNext())
            sceneFiles << it.next();
    }
    QVERIFY(sceneFiles.size() > 10);
    const QMap<QString, QString> modules = packaging::qmlModules(
        sceneFiles,
        {QStringLiteral("QtQuick.Controls.Fusion"), QStringLiteral("QtQuick.Controls.Basic"),
         QStringLiteral("QtQuick.Dialogs.quickimpl")},
        {QStringLiteral("Norplay"), QStringLiteral("Norremote")}, qmlRoot, &missing);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("not installed here: ") + missing.join(QLatin1Char(' '))));
    // Reached through the dialog scene's own documents.
    QVERIFY(modules.contains(QStringLiteral("Qt.labs.folderlistmodel")));
    for (const QString &folder : modules)
        needed.insert(folder + QStringLiteral("/qmldir"));

    const QMap<QString, QStringList> owners = packaging::owners(needed.values());
    QStringList unowned;
    QStringList notBrought;
    for (const QString &file : std::as_const(needed)) {
        if (file.startsWith(m_root))
            continue;
        if (!owners.contains(file)) {
            unowned << file;
            continue;
        }
        const QStringList &packages = owners.value(file);
        if (std::none_of(packages.begin(), packages.end(),
                         [&](const QString &p) { return brought.contains(p); }))
            notBrought << file + QStringLiteral(" (") + packages.join(QLatin1Char(',')) +
                              QLatin1Char(')');
    }
    std::sort(notBrought.begin(), notBrought.end());
    QVERIFY2(notBrought.isEmpty(),
             qPrintable(QStringLiteral("not brought by the package's dependencies: ") +
                        notBrought.join(QStringLiteral("; "))));
    QVERIFY2(unowned.isEmpty(),
             qPrintable(QStringLiteral("owned by no package: ") + unowned.join(QLatin1Char(' '))));
    qInfo() << needed.size()
            << "files the programs load, all brought by the package's dependencies";
}

QTEST_GUILESS_MAIN(TestDebPackage)
#include "tst_debpackage.moc"
