#include "ReportFile.h"

#include "OutputFile.h"
#include "PlatformFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ostra {
namespace {

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw Error(QCoreApplication::translate("ReportFile", "Cannot save %1: %2").arg(path, reason));
}

// Writes all of `bytes` from the file's current position; an unbuffered QFile reports a failing
// write at once instead of at some later flush.
bool writeAll(QFile &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            return false;
        }
        done += written;
    }
    return true;
}

QString temporaryName(const QString &target)
{
    return QStringLiteral("%1.%2.tmp")
        .arg(target)
        .arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

// A new file beside `target`, opened for writing, or why the folder takes no new file. Where the
// system can, the file has no name until it is complete, so that even a process killed part-way
// leaves nothing behind.
Outcome<std::unique_ptr<QFile>> openTemporaryBeside(const QString &target)
{
#ifdef O_TMPFILE
    const int fd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                          O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        auto file = std::make_unique<QFile>();
        if (file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::AutoCloseHandle)) {
            return {std::move(file), {}};
        }
        ::close(fd);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // The folder refuses; a named file would fare no better.
        return Outcome<std::unique_ptr<QFile>>::failed(lastSystemError());
    }
#endif
    QString whyNot;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto file = std::make_unique<QFile>(temporaryName(target));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            return {std::move(file), {}};
        }
        whyNot = file->errorString();
        if (!file->exists()) {
            break; // not a clash of names: the folder refuses
        }
    }
    return Outcome<std::unique_ptr<QFile>>::failed(whyNot);
}

// Gives a complete temporary file the target's name, replacing what was there at once.
bool putInPlace(QFile &temporary, const QString &target)
{
    if (!temporary.fileName().isEmpty()) {
        temporary.close(); // Windows moves no open file
        if (temporary.error() != QFileDevice::NoError) {
            errno = EIO;
            return false;
        }
        return replaceFile(temporary.fileName(), target);
    }
#ifdef O_TMPFILE
    // An unnamed file gets a name first (linkat cannot replace), then takes the target's.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = temporaryName(target);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(temporary.handle());
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            if (replaceFile(name, target)) {
                return true;
            }
            const int renameErrno = errno;
            QFile::remove(name);
            errno = renameErrno;
            return false;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
#endif
    return false;
}

// The new file gets the old one's permissions, as a file that was edited keeps them.
bool copyPermissions(QFile &temporary, const QString &target)
{
    if (!QFileInfo::exists(target)) {
        return true;
    }
#ifdef Q_OS_WIN
    return temporary.setPermissions(QFileInfo(target).permissions());
#else
    struct stat old
    {
    };
    return ::stat(QFile::encodeName(target).constData(), &old) == 0 &&
           ::fchmod(temporary.handle(), old.st_mode & 07777) == 0;
#endif
}

// Writes every piece; false, with errno or the file's error, when one does not get there.
bool writePieces(QFile &file, const SavePieces &pieces, qint64 &written)
{
    QByteArray piece;
    written = 0;
    while (pieces(piece)) {
        if (!writeAll(file, piece)) {
            return false;
        }
        written += piece.size();
    }
    return true;
}

void saveThroughTemporary(QFile &temporary, const SavePieces &pieces, const QString &target)
{
    const bool named = !temporary.fileName().isEmpty();
    QString reason;
    qint64 written = 0;
    try {
        if (!writePieces(temporary, pieces, written) || !syncToDisk(temporary)) {
            reason = whyFailed(temporary);
        } else if (!copyPermissions(temporary, target)) {
            reason = lastSystemError();
        } else if (!putInPlace(temporary, target)) {
            reason = lastSystemError();
        }
    } catch (...) {
        // The report could not be made (a character with no byte): nothing new stays behind.
        temporary.close();
        if (named) {
            temporary.remove();
        }
        throw;
    }
    temporary.close();
    if (!reason.isEmpty()) {
        if (named) {
            temporary.remove();
        }
        fail(target, reason);
    }
    syncFolder(QFileInfo(target).absolutePath());
}

// The folder takes no new file, but the old file may be written: overwrite it in place. Nothing
// is cut off until the new bytes are all on disk, and a failure puts the old bytes back.
void saveInPlace(const SavePieces &pieces, const QString &target, const QString &whyNotBeside)
{
    QFile file(target);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        fail(target, whyNotBeside);
    }
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError || file.size() != old.size()) {
        fail(target, file.errorString());
    }
    const auto putBack = [&] {
        file.unsetError();
        return file.seek(0) && writeAll(file, old) && file.resize(old.size()) && syncToDisk(file);
    };
    qint64 written = 0;
    try {
        if (file.seek(0) && writePieces(file, pieces, written) && file.resize(written) &&
            syncToDisk(file)) {
            return;
        }
    } catch (...) {
        putBack();
        throw;
    }
    const QString reason = whyFailed(file);
    fail(target, putBack() ? reason
                           : QCoreApplication::translate(
                                 "ReportFile", "%1; putting the old content back failed too")
                                 .arg(reason));
}

void saveToDevice(const SavePieces &pieces, const QString &target)
{
    QFile device(target);
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(target, device.errorString());
    }
    qint64 written = 0;
    if (!writePieces(device, pieces, written)) {
        fail(target, whyFailed(device));
    }
}

} // namespace

QString saveTarget(const QString &path)
{
    // Links are followed to the end, so that the file they lead to gets the report, as an editor
    // does: replacing a link in the middle would leave the file itself old.
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink()) {
            return current;
        }
        current = info.symLinkTarget();
    }
    fail(path, QCoreApplication::translate("ReportFile", "too many levels of symbolic links"));
}

void saveReportFile(const QByteArray &bytes, const QString &path)
{
    bool given = false;
    saveReportFile(
        [&](QByteArray &piece) {
            piece = given ? QByteArray() : bytes;
            const bool more = !given;
            given = true;
            return more;
        },
        path);
}

void saveReportFile(const SavePieces &pieces, const QString &path)
{
    const QString target = saveTarget(path);
    const QFileInfo info(target);
    if (info.isDir()) {
        fail(path, QCoreApplication::translate("ReportFile", "it is a folder"));
    }
    if (const QString why = whyNotAnOutput(target); !why.isEmpty()) {
        fail(path, why);
    }
    if (isSpecialFile(target)) {
        // A device or a FIFO takes the bytes as they come; a file renamed over it would take
        // its place.
        saveToDevice(pieces, target);
        return;
    }
    // A file marked read-only stays as it is, as Windows keeps it, even for a user who could
    // replace it.
    constexpr QFileDevice::Permissions kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (info.permissions() & kAnyWrite) == 0) {
        fail(path, QCoreApplication::translate("ReportFile", "the file is read-only"));
    }
    Outcome<std::unique_ptr<QFile>> temporary = openTemporaryBeside(target);
    if (temporary) {
        saveThroughTemporary(**temporary, pieces, target);
        return;
    }
    if (!QFileInfo::exists(target)) {
        fail(path, temporary.problem);
    }
    saveInPlace(pieces, target, temporary.problem);
}

} // namespace ostra
