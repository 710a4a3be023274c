/*
 * Builds the program's identity from two compile-time strings and a hash of the running
 * executable, and formats it for people. The first call to programIdentity() does the work; later
 * calls return the same object.
 */
#include "ProgramIdentity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ostra {
namespace {

// The executable's file, also before there is an application object (--version).
QString executablePath()
{
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationFilePath();
    }
#ifdef Q_OS_WIN
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    // A result equal to the array size means the path was cut short, so it is treated as unknown.
    return length > 0 && length < std::size(path) ? QString::fromWCharArray(path, int(length))
                                                  : QString();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
}

} // namespace

QString ProgramIdentity::text() const
{
    return QCoreApplication::translate("ProgramIdentity", "%1, built %2, SHA-256 %3")
        .arg(version, buildDate,
             digest.isEmpty() ? QCoreApplication::translate("ProgramIdentity", "unknown")
                              : shortDigest());
}

const ProgramIdentity &programIdentity()
{
    // Initialising a local static is thread-safe, so concurrent first callers wait for one hash.
    static const ProgramIdentity identity = [] {
        ProgramIdentity made;
        made.version = QStringLiteral(OSTRA12_VERSION);
        made.buildDate = QStringLiteral(OSTRA12_BUILD_DATE);
        QFile self(executablePath());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // If the file cannot be opened or read to its end, the digest stays empty and text() shows
        // "unknown".
        if (self.open(QIODevice::ReadOnly) && hash.addData(&self)) {
            made.digest = QString::fromLatin1(hash.result().toHex());
        }
        return made;
    }();
    return identity;
}

} // namespace ostra
