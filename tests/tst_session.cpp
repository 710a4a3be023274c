// The line session apart from any window: what a second device on another port needs, and the
// order in which a read's records reach the disk and the view.

#include "LineSession.h"
#include "SerialTestSupport.h"
#include "TransferMaker.h"

#include <QSignalSpy>
#include <QTest>

// Lets a PortStatus travel through the test table as a column type. The macro has to stand outside
// any namespace and ahead of the first use of the type there.
Q_DECLARE_METATYPE(ostra::PortStatus)

using namespace ostra;
using namespace ostra::test;

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void twoSessionsKeepTheirPortsApart();
    void aReadIsKeptThenShownOnce();
    void aStoppingSessionEndsWhenTheDeviceGoes();
    void statusText_data();
    void statusText();
};

namespace {

// The records' lines, numbered from 1, as a report of them would hold.
std::vector<std::string> linesOf(const std::vector<ReceivedRecords> &deliveries)
{
    std::vector<std::string> lines;
    for (const ReceivedRecords &received : deliveries) {
        for (const Record &record : received.records) {
            // The number runs on over the deliveries, so the lines come out the same however the
            // reads happened to divide the records: three and one give 1 to 4, just as four at
            // once do.
            lines.push_back(formatReportLine(record, std::int64_t(lines.size()) + 1));
        }
    }
    return lines;
}

// Works out what a session should deliver by sending the bytes one at a time through a ReceivePath
// without a port and decoding whenever it reports an ended block. The records are wrapped as one
// delivery with an empty port name, since linesOf looks at nothing but the records.
std::vector<std::string> expectedLines(const std::string &transfers)
{
    ReceivePath path;
    std::vector<Record> records;
    for (const char &byte : transfers) {
        if (path.receive(std::string_view(&byte, 1))) {
            path.decodeEndedBlock(records);
        }
    }
    return linesOf({ReceivedRecords{records, 0, QString()}});
}

void openOn(LineSession &session, int port)
{
    session.port().setCommPort(qint16(port));
    session.port().setPortOpen(true);
}

} // namespace

void TestSession::twoSessionsKeepTheirPortsApart()
{
    // Declared first and so destroyed last: the private settings outlive the sessions, and the
    // terminals outlive them too.
    PrivateSettingsFolder folder;
    auto lineA = linkedPseudoTerminal(3);
    auto lineB = linkedPseudoTerminal(4);
    LineSession a;
    LineSession b;
    std::vector<ReceivedRecords> gotA;
    std::vector<ReceivedRecords> gotB;
    for (auto [session, got] : {std::pair{&a, &gotA}, std::pair{&b, &gotB}}) {
        // The pointers are copied into the lambdas by name, since structured bindings cannot be
        // captured directly in C++17 and the loop variables are gone when the signals arrive.
        connect(&session->port(), &CommControl::OnComm, session, [session = session] {
            if (session->receiveEvent().blockEnded) {
                session->decodeEndedBlock();
            }
        });
        connect(session, &LineSession::recordsReceived, session,
                [got = got](const ReceivedRecords &received) { got->push_back(received); });
    }
    openOn(a, 3);
    openOn(b, 4);

    TransferMaker maker(7);
    const std::string toA = maker.transfer(3) + maker.transfer(1);
    const std::string toB = maker.transfer(15);
    lineA->write(toA);
    lineB->write(toB);
    // Waits for the number of lines and not of deliveries, because one transfer may arrive in
    // several reads. The wait also runs the event loop that brings the data in.
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(gotA).size(), size_t(4), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(gotB).size(), size_t(15), 5000);

    QCOMPARE(linesOf(gotA), expectedLines(toA));
    QCOMPARE(linesOf(gotB), expectedLines(toB));
    QCOMPARE(gotA.front().port, QStringLiteral("Com3"));
    QCOMPARE(gotB.front().port, QStringLiteral("Com4"));
    // Two transfers on one line and one on the other: a counter shared by the sessions would show
    // 3 in both.
    QCOMPARE(a.counters().transfersDecoded(), 2u);
    QCOMPARE(b.counters().transfersDecoded(), 1u);
}

void TestSession::aReadIsKeptThenShownOnce()
{
    PrivateSettingsFolder folder;
    auto line = linkedPseudoTerminal(5);
    LineSession session;
    QStringList order;
    std::size_t kept = 0;
    // Keeper and signal write into the same list, so their order can be read from it afterwards.
    session.setKeeper([&](const ReceivedRecords &received) {
        order << QStringLiteral("keep");
        kept += received.records.size();
    });
    connect(&session, &LineSession::recordsReceived, this, [&](const ReceivedRecords &received) {
        order << QStringLiteral("show %1").arg(received.records.size());
    });
    connect(&session.port(), &CommControl::OnComm, this, [&] {
        if (session.receiveEvent().blockEnded) {
            session.decodeEndedBlock();
        }
    });
    openOn(session, 5);

    // Three transfers written at once come in one read or a few: each read's records are kept,
    // then shown, once.
    TransferMaker maker(11);
    line->write(maker.transfer(2) + maker.transfer(4) + maker.transfer(1));
    QTRY_COMPARE_WITH_TIMEOUT(kept, size_t(7), 5000);
    // The list must fall into pairs of "keep" and "show"; an odd length means that a read was kept
    // without being shown, or shown twice.
    QCOMPARE(order.size() % 2, 0);
    int shown = 0;
    for (int i = 0; i < order.size(); i += 2) {
        QCOMPARE(order[i], QStringLiteral("keep"));
        QVERIFY2(order[i + 1].startsWith(QLatin1String("show ")), qPrintable(order.join(',')));
        // Skips the five characters of "show ", so "show 4" adds 4. The sum must be 2 + 4 + 1,
        // however the reads were divided.
        shown += order[i + 1].mid(5).toInt();
    }
    QCOMPARE(shown, 7);
}

void TestSession::aStoppingSessionEndsWhenTheDeviceGoes()
{
    PrivateSettingsFolder folder;
    auto line = linkedPseudoTerminal(6);
    LineSession session(PortSettingsStore(), LineSession::WhenDeviceLost::Stop);
    QSignalSpy lost(&session, &LineSession::deviceLost);
    QSignalSpy status(&session, &LineSession::statusChanged);
    // Opened after both spies are in place, so a status change sent by the opening itself would be
    // counted below as well.
    openOn(session, 6);
    line.reset(); // the other end goes away
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QVERIFY(!session.port().PortOpen());
    QTest::qWait(1200); // longer than the waiting session's look for the device
    QCOMPARE(status.count(), 0);
    // Checked again after the wait: the loss is reported once and not repeated while the device
    // stays away.
    QCOMPARE(lost.count(), 1);
}

void TestSession::statusText_data()
{
    QTest::addColumn<PortStatus>("status");
    QTest::addColumn<QString>("text");
    PortStatus open;
    open.port = QStringLiteral("Com3");
    open.device = QStringLiteral("/dev/ttyUSB0");
    open.settings = QStringLiteral("9600,n,8,1");
    open.open = true;
    QTest::newRow("open") << open << QStringLiteral("Com3 → /dev/ttyUSB0, 9600,n,8,1, open");
    // The rows are built by copying: closed differs from open in one field, and failed adds its
    // three problems to closed, so a changed text points at the field that caused it.
    PortStatus closed = open;
    closed.open = false;
    QTest::newRow("closed") << closed << QStringLiteral("Com3 → /dev/ttyUSB0, 9600,n,8,1, closed");
    PortStatus failed = closed;
    failed.problem = QStringLiteral("Com3 → /dev/ttyUSB0: permission denied");
    failed.choiceProblem = QStringLiteral("the rate \"96OO\" was not taken (not a number)");
    failed.settingsProblem = QStringLiteral("read-only folder");
    // A problem takes the place of the device, settings and state, since it names the device
    // itself. The refused choice and the reason for not remembering follow, parted by semicolons.
    QTest::newRow("problem, refused choice, not remembered")
        << failed
        << QStringLiteral("Com3 → /dev/ttyUSB0: permission denied; the rate \"96OO\" was not taken "
                          "(not a number); this choice will not be remembered: read-only folder");
    // News comes after the usual text and does not replace it.
    PortStatus back = open;
    back.news = QStringLiteral("the device came back and was opened again");
    QTest::newRow("reopened") << back
                              << QStringLiteral("Com3 → /dev/ttyUSB0, 9600,n,8,1, open; the "
                                                "device came back and was opened again");
}

void TestSession::statusText()
{
    QFETCH(PortStatus, status);
    QFETCH(QString, text);
    QCOMPARE(status.text(), text);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
