#pragma once
// The line settings: rate, parity, data bits and stop bits. As text, "9600,n,8,1"; that text is
// the serial control's Settings property, and the program itself always runs n,8,1.

#include "Error.h"

#include <QSerialPort>
#include <QString>

#include <optional>

namespace ostra {

inline constexpr qint32 kMinBaudRate = 50;
inline constexpr qint32 kMaxBaudRate = 4000000;

struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // "9600,n,8,1"
    QString toText() const;
    LineSettings withRate(qint32 rate) const
    {
        LineSettings changed = *this;
        changed.baudRate = rate;
        return changed;
    }
    // Throws Error naming the text and what is wrong with it.
    static LineSettings fromText(const QString &text);
};

// A rate as typed or stored ("9600"): a whole number from kMinBaudRate to kMaxBaudRate, or why
// it is not one.
Outcome<qint32> parseRate(const QString &text);

} // namespace ostra
