#pragma once
// The worked example that the tests start from: a block with one header (1391/05/12, one record)
// and one record, and the report line it gives.

#include <QByteArray>
#include <QString>

#include <string>

namespace ostra::test {

inline const QByteArray kExampleHeader = QByteArray::fromHex("056F050C000000000000000000000000");
inline const QByteArray kExampleRecord = QByteArray::fromHex("1233450123400045000815094007000C");
inline const QByteArray kExampleTransfer = "START" + kExampleHeader + kExampleRecord + "END";
inline std::string exampleTransfer()
{
    return kExampleTransfer.toStdString();
}

// The line after its number, as the decoder writes it (Windows-1256) and as the view shows it.
inline const QByteArray kExampleLineBytes =
    "1391/05/12 12340 08:15 04500 09:40 07840 007 012 12\xC8"
    "345";
inline const QString kExampleLine =
    QStringLiteral("1391/05/12 12340 08:15 04500 09:40 07840 007 012 12\u0628345");

// "00001 1391/05/12 …"
inline QString exampleLine(int number)
{
    return QStringLiteral("%1 ").arg(number, 5, 10, QLatin1Char('0')) + kExampleLine;
}
inline QByteArray exampleLineBytes(int number)
{
    return QByteArray::number(number).rightJustified(5, '0') + ' ' + kExampleLineBytes;
}

} // namespace ostra::test
