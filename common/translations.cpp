// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace translations {

QString pickLanguage(const QStringList &uiLanguages, const QStringList &available)
{
    for (QString entry : uiLanguages) {
        entry.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (entry == QLatin1String("C") || entry == QLatin1String("POSIX"))
            return {};
        const QLocale locale(entry);
        // QLocale takes a tag it does not know for the C locale: that one says nothing.
        if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
            continue;
        if (locale.language() == QLocale::English)
            return {};
        const QString language = QLocale::languageToCode(locale.language());
        const QString withTerritory =
            language + QLatin1Char('_') + QLocale::territoryToCode(locale.territory());
        if (entry.contains(QLatin1Char('_')) && available.contains(withTerritory))
            return withTerritory;
        if (available.contains(language))
            return language;
    }
    return {};
}

QStringList availableLanguages(const QString &folder, const QString &catalogue)
{
    const QString prefix = catalogue + QLatin1Char('_');
    const QStringList files =
        QDir(folder).entryList({prefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    QStringList languages;
    for (const QString &file : files)
        languages.append(file.mid(prefix.size(), file.size() - prefix.size() - 3));
    return languages;
}

QString install(QCoreApplication &app, const QString &catalogue)
{
    const QString folder = QStringLiteral(":/i18n");
    const QString language =
        pickLanguage(QLocale::system().uiLanguages(), availableLanguages(folder, catalogue));
    if (language.isEmpty())
        return {};
    auto *own = new QTranslator(&app);
    if (!own->load(catalogue + QLatin1Char('_') + language, folder)) {
        delete own;
        return {};
    }
    QCoreApplication::installTranslator(own);

    // Qt's catalogue "qt" brings the translations of its modules (file and folder dialogs,
    // standard buttons); a deployed program carries them where QLibraryInfo points.
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    return language;
}

} // namespace translations
