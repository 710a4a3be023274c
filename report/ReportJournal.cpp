#include "ReportJournal.h"

#include "DiskSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>

#include <stdexcept>


namespace ostra {
namespace {

// The journals that windows of this process keep (all on the window's thread).
QSet<QString> &heldHere()
{
    static QSet<QString> folders;
    return folders;
}

} // namespace

ReportJournal::ReportJournal(QString folder) : m_folder(std::move(folder)) {}

ReportJournal::~ReportJournal()
{
    if (m_lock != nullptr) {
        heldHere().remove(m_folder);
    }
}

QString ReportJournal::defaultFolder()
{
#ifdef Q_OS_WIN
    // GenericDataLocation is %LOCALAPPDATA% on Windows.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
#endif
    return base + QStringLiteral("/Velmo/Ostra12");
}

QString ReportJournal::filePath() const { return m_folder + QStringLiteral("/journal.txt"); }

bool ReportJournal::open()
{
    if (!QDir().mkpath(m_folder)) {
        m_problem = QStringLiteral("the folder %1 cannot be made").arg(m_folder);
        return false;
    }
    auto lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/journal.lock"));
    lock->setStaleLockTime(0); // a window that was killed leaves its lock; its PID tells
    if (!lock->tryLock(0) && lock->error() == QLockFile::LockFailedError) {
        // A lock in this process's name that no window of this process holds was left by a
        // killed window whose number the system has handed on to us (Wine does this): stale.
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock->getLockInfo(&pid, &host, &application) &&
            pid == QCoreApplication::applicationPid() && host == QSysInfo::machineHostName() &&
            !heldHere().contains(m_folder)) {
            lock->removeStaleLockFile();
        }
    }
    if (!lock->isLocked() && !lock->tryLock(0)) {
        m_problem = lock->error() == QLockFile::LockFailedError
                        ? QStringLiteral("another Ostra12 window keeps the journal")
                        : QStringLiteral("the folder %1 cannot be written").arg(m_folder);
        return false;
    }
    m_lock = std::move(lock);
    heldHere().insert(m_folder);
    m_problem.clear();
    readLeftover();
    return true;
}

void ReportJournal::readLeftover()
{
    m_leftover = Leftover();
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = file.readAll();
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", start);
        if (end < 0) {
            m_leftover.lines.push_back(bytes.mid(start).toStdString());
            m_leftover.lastLineCut = true;
            break;
        }
        m_leftover.lines.push_back(bytes.mid(start, end - start).toStdString());
        start = end + 2;
    }
    const QFileInfo info(file);
    m_leftover.last = info.lastModified();
    m_leftover.first = info.birthTime().isValid() ? info.birthTime() : m_leftover.last;
}

void ReportJournal::append(const std::vector<std::string> &lines)
{
    if (m_lock == nullptr || lines.empty()) {
        return;
    }
    QByteArray bytes;
    for (const std::string &line : lines) {
        bytes.append(line.data(), qsizetype(line.size()));
        bytes.append("\r\n", 2);
    }
    QFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_problem = file.errorString();
        return;
    }
    const qint64 before = file.size();
    if (file.write(bytes) != bytes.size() || !syncToDisk(file)) {
        m_problem = whyFailed(file);
        file.resize(before); // no half transfer to join the next one's lines
        return;
    }
    m_problem.clear();
}

void ReportJournal::empty()
{
    if (m_lock == nullptr) {
        return;
    }
    // Removed, not cut to nothing, so that its next first line dates it afresh.
    if (QFile::exists(filePath()) && !QFile::remove(filePath())) {
        QFile file(filePath());
        if (!file.resize(0)) {
            m_problem = file.errorString();
        }
    }
    m_leftover = Leftover();
}

QString ReportJournal::setAside()
{
    const QDateTime now = QDateTime::currentDateTime();
    QString aside = m_folder + now.toString(QStringLiteral("'/journal-'yyyy-MM-dd-HHmmss'.txt'"));
    for (int n = 2; QFile::exists(aside); ++n) {
        aside = m_folder + now.toString(QStringLiteral("'/journal-'yyyy-MM-dd-HHmmss'-%1.txt'")).arg(n);
    }
    if (!QFile::rename(filePath(), aside)) {
        throw std::runtime_error(QStringLiteral("The unsaved lines could not be kept aside in %1.")
                                     .arg(aside)
                                     .toStdString());
    }
    m_leftover = Leftover();
    return aside;
}

} // namespace ostra
