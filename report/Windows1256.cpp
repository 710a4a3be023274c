#include "Windows1256.h"

#include <algorithm>
#include <iterator>

namespace ostra {
namespace {
#include "Windows1256Tables.inc"

// Persian digits are not in Windows' table; they stand for the same numbers as ASCII digits.
constexpr char16_t kPersianZero = 0x06F0;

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

} // namespace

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

} // namespace ostra
