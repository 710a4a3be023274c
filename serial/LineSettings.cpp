/*
 * Converts the serial line settings between their text form and LineSettings, refusing a text that
 * does not fit exactly. fromText() cuts the text at its commas, checks the four parts from left to
 * right and stops at the first bad one through reject(), which throws. The rate goes through
 * parseRate(), which hands back a problem instead of throwing, so it also suits a rate that stands
 * alone. toText() is the way back: its output for settings made by fromText() parses to the same
 * values.
 */
#include "LineSettings.h"

#include "Error.h"

#include <QCoreApplication>
#include <QStringList>

namespace ostra {
namespace {

[[noreturn]] void reject(const QString &text, const QString &why)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the rejected text is
    // shown as it is and not replaced.
    throw Error(QCoreApplication::translate("LineSettings", "Invalid port settings \"%1\": %2")
                    .arg(text, why));
}

bool isDecimal(const QString &s)
{
    if (s.isEmpty()) {
        return false;
    }
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

Outcome<qint32> parseRate(const QString &text)
{
    // Digits only, because toLongLong() alone would also take a sign or surrounding spaces. Ten
    // digits cannot overflow qint64, and leading zeros count towards the ten: "0000009600" gives
    // 9600.
    bool ok = isDecimal(text) && text.size() <= 10;
    const qint64 rate = ok ? text.toLongLong(&ok) : 0;
    if (!ok || rate < kMinBaudRate || rate > kMaxBaudRate) {
        return Outcome<qint32>::failed(
            QCoreApplication::translate("LineSettings",
                                        "the rate must be a whole number from %1 to %2")
                .arg(kMinBaudRate)
                .arg(kMaxBaudRate));
    }
    return {static_cast<qint32>(rate), {}};
}

LineSettings LineSettings::fromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // An empty text splits into one empty part, so it is refused here too.
    if (parts.size() != 4) {
        reject(text, QCoreApplication::translate("LineSettings",
                                                 "expected rate,parity,data bits,stop bits"));
    }
    LineSettings settings;

    const Outcome<qint32> rate = parseRate(parts[0]);
    if (!rate) {
        reject(text, rate.problem);
    }
    settings.baudRate = *rate;

    const QString parity = parts[1].toLower();
    if (parity == QLatin1String("n")) {
        settings.parity = QSerialPort::NoParity;
    } else if (parity == QLatin1String("e")) {
        settings.parity = QSerialPort::EvenParity;
    } else if (parity == QLatin1String("o")) {
        settings.parity = QSerialPort::OddParity;
    } else if (parity == QLatin1String("m")) {
        settings.parity = QSerialPort::MarkParity;
    } else if (parity == QLatin1String("s")) {
        settings.parity = QSerialPort::SpaceParity;
    } else {
        reject(text,
               QCoreApplication::translate("LineSettings", "the parity must be n, e, o, m or s"));
    }

    const QString &dataBits = parts[2];
    if (dataBits.size() != 1 || dataBits[0] < QLatin1Char('5') || dataBits[0] > QLatin1Char('8')) {
        reject(text,
               QCoreApplication::translate("LineSettings", "the data bits must be 5, 6, 7 or 8"));
    }
    // The enumerators Data5 to Data8 have the values 5 to 8, so the checked digit converts
    // directly.
    settings.dataBits = static_cast<QSerialPort::DataBits>(dataBits.toInt());

    const QString &stopBits = parts[3];
    if (stopBits == QLatin1String("1")) {
        settings.stopBits = QSerialPort::OneStop;
    } else if (stopBits == QLatin1String("1.5")) {
        settings.stopBits = QSerialPort::OneAndHalfStop;
    } else if (stopBits == QLatin1String("2")) {
        settings.stopBits = QSerialPort::TwoStop;
    } else {
        reject(text,
               QCoreApplication::translate("LineSettings", "the stop bits must be 1, 1.5 or 2"));
    }
    return settings;
}

QString LineSettings::toText() const
{
    QChar parityLetter = QLatin1Char('n');
    switch (parity) {
    case QSerialPort::EvenParity:
        parityLetter = QLatin1Char('e');
        break;
    case QSerialPort::OddParity:
        parityLetter = QLatin1Char('o');
        break;
    case QSerialPort::MarkParity:
        parityLetter = QLatin1Char('m');
        break;
    case QSerialPort::SpaceParity:
        parityLetter = QLatin1Char('s');
        break;
    default:
        break;
    }
    // OneAndHalfStop has the enum value 3, so printing the number would give "3", which fromText()
    // refuses; OneStop and TwoStop are 1 and 2.
    const QString stop = stopBits == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                 : QString::number(int(stopBits));
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baudRate)
        .arg(parityLetter)
        .arg(int(dataBits))
        .arg(stop);
}

} // namespace ostra
