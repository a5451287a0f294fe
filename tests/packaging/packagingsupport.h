// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Pieces of the packaging tests: helper programs run to their end, the installed programs run
// for a while with the files they load read back, desktop entries read, the QML modules the
// scenes need found in Qt's QML folder, and files traced to the Debian packages that own them.
#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

namespace packaging {

struct Run
{
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
    bool ok() const { return started && exitCode == 0; }
};

// Runs `program` to its end (at most `timeoutMs`).
Run run(const QString &program, const QStringList &args, int timeoutMs = 120000,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// A home of its own for a program under test (settings, caches, runtime folder) with a local
// library of one recording in Norplay's settings, so that it opens a recording database at
// start-up, and a box on loopback in Norremote's, so that it never looks for boxes on the
// machine's networks; and no session bus, so nothing is published to a desktop. Returns the
// environment; *error on failure.
QProcessEnvironment programEnvironment(const QString &home, QString *error);

// How to start a program under test so that it reaches no network but its own: inside a new,
// empty network namespace where the system allows one (root), as the program and arguments to
// start; the program itself elsewhere. Whatever it then tries, nothing leaves the machine.
QStringList isolated(const QString &program);

struct Watched
{
    bool stayedUp = false;   // still running after the time given
    QString exe;             // what the kernel says the process runs
    QStringList mappedFiles; // every file it had mapped at the end
    QString log;             // its standard output and error
};

// Starts `program` offscreen and watches it for `ms`; then ends it.
Watched watch(const QString &program, const QProcessEnvironment &env, int ms = 4000);

// The groups and keys of a desktop entry ("Desktop Entry/Exec" → value).
QMap<QString, QString> readDesktopEntry(const QString &path);

// Every QML module the given QML files import, directly or through the modules they import
// (their qmldir's imports, default imports and dependencies, and the QML files they list; not
// the optional imports of the styles a program does not choose), found under `qmlRoot`: module
// name → its folder. `extraModules` are needed too; `ownModules` are the programs' own, built
// into them. Modules that are not there go to *missing.
QMap<QString, QString> qmlModules(const QStringList &qmlFiles, const QStringList &extraModules,
                                  const QStringList &ownModules, const QString &qmlRoot,
                                  QStringList *missing);

// The shared libraries the dynamic loader brings in for an ELF file (ldd), as paths.
QStringList sharedLibraries(const QString &elf);

// The Debian packages that own `paths` (path → package names; a path no package owns is left
// out). Paths under /usr that a package ships without it (merged /usr) are found too.
QMap<QString, QStringList> owners(const QStringList &paths);

} // namespace packaging
