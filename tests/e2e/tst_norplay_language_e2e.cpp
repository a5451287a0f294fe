// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Norplay in the system's language, in a real window under Xvfb: started under one locale after
// another, with its File menu open and then its help popup. Under English, or under a language
// Norplay has no translation for, or with English preferred ahead of German, every shot is the
// very shot of the C locale; under German the menu bar, the menu, the scene and the help popup
// all read differently, and German named by LANG or by LANGUAGE gives the same shots. Screenshots
// of every language are kept in the build tree.
#include "e2eharness.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace e2e;

namespace {

constexpr int ScreenWidth = 1400;
constexpr int ScreenHeight = 900;
const QRgb PopupBorder = qRgb(0x3a, 0x3a, 0x3a);

// What one start of Norplay under a locale showed.
struct Shots
{
    QImage menu; // the window with the File menu open
    QRect menuBar;
    QRect dropDown;
    QRect scene;
    QImage help; // the window with the help popup
    QRect popup;
};

// Pixels of `area` that differ between two shots of the same size. Two starts in the same
// language draw the scene's text with an edge pixel a shade apart here and there; a different
// text differs by far more than `tolerance` in some channel.
qsizetype differingPixels(const QImage &a, const QImage &b, const QRect &area, int tolerance = 8)
{
    if (a.size() != b.size())
        return qsizetype(area.width()) * area.height();
    qsizetype count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!near(a.pixel(x, y), b.pixel(x, y), tolerance))
                ++count;
        }
    }
    return count;
}

// The light menu bar along the top of a window shot: the rows whose left half is mostly light.
QRect menuBarOf(const QImage &shot)
{
    int height = 0;
    while (height < 60 && height < shot.height()) {
        const QRect row(0, height, shot.width() / 2, 1);
        if (countWhere(shot, row, [](QRgb p) { return qGray(p) > 200; }) < row.width() * 6 / 10)
            break;
        ++height;
    }
    return QRect(0, 0, shot.width(), height);
}

} // namespace

class TestNorplayLanguageE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textsFollowTheSystemLanguage_data();
    void textsFollowTheSystemLanguage();

private:
    QTemporaryDir m_tmp;
    VirtualDisplay m_display;
    QString m_shotDir;
    QHash<QString, Shots> m_reference; // by language, from its first row
};

void TestNorplayLanguageE2e::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_shotDir = QStringLiteral(E2E_SHOT_DIR);
    QVERIFY(QDir().mkpath(m_shotDir));

    // A fresh home: no library chosen, so every start shows the same first page.
    const QString home = m_tmp.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    QVERIFY2(m_display.start(ScreenWidth, ScreenHeight, userEnvironment(home, m_tmp.path())),
             "could not start the display");
}

void TestNorplayLanguageE2e::cleanupTestCase()
{
    m_display.stop();
}

void TestNorplayLanguageE2e::textsFollowTheSystemLanguage_data()
{
    QTest::addColumn<QStringList>("locale"); // environment assignments for Norplay
    QTest::addColumn<QString>("language");   // the language its texts must be in
    QTest::addColumn<QString>("shotName");

    // The first row of each language is the one the others are compared with.
    QTest::newRow("C") << QStringList{QStringLiteral("LANG=C")} << QStringLiteral("English")
                       << QStringLiteral("c");
    QTest::newRow("en_US") << QStringList{QStringLiteral("LANG=en_US.UTF-8")}
                           << QStringLiteral("English") << QStringLiteral("en_US");
    QTest::newRow("fr_FR, no translation") << QStringList{QStringLiteral("LANG=fr_FR.UTF-8")}
                                           << QStringLiteral("English") << QStringLiteral("fr_FR");
    QTest::newRow("LANGUAGE=en:de")
        << QStringList{QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LANGUAGE=en:de")}
        << QStringLiteral("English") << QStringLiteral("language-en-de");
    QTest::newRow("de_DE") << QStringList{QStringLiteral("LANG=de_DE.UTF-8")}
                           << QStringLiteral("German") << QStringLiteral("de_DE");
    QTest::newRow("LANGUAGE=de") << QStringList{QStringLiteral("LANG=C.UTF-8"),
                                                QStringLiteral("LANGUAGE=de")}
                                 << QStringLiteral("German") << QStringLiteral("language-de");
}

void TestNorplayLanguageE2e::textsFollowTheSystemLanguage()
{
    QFETCH(QStringList, locale);
    QFETCH(QString, language);
    QFETCH(QString, shotName);

    // env(1) puts the locale in front of the display's English.
    const QStringList args = QStringList{QStringLiteral("-u"), QStringLiteral("LANGUAGE")} +
                             locale + QStringList{QStringLiteral(NORPLAY_EXE)};
    std::unique_ptr<QProcess> norplay = m_display.launch(
        QStringLiteral("env"), args, m_shotDir + QStringLiteral("/%1.log").arg(shotName));
    QVERIFY2(norplay->waitForStarted(10000), "Norplay did not start");
    QString window;
    QVERIFY2(m_display.waitForWindow(QStringLiteral("^Norplay$"), &window, 20000),
             "no Norplay window appeared");
    QVERIFY(m_display.activate(window));
    const QRect geometry = m_display.windowGeometry(window);
    const QPoint aside(ScreenWidth - 2, ScreenHeight - 2); // the pointer, away from everything
    const auto shootWindow = [&](const QString &name) {
        return m_display.shoot(m_shotDir + QLatin1Char('/') + shotName + name,
                               m_display.windowGeometry(window));
    };

    // The first menu's title sits at the left end of the menu bar in every language.
    Shots shots;
    QImage start;
    E2E_SHOOT_UNTIL(start, shootWindow(QStringLiteral("-start.png")), [](const QImage &s) {
        return menuBarOf(s).height() >= 16 ? QString() : QStringLiteral("no menu bar");
    });
    shots.menuBar = menuBarOf(start);
    m_display.click(geometry.topLeft() + QPoint(16, shots.menuBar.height() / 2), 300);
    m_display.moveTo(aside);
    E2E_SHOOT_UNTIL(
        shots.menu, shootWindow(QStringLiteral("-file-menu.png")), [&](const QImage &s) {
            shots.dropDown =
                dropDownMenu(s, QRect(0, shots.menuBar.bottom() + 1, s.width() / 2, 300));
            return shots.dropDown.isEmpty() ? QStringLiteral("the File menu is closed") : QString();
        });
    shots.scene = QRect(shots.dropDown.right() + 1, shots.menuBar.bottom() + 1,
                        shots.menu.width() - shots.dropDown.right() - 1,
                        shots.menu.height() - shots.menuBar.height());

    // F1 once the menu is gone: an open menu would take the key.
    m_display.key(QStringLiteral("Escape"));
    QImage closed;
    E2E_SHOOT_UNTIL(closed, shootWindow(QStringLiteral("-menu-closed.png")), [&](const QImage &s) {
        return dropDownMenu(s, shots.dropDown).isEmpty() ? QString()
                                                         : QStringLiteral("the menu is still open");
    });
    m_display.key(QStringLiteral("F1"));
    E2E_SHOOT_UNTIL(shots.help, shootWindow(QStringLiteral("-help.png")), [&](const QImage &s) {
        shots.popup = frameOf(s, s.rect(), PopupBorder, 4, 200);
        return shots.popup.isEmpty() ? QStringLiteral("no help popup") : QString();
    });
    stopProcess(norplay.get());

    if (!m_reference.contains(language)) {
        m_reference.insert(language, shots);
        if (language == QLatin1String("English"))
            return;
        // German against English: every part reads differently.
        QVERIFY(m_reference.contains(QStringLiteral("English")));
        const Shots &english = m_reference.value(QStringLiteral("English"));
        QVERIFY2(differingPixels(shots.menu, english.menu, english.menuBar) > 0,
                 "the menu bar's titles read as in English");
        QVERIFY2(shots.dropDown != english.dropDown ||
                     differingPixels(shots.menu, english.menu, english.dropDown) > 0,
                 "the File menu reads as in English");
        QVERIFY2(differingPixels(shots.menu, english.menu, english.scene) > 0,
                 "the scene reads as in English");
        QVERIFY2(shots.popup != english.popup ||
                     differingPixels(shots.help, english.help, english.popup) > 0,
                 "the help popup reads as in English");
        return;
    }
    // The same language: the very same shots.
    const Shots &same = m_reference.value(language);
    QCOMPARE(shots.menu.size(), same.menu.size());
    QCOMPARE(shots.dropDown, same.dropDown);
    QCOMPARE(differingPixels(shots.menu, same.menu, shots.menu.rect()), qsizetype(0));
    QCOMPARE(shots.popup, same.popup);
    QCOMPARE(differingPixels(shots.help, same.help, shots.help.rect()), qsizetype(0));
}

QTEST_MAIN(TestNorplayLanguageE2e)
#include "tst_norplay_language_e2e.moc"
