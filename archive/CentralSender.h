#pragma once
// Feeds the central archive from a desk's own archive, on a thread of its own with its own two
// connections, so that neither the window nor the desk's archive ever waits for the network.
// Records go oldest first (in the order the desk archived them), in batches each kept whole or
// not at all; how far it got is kept in a small file beside the journal, so that after a restart
// it says at once how many records wait. When the centre cannot be reached the desk goes on
// receiving and archiving; the sender tries again every few seconds and catches up by itself.

#include "CentralArchive.h"
#include "RecordArchive.h"

#include <QObject>
#include <QThread>

#include <memory>

class QTimer;

namespace ostra {

// What the status line says of the central archive.
struct CentralState
{
    bool reachable = true;
    qint64 waiting = 0;            // records of this desk the centre does not have yet
    qint64 unreachableSinceMs = 0; // UTC, ms since 1970; 0 while reachable
    QString problem;               // why not, libpq's words
};

class CentralSender : public QObject
{
    Q_OBJECT

public:
    CentralSender(QString localPath, QString connection, QString desk, QString progressPath);
    ~CentralSender() override;

    void start();
    // Sends what waits now.
    void send();

signals:
    void stateChanged(bool reachable, qint64 waiting, qint64 sinceMs, const QString &problem);

private:
    void unreachable(const QString &why);
    void keepProgress();

    RecordArchive m_local;
    QString m_connection;
    QString m_desk;
    QString m_progressPath;
    std::unique_ptr<CentralArchive> m_central;
    QTimer *m_retry = nullptr;
    qint64 m_sentUpTo = -1; // the last local id the centre holds; -1 until it is known
    qint64 m_unreachableSinceMs = 0;
};

class CentralLink : public QObject
{
    Q_OBJECT

public:
    CentralLink(const QString &localPath, const QString &connection, const QString &desk,
                const QString &progressPath, QObject *parent = nullptr);
    ~CentralLink() override;

    const CentralState &state() const { return m_state; }
    // Records were archived at the desk: they go now rather than at the next try.
    void wake();
    // Returns once the sender has done what it was handed before.
    void waitUntilDone();

signals:
    void stateChanged();

private:
    QThread m_thread;
    CentralSender *m_sender = nullptr;
    CentralState m_state;
};

} // namespace ostra
