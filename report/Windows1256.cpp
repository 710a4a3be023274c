#include "Windows1256.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ostra {
namespace {
#include "Windows1256Tables.inc"

// Persian digits are not in Windows' table; they stand for the same numbers as ASCII digits.
constexpr char16_t kPersianZero = 0x06F0;

#ifdef Q_OS_WIN
// Windows converts with its own code page 1256 and its best-fit table, as the original program's
// strings were converted; the tables above are what the tests hold it to.
constexpr UINT kCodePage = 1256;

bool isPersianDigit(QChar c)
{
    return c.unicode() >= kPersianZero && c.unicode() <= kPersianZero + 9;
}

// One UTF-16 unit as Windows converts it, or nothing when it falls back to its default "?".
std::optional<char> windowsByte(char16_t unit)
{
    if (isPersianDigit(QChar(unit))) {
        return static_cast<char>('0' + (unit - kPersianZero));
    }
    const wchar_t wide = static_cast<wchar_t>(unit);
    char byte = 0;
    BOOL usedDefault = FALSE;
    if (::WideCharToMultiByte(kCodePage, 0, &wide, 1, &byte, 1, nullptr, &usedDefault) != 1) {
        return std::nullopt;
    }
    // The fullwidth question mark's best fit is "?", which Windows flags as the default too.
    if (usedDefault && unit != 0xFF1F) {
        return std::nullopt;
    }
    return byte;
}
#endif

#ifndef Q_OS_WIN
std::optional<char> encodeUnit(char16_t unit)
{
    if (unit < 0x80) {
        return static_cast<char>(unit);
    }
    if (unit >= kPersianZero && unit <= kPersianZero + 9) {
        return static_cast<char>('0' + (unit - kPersianZero));
    }
    const auto *end = std::end(kEncodeTable);
    const auto *found = std::lower_bound(
        std::begin(kEncodeTable), end, unit,
        [](const EncodeEntry &entry, char16_t wanted) { return entry.unit < wanted; });
    if (found == end || found->unit != unit) {
        return std::nullopt;
    }
    return static_cast<char>(found->byte);
}
#endif

} // namespace

#ifdef Q_OS_WIN

QString fromWindows1256(std::string_view bytes)
{
    if (bytes.empty()) {
        return QString();
    }
    const int size = static_cast<int>(bytes.size());
    QString text(size, Qt::Uninitialized); // one UTF-16 unit a byte in this code page
    const int written = ::MultiByteToWideChar(kCodePage, 0, bytes.data(), size,
                                              reinterpret_cast<wchar_t *>(text.data()), size);
    text.resize(written);
    return text;
}

std::optional<qsizetype> appendWindows1256(QStringView text, QByteArray &out)
{
    const qsizetype start = out.size();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::wstring wide(reinterpret_cast<const wchar_t *>(text.utf16()), size_t(text.size()));
    for (wchar_t &unit : wide) {
        if (isPersianDigit(QChar(char16_t(unit)))) {
            unit = static_cast<wchar_t>(L'0' + (unit - kPersianZero));
        }
    }
    out.resize(start + text.size());
    BOOL usedDefault = FALSE;
    const int written =
        ::WideCharToMultiByte(kCodePage, 0, wide.data(), int(wide.size()), out.data() + start,
                              int(text.size()), nullptr, &usedDefault);
    if (written == text.size() && !usedDefault) {
        return std::nullopt;
    }
    // Something fell back to "?" (or a pair became one byte): find the first that has no byte.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<char> byte = windowsByte(text[i].unicode());
        if (!byte) {
            out.resize(start + i);
            return i;
        }
        out[start + i] = *byte;
    }
    out.resize(start + text.size());
    return std::nullopt;
}

#else

QString fromWindows1256(std::string_view bytes)
{
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(kDecodeTable[static_cast<unsigned char>(byte)]);
    }
    return text;
}

std::optional<qsizetype> appendWindows1256(QStringView text, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *bytes = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<char> byte = encodeUnit(text[i].unicode());
        if (!byte) {
            out.resize(start + i);
            return i;
        }
        bytes[i] = *byte;
    }
    return std::nullopt;
}

#endif

std::optional<QByteArray> toWindows1256(QStringView text)
{
    QByteArray bytes;
    if (appendWindows1256(text, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

char32_t codePointAt(QStringView text, qsizetype index)
{
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    }
    return unit.unicode();
}

Error unrepresentableCharacter(qint64 line, char32_t codePoint)
{
    const QString hex =
        QStringLiteral("%1").arg(quint32(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    return Error(
        QCoreApplication::translate(
            "Windows1256", "line %1 holds a character that Windows-1256 cannot represent (U+%2)")
            .arg(line)
            .arg(hex),
        QCoreApplication::translate("Windows1256", "Line %1 holds \u201C%2\u201D (U+%3), "
                                                   "which Windows-1256 cannot represent.")
            .arg(line)
            .arg(QString::fromUcs4(&codePoint, 1))
            .arg(hex));
}

} // namespace ostra
