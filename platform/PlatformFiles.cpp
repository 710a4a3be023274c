/*
 * Wraps the system calls for lasting writes, replacing renames and guarded opening, with a Windows
 * and a POSIX branch for each. To replace a file so that it lasts, a caller syncs the new file,
 * renames it and then syncs the folder. Failures come back as false or as a failed Outcome; the
 * system's reason must be fetched before another call overwrites it.
 */
#include "PlatformFiles.h"

#include <QCoreApplication>

#include <QFileInfo>

#include <QDir>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ostra {

bool syncToDisk(QFile &file)
{
    // fsync() and _commit() see only what the system already has, so Qt's own buffer must be
    // emptied first.
    if (!file.flush()) {
        return false;
    }
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: a folder that cannot be opened is skipped, and the caller is not told.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder); // NTFS journals its folder entries; MoveFileEx writes through
#endif
}

bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

QString lastSystemError()
{
    return qt_error_string();
}

QString whyFailed(const QFile &file)
{
    return file.error() != QFileDevice::NoError ? file.errorString() : lastSystemError();
}

namespace {

QString whatItIs(const QFileInfo &info)
{
    // Tested first because isDir() follows links and would call a link to a folder a folder.
    if (info.isSymLink()) {
        return QCoreApplication::translate("PlatformFiles", "a symbolic link");
    }
    if (info.isDir()) {
        return QCoreApplication::translate("PlatformFiles", "a folder");
    }
    return QCoreApplication::translate("PlatformFiles", "not a regular file");
}

} // namespace

Outcome<void> openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.isSymLink())) {
        return Outcome<void>::failed(whatItIs(info));
    }
    file.setFileName(path);
    if (!file.open(mode)) {
        return Outcome<void>::failed(file.errorString());
    }
    return {};
#else
    // O_NOFOLLOW makes a link in the last part of the path fail with ELOOP; O_NONBLOCK keeps the
    // open from waiting for a FIFO's other end.
    int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const bool writing = mode.testFlag(QIODevice::WriteOnly);
    // ReadWrite holds both the ReadOnly and WriteOnly bits and so gives O_RDWR; without
    // ExistingOnly it also gets O_CREAT below.
    flags |= mode.testFlag(QIODevice::ReadOnly) && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
    if (writing && !mode.testFlag(QIODevice::ExistingOnly)) {
        flags |= O_CREAT;
    }
    if (mode.testFlag(QIODevice::Append)) {
        flags |= O_APPEND;
    }
    if (mode.testFlag(QIODevice::Truncate)) {
        flags |= O_TRUNC;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0) {
        return Outcome<void>::failed(
            errno == ELOOP ? QCoreApplication::translate("PlatformFiles", "a symbolic link")
                           : lastSystemError());
    }
    struct stat status
    {
    };
    // The check is on the open descriptor, not the path, so the file examined is the one that will
    // be used even if the name changes hands meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Outcome<void>::failed(whatItIs(QFileInfo(path)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the QFile owns the descriptor and closes it; if this open fails, it is closed
    // here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Outcome<void>::failed(file.errorString());
    }
    return {};
#endif
}

} // namespace ostra
