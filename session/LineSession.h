#pragma once
// A receive session on one serial line: the port with its stored settings, the receive path,
// the reopening of a device that went away, and an account of the port for the status line.
//
//   OnComm (one per byte) -> receiveEvent -> on "END" decodeEndedBlock -> the transfer's records
//   wait -> at the end of the port's read: the keeper takes them -> recordsReceived
//
// The records of all the transfers of one read are delivered together, once: first to the
// keeper (what must hold them before anything shows them: the journal, the archive; it gives
// their lines out to be shown), then to whoever listens. A second device is a second session.

#include "BlockDecoder.h"
#include "CommControl.h"
#include "CommEvent.h"
#include "PortSettingsStore.h"
#include "ReceivePath.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QTimer;

namespace ostra {

// What became of one transfer.
struct TransferOutcome
{
    BlockVerdict verdict = BlockVerdict::Decoded;
    std::int64_t length = 0; // the block's bytes between "START" and "END"
};

// The records of one read of the port, with when and where they came.
struct ReceivedRecords
{
    std::vector<Record> records;
    qint64 receivedAtMs = 0; // UTC, milliseconds since the epoch
    QString port;            // "Com3"
};

// The line's counters as a person reads them, in the interface's language.
QString countersForPeople(const ReceiveCounters &counters);
// Why a transfer was rejected, in the interface's language.
QString verdictForPeople(BlockVerdict verdict, std::int64_t length);

// The port as the status line tells it.
struct PortStatus
{
    QString port;     // "Com3"
    QString device;   // where it leads: a comN link's target, or the device
    QString settings; // "9600,n,8,1"
    bool open = false;
    QString problem;         // why the port is not open, when it is not
    QString news;            // something the port did by itself, e.g. reopening
    QString choiceProblem;   // what of the operator's last choice was not taken, and why
    QString settingsProblem; // why the choice in force will not be remembered

    // "Com3 → /dev/ttyUSB0, 9600,n,8,1, open; …", in the interface's language.
    QString text() const;
};

class LineSession : public QObject
{
    Q_OBJECT

public:
    enum class WhenDeviceLost
    {
        WaitAndReopen, // the same device is opened again when it comes back
        Stop,          // the session ends: deviceLost is emitted and nothing more is tried
    };

    explicit LineSession(PortSettingsStore store = PortSettingsStore(),
                         WhenDeviceLost whenLost = WhenDeviceLost::WaitAndReopen,
                         QObject *parent = nullptr);
    ~LineSession() override;

    CommControl &port() { return *m_port; }
    const CommControl &port() const { return *m_port; }
    const ReceiveCounters &counters() const { return m_receivePath.counters(); }
    PortStatus status() const;

    // The stored port and rate, then storing them and opening the port. A port that does not
    // open throws Error; its reason stays in status() all the same.
    void loadSettingsAndOpen();
    // The operator's choice: a port number (0: none; `typedPort` is how it was written) and a
    // rate as typed. It closes the port; what is refused is said in status().
    void choose(int port, const QString &typedPort, const QString &typedRate);
    // Stores the choice in force and opens the port: a port that does not open throws Error.
    void storeSettingsAndOpen();

    // One OnComm event of the port: its byte goes to the framing. The caller runs
    // decodeEndedBlock() when the result says a block ended.
    CommEventResult receiveEvent();
    // Decodes the block that just ended; its records wait for the end of the read.
    TransferOutcome decodeEndedBlock();
    // Delivers what waits now, without waiting for the end of the read (a listener that stops).
    void deliverReceived();
    // Records decoded in this read wait to be delivered.
    bool recordsWaiting() const { return !m_received.empty(); }

    using Keeper = std::function<void(const ReceivedRecords &)>;
    // Called with each read's records before recordsReceived is emitted.
    void setKeeper(Keeper keeper) { m_keeper = std::move(keeper); }

signals:
    void recordsReceived(const ostra::ReceivedRecords &received);
    void statusChanged();
    // With WhenDeviceLost::Stop: the device went away and the session is over.
    void deviceLost(const QString &message);

private:
    template <typename Action> void trackingPortProblems(Action &&action);
    void onDeviceLost(const QString &message);
    void tryReopening();

    CommControl *m_port = nullptr;
    QTimer *m_reopen = nullptr; // looks for a device that went away to come back
    PortSettingsStore m_settingsStore;
    WhenDeviceLost m_whenLost;
    ReceivePath m_receivePath;
    std::vector<Record> m_received; // decoded in this read of the port, not yet delivered
    Keeper m_keeper;
    QString m_problem;
    QString m_news;
    QString m_choiceProblem;
    QString m_settingsProblem;
    bool m_transferCutOff = false; // the device went in the middle of a transfer
};

} // namespace ostra
