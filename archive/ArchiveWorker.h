#pragma once
// The archive's own thread. The window's records go to it as they are journalled; it adds them
// to the archive with its own connection (a Qt SQL connection belongs to the thread that opened
// it), so that the window's thread never waits for the archive's lock or its disk. Records the
// archive cannot take now wait in its backlog (see ArchiveBacklog) and are offered again every
// two seconds; at start it archives what an earlier run left waiting and every record of the
// journal that run left.
//
// ArchiveLink is the window's side: it starts the thread, hands the worker its calls and brings
// back what it says. Closing it lets the worker finish what was handed to it first.

#include "ArchiveBacklog.h"
#include "RecordArchive.h"

#include <QObject>
#include <QThread>

#include <vector>

class QTimer;

namespace ostra {

// What the status line says of the archive.
struct ArchiveState
{
    bool open = false;
    qint64 waiting = 0; // records not archived yet that could not be, in order
    QString problem;    // why, when not open or records wait
};

class ArchiveWorker : public QObject
{
    Q_OBJECT

public:
    // Records are archived as desk `desk`'s.
    ArchiveWorker(QString archivePath, QString backlogPath, const QString &desk);
    ~ArchiveWorker() override;

    // Opens the archive; archives what waits from an earlier run, then the records of
    // `journalled` (a journal's report) it lacks, as read from the file named `journalName`.
    void start(const QByteArray &journalled, const QString &journalName);
    void add(const std::vector<ArchiveEntry> &entries);
    // Notes an event in the archive's chain, after every record handed over before it; while
    // the archive cannot take it, it waits in the backlog's events file.
    void note(const ArchiveEvent &event);
    void setDesk(const QString &desk) { m_archive.setDesk(desk); }

signals:
    void keptAside(const QString &path);
    // Records were archived; `alreadyThere` of them were there before.
    void added(int alreadyThere);
    // Events went into the archive's chain.
    void noted();
    void stateChanged(bool open, qint64 waiting, const QString &problem);

private:
    bool ensureOpen();
    std::optional<int> addNow(const std::vector<ArchiveEntry> &entries);
    bool noteWaitingEvents();
    void retry();
    void tell();

    RecordArchive m_archive;
    ArchiveBacklog m_backlog;
    QTimer *m_retry = nullptr;
    QString m_toldKeptAside;
};

class ArchiveLink : public QObject
{
    Q_OBJECT

public:
    ArchiveLink(const QString &archivePath, const QString &backlogPath, const QString &desk,
                QObject *parent = nullptr);
    // Waits until the worker has done (or put in its backlog) everything it was handed.
    ~ArchiveLink() override;

    QString archivePath() const { return m_archivePath; }
    const ArchiveState &state() const { return m_state; }

    void start(const QByteArray &journalled, const QString &journalName);
    void add(std::vector<ArchiveEntry> entries);
    // Stamped now; goes in after every record handed over before it.
    void note(ArchiveEvent event);
    // The records handed over from now on are this desk's.
    void setDesk(const QString &desk);
    // Returns once the worker has done what it was handed before.
    void waitUntilDone();

signals:
    void keptAside(const QString &path);
    void added(int alreadyThere);
    void noted();
    void stateChanged();

private:
    QString m_archivePath;
    QThread m_thread;
    ArchiveWorker *m_worker = nullptr;
    ArchiveState m_state;
};

} // namespace ostra
