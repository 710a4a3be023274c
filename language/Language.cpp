/*
 * Picks the interface language and puts numbers, dates and digits into the form its reader
 * expects. One flag, g_persian, is set by applyLanguage() and read by the display functions, so a
 * text made before that call comes out in its English form. latinDigits() and
 * persianDateForFileName() ignore the flag and give the same result in both languages.
 */
#include "Language.h"

#include <QCalendar>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTranslator>
#include <QVariant>

namespace ostra {
namespace {

bool g_persian = false;

std::optional<InterfaceLanguage> languageNamed(const QString &name)
{
    // A prefix is enough, so "fa_IR" counts as Persian; the match is case-sensitive, and an empty
    // name matches neither.
    if (name.startsWith(QLatin1String("fa"))) {
        return InterfaceLanguage::Persian;
    }
    if (name.startsWith(QLatin1String("en"))) {
        return InterfaceLanguage::English;
    }
    return std::nullopt;
}

} // namespace

std::optional<InterfaceLanguage> chooseLanguage(const QString &option)
{
    if (!option.isEmpty()) {
        // An explicit option never falls back: an unknown name gives nothing, which the caller
        // must handle.
        return languageNamed(option);
    }
    // "fa_IR:en" gives "fa_IR". Only the first entry counts: with "de:fa" the system's locale
    // decides.
    const QString variable = qEnvironmentVariable("LANGUAGE").section(QLatin1Char(':'), 0, 0);
    if (const std::optional<InterfaceLanguage> named = languageNamed(variable)) {
        return named;
    }
    return QLocale::system().language() == QLocale::Persian ? InterfaceLanguage::Persian
                                                            : InterfaceLanguage::English;
}

void applyLanguage(InterfaceLanguage language)
{
    g_persian = language == InterfaceLanguage::Persian;
    if (!g_persian) {
        // English's own plural forms: "1 record", "2 records".
        static QTranslator plurals;
        if (plurals.load(QStringLiteral(":/i18n/ostra12_en.qm"))) {
            QCoreApplication::installTranslator(&plurals);
        }
        return;
    }
    // Static because installTranslator() keeps only the pointer: the translator must outlive this
    // call.
    static QTranslator translator;
    if (translator.load(QStringLiteral(":/i18n/ostra12_fa.qm"))) {
        QCoreApplication::installTranslator(&translator);
    }
    // Turned through the application's property, so that the tools without a graphical
    // application (which has no layout to turn around) need not load the GUI library.
    QCoreApplication *application = QCoreApplication::instance();
    if (application != nullptr &&
        application->metaObject()->indexOfProperty("layoutDirection") >= 0) {
        application->setProperty("layoutDirection", QVariant::fromValue(Qt::RightToLeft));
    }
}

bool persianInterface()
{
    return g_persian;
}

QString countForPeople(qint64 count)
{
    // Grouped by thousands: a comma in English, the Arabic thousands separator in Persian.
    QString text = QString::number(count);
    const QChar separator = g_persian ? QChar(0x066C) : QLatin1Char(',');
    // Works from the right, so positions still to come do not shift: "1204" gets its one separator
    // at 1. The bound of 1 for a negative number keeps "-123456" from becoming "-,123,456".
    for (qsizetype at = text.size() - 3; at > (text.startsWith(QLatin1Char('-')) ? 1 : 0);
         at -= 3) {
        text.insert(at, separator);
    }
    return digitsForPeople(text);
}

QString digitsForPeople(QString text)
{
    if (!g_persian) {
        return text;
    }
    for (QChar &c : text) {
        if (c >= u'0' && c <= u'9') {
            c = QChar(0x06F0 + (c.unicode() - u'0'));
        }
    }
    return text;
}

QString momentForPeople(const QDateTime &moment)
{
    const QCalendar persian(QCalendar::System::Jalali);
    const QString persianDate = moment.date().toString(QStringLiteral("yyyy/MM/dd"), persian);
    const QString time = moment.time().toString(QStringLiteral("HH:mm:ss"));
    if (g_persian) {
        return digitsForPeople(persianDate + QLatin1Char(' ') + time);
    }
    return QStringLiteral("%1 %2 (%3)")
        .arg(moment.date().toString(QStringLiteral("yyyy-MM-dd")), time, persianDate);
}

QString persianDateForFileName()
{
    // Dashes, since a slash would split the path; the digits stay Latin because digitsForPeople()
    // is not applied.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"),
                                         QCalendar(QCalendar::System::Jalali));
}

QString latinDigits(const QString &text)
{
    QString latin = text;
    for (QChar &c : latin) {
        const char16_t u = c.unicode();
        // Both ranges run from zero to nine in order, so the offset is the digit: U+0664 less
        // U+0660 gives 4.
        if (u >= 0x06F0 && u <= 0x06F9) {
            c = QChar(u'0' + (u - 0x06F0));
        } else if (u >= 0x0660 && u <= 0x0669) {
            c = QChar(u'0' + (u - 0x0660));
        }
    }
    return latin;
}

} // namespace ostra
