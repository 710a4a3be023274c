#pragma once
// A lock on a file that the system holds for its holder and drops with it: flock() on Linux,
// LockFileEx() on Windows. A holder killed with SIGKILL, or a power cut, leaves nothing that looks
// alive; no process number is written down, so a number the system hands on to another process
// (Wine almost always does, Windows may after a reboot) is never taken for the holder.

#include <QString>

namespace ostra {

class ExclusiveFileLock
{
public:
    explicit ExclusiveFileLock(QString path);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;

    enum class Result
    {
        Locked,        // held by this object until it goes
        HeldElsewhere, // another holder (another process, or another object here) has it
        Failed         // the file cannot be made or opened: problem() says why
    };
    // Takes the lock if it is free; never waits.
    Result tryLock();
    bool isLocked() const { return m_locked; }
    QString problem() const { return m_problem; }

private:
    void release();

    QString m_path;
    QString m_problem;
    bool m_locked = false;
#ifdef _WIN32
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace ostra
