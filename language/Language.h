#pragma once
// The language of the interface: Persian when the system's is (or --language fa, or LANGUAGE=fa),
// English otherwise. Only what is shown changes: what is saved, journalled or archived is the
// same in both.

#include <QString>

#include <optional>

class QDateTime;

namespace ostra {

enum class InterfaceLanguage
{
    English,
    Persian
};

// --language's value when given ("fa" or "en"), else the LANGUAGE variable's first language,
// else the system's. Nothing when the option names another language.
std::optional<InterfaceLanguage> chooseLanguage(const QString &option);
// Installs the translation (the program's and the texts of Qt's it shows) and the layout
// direction. After the application object exists, before any window.
void applyLanguage(InterfaceLanguage language);
bool persianInterface();

// Digits as a person of the interface's language reads them: Persian digits in Persian.
QString digitsForPeople(QString text);
// A count as a person reads it: "1,204" (in Persian "۱٬۲۰۴").
QString countForPeople(qint64 count);
// What a person typed, with Persian (U+06F0-06F9) and Arabic-Indic (U+0660-0669) digits as Latin
// ones: a number typed with the Persian layout means the same.
QString latinDigits(const QString &text);
// A moment for people: in the Persian calendar in Persian; in English in the Gregorian calendar
// with the Persian date beside it ("2026-12-15 13:04:12 (1405/09/24)").
QString momentForPeople(const QDateTime &moment);
// Today in the Persian calendar, as a file name takes it: "1405-09-24".
QString persianDateForFileName();

} // namespace ostra
