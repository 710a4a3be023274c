#pragma once
// The archive's records and filters in words for people, in either direction of writing: what
// printing, the windows and the tool's events share (no painting here).

#include "ArchiveStore.h"

#include <QString>

namespace ostra {

// A number in the digits of the interface's people ("1234", in Persian "۱۲۳۴").
QString numberForPeople(qint64 number);
// A number, a moment, a name or a seal kept whole, left to right, inside a sentence of either
// direction.
QString isolated(const QString &text);
// The identifier as it is written on the vehicle, two digits, the letter, three digits, left to
// right in any surrounding text (the bidirectional algorithm would put the digits after the
// letter otherwise).
QString identifierForDisplay(const QString &identifier);
// "1391/05/12 (2012-08-02)": the block date as the device sent it, and the Gregorian date.
QString datesForDisplay(const ArchiveEntry &entry);

// "From 1391/05/01 to 1391/05/31, identifiers with 12": the filter in words.
QString describeFilter(const ArchiveFilter &filter);

} // namespace ostra
