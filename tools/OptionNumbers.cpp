/*
 * Parses an option's text and checks it against an inclusive range, giving back either the number
 * or a translated message.
 */
#include "OptionNumbers.h"

#include <QCoreApplication>

namespace ostra {

Outcome<long long> wholeNumberOption(const QCommandLineParser &parser, const QString &name,
                                     long long min, long long max)
{
    const QString text = parser.value(name);
    bool ok = false;
    // Empty text, trailing characters and numbers too large for long long all leave ok false.
    const long long value = text.toLongLong(&ok, 10);
    if (!ok || value < min || value > max) {
        return Outcome<long long>::failed(
            QCoreApplication::translate("OptionNumbers",
                                        "--%1 takes a whole number from %2 to %3, not '%4'")
                .arg(name)
                .arg(min)
                .arg(max)
                .arg(text));
    }
    return {value, {}};
}

} // namespace ostra
