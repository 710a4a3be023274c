/*
 * Turns archive values into text for people: numbers, identifiers, dates and a one-line summary of
 * a filter. The filter summary builds on the other helpers, so digits and reading direction are
 * handled in one place. Nothing here keeps state or reads the archive.
 */
#include "ArchiveTexts.h"

#include "Language.h"

#include <QCoreApplication>
#include <QStringList>

namespace ostra {
namespace {

constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopIsolate(0x2069);
constexpr QChar kLeftToRightMark(0x200E);

} // namespace

QString numberForPeople(qint64 number)
{
    return digitsForPeople(QString::number(number));
}

QString isolated(const QString &text)
{
    return kLeftToRightIsolate + text + kPopIsolate;
}

QString identifierForDisplay(const QString &identifier)
{
    // A mark after the letter keeps the three digits after it on its right; the isolate keeps
    // the whole in this order inside right-to-left text.
    QString shown = identifier;
    // Six characters is a whole identifier: "12ب345" gets the mark at index 3, between the letter
    // and "345". A shorter part typed into a filter goes unmarked and is only isolated.
    if (shown.size() == 6) {
        shown.insert(3, kLeftToRightMark);
    }
    return isolated(shown);
}

QString datesForDisplay(const ArchiveEntry &entry)
{
    const QString gregorian = entry.gregorianDate();
    // An invalid Persian date has no Gregorian form, so it stands alone without empty brackets;
    // otherwise "1391/05/12 (2012-08-02)".
    return gregorian.isEmpty() ? entry.blockDateText()
                               : QStringLiteral("%1 (%2)").arg(entry.blockDateText(), gregorian);
}

QString describeFilter(const ArchiveFilter &filter)
{
    // Borrows an entry for its date formatting: 1391005012 becomes "1391/05/12", then goes through
    // digitsForPeople().
    const auto dateText = [](qint64 date) {
        ArchiveEntry day;
        day.blockDate = date;
        return digitsForPeople(day.blockDateText());
    };
    QStringList parts;
    // Equal ends are one day and read as a single date; otherwise each end that is set adds its
    // own part.
    if (filter.from && filter.to && *filter.from == *filter.to) {
        parts << QCoreApplication::translate("ArchivePrint", "Block date %1")
                     .arg(dateText(*filter.from));
    } else {
        if (filter.from) {
            parts << QCoreApplication::translate("ArchivePrint", "from %1")
                         .arg(dateText(*filter.from));
        }
        if (filter.to) {
            parts << QCoreApplication::translate("ArchivePrint", "to %1").arg(dateText(*filter.to));
        }
    }
    if (!filter.identifierPart.isEmpty()) {
        parts << QCoreApplication::translate("ArchivePrint", "identifiers with %1")
                     .arg(identifierForDisplay(filter.identifierPart));
    }
    if (filter.codeA) {
        parts << QCoreApplication::translate("ArchivePrint", "code A %1")
                     .arg(numberForPeople(*filter.codeA));
    }
    if (filter.codeB) {
        parts << QCoreApplication::translate("ArchivePrint", "code B %1")
                     .arg(numberForPeople(*filter.codeB));
    }
    if (!filter.desk.isEmpty()) {
        parts << QCoreApplication::translate("ArchivePrint", "desk %1").arg(isolated(filter.desk));
    }
    // The keys `before` and `afterId` add no part, so a filter with only those reads as "All
    // records".
    return parts.isEmpty() ? QCoreApplication::translate("ArchivePrint", "All records")
                           : parts.join(QCoreApplication::translate("ArchivePrint", ", "));
}

} // namespace ostra
