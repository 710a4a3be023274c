#include "ReportFile.h"

#include "Windows1256.h"

#include <QSaveFile>

namespace ostra {
namespace {
[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw ReportSaveError(QStringLiteral("Cannot save %1: %2").arg(path, reason).toStdString());
}
} // namespace

void saveReportFile(const QString &text, const QString &path)
{
    const std::optional<QByteArray> bytes = toWindows1256(text);
    if (!bytes) {
        fail(path, QStringLiteral("the report holds characters that Windows-1256 cannot "
                                  "represent"));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(path, file.errorString());
    }
    if (file.write(*bytes) != bytes->size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(path, reason);
    }
    if (!file.commit()) {
        fail(path, file.errorString());
    }
}

} // namespace ostra
