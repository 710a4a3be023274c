#include "Windows1256.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace ostra {
namespace {
constexpr const char *kCodePage = "windows-1256";
}

QString fromWindows1256(std::string_view bytes)
{
    QStringDecoder decoder(kCodePage);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<QByteArray> toWindows1256(const QString &text)
{
    QStringEncoder encoder(kCodePage);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        return std::nullopt;
    }
    // The converter may stand a near look-alike in for a character it lacks; only an exact
    // round trip proves that every character was represented.
    if (fromWindows1256(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) !=
        text) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace ostra
