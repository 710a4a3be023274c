#pragma once
// The line settings text, "rate,parity,data bits,stop bits", e.g. "9600,n,8,1".

#include <QSerialPort>
#include <QString>

namespace ostra {

struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

inline constexpr qint32 kMinBaudRate = 50;
inline constexpr qint32 kMaxBaudRate = 4000000;

// Throws CommError naming the text and what is wrong with it.
LineSettings parseLineSettings(const QString &text);

// The rate part of a settings text: what stands before the first comma ("" without a comma).
QString ratePart(const QString &settingsText);

} // namespace ostra
