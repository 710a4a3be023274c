/*
 * Runs one serial line for a listener: it opens the port, gathers decoded records and puts states
 * and failures into words. On OnComm the listener calls receiveEvent() and, when blockEnded is
 * set, decodeEndedBlock(), which collects records in m_received; readDelivered then makes
 * deliverReceived() pass on the whole batch. Operator actions run through trackingPortProblems(),
 * which keeps m_problem and statusChanged in step. After a loss, m_reopen drives tryReopening()
 * until the port is open, its mapping has changed or the operator acts. choose() only sets values;
 * storeSettingsAndOpen() has to follow it.
 */
#include "LineSession.h"

#include "Error.h"
#include "Language.h"
#include "PortNames.h"
#include "PortSetup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

namespace ostra {
namespace {

// Where the port's device really is: the target of a comN link, or the device itself.
QString shownDevice(const QString &device)
{
    const QFileInfo info(device);
    return info.isSymLink() ? info.symLinkTarget() : device;
}

} // namespace

// The decoder's reasons for a rejected block, marked here for the translation.
[[maybe_unused]] constexpr const char *kRejectionReasons[] = {
    QT_TRANSLATE_NOOP("BlockVerdict", "not a whole number of 16-byte slots"),
    QT_TRANSLATE_NOOP("BlockVerdict", "too long"),
    QT_TRANSLATE_NOOP("BlockVerdict", "too short"),
};

QString countersForPeople(const ReceiveCounters &counters)
{
    if (!persianInterface()) {
        return QString::fromStdString(describeCounters(counters));
    }
    const auto number = [](std::uint64_t n) { return digitsForPeople(QString::number(n)); };
    QString text = QCoreApplication::translate("LineSession",
                                               "%1 bytes read, %2 transfers decoded, %3 lines, %4 "
                                               "blocks rejected")
                       .arg(number(counters.bytesReceived), number(counters.transfersDecoded()),
                            number(counters.linesProduced), number(counters.rejected()));
    // Why blocks were rejected, as the English account says it.
    QStringList reasons;
    // Relies on the BlockVerdict values running from 0 without gaps. Zero counts are skipped, so 2
    // blocks too long and 1 too short give two reasons, in enum order.
    for (std::size_t v = 0; v < kBlockVerdictCount; ++v) {
        const auto verdict = BlockVerdict(v);
        if (verdict != BlockVerdict::Decoded && counters.of(verdict) != 0) {
            // The reason text is itself the lookup key, so it must match an entry marked in
            // kRejectionReasons letter for letter; otherwise translate() returns the English text.
            reasons << number(counters.of(verdict)) + QLatin1Char(' ') +
                           QCoreApplication::translate("BlockVerdict", rejectionReason(verdict));
        }
    }
    if (!reasons.isEmpty()) {
        text += QStringLiteral(" (%1)").arg(reasons.join(QStringLiteral("، ")));
    }
    return text;
}

QString verdictForPeople(BlockVerdict verdict, std::int64_t length)
{
    if (!persianInterface()) {
        return QString::fromStdString(describeVerdict(verdict, length));
    }
    const QString bytes = digitsForPeople(QString::number(length));
    // The limits in these texts follow from the 16-byte slot: a header and 15 records are 16 × 16
    // = 256 bytes, a header and one record 2 × 16 = 32. So 40 bytes is no whole number of slots,
    // 272 is too long and 16 too short.
    switch (verdict) {
    case BlockVerdict::NotWholeSlots:
        return QCoreApplication::translate("LineSession",
                                           "%1 bytes is not a whole number of 16-byte slots")
            .arg(bytes);
    case BlockVerdict::TooLong:
        return QCoreApplication::translate(
                   "LineSession", "%1 bytes is too long (at most 256: a header and 15 records)")
            .arg(bytes);
    case BlockVerdict::TooShort:
        return QCoreApplication::translate(
                   "LineSession", "%1 bytes is too short (at least 32: a header and one record)")
            .arg(bytes);
    default:
        return QString::fromStdString(describeVerdict(verdict, length));
    }
}

QString PortStatus::text() const
{
    QString text;
    // An open port gives, for example, "Com3 → /dev/ttyUSB0, 9600,n,8,1, open". While it is
    // closed, a known problem takes the place of that whole sentence, so the problem text has to
    // name the port itself where that matters.
    if (open) {
        text = QCoreApplication::translate("LineSession", "%1 → %2, %3, open")
                   .arg(port, device, settings);
    } else if (!problem.isEmpty()) {
        text = problem;
    } else {
        text = QCoreApplication::translate("LineSession", "%1 → %2, %3, closed")
                   .arg(port, device, settings);
    }
    // These are added to whichever sentence was chosen above, since a refused choice can go with
    // an open port as well as a closed one.
    for (const QString &more : {news, choiceProblem}) {
        if (!more.isEmpty()) {
            text += QStringLiteral("; ") + more;
        }
    }
    if (!settingsProblem.isEmpty()) {
        text +=
            QCoreApplication::translate("LineSession", "; this choice will not be remembered: %1")
                .arg(settingsProblem);
    }
    return text;
}

LineSession::LineSession(PortSettingsStore store, WhenDeviceLost whenLost, QObject *parent)
    : QObject(parent), m_port(new CommControl(this)), m_reopen(new QTimer(this)),
      m_settingsStore(std::move(store)), m_whenLost(whenLost)
{
    // The timer repeats, so while it runs the device is looked for twice a second, the first time
    // half a second after the loss.
    m_reopen->setInterval(500);
    connect(m_reopen, &QTimer::timeout, this, &LineSession::tryReopening);
    connect(m_port, &CommControl::readDelivered, this, &LineSession::deliverReceived);
    connect(m_port, &CommControl::deviceLost, this, &LineSession::onDeviceLost);
}

LineSession::~LineSession() = default;

PortStatus LineSession::status() const
{
    PortStatus status;
    status.port = portLabel(m_port->CommPort());
    status.device = shownDevice(m_port->devicePath());
    status.settings = m_port->Settings();
    status.open = m_port->PortOpen();
    status.problem = m_problem;
    status.news = m_news;
    status.choiceProblem = m_choiceProblem;
    status.settingsProblem = m_settingsProblem;
    return status;
}

template <typename Action> void LineSession::trackingPortProblems(Action &&action)
{
    m_reopen->stop(); // the operator's action takes over from waiting for the device
    m_news.clear();
    try {
        action();
        m_problem.clear();
    } catch (const std::exception &e) {
        // The message is kept for status() and listeners are told before the exception goes on to
        // the caller. The reopen timer stays stopped, so a failed action is not tried again by
        // itself.
        m_problem = QString::fromStdString(e.what());
        emit statusChanged();
        throw;
    }
    emit statusChanged();
}

void LineSession::loadSettingsAndOpen()
{
    trackingPortProblems(
        [this] { m_settingsProblem = loadPortSettings(*m_port, m_settingsStore).problem; });
}

void LineSession::choose(int port, const QString &typedPort, const QString &typedRate)
{
    // This closes an open port and leaves it closed, whether or not the choice is taken.
    const PortChoiceRefusal refusal = applyPortChoice(*m_port, port, typedRate);
    if (!refusal.port.isEmpty()) {
        // A refused port hides a refused rate, so one reason is shown at a time. With no port
        // typed the refusal's own reason is used; otherwise the message gives the valid range,
        // Com1 to Com255.
        const QString why =
            typedPort.trimmed().isEmpty()
                ? refusal.port
                : QCoreApplication::translate("LineSession", "not a port name from %1")
                      .arg(portRangeText());
        m_choiceProblem =
            QCoreApplication::translate("LineSession", "the port \"%1\" was not taken (%2)")
                .arg(typedPort, why);
    } else if (!refusal.rate.isEmpty()) {
        m_choiceProblem =
            QCoreApplication::translate("LineSession", "the rate \"%1\" was not taken (%2)")
                .arg(typedRate, refusal.rate);
    } else {
        m_choiceProblem.clear();
    }
}

void LineSession::storeSettingsAndOpen()
{
    trackingPortProblems(
        [this] { m_settingsProblem = storeSettingsAndOpenPort(*m_port, m_settingsStore).problem; });
}

CommEventResult LineSession::receiveEvent()
{
    return receiveCommEvent(*m_port, m_receivePath);
}

TransferOutcome LineSession::decodeEndedBlock()
{
    TransferOutcome outcome;
    // The records wait in m_received until readDelivered, so several blocks ended within one read
    // go out together.
    outcome.verdict = m_receivePath.decodeEndedBlock(m_received);
    outcome.length = m_receivePath.lastBlockLength();
    return outcome;
}

void LineSession::deliverReceived()
{
    // A read that completed no record, such as the middle of a transfer, passes nothing on.
    if (m_received.empty()) {
        return;
    }
    ReceivedRecords received;
    // The swap empties m_received before the keeper or a slot runs, so what they set off starts a
    // new batch and cannot deliver these records twice.
    received.records.swap(m_received);
    received.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    received.port = portLabel(m_port->CommPort());
    // The keeper comes before the signal: listeners hear of records after it has had them, and if
    // it throws they do not hear of them at all.
    if (m_keeper) {
        m_keeper(received);
    }
    emit recordsReceived(received);
}

void LineSession::onDeviceLost(const QString &message)
{
    // Noted at the moment of the loss, because startNewTransfer() later drops the unfinished
    // transfer; tryReopening() needs the answer for its news.
    m_transferCutOff = m_receivePath.transferUnderWay();
    // In this mode the loss is final: no status change, no timer, just the signal with the
    // message.
    if (m_whenLost == WhenDeviceLost::Stop) {
        emit deviceLost(m_transferCutOff
                            ? QCoreApplication::translate("LineSession",
                                                          "%1; the transfer under way was cut off")
                                  .arg(message)
                            : message);
        return;
    }
    // The news first, the port and its device after: a status line too narrow for it all cuts
    // the path, not what happened.
    const QString lost =
        m_transferCutOff
            ? QCoreApplication::translate(
                  "LineSession",
                  "the device went away in the middle of a transfer: send that transfer again "
                  "from the device once it is back; it is opened again when it comes back, or by "
                  "Set Port (%1 → %2)")
            : QCoreApplication::translate("LineSession",
                                          "the device went away; it is opened again when it comes "
                                          "back, or by Set Port (%1 → %2)");
    m_problem = lost.arg(portLabel(m_port->CommPort()), shownDevice(m_port->devicePath()));
    m_news.clear();
    emit statusChanged();
    // Runs until tryReopening() stops it or trackingPortProblems() does for an operator action.
    m_reopen->start();
}

void LineSession::tryReopening()
{
    // Only the device that went away, and only when it is there again: a missing one is looked
    // for quietly. A Com port that now leads elsewhere (its link removed or pointed at another
    // device) is the operator's to open, with Set Port.
    if (m_port->PortOpen()) {
        m_reopen->stop();
        return;
    }
    // Both the device path and the link's target are compared, so com1 pointed from one adapter to
    // another counts as a change even though its own path is the same. The timer stops for good
    // then: putting the link back does not resume the search.
    const PortMapping now = m_port->currentMapping();
    if (now != m_port->openedMapping()) {
        m_reopen->stop();
        m_problem =
            QCoreApplication::translate(
                "LineSession",
                "the device went away, and %1 now leads elsewhere; it is not opened until you "
                "press Set Port (it led to %2, now to %3)")
                .arg(portLabel(m_port->CommPort()), m_port->openedMapping().text(), now.text());
        emit statusChanged();
        return;
    }
    if (!deviceIsPresent(m_port->devicePath())) {
        return;
    }
    try {
        // A failure leaves m_problem and the timer as they are, so the operator keeps reading the
        // loss message and the next attempt comes in 500 ms.
        m_port->setPortOpen(true);
    } catch (const std::exception &) {
        return; // not ready yet; the next look may find it
    }
    m_reopen->stop();
    // A new session of the line: what was cut off by the unplug is not joined to what follows.
    m_receivePath.startNewTransfer();
    m_problem.clear();
    m_news = m_transferCutOff
                 ? QCoreApplication::translate("LineSession",
                                               "the device came back and was opened again; send "
                                               "the transfer it cut off again from the device")
                 : QCoreApplication::translate("LineSession",
                                               "the device came back and was opened again");
    // Cleared after the news has used it, so that the mark does not outlast this reopening.
    m_transferCutOff = false;
    emit statusChanged();
}

} // namespace ostra
