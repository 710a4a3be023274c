#pragma once
// Real conditions for the tests that need them: a file system that is really full, and a user
// whom the file permissions really bind. Both need root to set up, as CI has; without it they
// fail with a message saying why instead of quietly testing less.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>
#include <unistd.h>

namespace ostra::test {

inline constexpr uid_t kNobody = 65534;

// A tmpfs of `kibibytes` mounted on a fresh folder for as long as this lives.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(int kibibytes)
    {
        if (::geteuid() != 0) {
            m_error = QStringLiteral("mounting a small tmpfs to fill needs root; run the tests "
                                     "as root, as CI does");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {"-t", "tmpfs", "-o", QStringLiteral("size=%1k,mode=1777").arg(kibibytes),
                     "ostra12-test", m_dir.path()});
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0) {
            m_error = QStringLiteral("cannot mount a tmpfs on %1: %2")
                          .arg(m_dir.path(), QString::fromLocal8Bit(mount.readAllStandardError()));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted) {
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
        }
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    // Empty when it is mounted.
    QString error() const { return m_error; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_error;
    bool m_mounted = false;
};

// For as long as this lives, the process's file accesses are checked as user nobody's, so that
// permissions bind as they do for an operator (root passes every check). A test that runs as an
// ordinary user is bound already and changes nothing.
class FileAccessAsNobody
{
public:
    FileAccessAsNobody()
    {
        if (::geteuid() == 0) {
            m_switched = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        }
    }
    ~FileAccessAsNobody()
    {
        if (m_switched) {
            [[maybe_unused]] const int a = ::seteuid(0);
            [[maybe_unused]] const int b = ::setegid(0);
        }
    }
    FileAccessAsNobody(const FileAccessAsNobody &) = delete;
    FileAccessAsNobody &operator=(const FileAccessAsNobody &) = delete;

    // Whether permissions now bind (false only when root could not switch).
    bool binding() const { return m_switched || ::geteuid() != 0; }

private:
    bool m_switched = false;
};

// Hands a file or folder to the user FileAccessAsNobody switches to (nothing to do as an
// ordinary user, who owns what the test made).
inline bool giveToTestUser(const QString &path)
{
    return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

} // namespace ostra::test
