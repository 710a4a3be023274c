#pragma once
// Whole-number options of the tools, read and refused alike.

#include "Error.h"

#include <QCommandLineParser>
#include <QString>

namespace ostra {

// The option `name` as a whole number written in decimal from `min` to `max` ("1.5", "0x10" and
// "nan" are refused), or "--name takes a whole number from min to max, not 'text'".
Outcome<long long> wholeNumberOption(const QCommandLineParser &parser, const QString &name,
                                     long long min, long long max);

} // namespace ostra
