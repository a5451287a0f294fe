// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The screen saver inhibition against a stand-in screen saver on a private session bus: the
// calls it sees for quick and slow changes, the release when the program ends, a missing
// service and a missing bus, and a real playback of a recording (play, pause, stop, end, exit).
// Runs under dbus-run-session; without a session bus the program reports itself skipped.
#include "desktoptestsupport.h"
#include "sleepinhibitor.h"
#include "vlcplayer.h"
#include "vlcvideoitem.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using desktoptest::ScreenSaverStandIn;

namespace {

// "on settle off" as a list of words.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestSleepInhibitor : public QObject
{
    Q_OBJECT

public:
    bool busMissing() const { return !m_busProblem.isEmpty(); }

private slots:
    void initTestCase();
    void calls_data();
    void calls();
    void noScreenSaver();
    void withoutBus();
    void followsPlayback();

private:
    QString m_busProblem;
    QTemporaryDir m_dir;
};

void TestSleepInhibitor::initTestCase()
{
    m_busProblem = desktoptest::sessionBusProblem();
    if (busMissing())
        QSKIP(qPrintable(m_busProblem));
    QVERIFY(m_dir.isValid());
}

// Steps: "on" and "off" go to setInhibited at once, one after the other; "settle" lets the bus
// answer everything on its way; "exit" destroys the inhibitor as the end of the program does.
// The stand-in's cookies start at 1001.
void TestSleepInhibitor::calls_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    const QString inhibit = QStringLiteral("Inhibit %1 Norplay: Playing a recording");
    QTest::newRow("on") << words("on settle") << QStringList{inhibit.arg(1001)};
    QTest::newRow("on, on") << words("on settle on settle") << QStringList{inhibit.arg(1001)};
    QTest::newRow("off without on") << words("off settle") << QStringList{};
    QTest::newRow("on, off") << words("on settle off settle")
                             << QStringList{inhibit.arg(1001), QStringLiteral("UnInhibit 1001")};
    QTest::newRow("twice") << words("on settle off settle on settle off settle")
                           << QStringList{inhibit.arg(1001), QStringLiteral("UnInhibit 1001"),
                                          inhibit.arg(1002), QStringLiteral("UnInhibit 1002")};
    // A change while the screen saver has not answered yet waits for its answer.
    QTest::newRow("off before the answer")
        << words("on off settle")
        << QStringList{inhibit.arg(1001), QStringLiteral("UnInhibit 1001")};
    QTest::newRow("off and on before the answer")
        << words("on off on settle") << QStringList{inhibit.arg(1001)};
    QTest::newRow("exit while held")
        << words("on settle exit")
        << QStringList{inhibit.arg(1001), QStringLiteral("UnInhibit 1001")};
    QTest::newRow("exit before the answer")
        << words("on exit") << QStringList{inhibit.arg(1001), QStringLiteral("UnInhibit 1001")};
    QTest::newRow("exit after release")
        << words("on settle off settle exit")
        << QStringList{inhibit.arg(1001), QStringLiteral("UnInhibit 1001")};
}

void TestSleepInhibitor::calls()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    ScreenSaverStandIn screenSaver;
    QString error;
    QVERIFY2(screenSaver.start(&error), qPrintable(error));

    auto inhibitor = std::make_unique<SleepInhibitor>();
    for (const QString &step : steps) {
        if (step == QLatin1String("on") || step == QLatin1String("off")) {
            inhibitor->setInhibited(step == QLatin1String("on"));
            QCOMPARE(inhibitor->inhibited(), step == QLatin1String("on"));
        } else if (step == QLatin1String("settle")) {
            screenSaver.calls(300);
        } else if (step == QLatin1String("exit")) {
            inhibitor.reset();
        }
    }
    QCOMPARE(screenSaver.calls(300), expected);
}

// No screen saver on the bus: playback goes on, and a screen saver that comes later hears
// from the next play.
void TestSleepInhibitor::noScreenSaver()
{
    SleepInhibitor inhibitor;
    inhibitor.setInhibited(true);
    QTest::qWait(300);
    inhibitor.setInhibited(false);
    QTest::qWait(100);

    ScreenSaverStandIn screenSaver;
    QString error;
    QVERIFY2(screenSaver.start(&error), qPrintable(error));
    inhibitor.setInhibited(true);
    QVERIFY(screenSaver.waitForCalls(1));
    QCOMPARE(screenSaver.calls(300),
             QStringList{QStringLiteral("Inhibit 1001 Norplay: Playing a recording")});
}

// A connection that never reached a bus: nothing is sent, nothing is logged, nothing waits.
void TestSleepInhibitor::withoutBus()
{
    ScreenSaverStandIn screenSaver;
    QString error;
    QVERIFY2(screenSaver.start(&error), qPrintable(error));
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=%1/no-bus").arg(m_dir.path()), QStringLiteral("nowhere"));
    QVERIFY(!nowhere.isConnected());
    {
        SleepInhibitor inhibitor(nowhere);
        inhibitor.setInhibited(true);
        QVERIFY(inhibitor.inhibited());
        inhibitor.setInhibited(false);
        inhibitor.setInhibited(true);
    }
    QCOMPARE(screenSaver.calls(300), QStringList());
}

// A recording played by the real player: held while it plays, given back on pause, stop, end
// and exit, each exactly once, and not for the buffering in between.
void TestSleepInhibitor::followsPlayback()
{
    QString error;
    const QUrl master = desktoptest::makePlayableRecording(
        m_dir.path(), QStringLiteral("news"), QStringLiteral("Evening News"),
        QStringLiteral("Storm Special"), 4.0, &error);
    QVERIFY2(!master.isEmpty(), qPrintable(error));

    ScreenSaverStandIn screenSaver;
    QVERIFY2(screenSaver.start(&error), qPrintable(error));

    VlcPlayer player;
    QVERIFY(player.hasEngine());
    VlcVideoItem item;
    item.setPlayer(&player);
    auto inhibitor = std::make_unique<SleepInhibitor>();
    followPlayback(*inhibitor, player);
    QVERIFY(!inhibitor->inhibited());

    const QString inhibit = QStringLiteral("Inhibit %1 Norplay: Playing a recording");
    QStringList expected;

    // Play.
    player.open(master);
    QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    expected << inhibit.arg(1001);
    QVERIFY(screenSaver.waitForCalls(expected.size()));
    QCOMPARE(screenSaver.calls(), expected);

    // Pause, then play on.
    player.toggle();
    QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 5000);
    expected << QStringLiteral("UnInhibit 1001");
    QVERIFY(screenSaver.waitForCalls(expected.size()));
    player.toggle();
    QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 5000);
    expected << inhibit.arg(1002);
    QVERIFY(screenSaver.waitForCalls(expected.size()));
    QCOMPARE(screenSaver.calls(), expected);

    // Stop.
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 5000);
    expected << QStringLiteral("UnInhibit 1002");
    QVERIFY(screenSaver.waitForCalls(expected.size()));
    QCOMPARE(screenSaver.calls(), expected);

    // Play to the end.
    QSignalSpy ended(&player, &VlcPlayer::playbackEnded);
    player.open(master);
    QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    expected << inhibit.arg(1003);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 15000);
    expected << QStringLiteral("UnInhibit 1003");
    QVERIFY(screenSaver.waitForCalls(expected.size()));
    QCOMPARE(screenSaver.calls(), expected);

    // Exit while playing.
    player.open(master);
    QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 10000);
    expected << inhibit.arg(1004);
    QVERIFY(screenSaver.waitForCalls(expected.size()));
    inhibitor.reset();
    expected << QStringLiteral("UnInhibit 1004");
    QCOMPARE(screenSaver.calls(500), expected);
    player.stop();
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestSleepInhibitor test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failures = QTest::qExec(&test, argc, argv);
    return failures == 0 && test.busMissing() ? desktoptest::kSkippedExitCode : failures;
}

#include "tst_sleepinhibitor.moc"
