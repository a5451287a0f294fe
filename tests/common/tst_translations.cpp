// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Which translation a program loads for the user's languages, and which translations a folder
// of compiled catalogues offers.
#include "translations.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Table-driven checks of how translations::pickLanguage chooses among the catalogues on offer, and
// of how translations::availableLanguages reads the languages off the file names in a folder.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void pickLanguage_data();
    void pickLanguage();
    void availableLanguagesOfACatalogue();
};

// Each row holds the user's languages in order of preference, the catalogue languages on offer,
// and the expected pick; an empty expected string means no catalogue is chosen.
void TestTranslations::pickLanguage_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QString>("expected");

    const QStringList german{QStringLiteral("de")};
    // What QLocale::uiLanguages gives under LANG=de_DE.UTF-8.
    QTest::newRow("German system")
        << QStringList{QStringLiteral("de-DE"), QStringLiteral("de-Latn-DE"), QStringLiteral("de")}
        << german << QStringLiteral("de");
    QTest::newRow("bare language")
        << QStringList{QStringLiteral("de")} << german << QStringLiteral("de");
    QTest::newRow("another country takes the bare language")
        << QStringList{QStringLiteral("de-AT")} << german << QStringLiteral("de");
    QTest::newRow("underscore form")
        << QStringList{QStringLiteral("de_CH")} << german << QStringLiteral("de");
    // The available list names pt before pt_BR, yet pt_BR is expected: a tag with a country first
    // matches that country's catalogue, with the hyphen of pt-BR read as the underscore of pt_BR.
    QTest::newRow("a country's own translation goes first")
        << QStringList{QStringLiteral("pt-BR"), QStringLiteral("pt")}
        << QStringList{QStringLiteral("pt"), QStringLiteral("pt_BR")} << QStringLiteral("pt_BR");
    // The reverse does not hold: bare pt finds only pt_BR on offer, and the expected pick is
    // empty.
    QTest::newRow("a bare language does not take a country's translation")
        << QStringList{QStringLiteral("pt")} << QStringList{QStringLiteral("pt_BR")} << QString();
    // LANGUAGE=en:de: the user prefers English, which the source texts are.
    QTest::newRow("English ahead of German")
        << QStringList{QStringLiteral("en"), QStringLiteral("en-US"), QStringLiteral("de")}
        << german << QString();
    // The order of the list decides: the first language with a catalogue wins, so de-DE ahead of
    // en-US gives de, while en ahead of de in the row above gives nothing.
    QTest::newRow("German ahead of English")
        << QStringList{QStringLiteral("de-DE"), QStringLiteral("en-US")} << german
        << QStringLiteral("de");
    QTest::newRow("a language without translation gives way to the next")
        << QStringList{QStringLiteral("fr-FR"), QStringLiteral("fr"), QStringLiteral("de-DE")}
        << german << QStringLiteral("de");
    QTest::newRow("only languages without translation")
        << QStringList{QStringLiteral("fr-FR"), QStringLiteral("fr")} << german << QString();
    QTest::newRow("C locale") << QStringList{QStringLiteral("C")} << german << QString();
    // C and POSIX end the search as English does, so a de further down the list is never reached.
    QTest::newRow("POSIX locale ahead of German")
        << QStringList{QStringLiteral("POSIX"), QStringLiteral("de")} << german << QString();
    // An unknown tag is only skipped, unlike C, POSIX or English.
    QTest::newRow("a tag no one knows says nothing")
        << QStringList{QStringLiteral("qq-ZZ"), QStringLiteral("de")} << german
        << QStringLiteral("de");
    QTest::newRow("no languages") << QStringList{} << german << QString();
    QTest::newRow("no translations")
        << QStringList{QStringLiteral("de-DE")} << QStringList{} << QString();
}

void TestTranslations::pickLanguage()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QStringList, available);
    QFETCH(QString, expected);
    QCOMPARE(translations::pickLanguage(uiLanguages, available), expected);
}

void TestTranslations::availableLanguagesOfACatalogue()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Empty files suffice, since only the names are read; the expected lists show that only .qm
    // files named prefix_language count, so norplay.qm, the .ts file and another program's
    // catalogue are left out.
    const QStringList files{QStringLiteral("norplay_de.qm"), QStringLiteral("norplay_pt_BR.qm"),
                            QStringLiteral("norremote_fr.qm"), QStringLiteral("norplay_de.ts"),
                            QStringLiteral("norplay.qm")};
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments; the comparison also fixes the order de before pt_BR.
    QCOMPARE(translations::availableLanguages(dir.path(), QStringLiteral("norplay")),
             (QStringList{QStringLiteral("de"), QStringLiteral("pt_BR")}));
    QCOMPARE(translations::availableLanguages(dir.path(), QStringLiteral("norremote")),
             QStringList{QStringLiteral("fr")});
    QCOMPARE(translations::availableLanguages(dir.filePath(QStringLiteral("missing")),
                                              QStringLiteral("norplay")),
             QStringList{});
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
