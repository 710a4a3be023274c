#pragma once
// What the SQL stores share: a filter as SQL (each store says only how it finds a part of an
// identifier, bound as :part, and names its id column), and an entry read from a row.

#include "ArchiveStore.h"

#include <QSqlQuery>
#include <QString>

namespace ostra {

// The aggregates of a totals query, in the order ArchiveTotals has them: the records that count
// (those for which `isVoid`, an SQL expression of a row, is false) and their readings'
// sums, then the voided records and their differences.
inline QString voidAwareSums(const QString &isVoid)
{
    return QStringLiteral("sum(CASE WHEN %1 THEN 0 ELSE 1 END), "
                          "sum(CASE WHEN %1 THEN 0 ELSE first_reading END), "
                          "sum(CASE WHEN %1 THEN 0 ELSE second_reading END), "
                          "sum(CASE WHEN %1 THEN 0 ELSE difference END), "
                          "sum(CASE WHEN %1 THEN 1 ELSE 0 END), "
                          "sum(CASE WHEN %1 THEN difference ELSE 0 END)")
        .arg(isVoid);
}

inline void addTotals(ArchiveTotals &into, const ArchiveTotals &row)
{
    into.records += row.records;
    into.firstReadings += row.firstReadings;
    into.secondReadings += row.secondReadings;
    into.differences += row.differences;
    into.voidRecords += row.voidRecords;
    into.voidDifferences += row.voidDifferences;
}

// The letters Persian and Arabic write differently, each with the one form a search compares
// them in (the device's, as Windows-1256 has it).
struct LetterForm
{
    QChar written;
    QChar searched;
};
inline constexpr LetterForm kLetterForms[] = {
    {QChar(0x06CC), QChar(0x064A)}, // Farsi Yeh -> Yeh
    {QChar(0x0649), QChar(0x064A)}, // Alef Maksura -> Yeh
    {QChar(0x06A9), QChar(0x0643)}, // Keheh -> Kaf
    {QChar(0x0629), QChar(0x0647)}, // Teh Marbuta -> Heh
};

// A part of an identifier as the search compares it: Persian and Arabic-Indic digits as the
// device's, and one form of each letter in kLetterForms.
QString identifierSearchForm(const QString &text);
// Whether a part in its search form holds a letter of kLetterForms: only then must a stored
// identifier be put in the search form too to be compared with it.
bool holdsLetterWithForms(const QString &searchForm);

// " WHERE ..." for the filter (empty when it takes everything), its values bound by name.
// `deskColumn` is what a desk's name is compared with (a column, or a value bound by name).
QString filterWhereClause(const ArchiveFilter &filter, const QString &identifierClause,
                          const QString &idColumn = QStringLiteral("id"),
                          const QString &deskColumn = QStringLiteral("desk"));
// Binds the filter's values; `part` is the identifier's part as the store's clause takes it.
void bindFilterValues(QSqlQuery &query, const ArchiveFilter &filter, const QString &part);

// An entry from a row whose columns are, in order: id, block date, first reading, its time,
// second reading, its time, difference, code A, code B, identifier, raw bytes, received (NULL:
// imported), the source's name, the link's sequence number and digest.
ArchiveEntry entryOfRow(const QSqlQuery &query);
// An event from a row whose columns are, in order: id, sequence number, time, kind, detail, the
// record it names (0 or NULL: none), digest.
ArchiveEvent eventOfRow(const QSqlQuery &query);
// " ORDER BY ..." for the order, the records' id column named `idColumn`.
QString orderClause(ArchiveOrder order, const QString &idColumn = QStringLiteral("id"));

} // namespace ostra
