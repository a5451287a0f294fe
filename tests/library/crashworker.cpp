// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The work that tst_crashconsistency kills at random moments, done in a loop until it is killed
// (or a minute has passed, so a forgotten worker ends by itself). It says on standard output
// what it has finished, one line at a time, so the test knows what must have survived.
//
//   library_crash_worker positions DB FIRST   writes the positions FIRST, FIRST+1, ... into DB
//                                             as the player does; "wrote N" after each one
//   library_crash_worker playlists DIR        generates DIR's playlists again and again, every
//                                             other round after removing them (master first);
//                                             "generated" after each round
// Both print "ready" once the application is up, before the first step.
#include "playlistgenerator.h"
#include "recordingfolder.h"
#include "recordingstate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int writePositions(const QString &db, int first)
{
    say("ready");
    const QDeadlineTimer end(60000);
    for (int n = first; !end.hasExpired(); ++n) {
        RecordingState::doWrite(db, n);
        std::printf("wrote %d\n", n);
        std::fflush(stdout);
    }
    return 0;
}

int generatePlaylists(const QString &dir)
{
    say("ready");
    const QDeadlineTimer end(60000);
    QDir folder(dir);
    for (int round = 0; !end.hasExpired(); ++round) {
        if (round % 2 == 0) {
            // The master goes first, as anyone removing a presentation must do it.
            QFile::remove(folder.filePath(recfolder::MasterPlaylistName));
            for (const QString &name : folder.entryList(
                     {QStringLiteral("*.m3u8"), QStringLiteral("*_init*")}, QDir::Files))
                QFile::remove(folder.filePath(name));
        }
        const PlaylistGenerator::Result r = PlaylistGenerator::generatePlaylists(dir);
        if (!r.ok) {
            std::fprintf(stderr, "library_crash_worker: %s\n", qPrintable(r.error));
            return 1;
        }
        say("generated");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("positions"))
        return writePositions(args.at(2), args.at(3).toInt());
    if (args.size() == 3 && args.at(1) == QLatin1String("playlists"))
        return generatePlaylists(args.at(2));
    std::fprintf(stderr, "usage: library_crash_worker positions DB FIRST | playlists DIR\n");
    return 2;
}
