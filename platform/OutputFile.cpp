/*
 * Decides whether a path may take output and carries the bytes there. A process-wide list under a
 * mutex holds the paths that are refused. For a named target, open() consults that list, then
 * picks a QSaveFile for a regular or new file and an unbuffered QFile for a special one; standard
 * output skips the check and is also unbuffered. The later calls work on whichever of the two
 * open() set. The order is open(), the writes, then commit(), and the first failed write() is
 * remembered so that commit() fails with its reason.
 */
#include "OutputFile.h"

#include "PlatformFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#endif

namespace ostra {
namespace {

QMutex s_protectedLock;
// Absolute paths without duplicates, read and changed only under s_protectedLock. Entries are
// added and never taken out.
QStringList s_protected;

// The file a name stands for: links resolved when it exists, else its folder's real path and
// its name (so that a companion not made yet still compares).
QString fileIdentity(const QString &path)
{
    const QFileInfo info(path);
    // exists() looks through links, so a link whose target is gone is handled below, by its folder
    // and its own name.
    if (info.exists()) {
        return info.canonicalFilePath();
    }
    // The canonical path is empty when the folder does not exist; the plain absolute path then
    // stands in for it.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

bool sameFile(const QString &a, const QString &b)
{
#ifndef Q_OS_WIN
    struct stat first
    {
    };
    struct stat second
    {
    };
    // stat() follows links, and equal device and inode numbers also catch a hard link under
    // another name. Both calls must succeed; if either file is missing, the names decide.
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return fileIdentity(a) == fileIdentity(b);
#else
    return fileIdentity(a).compare(fileIdentity(b), Qt::CaseInsensitive) == 0;
#endif
}

} // namespace

void protectFromOutput(const QString &path, bool withCompanions)
{
    const QMutexLocker locker(&s_protectedLock);
    // Made absolute now, so that a later change of the working directory does not alter which file
    // is meant.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths{absolute};
    if (withCompanions) {
        // For /d/a.db this adds /d/a.db-wal, /d/a.db-shm and /d/a.db-journal, whether or not they
        // exist yet.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            paths << absolute + QLatin1String(suffix);
        }
    }
    for (const QString &one : paths) {
        if (!s_protected.contains(one)) {
            s_protected << one;
        }
    }
}

QString whyNotAnOutput(const QString &path)
{
    if (path == QLatin1String("-")) {
        return QString();
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        return QCoreApplication::translate("OutputFile", "it is a folder");
    }
    // The list is copied so that the file system lookups below run without holding the lock.
    QStringList kept;
    {
        const QMutexLocker locker(&s_protectedLock);
        kept = s_protected;
    }
    for (const QString &own : kept) {
        if (sameFile(path, own)) {
            return QCoreApplication::translate(
                       "OutputFile", "it is Ostra12's own file %1, which an output would destroy")
                .arg(QDir::toNativeSeparators(own));
        }
    }
    return QString();
}

bool isSpecialFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

OutputFile::OutputFile(QString target) : m_target(std::move(target)) {}

OutputFile::~OutputFile()
{
    // After a commit() both pointers are already null, so this drops only an output left
    // unfinished.
    cancel();
}

QString OutputFile::name() const
{
    return isStandardOutput() ? QCoreApplication::translate("OutputFile", "standard output")
                              : QDir::toNativeSeparators(m_target);
}

bool OutputFile::isStandardOutput() const
{
    return m_target == QLatin1String("-");
}

QString OutputFile::failure(const QString &reason) const
{
    return QCoreApplication::translate("OutputFile", "cannot write %1: %2").arg(name(), reason);
}

Outcome<void> OutputFile::open()
{
    if (isStandardOutput()) {
#ifdef Q_OS_WIN
        // The bytes go out as they are: CR LF is in them already.
        ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
        // Text still in the stdio buffer has to leave first: the QFile writes straight to the
        // descriptor and would otherwise overtake it.
        std::fflush(stdout);
        m_direct = std::make_unique<QFile>();
        // Unbuffered: each write's result is the system's, a full disk included.
        if (!m_direct->open(::fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            // The message is copied before reset() destroys the QFile that holds it.
            const QString why = m_direct->errorString();
            m_direct.reset();
            return Outcome<void>::failed(failure(why));
        }
        return {};
    }
    const QString why = whyNotAnOutput(m_target);
    if (!why.isEmpty()) {
        return Outcome<void>::failed(failure(why));
    }
    // A special file is opened under its own name, since QSaveFile would finish with a rename over
    // it.
    if (isSpecialFile(m_target)) {
        m_direct = std::make_unique<QFile>(m_target);
        if (!m_direct->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const QString reason = m_direct->errorString();
            m_direct.reset();
            return Outcome<void>::failed(failure(reason));
        }
        return {};
    }
    m_save = std::make_unique<QSaveFile>(m_target);
    if (!m_save->open(QIODevice::WriteOnly)) {
        const QString reason = m_save->errorString();
        m_save.reset();
        return Outcome<void>::failed(failure(reason));
    }
    return {};
}

QIODevice *OutputFile::device() const
{
    if (m_save) {
        return m_save.get();
    }
    return m_direct.get();
}

bool OutputFile::write(const QByteArray &bytes)
{
    QIODevice *out = device();
    // Once a write has failed, later ones are refused, so no bytes follow a gap and the first
    // reason is the one reported.
    if (out == nullptr || !m_writeProblem.isEmpty()) {
        return false;
    }
    // A device may take only part of the bytes: if 4096 of 10000 are accepted, the next call
    // starts at offset 4096 with 5904 left. An empty array makes no call and succeeds.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = out->write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as a failure too, because a device that accepts nothing would keep this loop
        // running forever.
        if (written <= 0) {
            m_writeProblem = out->errorString();
            if (m_writeProblem.isEmpty()) {
                m_writeProblem = lastSystemError();
            }
            return false;
        }
        done += written;
    }
    return true;
}

Outcome<void> OutputFile::commit()
{
    // cancel() does not clear the recorded problem, so a later write() or commit() on this object
    // fails as well.
    if (!m_writeProblem.isEmpty()) {
        const QString reason = m_writeProblem;
        cancel();
        return Outcome<void>::failed(failure(reason));
    }
    if (m_save) {
        // QSaveFile remembers a write that failed and then refuses to commit.
        const bool committed = m_save->commit();
        // Read before reset(), which destroys the object that holds the message.
        const QString reason = m_save->errorString();
        m_save.reset();
        if (!committed) {
            return Outcome<void>::failed(failure(reason.isEmpty() ? lastSystemError() : reason));
        }
        return {};
    }
    if (m_direct) {
        // Writes made through device() bypass m_writeProblem, so the file's own error is checked
        // as well.
        const bool written = m_direct->error() == QFileDevice::NoError && m_direct->flush();
        // Taken right after the flush, before closing can change the file's error or the system's
        // last one.
        const QString reason = whyFailed(*m_direct);
        if (isStandardOutput()) {
            m_direct->close(); // standard output itself stays open
        }
        m_direct.reset();
        if (!written) {
            return Outcome<void>::failed(failure(reason));
        }
        return {};
    }
    // Reached when neither device is set: open() was not called or failed, or the output was
    // already committed or cancelled.
    return Outcome<void>::failed(
        failure(QCoreApplication::translate("OutputFile", "it was not opened")));
}

void OutputFile::cancel()
{
    if (m_save) {
        m_save->cancelWriting();
        m_save.reset(); // QSaveFile removes its file when not committed
    }
    m_direct.reset();
}

} // namespace ostra
