// CommControl on real pseudo-terminals.

#include "CommControl.h"
#include "Error.h"
#include "RealConditions.h"
#include "SerialTestSupport.h"
#include "TestFiles.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Qt Test data columns store their values in a QVariant. This registration lets
// lineErrorEvents_data use LineErrorCounts as a column type and QFETCH read it back.
Q_DECLARE_METATYPE(ostra::LineErrorCounts)

using namespace ostra;
using ostra::test::BackgroundWriter;
using ostra::test::linkedPseudoTerminal;
using ostra::test::PrivateSettingsFolder;

namespace {

// Collects what each OnComm brings, reading the input once per event as the window does.
struct Receiver
{
    // The lambda captures this, so a Receiver has to stay at its address while com can still emit
    // OnComm. The tests create it after opening the port but before writing any byte, so it misses
    // no event.
    explicit Receiver(CommControl &com) : com(com)
    {
        QObject::connect(&com, &CommControl::OnComm, [this] {
            events.append(this->com.CommEvent());
            if (this->com.CommEvent() == kCommEventReceive) {
                const QByteArray read = this->com.Input();
                reads.append(read);
                // Counts reads that did not bring exactly one byte. An empty read would leave no
                // trace in reads, and a read of two would look like two correct ones there, so the
                // tests check this counter as well as the bytes.
                if (read.size() != 1) {
                    ++oddReads;
                }
            }
        });
    }
    CommControl &com;
    QList<qint16> events;
    QByteArray reads;
    int oddReads = 0;
};

// Runs the action and returns the text of the Error it throws, or an empty string when it throws
// none. An action that wrongly succeeds therefore fails the text comparison in the calling test.
// Exceptions of other types pass through to Qt Test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestCommControl : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every test function and every data row, so Com links
    // changed by one row are not seen by the next.
    void init() { m_settings = std::make_unique<PrivateSettingsFolder>(); }
    void cleanup() { m_settings.reset(); }

    void initialValues()
    {
        CommControl com;
        QCOMPARE(com.CommPort(), qint16(1));
        QCOMPARE(com.Settings(), QStringLiteral("9600,n,8,1"));
        QVERIFY(!com.PortOpen());
        QVERIFY(com.Input().isEmpty());
    }

    void oneEventPerByteInOrder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray everyValue;
        for (int i = 0; i < 256; ++i) {
            everyValue.append(char(i));
        }
        QByteArray burst;
        // Multiplying by the odd number 7 makes each run of 256 bytes hold every value once, and i
        // / 256 shifts each run by one: byte 0 is 0, byte 256 is 1792 + 1, which masks to 1. No
        // two of the 256 runs are equal, so a lost, repeated or swapped run shows in the
        // comparison.
        for (int i = 0; i < 64 * 1024; ++i) {
            burst.append(char((i * 7 + i / 256) & 0xFF));
        }
        // Zero bytes must count as data, not as the end of a string, so the row gives an explicit
        // length instead of a literal.
        QTest::newRow("zero bytes") << QByteArray(5, '\0');
        QTest::newRow("every byte value") << everyValue;
        QTest::newRow("64 KiB burst") << burst;
    }
    void oneEventPerByteInOrder()
    {
        QFETCH(QByteArray, bytes);
        auto line = linkedPseudoTerminal(2);
        CommControl com;
        com.setCommPort(2);
        com.setPortOpen(true);
        QVERIFY(com.PortOpen());
        Receiver receiver(com);
        // The burst is larger than a pseudo-terminal buffers. Written from this thread it could
        // block before the event loop gets to run and drain the line, so another thread writes
        // while QTRY_COMPARE processes events here.
        BackgroundWriter writer(*line, bytes.toStdString());
        QTRY_COMPARE_WITH_TIMEOUT(receiver.reads.size(), bytes.size(), 10000);
        QTRY_VERIFY(writer.finished()); // the flag is set just after its last write returns
        QCOMPARE(receiver.reads, bytes);
        QCOMPARE(receiver.oddReads, 0);
        QCOMPARE(receiver.events.count(kCommEventReceive), bytes.size());
        // Together with the count of receive events before it, this shows that no event of another
        // kind came in between.
        QCOMPARE(receiver.events.size(), bytes.size());
    }

    // A device that writes a byte at a time: every byte still comes as its own event, in order,
    // the last one too with nothing after it, but the port hands them over gathered, a few reads
    // for many bytes (each read was a wake of the event loop).
    void aTrickleIsGathered_data()
    {
        QTest::addColumn<int>("gapMicroseconds");
        QTest::addColumn<int>("bytes");
        // The gaps are the time one byte takes on a real line with 10 bits per byte (start, eight
        // data, stop): 10 / 38400 s is about 260 microseconds and 10 / 9600 s about 1042. Both
        // rows last roughly 80 ms in total.
        QTest::newRow("38400 baud") << 260 << 300;
        QTest::newRow("9600 baud") << 1042 << 80;
    }
    void aTrickleIsGathered()
    {
        QFETCH(int, gapMicroseconds);
        QFETCH(int, bytes);
        auto line = linkedPseudoTerminal(2);
        CommControl com;
        com.setCommPort(2);
        com.setPortOpen(true);
        Receiver receiver(com);
        // Counts deliveries by the port, while Receiver counts bytes. The test compares the two to
        // see how many bytes came per delivery.
        QSignalSpy reads(&com, &CommControl::readDelivered);
        QByteArray sent;
        for (int i = 0; i < bytes; ++i) {
            sent.append(char('A' + i % 26));
        }
        // The thread uses sent, line and gapMicroseconds by reference, so it is joined before the
        // first check: a failing QCOMPARE returns from the function at once, and destroying a
        // std::thread that is still joinable ends the program.
        std::thread device([&] {
            auto due = std::chrono::steady_clock::now();
            for (const char byte : sent) {
                line->write(std::string_view(&byte, 1));
                // The next due time is counted from the previous due time, not from now. A sleep
                // that overshoots is made up by the following bytes, so the average rate stays
                // that of the row.
                due += std::chrono::microseconds(gapMicroseconds);
                std::this_thread::sleep_until(due);
            }
        });
        // An event loop that sleeps until something happens, as the window's does (QTRY's waits
        // sleep between looks, and gather bytes themselves).
        QEventLoop loop;
        // Having loop as the context object ends this connection when loop is destroyed, so the
        // lambda cannot call quit on a dead object.
        connect(&com, &CommControl::readDelivered, &loop, [&] {
            if (receiver.reads.size() >= bytes) {
                loop.quit();
            }
        });
        // Upper limit for the wait: if a byte is lost, the loop still ends after 10 s and the
        // comparisons below report it instead of the test hanging.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        device.join();
        QCOMPARE(receiver.reads, sent);
        QCOMPARE(receiver.oddReads, 0);
        // At least four bytes per delivery on average: at most 75 deliveries for 300 bytes and 20
        // for 80. Gathering for 8 ms over about 80 ms would need around ten, which leaves room for
        // a busy machine.
        QVERIFY2(reads.size() <= bytes / 4,
                 qPrintable(QStringLiteral("%1 reads for %2 bytes").arg(reads.size()).arg(bytes)));
    }

    // The device goes away while a byte waits in a gathering: the byte still comes, before the
    // device's loss.
    void aGatheredByteOutlivesTheDevice()
    {
        auto line = linkedPseudoTerminal(2);
        CommControl com;
        com.setCommPort(2);
        com.setPortOpen(true);
        Receiver receiver(com);
        // On as soon as "S" is handed over (QTRY looks only every 50 ms, after the gathering).
        QEventLoop handedOver;
        connect(&com, &CommControl::readDelivered, &handedOver, &QEventLoop::quit);
        // Ends the wait if "S" does not arrive, so that the next comparison fails rather than the
        // loop running on.
        QTimer::singleShot(5000, &handedOver, &QEventLoop::quit);
        line->write("S");
        handedOver.exec();
        QCOMPARE(receiver.reads, QByteArray("S")); // a trickle: the port gathers for 8 ms
        line->write("T");
        // The wait has to be long enough for the port to read "T" but shorter than the 8 ms
        // gathering, or "T" would be delivered before the line closes and the case would not be
        // tested.
        QTest::qWait(2); // the port reads it and keeps it
        line->close();   // the adapter is pulled out
        QTRY_COMPARE_WITH_TIMEOUT(receiver.events.count(kCommEventDeviceLost), 1, 5000);
        QCOMPARE(receiver.reads, QByteArray("ST"));
        // The bytes alone would not show when "T" came. The full list of events proves that its
        // receive event precedes the loss, with nothing after it.
        QCOMPARE(receiver.events,
                 (QList<qint16>{kCommEventReceive, kCommEventReceive, kCommEventDeviceLost}));
    }

    void neverWritesToTheLine()
    {
        auto line = linkedPseudoTerminal(2);
        CommControl com;
        com.setCommPort(2);
        com.setPortOpen(true);
        Receiver receiver(com);
        line->write("START0123456789abcdefEND");
        // 5 characters of START, 16 hexadecimal digits and 3 of END make 24. Waiting for all of
        // them makes sure the control has handled the input before the test looks for output.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.reads.size(), 24, 5000);
        // Whatever the control had written (or the line had echoed) would wait at the master side.
        pollfd fd{line->masterFd(), POLLIN, 0};
        // Zero means that 100 ms passed with nothing to read. poll also reports errors and a
        // hang-up without being asked, so those would fail this check too.
        QCOMPARE(::poll(&fd, 1, 100), 0);
        QCOMPARE(fd.revents & POLLIN, 0);
    }

    // Port 1 marks the rows that test the settings; any other port number makes the row test
    // setCommPort and leave its settings unused. The messages are fragments, since the test looks
    // for them inside the full text.
    void rejectsBadValues_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("message");
        QTest::newRow("port 0") << 0 << ""
                                << "Invalid port number 0";
        QTest::newRow("port 256") << 256 << ""
                                  << "Invalid port number 256";
        QTest::newRow("port -1") << -1 << ""
                                 << "Invalid port number -1";
        QTest::newRow("no rate") << 1 << ",n,8,1"
                                 << "the rate must be";
        QTest::newRow("rate abc") << 1 << "abc,n,8,1"
                                  << "the rate must be";
        QTest::newRow("rate 0") << 1 << "0,n,8,1"
                                << "the rate must be";
        // 49 and 4000001 lie one step outside the limits; acceptsGoodSettings has the lowest and
        // highest accepted rates, 50 and 4000000.
        QTest::newRow("rate 49") << 1 << "49,n,8,1"
                                 << "the rate must be";
        QTest::newRow("rate 4000001") << 1 << "4000001,n,8,1"
                                      << "the rate must be";
        QTest::newRow("rate with sign") << 1 << "+9600,n,8,1"
                                        << "the rate must be";
        QTest::newRow("three parts") << 1 << "9600,n,8"
                                     << "expected rate,parity";
        QTest::newRow("parity x") << 1 << "9600,x,8,1"
                                  << "the parity must be";
        QTest::newRow("data bits 9") << 1 << "9600,n,9,1"
                                     << "the data bits must be";
        QTest::newRow("data bits 4") << 1 << "9600,n,4,1"
                                     << "the data bits must be";
        QTest::newRow("stop bits 3") << 1 << "9600,n,8,3"
                                     << "the stop bits must be";
        QTest::newRow("empty") << 1 << ""
                               << "expected rate,parity";
    }
    void rejectsBadValues()
    {
        QFETCH(int, port);
        QFETCH(QString, settings);
        QFETCH(QString, message);
        CommControl com;
        // The control is closed here, so these errors come from checking the value, not from a
        // device.
        const QString error = errorOf([&] {
            if (port != 1) {
                com.setCommPort(qint16(port));
            } else {
                com.setSettings(settings);
            }
        });
        QVERIFY2(error.contains(message), qPrintable(error));
        // A rejected value leaves the old one in force.
        QCOMPARE(com.CommPort(), qint16(1));
        QCOMPARE(com.Settings(), QStringLiteral("9600,n,8,1"));
    }

    void acceptsGoodSettings_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::newRow("9600,n,8,1") << "9600,n,8,1";
        QTest::newRow("lowest rate") << "50,e,7,2";
        // Pairs the top rate with 5 data bits and 1.5 stop bits, the one accepted row whose stop
        // bits are not a whole number.
        QTest::newRow("highest rate") << "4000000,o,5,1.5";
        QTest::newRow("unusual rate") << "14400,m,6,1";
        QTest::newRow("upper-case parity") << "57600,S,8,1";
    }
    void acceptsGoodSettings()
    {
        QFETCH(QString, settings);
        CommControl com;
        com.setSettings(settings);
        // The text comes back exactly as it was set: "57600,S,8,1" keeps its capital letter
        // instead of being rewritten to a normal form.
        QCOMPARE(com.Settings(), settings);
    }

    void settingsApplyWhileOpen()
    {
        auto line = linkedPseudoTerminal(4);
        CommControl com;
        com.setCommPort(4);
        com.setPortOpen(true);
        // A change on an open port must be accepted without closing it, so the test checks both
        // the new text and that PortOpen still holds.
        com.setSettings(QStringLiteral("38400,n,8,1"));
        QCOMPARE(com.Settings(), QStringLiteral("38400,n,8,1"));
        QVERIFY(com.PortOpen());
    }

    // Every failure to open names the Com port and says why.
    void openingAMissingDevice()
    {
        CommControl com;
        com.setCommPort(200);
        // The whole message is compared, so the path in parentheses has to be that of the Com
        // link, which is what an operator can look up and change.
        const QString error = errorOf([&] { com.setPortOpen(true); });
        QCOMPARE(error, QStringLiteral("Com200 (%1): no such device; the link points nowhere")
                            .arg(portLinkPath(200)));
    }

    void openingALinkToNowhere()
    {
        // QFile::link does not replace an existing file, so the Com7 link already in the settings
        // folder has to go first.
        QVERIFY(QFile::remove(portLinkPath(7)));
        QVERIFY(QFile::link("/dev/nonexistent-tty", portLinkPath(7)));
        CommControl com;
        com.setCommPort(7);
        const QString error = errorOf([&] { com.setPortOpen(true); });
        QCOMPARE(error, QStringLiteral("Com7 (%1): no such device; the link points nowhere")
                            .arg(portLinkPath(7)));
        QVERIFY(QFile::remove(portLinkPath(7)));
    }

    // A Com link to something that is no serial port says so, and a FIFO is never opened (its
    // open would wait for a writer).
    void openingSomethingThatIsNoSerialPort_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a regular file") << "file";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("/dev/null") << "/dev/null";
        QTest::newRow("/dev/zero") << "/dev/zero";
    }
    void openingSomethingThatIsNoSerialPort()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The kind doubles as the target: one that starts with a slash is an existing device used
        // as it is, while the others become a name inside the temporary folder and are created
        // below.
        QString target = kind.startsWith('/') ? kind : dir.filePath(kind);
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else if (kind == "file") {
            QFile file(target);
            // Opening for writing creates the empty file, and leaving this block closes it before
            // the link is made.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(target));
        }
        QVERIFY(QFile::remove(portLinkPath(7)));
        QVERIFY(QFile::link(target, portLinkPath(7)));
        CommControl com;
        com.setCommPort(7);
        const QString error = errorOf([&] { com.setPortOpen(true); });
        // Passing both paths in one arg call fills the places in a single pass, so a percent sign
        // in the first path could not be taken for a place of its own.
        QCOMPARE(error,
                 QStringLiteral("Com7 (%1): %2 is not a serial port").arg(portLinkPath(7), target));
        QVERIFY(!com.PortOpen());
    }

    // A lock file that a killed program left, which this user may not remove: the message names
    // the file and says that its process has ended, instead of blaming another program.
    void aStaleLockIsNamed()
    {
        // Root is needed to write a lock file owned by root and then to act as another user who
        // may not remove it.
        QVERIFY2(::geteuid() == 0, "run the tests as root, as CI does: the lock is root's");
        auto line = linkedPseudoTerminal(7);
        // The lock is named after the real device, not the Com link, so the link is resolved
        // first. A device /dev/pts/3 gives the lock file name LCK..pts_3: "/dev/" is cut off and
        // the remaining slash becomes an underscore.
        const QString device = QFileInfo(portLinkPath(7)).canonicalFilePath();
        const QString lockPath =
            "/run/lock/LCK.." + device.mid(int(strlen("/dev/"))).replace('/', '_');
        // A process number no process has: the kernel's own limit is below it.
        const qint64 gone = 4194304 + 12345;
        // The lines hold the process number, a program name and this machine's host name. A
        // process number has meaning only on the machine that gave it, so the host has to match
        // for the process to count as ended.
        ostra::test::writeFile(lockPath, QByteArray::number(gone) + "\nostra12\n" +
                                             QSysInfo::machineHostName().toUtf8() + "\n");
        // The operator, not root: the pty and the settings folder are theirs, the lock is not.
        QVERIFY(ostra::test::giveToTestUser(device));
        // Opens the settings folder and its parents below the temporary folder for other users,
        // who could not otherwise reach the Com link. With /tmp/a/b it changes b, then a, and
        // stops at /tmp, which does not start with "/tmp/".
        for (QString folder = settingsFolder(); folder.startsWith(QDir::tempPath() + '/');
             folder = QFileInfo(folder).path()) {
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        }
        QString error;
        {
            // Declared before com, so it is destroyed after it: the control does all its work,
            // closing included, under the operator's rights. The block ends before the lock file
            // is removed, which needs root again.
            ostra::test::FileAccessAsNobody asOperator;
            QVERIFY(asOperator.binding());
            CommControl com;
            com.setCommPort(7);
            error = errorOf([&] { com.setPortOpen(true); });
        }
        // Removed before the check, because a failing QVERIFY2 returns at once and would leave the
        // lock in the system's folder.
        QFile::remove(lockPath);
        QVERIFY2(error.contains(QStringLiteral("the lock file %1 blocks it, left by process %2, "
                                               "which has ended; remove that file")
                                    .arg(lockPath)
                                    .arg(gone)),
                 qPrintable(error));
    }

    void openingTwice()
    {
        auto line = linkedPseudoTerminal(7);
        CommControl com;
        com.setCommPort(7);
        com.setPortOpen(true);
        // A second open is an error, not a silent success, and the message differs from the one
        // for a port held by another program.
        const QString error = errorOf([&] { com.setPortOpen(true); });
        QVERIFY2(error.startsWith("Com7 (") && error.endsWith("the port is already open"),
                 qPrintable(error));
    }

    void openingAPortInUseElsewhere()
    {
        auto line = linkedPseudoTerminal(7);
        CommControl com;
        // A second control in the same process plays the other program, so the port has to be
        // refused between two controls as well as between two processes.
        CommControl otherProgram;
        com.setCommPort(7);
        otherProgram.setCommPort(7);
        com.setPortOpen(true);
        const QString error = errorOf([&] { otherProgram.setPortOpen(true); });
        QVERIFY2(error.startsWith("Com7 (") && error.contains("in use by another program"),
                 qPrintable(error));
        QVERIFY(!otherProgram.PortOpen());
    }

    void changingThePortWhileOpen()
    {
        auto line = linkedPseudoTerminal(7);
        CommControl com;
        com.setCommPort(7);
        com.setPortOpen(true);
        // The number can change only while the port is closed. The refused call leaves 7 in force,
        // so CommPort still names the device that is open.
        const QString error = errorOf([&] { com.setCommPort(3); });
        QVERIFY2(error.startsWith("Com7 is open"), qPrintable(error));
        QCOMPARE(com.CommPort(), qint16(7));
    }

    void deviceVanishesAndComesBack()
    {
        auto line = linkedPseudoTerminal(5);
        CommControl com;
        com.setCommPort(5);
        com.setPortOpen(true);
        Receiver receiver(com);
        QSignalSpy lost(&com, &CommControl::deviceLost);
        line->write("STA");
        // Waits for all three bytes before the line closes, so the events counted later are known:
        // three receives and one loss.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.reads.size(), 3, 5000);

        line->close(); // the adapter is pulled out
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
        // The control closes the port itself when the device is lost, which is what allows
        // setPortOpen(true) further down without first setting it to false.
        QVERIFY(!com.PortOpen());
        QCOMPARE(receiver.events.count(kCommEventDeviceLost), 1);
        QVERIFY2(lost.at(0).at(0).toString().contains("Com5"),
                 qPrintable(lost.at(0).at(0).toString()));
        // No storm of events or repeated notices afterwards.
        QTest::qWait(200);
        QCOMPARE(lost.size(), 1);
        QCOMPARE(receiver.events.size(), 4);

        // It comes back (a new pseudo-terminal behind the same Com link): open it again.
        QVERIFY(QFile::remove(portLinkPath(5)));
        line = linkedPseudoTerminal(5);
        com.setPortOpen(true);
        line->write("RT");
        // The same control and Receiver go on after the reopening, so reads holds the bytes of
        // both sessions: "STA" from the first and "RT" from the second.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.reads, QByteArray("START"), 5000);
    }

    void lineErrorEvents_data()
    {
        QTest::addColumn<LineErrorCounts>("after");
        QTest::addColumn<QList<qint16>>("events");
        QTest::newRow("no change") << LineErrorCounts{} << QList<qint16>{};
        QTest::newRow("break") << LineErrorCounts{1, 0, 0, 0} << QList<qint16>{kCommEventBreak};
        // Two new framing errors give one event, as do five parity errors in a later row: an event
        // tells that a counter rose, not by how much.
        QTest::newRow("framing") << LineErrorCounts{0, 2, 0, 0} << QList<qint16>{kCommEventFraming};
        QTest::newRow("overrun") << LineErrorCounts{0, 0, 1, 0} << QList<qint16>{kCommEventOverrun};
        QTest::newRow("parity") << LineErrorCounts{0, 0, 0, 5} << QList<qint16>{kCommEventParity};
        // When several counters rise at once the events come in a fixed order: break, framing,
        // overrun, parity.
        QTest::newRow("all at once") << LineErrorCounts{1, 1, 1, 1}
                                     << QList<qint16>{kCommEventBreak, kCommEventFraming,
                                                      kCommEventOverrun, kCommEventParity};
    }
    void lineErrorEvents()
    {
        QFETCH(LineErrorCounts, after);
        QFETCH(QList<qint16>, events);
        // lineErrorEvents is static and compares two sets of counters, so it can be tested without
        // a port. The first set is all zero here, which makes every nonzero count in the row a
        // rise.
        QCOMPARE(CommControl::lineErrorEvents(LineErrorCounts{}, after), events);
    }

private:
    // A pointer, so that init can build the folder object and cleanup destroy it around each row,
    // while the test object itself lives for the whole run.
    std::unique_ptr<PrivateSettingsFolder> m_settings;
};

// The port's notifications and the timers need an event loop, so a QCoreApplication is created,
// but no GUI and so no display.
QTEST_GUILESS_MAIN(TestCommControl)
#include "tst_commcontrol.moc"
