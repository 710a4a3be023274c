#include "ReportJournal.h"

#include "OutputFile.h"

#include "Error.h"

#include "PlatformFiles.h"
#include "StandardFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

#include <stdexcept>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace ostra {
namespace {

// A journal is a report: text lines ending in CR LF. One whose start holds a NUL byte, or no line
// end in its first 4 KiB, is something else (a damaged disk block, a file put there by mistake).
constexpr qint64 kLookedAtForDamage = 4096;

bool looksLikeAReport(QFile &file)
{
    const QByteArray start = file.read(kLookedAtForDamage);
    file.seek(0);
    if (start.contains('\0')) {
        return false;
    }
    return start.size() < kLookedAtForDamage || start.contains("\r\n");
}

bool ownedByThisUser(const QFileInfo &info)
{
#ifdef Q_OS_WIN
    Q_UNUSED(info);
    return true;
#else
    return info.ownerId() == ::getuid();
#endif
}

// Writes `bytes` as the whole of `path` in one step: a new file beside it, flushed to disk, then
// renamed over it.
Outcome<void> replaceWhole(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    QFile file;
    const Outcome<void> opened = openRegularFile(
        file, temporary, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    if (!opened) {
        return opened;
    }
    if (file.write(bytes) != bytes.size() || !syncToDisk(file)) {
        const QString why = whyFailed(file);
        file.close();
        QFile::remove(temporary);
        return Outcome<void>::failed(why);
    }
    file.close();
    if (!replaceFile(temporary, path)) {
        const QString why = lastSystemError();
        QFile::remove(temporary);
        return Outcome<void>::failed(why);
    }
    syncFolder(QFileInfo(path).absolutePath());
    return {};
}

} // namespace

ReportJournal::ReportJournal(QString folder) : m_folder(std::move(folder)) {}

ReportJournal::~ReportJournal()
{
    closeFile();
}

QString ReportJournal::defaultFolder()
{
    return stateFolder();
}

QString ReportJournal::filePath() const
{
    return m_folder + QStringLiteral("/journal.txt");
}
QString ReportJournal::markPath() const
{
    return m_folder + QStringLiteral("/journal.saved");
}

bool ReportJournal::open()
{
    // A report saved or exported onto the journal would be lost with it at the next clear.
    for (const QString &own :
         {filePath(), markPath(), m_folder + QStringLiteral("/journal.lock")}) {
        protectFromOutput(own);
    }
    if (!QDir().mkpath(m_folder)) {
        m_problem = QCoreApplication::translate("ReportJournal", "the folder %1 cannot be made")
                        .arg(m_folder);
        return false;
    }
    // Held by the system for this window and dropped with it, however it ends.
    auto lock = std::make_unique<ExclusiveFileLock>(m_folder + QStringLiteral("/journal.lock"));
    const ExclusiveFileLock::Result locked = lock->tryLock();
    if (locked != ExclusiveFileLock::Result::Locked) {
        m_problem =
            locked == ExclusiveFileLock::Result::HeldElsewhere
                ? QCoreApplication::translate("ReportJournal",
                                              "another Ostra12 window keeps the journal")
                : QCoreApplication::translate("ReportJournal", "the folder %1 cannot be written")
                      .arg(m_folder);
        return false;
    }
    m_lock = std::move(lock);
    m_problem.clear();
    keepAsideIfDamaged();
    readLeftover();
    if (!m_leftover.hasUnsavedLines()) {
        discard(); // all of it was saved: the new report starts empty
    }
    return true;
}

QString ReportJournal::asideName(const QString &kind) const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem = m_folder + now.toString(QStringLiteral("'/journal-'yyyy-MM-dd-HHmmss"));
    QString aside = stem + kind + QStringLiteral(".txt");
    for (int n = 2; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n) {
        aside = stem + QStringLiteral("-%1").arg(n) + kind + QStringLiteral(".txt");
    }
    return aside;
}

void ReportJournal::keepAsideIfDamaged()
{
    m_damagedAside.clear();
    const QFileInfo info(filePath());
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    bool damaged = info.isSymLink() || !info.isFile() || !ownedByThisUser(info);
    if (!damaged) {
        QFile file;
        damaged =
            !openRegularFile(file, filePath(), QIODevice::ReadOnly) || !looksLikeAReport(file);
    }
    if (!damaged) {
        return;
    }
    // rename() moves a link or a FIFO itself, never what it leads to.
    const QString aside = asideName(QStringLiteral(".damaged"));
    if (QFile::rename(filePath(), aside)) {
        m_damagedAside = aside;
        removeMark();
    } else {
        m_problem = QCoreApplication::translate("ReportJournal",
                                                "%1 is not a report and cannot be moved aside")
                        .arg(QDir::toNativeSeparators(filePath()));
    }
}

void ReportJournal::readLeftover()
{
    m_leftover = Leftover();
    QFile file;
    if (!openRegularFile(file, filePath(), QIODevice::ReadOnly)) {
        return;
    }
    m_leftover.report = file.readAll();
    const QByteArray &report = m_leftover.report;
    const QFileInfo info(filePath());
    file.close();

    qint64 saved = 0;
    QFile mark;
    if (openRegularFile(mark, markPath(), QIODevice::ReadOnly)) {
        bool number = false;
        saved = mark.read(32).trimmed().toLongLong(&number);
        // A mark that does not fall on a line end of this journal is not trusted: every line
        // then counts as unsaved, which loses nothing.
        if (!number || saved < 0 || saved > report.size() ||
            (saved > 0 && report.mid(saved - 2, 2) != "\r\n")) {
            saved = 0;
        }
        m_leftover.first = QFileInfo(markPath()).lastModified();
    }
    const qint64 ends = report.count("\r\n");
    m_leftover.lastLineCut = !report.isEmpty() && !report.endsWith("\r\n");
    m_leftover.lines = ends + (m_leftover.lastLineCut ? 1 : 0);
    const qint64 savedLines = QByteArrayView(report).first(saved).count("\r\n");
    m_leftover.unsavedLines = m_leftover.lines - savedLines;
    const qsizetype lastStart =
        report.lastIndexOf("\r\n", m_leftover.lastLineCut ? report.size() : report.size() - 3);
    m_leftover.lastLine = report.mid(lastStart < 0 ? 0 : lastStart + 2);
    if (m_leftover.lastLine.endsWith("\r\n")) {
        m_leftover.lastLine.chop(2);
    }
    m_leftover.last = info.lastModified();
    if (!m_leftover.first.isValid()) {
        m_leftover.first = info.birthTime().isValid() ? info.birthTime() : m_leftover.last;
    }
}

bool ReportJournal::openForAppending()
{
    if (m_file != nullptr && m_file->isOpen()) {
        return true;
    }
    m_file = std::make_unique<QFile>();
    const Outcome<void> opened = openRegularFile(
        *m_file, filePath(), QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    if (!opened) {
        m_problem =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(filePath()), opened.problem);
        m_file.reset();
        return false;
    }
    return true;
}

void ReportJournal::closeFile()
{
    if (m_file != nullptr) {
        m_file->close();
        m_file.reset();
    }
}

bool ReportJournal::append(const QByteArray &lines)
{
    return writeLines(lines, true);
}

bool ReportJournal::write(const QByteArray &lines)
{
    return writeLines(lines, false);
}

bool ReportJournal::writeLines(const QByteArray &lines, bool synced)
{
    if (m_lock == nullptr) {
        return false;
    }
    if (lines.isEmpty()) {
        return m_problem.isEmpty();
    }
    if (!openForAppending()) {
        return false;
    }
    const qint64 before = m_file->size();
    if (m_file->write(lines) != lines.size() || (synced && !syncToDisk(*m_file))) {
        m_problem = whyFailed(*m_file);
        // No part of these lines stays to be joined to the next write's.
        m_file->unsetError();
        m_file->resize(before);
        closeFile();
        return false;
    }
    m_problem.clear();
    return true;
}

bool ReportJournal::syncInBackground()
{
    if (m_file == nullptr || !m_file->isOpen() || m_sync.inFlight()) {
        return false;
    }
    const Outcome<void> started = m_sync.start(*m_file);
    if (!started) {
        m_problem = started.problem;
        return false;
    }
    return true;
}

std::optional<bool> ReportJournal::takeSyncEnd()
{
    const std::optional<Outcome<void>> ended = m_sync.takeEnded();
    if (!ended) {
        return std::nullopt;
    }
    return syncEnded(*ended);
}

bool ReportJournal::waitSynced()
{
    return syncEnded(m_sync.waitEnded());
}

bool ReportJournal::syncEnded(const Outcome<void> &outcome)
{
    if (!outcome) {
        m_problem = outcome.problem;
        closeFile(); // opened afresh for the next lines
    }
    return bool(outcome);
}

bool ReportJournal::rewrite(const QByteArray &report)
{
    if (m_lock == nullptr) {
        return false;
    }
    closeFile();
    // The mark counts the bytes that were saved. When the new content begins with those very
    // bytes (an operator typed after a save, below the saved lines), they stay saved and the
    // mark, with its time, stands; otherwise the saved part itself was edited, and no line
    // counts as saved, which loses nothing.
    bool markStands = false;
    QFile mark;
    if (openRegularFile(mark, markPath(), QIODevice::ReadOnly)) {
        bool number = false;
        const qint64 saved = mark.read(32).trimmed().toLongLong(&number);
        QFile old;
        if (number && saved > 0 && saved <= report.size() &&
            openRegularFile(old, filePath(), QIODevice::ReadOnly)) {
            markStands = old.read(saved) == QByteArrayView(report).first(saved);
        }
    }
    mark.close();
    if (!markStands) {
        removeMark();
    }
    if (report.isEmpty()) {
        QFile::remove(filePath());
        m_problem.clear();
        return true;
    }
    const Outcome<void> replaced = replaceWhole(filePath(), report);
    if (!replaced) {
        m_problem = replaced.problem;
        return false;
    }
    m_problem.clear();
    return true;
}

bool ReportJournal::markSaved(const QByteArray &report)
{
    if (m_lock == nullptr) {
        return false;
    }
    if (!report.isNull() && !rewrite(report)) {
        return false;
    }
    closeFile();
    const qint64 size = QFileInfo(filePath()).size();
    if (size == 0) {
        discard();
        return true;
    }
    return writeMark(size);
}

bool ReportJournal::writeMark(qint64 savedBytes)
{
    const Outcome<void> replaced = replaceWhole(markPath(), QByteArray::number(savedBytes) + '\n');
    if (!replaced) {
        m_problem = replaced.problem;
        return false;
    }
    return true;
}

void ReportJournal::removeMark()
{
    if (QFileInfo(markPath()).exists() || QFileInfo(markPath()).isSymLink()) {
        QFile::remove(markPath());
    }
}

void ReportJournal::discard()
{
    if (m_lock == nullptr) {
        return;
    }
    closeFile();
    // The mark goes first: a mark left without its journal must never count a later one saved.
    removeMark();
    // Removed, not cut to nothing, so that its next first line dates it afresh.
    if (QFileInfo::exists(filePath()) && !QFile::remove(filePath())) {
        QFile file(filePath());
        if (!file.resize(0)) {
            m_problem = file.errorString();
        }
    }
    m_leftover = Leftover();
}

QString ReportJournal::setAside()
{
    closeFile();
    const QString aside = asideName(QString());
    if (!QFile::rename(filePath(), aside)) {
        throw Error(QCoreApplication::translate("ReportJournal",
                                                "The unsaved lines could not be kept aside in %1.")
                        .arg(aside));
    }
    removeMark();
    m_leftover = Leftover();
    return aside;
}

} // namespace ostra
