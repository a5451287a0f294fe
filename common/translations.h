// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The language a program speaks: its own texts are English in the source, and a translation
// compiled into the program (":/i18n/<catalogue>_<language>.qm") replaces them for a user whose
// system prefers that language. Start-up only, on the GUI thread, before any text is made.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace translations {

// The language to load, from the user's languages in order of preference (as
// QLocale::uiLanguages gives them, "de-DE" or "de_DE") and the languages the program has a
// translation for ("de", "pt_BR"). A language with a translation for its country goes before
// the translation of the bare language. English, or the C locale, ahead of any translated
// language means the source texts: the result is empty then, as it is when no language matches.
QString pickLanguage(const QStringList &uiLanguages, const QStringList &available);

// The languages of the catalogue's translations in a folder (":/i18n" in the programs).
QStringList availableLanguages(const QString &folder, const QString &catalogue);

// Installs the translation of the catalogue from ":/i18n" for the system's languages, and with
// it Qt's own translation of the standard dialogs and buttons where Qt carries one. Returns the
// language loaded, empty when the program stays in English.
QString install(QCoreApplication &app, const QString &catalogue);

} // namespace translations
