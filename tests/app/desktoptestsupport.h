// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Pieces of the tests of Norplay's desktop side: a playable recording made by mkrecording, the
// test's private session bus (the tests run under dbus-run-session), gdbus as the desktop's
// client, and the stand-in screen saver.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace desktoptest {

// The exit code of a test program that could not run its cases here (CTest's SKIP_RETURN_CODE).
constexpr int kSkippedExitCode = 77;

// A recording in the library's layout under root/folder, made by mkrecording (MPEG-TS, one audio
// track) and given its playlists. Returns its master playlist's URL; empty with *error on failure.
QUrl makePlayableRecording(const QString &root, const QString &folder, const QString &name,
                           const QString &title, double seconds, QString *error);

// Why the session bus of this process cannot be used for the tests (empty when it can). CTest
// runs them under dbus-run-session, on a private bus of their own.
QString sessionBusProblem();

// Runs gdbus with `args` on the session bus, spinning the event loop meanwhile, so objects of
// this process can answer it. Returns its standard output; a null string when it failed.
QString gdbus(const QStringList &args, int timeoutMs = 15000);

// Calls `method` (with its interface, e.g. "org.mpris.MediaPlayer2.Player.Seek") on the object
// `path` of `service` through gdbus; `args` in gdbus's text form. Returns gdbus's output.
QString callWithGdbus(const QString &service, const QString &path, const QString &method,
                      const QStringList &args = {});

// Reads a property through `client` (a connection of its own, so this process's objects on the
// default connection answer it through the bus), spinning the event loop while it waits.
// An invalid QVariant when the call failed.
QVariant readProperty(const QDBusConnection &client, const QString &service, const QString &path,
                      const QString &interface, const QString &name);

// A QVariantMap that arrived through the bus inside a variant.
QVariantMap toMap(const QVariant &value);

// Whether `service` has an owner on the session bus, asked through `client`.
bool hasOwner(const QDBusConnection &client, const QString &service);

// The stand-in screen saver (screensaver_standin) as a child process that ends with the test.
class ScreenSaverStandIn
{
public:
    ScreenSaverStandIn() = default;
    ~ScreenSaverStandIn();
    ScreenSaverStandIn(const ScreenSaverStandIn &) = delete;
    ScreenSaverStandIn &operator=(const ScreenSaverStandIn &) = delete;

    // Starts it and waits until it owns its name.
    bool start(QString *error);
    void stop();

    // The calls it answered so far, one line each (see screensaverstandin.cpp), after letting
    // late ones arrive for `settleMs` while the event loop runs.
    QStringList calls(int settleMs = 0);
    // Waits (running the event loop) until it has answered at least `count` calls.
    bool waitForCalls(int count, int timeoutMs = 10000);

private:
    void read();

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

} // namespace desktoptest
