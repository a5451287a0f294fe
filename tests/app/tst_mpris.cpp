// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Norplay as the desktop's media player on a private session bus: a recording made by
// mkrecording plays in the real player while gdbus, as the desktop would, pauses, seeks, sets the
// position and stops it, and the properties and their change signals follow; the window's
// controls; the bus name held only while the object (and the program) lives.
// Runs under dbus-run-session; without a session bus the program reports itself skipped.
#include "desktoptestsupport.h"
#include "deviceidentity.h"
#include "librarymodel.h"
#include "mainwindow.h"
#include "mpris.h"
#include "mprisservice.h"
#include "nowplaying.h"
#include "remoteplayback.h"
#include "remoterecordingsmodel.h"
#include "vlcplayer.h"
#include "vlcvideoitem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using desktoptest::callWithGdbus;

namespace {

// The names the program publishes under, shared with the service through mpris.h.
const QString kService = QLatin1String(mpris::ServiceName);
const QString kPath = QLatin1String(mpris::ObjectPath);
const QString kRoot = QLatin1String(mpris::RootInterface);
const QString kPlayer = QLatin1String(mpris::PlayerInterface);

// The program's back end as far as the desktop's side needs it, and the service on the bus.
struct Fixture
{
    // Connects the video item to the player and points the library at the test's folder. It then
    // builds the tracker from player, library, recordings and session, and the service from the
    // tracker. The name is owned as soon as this returns, as holdsNameWhileAlive checks.
    explicit Fixture(const QString &libraryRoot)
    {
        item.setPlayer(&player);
        // The folder holds both test recordings, which drivesPlayback counts as two library
        // entries.
        library.setLibraryRoot(QUrl::fromLocalFile(libraryRoot));
        nowPlaying = std::make_unique<NowPlayingTracker>(player, library, recordings, session);
        service = std::make_unique<MprisService>(player, window, *nowPlaying);
    }
    ~Fixture()
    {
        // The service goes before the player stops, so its name is released before playback ends.
        service.reset();
        player.stop();
    }

    // Declared first, so it is built before and destroyed after everything that is handed &player.
    VlcPlayer player;
    VlcVideoItem item;
    MainWindow window;
    LibraryModel library;
    DeviceIdentity identity;
    // Initialized from identity, which is declared just above and so already built.
    RemoteRecordingsModel recordings{&identity};
    RemotePlayback session{&player, &identity};
    std::unique_ptr<NowPlayingTracker> nowPlaying;
    std::unique_ptr<MprisService> service;
};

} // namespace

// Each case builds its own Fixture; the bus connection, the recordings and the collected signals
// are shared across cases.
class TestMpris : public QObject
{
    Q_OBJECT

public:
    // main reads this after the run to report a skip instead of a pass.
    bool busMissing() const { return !m_busProblem.isEmpty(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void holdsNameWhileAlive();
    void withoutBus();
    void drivesPlayback();
    void followsTheEnd();
    void windowControls();
    void program();

    // The client's view of the bus.
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                             const QStringList &invalidated);
    void onSeeked(qlonglong position);

private:
    QVariant property(const QString &interface, const QString &name) const;
    QString status() const
    {
        return property(kPlayer, QStringLiteral("PlaybackStatus")).toString();
    }
    QVariantMap metadata() const
    {
        return desktoptest::toMap(property(kPlayer, QStringLiteral("Metadata")));
    }
    // Whether a PropertiesChanged of `interface` announced `key` with a value that passes `test`.
    bool announced(const QString &interface, const QString &key,
                   const std::function<bool(const QVariant &)> &test) const;
    bool announced(const QString &interface, const QString &key, const QVariant &value) const
    {
        return announced(interface, key, [value](const QVariant &v) { return v == value; });
    }
    QString player(const QString &method, const QStringList &args = {}) const
    {
        return callWithGdbus(kService, kPath, kPlayer + QLatin1Char('.') + method, args);
    }

    // Empty while the session bus works; otherwise it holds the reason every case is skipped.
    QString m_busProblem;
    QTemporaryDir m_dir;
    QUrl m_master; // 12 s: Evening News, Storm Special
    QUrl m_short;  // 3 s, to play to its end
    // A named but unconnected connection until initTestCase replaces it with one to the session
    // bus.
    QDBusConnection m_client{QString()};
    struct Change
    {
        QString interface;
        QVariantMap changed;
    };
    // Filled by the client's signal slots and cleared before each case, so announced sees only the
    // current case's changes.
    QList<Change> m_changes;
    // Positions from Seeked signals, in µs.
    QList<qlonglong> m_seeked;
};

void TestMpris::initTestCase()
{
    m_busProblem = desktoptest::sessionBusProblem();
    // A skip in initTestCase skips every case; main then turns the result into the skip exit code.
    if (busMissing())
        QSKIP(qPrintable(m_busProblem));
    QVERIFY(m_dir.isValid());
    QString error;
    // Made once for all cases: news lasts 12 s with a name and title, short lasts 3 s with no
    // title.
    m_master = desktoptest::makePlayableRecording(m_dir.path(), QStringLiteral("news"),
                                                  QStringLiteral("Evening News"),
                                                  QStringLiteral("Storm Special"), 12.0, &error);
    QVERIFY2(!m_master.isEmpty(), qPrintable(error));
    m_short = desktoptest::makePlayableRecording(
        m_dir.path(), QStringLiteral("short"), QStringLiteral("Short One"), QString(), 3.0, &error);
    QVERIFY2(!m_short.isEmpty(), qPrintable(error));

    // The desktop's side: a connection of its own, as a panel widget has.
    m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    // On its own connection, named client, the signals of this process's service arrive through
    // the bus daemon as they would at another program.
    QVERIFY(m_client.isConnected());
    // The SLOT signature has to match the signal's D-Bus signature for the connection to succeed.
    QVERIFY(m_client.connect(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"), this,
                             SLOT(onPropertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(m_client.connect(kService, kPath, kPlayer, QStringLiteral("Seeked"), this,
                             SLOT(onSeeked(qlonglong))));
}

void TestMpris::init()
{
    m_changes.clear();
    m_seeked.clear();
}

// QTRY_VERIFY retries for up to five seconds, giving the bus time to see the name released.
void TestMpris::cleanup()
{
    // Nothing of a test may hold the name into the next one.
    QTRY_VERIFY(!desktoptest::hasOwner(m_client, kService));
}

void TestMpris::onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                    const QStringList &)
{
    // Metadata arrives still marshalled; converting it here lets announced compare it with toMap()
    // and a QVariantMap.
    QVariantMap plain = changed;
    if (plain.contains(QStringLiteral("Metadata")))
        plain[QStringLiteral("Metadata")] =
            desktoptest::toMap(plain.value(QStringLiteral("Metadata")));
    // Invalidated names are ignored; only values that came with the signal are recorded.
    m_changes.append({interface, plain});
}

void TestMpris::onSeeked(qlonglong position)
{
    m_seeked.append(position);
}

QVariant TestMpris::property(const QString &interface, const QString &name) const
{
    return desktoptest::readProperty(m_client, kService, kPath, interface, name);
}

// Searches every change since init, not only the latest, so neither order nor repeats are checked.
bool TestMpris::announced(const QString &interface, const QString &key,
                          const std::function<bool(const QVariant &)> &test) const
{
    for (const Change &change : m_changes) {
        if (change.interface == interface && change.changed.contains(key) &&
            test(change.changed.value(key)))
            return true;
    }
    return false;
}

void TestMpris::holdsNameWhileAlive()
{
    {
        // The fixture lives only inside this block, so the check after it shows the name is gone
        // once the service is destroyed.
        Fixture f(m_dir.path());
        QCOMPARE(f.service->serviceName(), kService);
        QVERIFY(desktoptest::hasOwner(m_client, kService));
        QCOMPARE(property(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Norplay"));
        QCOMPARE(property(kRoot, QStringLiteral("DesktopEntry")).toString(),
                 QStringLiteral("org.norvale.Norplay"));
        // Norplay opens nothing it is handed.
        QCOMPARE(property(kRoot, QStringLiteral("SupportedUriSchemes")).toStringList(),
                 QStringList());
        QCOMPARE(status(), QStringLiteral("Stopped"));
        QCOMPARE(metadata(), QVariantMap());
        // With nothing shown, CanPlay is false while CanControl stays true.
        QCOMPARE(property(kPlayer, QStringLiteral("CanPlay")).toBool(), false);
        QCOMPARE(property(kPlayer, QStringLiteral("CanControl")).toBool(), true);
    }
    QVERIFY(!desktoptest::hasOwner(m_client, kService));
}

// A connection that never reached a bus: no name, and the player is driven as before.
void TestMpris::withoutBus()
{
    // A unix path in the temporary folder where no bus listens, so the connection is never made.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=%1/no-bus").arg(m_dir.path()), QStringLiteral("nowhere"));
    QVERIFY(!nowhere.isConnected());
    VlcPlayer player;
    VlcVideoItem item;
    item.setPlayer(&player);
    MainWindow window;
    LibraryModel library;
    DeviceIdentity identity;
    RemoteRecordingsModel recordings(&identity);
    RemotePlayback session(&player, &identity);
    NowPlayingTracker nowPlaying(player, library, recordings, session);
    // The service is given that connection explicitly; with it, no name is taken and serviceName
    // stays empty.
    MprisService service(player, window, nowPlaying, nowhere);
    QCOMPARE(service.serviceName(), QString());
    QVERIFY(!desktoptest::hasOwner(m_client, kService));
    player.open(m_short);
    QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    player.stop();
    QTRY_VERIFY(!player.playing());
}

void TestMpris::drivesPlayback()
{
    Fixture f(m_dir.path());
    // Two entries, news and short, both made in initTestCase.
    QCOMPARE(f.library.count(), 2);

    // Played from the library: playing, with the recording's name, title and length.
    f.player.open(m_master);
    QTRY_VERIFY_WITH_TIMEOUT(f.player.playing(), 10000);
    QTRY_COMPARE(status(), QStringLiteral("Playing"));
    QTRY_VERIFY(f.player.length() > 0);
    // Taken once the player is playing, for SetPosition below.
    const QDBusObjectPath track = mpris::trackId(f.nowPlaying->current());
    QTRY_VERIFY(metadata().contains(QStringLiteral("mpris:length")));
    const QVariantMap meta = metadata();
    QCOMPARE(meta.value(QStringLiteral("xesam:title")).toString(),
             QStringLiteral("Evening News – Storm Special"));
    QCOMPARE(meta.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(), track);
    const qlonglong lengthUs = meta.value(QStringLiteral("mpris:length")).toLongLong();
    // Allows a second's margin either way around 12,000,000 µs for the 12 s recording.
    QVERIFY2(lengthUs > 11000000 && lengthUs < 13000000, qPrintable(QString::number(lengthUs)));
    QCOMPARE(property(kPlayer, QStringLiteral("CanSeek")).toBool(), true);
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("Metadata"), [](const QVariant &v) {
        return v.toMap().value(QStringLiteral("xesam:title")) ==
               QStringLiteral("Evening News – Storm Special");
    }));

    // PlayPause pauses and plays on.
    QVERIFY(!player(QStringLiteral("PlayPause")).isNull());
    QTRY_VERIFY(!f.player.playing());
    QTRY_COMPARE(status(), QStringLiteral("Paused"));
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")));
    QVERIFY(!player(QStringLiteral("PlayPause")).isNull());
    QTRY_VERIFY(f.player.playing());
    QTRY_COMPARE(status(), QStringLiteral("Playing"));

    // Seek moves by the offset, and the desktop hears where playback went.
    QTRY_VERIFY_WITH_TIMEOUT(f.player.time() >= 1000, 10000);
    const qint64 before = f.player.time();
    // Seek takes a relative offset in µs: 4000000 is 4 s forward from before.
    QVERIFY(!player(QStringLiteral("Seek"), {QStringLiteral("4000000")}).isNull());
    // The accepted landing runs from before + 3.5 s up to before + 6 s; e.g. before 1200 ms gives
    // 4700 to 7200 ms.
    QTRY_VERIFY_WITH_TIMEOUT(f.player.time() >= before + 3500, 5000);
    QVERIFY2(f.player.time() < before + 6000, qPrintable(QString::number(f.player.time())));
    QTRY_VERIFY(!m_seeked.isEmpty());
    // Seeked reports µs: for before 1200 ms the expected value is 5,200,000, within two seconds
    // either way.
    QVERIFY2(qAbs(m_seeked.constLast() - (before + 4000) * 1000) < 2000000,
             qPrintable(QString::number(m_seeked.constLast())));
    const qlonglong position = property(kPlayer, QStringLiteral("Position")).toLongLong();
    QVERIFY2(position >= (before + 3500) * 1000, qPrintable(QString::number(position)));

    // SetPosition goes to the time given, for the track shown only.
    QVERIFY(
        !player(QStringLiteral("SetPosition"),
                {QStringLiteral("objectpath '%1'").arg(track.path()), QStringLiteral("1000000")})
             .isNull());
    // Back near 1 s: a time under 2.5 s shows the jump backwards was made.
    QTRY_VERIFY_WITH_TIMEOUT(f.player.time() < 2500, 5000);
    // An id that no showing had, so the 9 s position must be ignored: after 800 ms, playback is
    // still short of 4.5 s.
    QVERIFY(!player(QStringLiteral("SetPosition"),
                    {QStringLiteral("objectpath '/org/norvale/Norplay/Track/999'"),
                     QStringLiteral("9000000")})
                 .isNull());
    QTest::qWait(800);
    QVERIFY2(f.player.time() < 4500, qPrintable(QString::number(f.player.time())));

    // Volume both ways.
    QVERIFY(!desktoptest::gdbus({QStringLiteral("call"), QStringLiteral("--session"),
                                 QStringLiteral("--dest"), kService,
                                 QStringLiteral("--object-path"), kPath, QStringLiteral("--method"),
                                 QStringLiteral("org.freedesktop.DBus.Properties.Set"), kPlayer,
                                 QStringLiteral("Volume"), QStringLiteral("<0.5>")})
                 .isNull());
    // The Set went through gdbus's variant syntax <0.5>, which the player holds as 50.
    QTRY_COMPARE(f.player.volume(), 50);
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("Volume"), 0.5));
    // A change made on the player's side must reach the bus too: 70 as 0.7.
    f.player.setVolume(70);
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("Volume"), 0.7));

    // Stop: nothing shown, and Play cannot bring back what the player let go of.
    QVERIFY(!player(QStringLiteral("Stop")).isNull());
    QTRY_VERIFY(f.player.currentMedia().isEmpty());
    QTRY_COMPARE(status(), QStringLiteral("Stopped"));
    QCOMPARE(metadata(), QVariantMap());
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")));
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("Metadata"), QVariantMap()));
    // Play after Stop and OpenUri of a real file both succeed as calls but change nothing, since
    // there is no media to resume and no URI scheme is supported.
    QVERIFY(!player(QStringLiteral("Play")).isNull());
    QVERIFY(!player(QStringLiteral("OpenUri"), {m_short.toString()}).isNull());
    // Long enough for either call to have started playback, had it done so.
    QTest::qWait(800);
    QVERIFY(!f.player.playing());
    QVERIFY(f.player.currentMedia().isEmpty());
    QCOMPARE(status(), QStringLiteral("Stopped"));
}

void TestMpris::followsTheEnd()
{
    Fixture f(m_dir.path());
    // Counts the player's end signal; the 3 s recording should end on its own within 15 s.
    QSignalSpy ended(&f.player, &VlcPlayer::playbackEnded);
    f.player.open(m_short);
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 10000);
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("Metadata"), [](const QVariant &v) {
        return v.toMap().value(QStringLiteral("xesam:title")) == QStringLiteral("Short One");
    }));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 15000);
    QTRY_COMPARE(status(), QStringLiteral("Stopped"));
    QCOMPARE(metadata(), QVariantMap());
    QTRY_VERIFY(announced(kPlayer, QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")));
    // After the end there is nothing to play again.
    QCOMPARE(property(kPlayer, QStringLiteral("CanPlay")).toBool(), false);
}

void TestMpris::windowControls()
{
    Fixture f(m_dir.path());
    // The window is shown and exposed before fullscreen and minimizing are tried on it.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    QVERIFY(!desktoptest::gdbus({QStringLiteral("call"), QStringLiteral("--session"),
                                 QStringLiteral("--dest"), kService,
                                 QStringLiteral("--object-path"), kPath, QStringLiteral("--method"),
                                 QStringLiteral("org.freedesktop.DBus.Properties.Set"), kRoot,
                                 QStringLiteral("Fullscreen"), QStringLiteral("<true>")})
                 .isNull());
    QTRY_VERIFY(f.window.fullScreen());
    QTRY_VERIFY(announced(kRoot, QStringLiteral("Fullscreen"), true));
    // A change from the window's side has to reach the bus as well.
    f.window.setFullScreen(false);
    QTRY_VERIFY(announced(kRoot, QStringLiteral("Fullscreen"), false));

    f.window.showMinimized();
    QVERIFY(!callWithGdbus(kService, kPath, kRoot + QStringLiteral(".Raise")).isNull());
    QTRY_VERIFY(!f.window.isMinimized());
    QVERIFY(f.window.isVisible());

    // Quit closes the window, as File > Exit does; the program ends with it.
    QVERIFY(!callWithGdbus(kService, kPath, kRoot + QStringLiteral(".Quit")).isNull());
    QTRY_VERIFY(!f.window.isVisible());
}

// The program itself: each Norplay holds a name while it runs (a second one an instance name of
// its own), and Quit ends it cleanly. Nothing plays, so the screen saver hears nothing.
void TestMpris::program()
{
    // Started before Norplay, so org.freedesktop.ScreenSaver is already owned when the programs
    // start.
    desktoptest::ScreenSaverStandIn screenSaver;
    QString error;
    QVERIFY2(screenSaver.start(&error), qPrintable(error));

    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh configuration folder, so settings from elsewhere cannot change how the programs
    // start.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // A real display when the test has one (see CMakeLists.txt), else offscreen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.value(QStringLiteral("DISPLAY")).isEmpty()
                                                      ? QStringLiteral("offscreen")
                                                      : QStringLiteral("xcb"));
    QProcess first;
    QProcess second;
    for (QProcess *norplay : {&first, &second}) {
        norplay->setProcessEnvironment(env);
        // Their standard error joins the test's output; standard output is discarded.
        norplay->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        norplay->setStandardOutputFile(QProcess::nullDevice());
    }
    first.start(QStringLiteral(NORPLAY_EXE), QStringList());
    QVERIFY(first.waitForStarted());
    // The first program takes the plain service name.
    QTRY_VERIFY_WITH_TIMEOUT(desktoptest::hasOwner(m_client, kService), 20000);

    second.start(QStringLiteral(NORPLAY_EXE), QStringList());
    QVERIFY(second.waitForStarted());
    // A second program finds the plain name taken and registers the service name plus .instance
    // and its process id, e.g. ".instance4321" for pid 4321.
    const QString secondName = kService + QStringLiteral(".instance%1").arg(second.processId());
    QTRY_VERIFY_WITH_TIMEOUT(desktoptest::hasOwner(m_client, secondName), 20000);
    QCOMPARE(
        desktoptest::readProperty(m_client, secondName, kPath, kRoot, QStringLiteral("Identity"))
            .toString(),
        QStringLiteral("Norplay"));

    // Each program is asked to quit through the name it holds.
    for (const QString &name : {secondName, kService})
        QVERIFY(!callWithGdbus(name, kPath, kRoot + QStringLiteral(".Quit")).isNull());
    for (QProcess *norplay : {&first, &second}) {
        // Each must exit by itself, normally and with code 0, within 15 s.
        QTRY_COMPARE_WITH_TIMEOUT(norplay->state(), QProcess::NotRunning, 15000);
        QCOMPARE(norplay->exitStatus(), QProcess::NormalExit);
        QCOMPARE(norplay->exitCode(), 0);
    }
    QVERIFY(!desktoptest::hasOwner(m_client, kService));
    QVERIFY(!desktoptest::hasOwner(m_client, secondName));
    // Waits 200 ms for late lines; no Inhibit or UnInhibit is expected, since nothing played.
    QCOMPARE(screenSaver.calls(200), QStringList());
}

int main(int argc, char **argv)
{
    // A QApplication and a main of its own, so the exit code can be changed after the run.
    QApplication app(argc, argv);
    TestMpris test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failures = QTest::qExec(&test, argc, argv);
    // No failures and no bus give 77, so CTest reports a skip rather than a pass; otherwise this
    // is the number of failures, 0 on success.
    return failures == 0 && test.busMissing() ? desktoptest::kSkippedExitCode : failures;
}

#include "tst_mpris.moc"
