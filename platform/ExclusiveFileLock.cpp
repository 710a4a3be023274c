/*
 * Takes an exclusive lock by opening the file, creating it if need be, and asking the system for
 * the lock without waiting. The open handle carries the lock, so it stays open while the lock is
 * held and release() closes it. Both platform versions tell a lock held elsewhere from a real
 * failure, and only the latter sets the problem text. The file itself is left in place afterwards.
 */
#include "ExclusiveFileLock.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace ostra {

ExclusiveFileLock::ExclusiveFileLock(QString path) : m_path(std::move(path)) {}

ExclusiveFileLock::~ExclusiveFileLock()
{
    release();
}

#ifdef _WIN32

ExclusiveFileLock::Result ExclusiveFileLock::tryLock()
{
    // Asking again while holding the lock succeeds without opening the file a second time.
    if (m_locked) {
        return Result::Locked;
    }
    release();
    const std::wstring name = QDir::toNativeSeparators(m_path).toStdWString();
    // Sharing is left open so that a second holder can still open the file and be refused at the
    // lock, giving HeldElsewhere; a sharing violation here would give Failed.
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_problem = QStringLiteral("cannot open %1 (error %2)")
                        .arg(QDir::toNativeSeparators(m_path))
                        .arg(::GetLastError());
        return Result::Failed;
    }
    m_handle = handle;
    // The zeroed offset and the length of 1 lock the file's first byte, which works on an empty
    // file too. Every holder must lock the same range to exclude the others.
    OVERLAPPED start = {};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &start)) {
        // Kept before release(), whose CloseHandle() may change the last error.
        const DWORD error = ::GetLastError();
        release();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            return Result::HeldElsewhere;
        }
        m_problem = QStringLiteral("cannot lock %1 (error %2)")
                        .arg(QDir::toNativeSeparators(m_path))
                        .arg(error);
        return Result::Failed;
    }
    m_locked = true;
    return Result::Locked;
}

void ExclusiveFileLock::release()
{
    if (m_handle != nullptr) {
        ::CloseHandle(static_cast<HANDLE>(m_handle)); // the system lets the lock go with it
        m_handle = nullptr;
    }
    m_locked = false;
}

#else

ExclusiveFileLock::Result ExclusiveFileLock::tryLock()
{
    if (m_locked) {
        return Result::Locked;
    }
    release();
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor and with it the
    // lock. O_NOFOLLOW makes a symbolic link at the path fail to open. Existing contents are not
    // truncated.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_problem = QStringLiteral("cannot open %1: %2")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return Result::Failed;
    }
    m_fd = fd;
    // Each open file description is locked on its own: a second lock in this same process is
    // refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        release();
        // With LOCK_NB this error means a conflicting lock; any other is a failure.
        if (error == EWOULDBLOCK) {
            return Result::HeldElsewhere;
        }
        m_problem = QStringLiteral("cannot lock %1: %2")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
        return Result::Failed;
    }
    m_locked = true;
    return Result::Locked;
}

void ExclusiveFileLock::release()
{
    // Does nothing when no file is open, so failed attempts and the destructor can both call it.
    if (m_fd >= 0) {
        ::close(m_fd); // the system lets the lock go with it
        m_fd = -1;
    }
    m_locked = false;
}

#endif

} // namespace ostra
