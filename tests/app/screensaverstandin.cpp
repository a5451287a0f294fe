// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// A stand-in for the desktop's screen saver on a test's private session bus. It owns
// org.freedesktop.ScreenSaver, hands out cookies from 1001 up, and prints each call on a line of
// its own as it answers it:
//   Inhibit <cookie> <application>: <reason>
//   UnInhibit <cookie>            (a cookie it never gave out, or gave back already: "unknown")
// and "ready" once it owns the name. It runs until it is terminated.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QSet>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

class ScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        const uint cookie = m_next++;
        m_held.insert(cookie);
        say(QStringLiteral("Inhibit %1 %2: %3").arg(cookie).arg(application, reason));
        return cookie;
    }

    void UnInhibit(uint cookie)
    {
        say(QStringLiteral("UnInhibit %1%2")
                .arg(cookie)
                .arg(m_held.remove(cookie) ? QString() : QStringLiteral(" unknown")));
    }

private:
    uint m_next = 1001;
    QSet<uint> m_held;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ScreenSaver screenSaver;
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
        std::fprintf(stderr, "screensaver_standin: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "screensaverstandin.moc"
