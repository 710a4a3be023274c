// Faults a careful operator lives through: a long noisy session, Set Port in the middle of a
// transfer, a save killed part-way.

#include "ArchiveFiles.h"
#include "CommControl.h"
#include "GeneratedTransfers.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "RealConditions.h"
#include "ReceivePath.h"
#include "SerialTestSupport.h"
#include "TestFiles.h"
#include "TransferMaker.h"
#include "Windows1256.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostra;
using namespace ostra::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer pads every allocation and holds freed memory back for a while.
constexpr double kBytesPerLineBound = 16384;
#else
constexpr double kBytesPerLineBound = 2048;
#endif

// Resident memory of this process, in KiB.
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// The lines the simulator's transfers give, as the view shows them.
QStringList expectedLines(unsigned seed, int transfers, int records)
{
    QStringList lines;
    for (const std::string &line : decodedLines(seed, transfers, records)) {
        lines.append(fromWindows1256(line));
    }
    return lines;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void soakNoisyTransfersAtFullSpeed()
    {
        constexpr int kTransfers = 10000;
        constexpr int kRecords = 5;
        PrivateSettingsFolder folder;
        std::unique_ptr<QProcess> sim(
            ostra::test::startSimulator({"--link", "1", "--transfers", QString::number(kTransfers),
                                         "--records", QString::number(kRecords), "--seed", "21",
                                         "--noise", "40", "--baud", "0", "--linger", "300"}));
        ModalAnswerer answerer;
        TForm1 form;
        form.show();

        // Memory is read once the session is under way and again at its end; what it may grow
        // by is what the view needs for the lines it holds, not more per byte received.
        long early = 0;
        std::int64_t earlyLines = 0;
        QElapsedTimer clock;
        clock.start();
        while (form.reportLog().lineCount() < kTransfers * kRecords && clock.elapsed() < 240000) {
            QTest::qWait(50);
            if (early == 0 && form.reportLog().lineCount() >= kTransfers * kRecords / 5) {
                early = residentKiB();
                earlyLines = form.reportLog().lineCount();
            }
        }
        const long late = residentKiB();
        QCOMPARE(form.reportLog().lineCount(), kTransfers * kRecords);
        QVERIFY(answerer.boxes.isEmpty());
        QCOMPARE(form.counters().transfersDecoded(), std::uint64_t(kTransfers));
        QCOMPARE(form.counters().rejected(), std::uint64_t(0));

        // Every line, in order, exactly as decoding the transfers alone gives them.
        const QStringList expected = expectedLines(21, kTransfers, kRecords);
        QCOMPARE(expected.size(), kTransfers * kRecords);
        int index = 0;
        for (QTextBlock block = form.Memo1->document()->begin();
             block.isValid() && index < expected.size(); block = block.next(), ++index) {
            if (ReportLog::withoutMarks(block.text()) != expected[index]) {
                QFAIL(qPrintable(QStringLiteral("line %1 differs").arg(index + 1)));
            }
        }
        QCOMPARE(index, expected.size());

        const double perLine =
            double(late - early) * 1024 / double(kTransfers * kRecords - earlyLines);
        qInfo("memory: %ld KiB at %lld lines, %ld KiB at %d lines: %.0f bytes per further line",
              early, static_cast<long long>(earlyLines), late, kTransfers * kRecords, perLine);
        QVERIFY2(perLine < kBytesPerLineBound, qPrintable(QString::number(perLine)));
        QTRY_VERIFY_WITH_TIMEOUT(sim->state() == QProcess::NotRunning, 30000);
    }

    void setPortWhileBytesArrive()
    {
        PrivateSettingsFolder folder;
        std::unique_ptr<QProcess> sim(ostra::test::startSimulator(
            {"--link", "1", "--transfers", "400", "--records", "15", "--seed", "5", "--baud", "0",
             "--interval", "0.002", "--linger", "60"}));
        ModalAnswerer answerer;
        TForm1 form;
        QTRY_VERIFY(form.counters().bytesReceived > 0);
        for (int i = 0; i < 10; ++i) {
            form.btnSetPort->click(); // closes and reopens the port in the middle of the stream
            QTest::qWait(20);
        }
        QVERIFY(form.Com->PortOpen());
        QVERIFY(answerer.boxes.isEmpty());
        // The window must keep reading meanwhile, or the simulator could never finish.
        QTRY_VERIFY_WITH_TIMEOUT(sim->state() == QProcess::NotRunning, 60000);

        // Whatever was cut short, the numbering runs on without a gap and the port still works.
        int number = 0;
        for (QTextBlock block = form.Memo1->document()->begin(); block.isValid();
             block = block.next()) {
            if (!block.text().isEmpty()) {
                QCOMPARE(block.text().left(6),
                         QStringLiteral("%1 ").arg(++number, 5, 10, QLatin1Char('0')));
            }
        }
        QVERIFY(number > 0);
    }

    // A save onto a really full file system: refused, the earlier report untouched, nothing new
    // beside it, and the lines still count as unsaved.
    void saveOntoAFullDisk()
    {
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        SmallFileSystem disk(64);
        QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
        const QString path = disk.filePath("report.txt");
        const QByteArray earlier = QByteArray("00001 an earlier report\r\n").repeated(100);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write(earlier), earlier.size());
            QFile filler(disk.filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(52 * 1024, 'f')); // a few KiB stay free
        }
        ModalAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Cancel},
                               {ModalAnswerer::saveAs(path)});
        TForm1 form;
        TransferMaker maker(7);
        std::string transfers;
        for (int i = 0; i < 60; ++i) {
            transfers += maker.transfer(3);
        }
        line->write(transfers);
        QTRY_COMPARE_WITH_TIMEOUT(form.reportLog().lineCount(), 180, 20000);

        form.btnSave->click();
        QCOMPARE(answerer.boxes.size(), 2); // replace the file?, then the outcome
        QVERIFY(answerer.boxes[0].text.contains("already exists"));
        QCOMPARE(answerer.boxes[1].text, QStringLiteral("File Save Failed."));
        QCOMPARE(answerer.boxes[1].icon, QMessageBox::Information);
        QVERIFY2(answerer.boxes[1].detailedText.contains("No space left"),
                 qPrintable(answerer.boxes[1].detailedText));
        QCOMPARE(ostra::test::readAll(path), earlier);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), (QStringList{"filler", "report.txt"}));
        QVERIFY(form.Memo1->document()->isModified());
        form.show();
        QVERIFY(!form.close()); // closing still asks; Cancel keeps the window
        QCOMPARE(answerer.boxes.size(), 3);
    }

    // Save onto what is not a regular file: a device and a FIFO take the bytes and stay what
    // they were; the archive and the journal are refused and keep every byte.
    void saveOntoWhatIsNotAReport_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("saved");
        QTest::newRow("/dev/null") << "/dev/null" << true;
        QTest::newRow("a FIFO") << "fifo" << true;
        QTest::newRow("the archive") << "archive" << false;
        QTest::newRow("a link to the archive's WAL") << "wal" << false;
    }
    void saveOntoWhatIsNotAReport()
    {
        QFETCH(QString, target);
        QFETCH(bool, saved);
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        QString path = target;
        QProcess reader;
        if (target == "fifo") {
            path = folder.path() + "/fifo.txt"; // the dialog adds .txt to a name without it
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            reader.start("cat", {path});
            QVERIFY(reader.waitForStarted());
        } else if (target == "archive") {
            path = folder.archivePath();
        } else if (target == "wal") {
            path = folder.path() + "/looks-like-a-report.txt";
            QVERIFY(QFile::link(folder.archivePath() + "-wal", path));
        }
        ModalAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok}, {ModalAnswerer::saveAs(path)});
        TForm1 form;
        line->write(exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        QTRY_VERIFY(QFileInfo::exists(folder.archivePath() + "-wal"));
        const QByteArray archiveBefore = readAll(folder.archivePath());
        form.btnSave->click();
        QTRY_VERIFY(!answerer.boxes.isEmpty());
        const SeenBox &outcome = answerer.boxes.constLast();
        QCOMPARE(outcome.text, saved ? QStringLiteral("File Saved Successfully.")
                                     : QStringLiteral("File Save Failed."));
        if (target == "/dev/null") {
            struct stat status
            {
            };
            QVERIFY(::lstat("/dev/null", &status) == 0 && S_ISCHR(status.st_mode));
        } else if (target == "fifo") {
            // (it may have ended already, while the boxes were open)
            QVERIFY(reader.state() == QProcess::NotRunning || reader.waitForFinished(10000));
            QCOMPARE(reader.readAllStandardOutput(), exampleLineBytes(1) + "\r\n");
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
        } else {
            QVERIFY2(outcome.detailedText.contains("Ostra12's own file"),
                     qPrintable(outcome.detailedText));
            QCOMPARE(readAll(folder.archivePath()), archiveBefore);
            QTRY_COMPARE(archivedIdentities(folder.archivePath()).size(), 1);
        }
    }

    // An export onto a really full disk: the system's reason, and no file left behind.
    void exportOntoAFullDisk()
    {
        SmallFileSystem disk(64);
        QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
        QTemporaryDir dir;
        const QString archive = dir.filePath("a.sqlite");
        {
            RecordArchive made(archive);
            QVERIFY(made.open());
            TransferMaker maker(3);
            const std::vector<ArchiveEntry> entries = entriesOfTransfers(maker, 100);
            QVERIFY(made.add(entries).has_value());
        }
        {
            QFile filler(disk.filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(40 * 1024, 'f'));
        }
        QProcess tool;
        tool.start(OSTRA12_ARCHIVE_TOOL,
                   {"--archive", archive, "export", "--csv", disk.filePath("out.csv")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
        const QByteArray said = tool.readAllStandardError();
        QVERIFY2(said.contains("No space left on device") && !said.contains("Unknown error"),
                 said.constData());
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"filler"});
    }

    void saveKilledPartWayKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.txt");
        for (int attempt = 0; attempt < 5; ++attempt) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("precious");
            old.close();

            QProcess saver;
            saver.start(QStringLiteral(OSTRA12_SAVE_HELPER), {path, "48"});
            QVERIFY(saver.waitForReadyRead(30000)); // "saving": the text is ready
            // Kill it as soon as it holds the new content open beside the old file (as an
            // unnamed temporary file where the system has them, so look at its descriptors).
            const QString fds = QStringLiteral("/proc/%1/fd").arg(saver.processId());
            auto writingBeside = [&] {
                const QStringList entries =
                    QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
                for (const QString &fd : entries) {
                    char link[4096];
                    const ssize_t n = ::readlink(qPrintable(fds + '/' + fd), link, sizeof link - 1);
                    const QString target = QString::fromLocal8Bit(link, n > 0 ? n : 0);
                    if (target.startsWith(dir.path() + '/') && target != path) {
                        return true;
                    }
                }
                return false;
            };
            QElapsedTimer clock;
            clock.start();
            bool writing = false;
            while (!writing && saver.state() == QProcess::Running && clock.elapsed() < 30000) {
                writing = writingBeside();
                if (!writing) {
                    QCoreApplication::processEvents(); // lets the process's end be seen
                    QThread::usleep(100);
                }
            }
            if (!writing) {
                saver.waitForFinished();
                continue; // it finished before it could be caught; try again
            }
            ::kill(pid_t(saver.processId()), SIGKILL);
            QVERIFY(saver.waitForFinished(10000));
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
            QFile after(path);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), QByteArray("precious"));
            return;
        }
        QFAIL("the save finished every time before it could be killed");
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
