// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Norplay's German catalogue, as the build compiles it, reaches the texts where they are made:
// in C++ under a class's context or a context of its own (device status messages from a table,
// the device list's tuner count), and in the scene's JavaScript library, whose texts and date
// formats follow the language. Without a translation every text is the English source.
#include "remotedevicemodel.h"
#include "svp.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QTranslator>

#include <memory>

class TestTranslatedTexts : public QObject
{
    Q_OBJECT

private slots:
    void textsFollowTheCatalogue_data();
    void textsFollowTheCatalogue();
};

void TestTranslatedTexts::textsFollowTheCatalogue_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("unknownStatus");
    QTest::addColumn<QString>("tuners");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("shortLength");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("moment");

    QTest::newRow("English") << false << QStringLiteral("Requested entry not found")
                             << QStringLiteral("Unexpected error from the device (code 99)")
                             << QStringLiteral("3 Tuners") << QStringLiteral("1h 30m")
                             << QStringLiteral("45m") << QStringLiteral("Jan 5, 2024")
                             << QStringLiteral("Fri, Jan 5, 2024 2:07 PM");
    QTest::newRow("German") << true << QStringLiteral("Angeforderter Eintrag nicht gefunden")
                            << QStringLiteral("Unerwarteter Fehler vom Gerät (Code 99)")
                            << QStringLiteral("3 Tuner") << QStringLiteral("1 Std. 30 Min.")
                            << QStringLiteral("45 Min.") << QStringLiteral("5. Jan. 2024")
                            << QStringLiteral("Fr., 5. Jan. 2024, 14:07");
}

void TestTranslatedTexts::textsFollowTheCatalogue()
{
    QFETCH(bool, german);
    QFETCH(QString, status);
    QFETCH(QString, unknownStatus);
    QFETCH(QString, tuners);
    QFETCH(QString, length);
    QFETCH(QString, shortLength);
    QFETCH(QString, day);
    QFETCH(QString, moment);

    QTranslator translator;
    if (german) {
        QVERIFY2(translator.load(QStringLiteral(NORPLAY_DE_QM)), NORPLAY_DE_QM);
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }

    QCOMPARE(svpStatusMessage(5), status);
    QCOMPARE(svpStatusMessage(99), unknownStatus);
    QCOMPARE(RemoteDeviceModel::editionLabel(3), tuners);

    // The engine is made after the translator is in, as in the program.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\n"
                      "import \"qrc:/qml/Recording.js\" as Recording\n"
                      "QtObject {\n"
                      "    readonly property string length: Recording.duration(5400)\n"
                      "    readonly property string shortLength: Recording.duration(2700)\n"
                      "    readonly property var made: new Date(2024, 0, 5, 14, 7)\n"
                      "    readonly property string day: Recording.listDate(made)\n"
                      "    readonly property string moment: Recording.detailsDate(made)\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/tst_translatedtexts.qml")));
    const std::unique_ptr<QObject> texts(component.create());
    QVERIFY2(texts, qPrintable(component.errorString()));
    QCOMPARE(texts->property("length").toString(), length);
    QCOMPARE(texts->property("shortLength").toString(), shortLength);
    QCOMPARE(texts->property("day").toString(), day);
    QCOMPARE(texts->property("moment").toString(), moment);

    if (german)
        QCoreApplication::removeTranslator(&translator);
}

QTEST_GUILESS_MAIN(TestTranslatedTexts)
#include "tst_translatedtexts.moc"
