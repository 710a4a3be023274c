// ostra12-decode run as a user runs it: capture in, report bytes out.

#include "RealConditions.h"
#include "SerialTestSupport.h"
#include "TestFiles.h"
#include "WorkedExample.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include <csignal>
#include <memory>

using ostra::test::readAll;
using ostra::test::SmallFileSystem;
using ostra::test::writeFile;

namespace {

// Each test starts the command-line tools as child processes and judges them by what a user sees:
// exit status, standard output and standard error. Most go through runDecode, which returns once
// the decoder has ended; tests that must act while it runs, by feeding, signalling or cutting it
// off, drive a QProcess themselves. Listening tests first make a private settings folder, then put
// a simulator, pseudo-terminal or other target behind a port number, and start the decoder with
// the same number after --com. Successful runs must exit with 0, bad arguments or unreadable input
// with 2, and ports, archives or reports that fail with 1.
struct Run
{
    // No normal exit gives -1, so a run that crashed or was killed fails a comparison with 0, 1 or
    // 2.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// `language`: the LANGUAGE variable the tool runs with; empty: as the test runs.
Run runDecode(const QStringList &arguments, const QByteArray &input = {},
              const QString &language = {})
{
    QProcess process;
    if (!language.isEmpty()) {
        // Starts from the whole system environment, since setProcessEnvironment replaces
        // everything the child would otherwise inherit; just LANGUAGE differs.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANGUAGE"), language);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(OSTRA12_DECODE_TOOL), arguments);
    process.write(input);
    // Ends the input once the queued bytes are written. With the default empty input a tool that
    // reads standard input meets its end at once instead of waiting.
    process.closeWriteChannel();
    // A tool still running after 30 seconds is killed and then waited for, so a hang becomes a
    // failed test with exitCode -1 rather than a stuck suite.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    // exitCode() has a meaning only after a normal exit. Whatever was printed is returned in
    // either case, so a failing test can show it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

const QString kSamples = QStringLiteral(OSTRA12_SAMPLES_DIR);

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestDecodeTool : public QObject
{
    Q_OBJECT

private slots:
    void sampleCaptureGivesGoldenReport()
    {
        const QByteArray golden = readAll(kSamples + "/sample-report.txt");
        // Without this check an empty golden report would match a tool that printed nothing.
        QVERIFY(!golden.isEmpty());
        const Run run = runDecode({kSamples + "/sample-capture.bin"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, golden);
        // The worked example, byte for byte, as the first line.
        QVERIFY(run.out.startsWith(ostra::test::exampleLineBytes(1) + "\r\n"));
        // A rejected block is counted in the summary but leaves the exit status at 0, as checked
        // above. trimmed() takes off the line end, so the rest of standard error must be this one
        // message and nothing else.
        QCOMPARE(run.err.trimmed(),
                 QByteArray("ostra12-decode: 166 bytes read, 2 transfers decoded, 4 lines, 1 "
                            "block rejected (1 not a whole number of 16-byte slots)"));
    }

    void standardInputAndDash_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no FILE") << QStringList();
        QTest::newRow("dash") << QStringList{"-"};
    }
    // Leaving out FILE and giving "-" must both read standard input and give the report that the
    // named file gives.
    void standardInputAndDash()
    {
        QFETCH(QStringList, arguments);
        const Run run = runDecode(arguments, readAll(kSamples + "/sample-capture.bin"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, readAll(kSamples + "/sample-report.txt"));
    }

    void utf8ForTerminals()
    {
        const Run run = runDecode({"--utf8", kSamples + "/sample-capture.bin"});
        QCOMPARE(run.exitCode, 0);
        const QString text = QString::fromUtf8(run.out);
        QVERIFY(text.startsWith(ostra::test::exampleLine(1) + "\n"));
        // For a terminal the lines end in a bare line feed, unlike the CR LF of the plain report.
        // The four line feeds counted next are the four lines of the golden summary.
        QVERIFY(!run.out.contains('\r'));
        QCOMPARE(run.out.count('\n'), 4);

        // Without Qt: ostra12-decode alone, with no ostra12-listen beside it to hand over to.
        QTemporaryDir alone;
        QVERIFY(QFile::copy(QStringLiteral(OSTRA12_DECODE_TOOL), alone.filePath("ostra12-decode")));
        // The copy needs both read and execute permission for its owner to be started from the
        // temporary folder.
        QFile::setPermissions(alone.filePath("ostra12-decode"), QFile::ReadOwner | QFile::ExeOwner);
        QProcess decode;
        decode.start(alone.filePath("ostra12-decode"),
                     {"--utf8", kSamples + "/sample-capture.bin"});
        QVERIFY(decode.waitForFinished(10000));
        QCOMPARE(decode.exitCode(), 0);
        // The lone copy must give the same bytes as the tool run from its usual place.
        QCOMPARE(decode.readAllStandardOutput(), run.out);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("missing file") << QStringList{"/nonexistent/capture.bin"}
                                      << "cannot read /nonexistent/capture.bin: No such file";
        QTest::newRow("a folder") << QStringList{kSamples} << "cannot read " + kSamples;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "Unknown option";
        QTest::newRow("--baud without --com")
            << QStringList{"--baud", "9600"} << "--baud goes with --com";
        QTest::newRow("--transfers without --com")
            << QStringList{"--transfers", "2", "-"} << "--transfers goes with --com";
        // 256 is the first number past the upper bound.
        QTest::newRow("port out of range")
            << QStringList{"--com", "256"} << "--com takes a whole number from 1 to 255";
    }
    // These errors are found before any report is written: standard output stays empty and the
    // message goes to standard error. The row that names "-" gets an empty input, so it cannot
    // block.
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, errorPart);
        const Run run = runDecode(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(errorPart.toUtf8()), run.err.constData());
    }

    // A Persian reader gets every message in Persian (the summary with Persian digits), and the
    // very same report bytes.
    void persianReader_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("a capture") << QStringList{kSamples + "/sample-capture.bin"} << 0
                                   << QStringLiteral("۱۶۶ بایت خوانده شد، ۲ انتقال رمزگشایی شد");
        QTest::newRow("for a terminal") << QStringList{"--utf8", kSamples + "/sample-capture.bin"}
                                        << 0 << QStringLiteral("۴ سطر");
        QTest::newRow("missing file")
            << QStringList{"/nonexistent/capture.bin"} << 2
            << QStringLiteral("/nonexistent/capture.bin خوانده نمی‌شود");
        // The bounds in this message keep their ASCII digits, unlike the counts in the summary
        // rows above, which are in Persian digits.
        QTest::newRow("port out of range")
            << QStringList{"--com", "256"} << 2
            << QStringLiteral("عدد درستی از 1 تا 255 می‌گیرد");
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << 2 << QStringLiteral("گزینهٔ ناشناخته");
    }
    // Runs the same arguments under both languages, so that a difference can come only from
    // LANGUAGE. Exit status and standard output must agree; just the messages may differ.
    void persianReader()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, errorPart);
        const Run persian = runDecode(arguments, {}, QStringLiteral("fa"));
        const Run english = runDecode(arguments, {}, QStringLiteral("en"));
        QCOMPARE(persian.exitCode, exitCode);
        QCOMPARE(english.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(persian.err).contains(errorPart), persian.err.constData());
        // The Persian text must be absent here, or finding it above would not show that LANGUAGE
        // chose it.
        QVERIFY2(!english.err.contains(errorPart.toUtf8()), english.err.constData());
        QCOMPARE(persian.out, english.out);
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("shown");
        QTest::newRow("help") << "--help"
                              << "--com <N>";
        QTest::newRow("version") << "--version"
                                 << "ostra12-decode 1.0.0";
    }
    // Help and version were asked for, so they belong on standard output with status 0, not among
    // the errors.
    void helpAndVersion()
    {
        QFETCH(QString, option);
        QFETCH(QString, shown);
        const Run run = runDecode({option});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(shown.toUtf8()), run.out.constData());
    }

    // A report that cannot be written is an error, never a quiet success.
    void writeErrors_data()
    {
        QTest::addColumn<bool>("fullFileSystem");
        QTest::newRow("/dev/full") << false;
        QTest::newRow("a full file system") << true;
    }
    void writeErrors()
    {
        QFETCH(bool, fullFileSystem);
        // Made for both rows, but its error is looked at only in the row that writes to it, so
        // /dev/full can be tested where no small file system can be had.
        SmallFileSystem disk(16);
        QString output = QStringLiteral("/dev/full");
        if (fullFileSystem) {
            QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
            output = disk.filePath("report.txt");
        }
        // Large enough to fill the buffer more than once.
        const QByteArray capture = readAll(kSamples + "/sample-capture.bin").repeated(20000);
        QProcess decode;
        // Must be set before start(). The tool then writes straight to the full target and meets
        // the error itself, instead of writing into a pipe that the test empties.
        decode.setStandardOutputFile(output);
        decode.start(QStringLiteral(OSTRA12_DECODE_TOOL), {"-"});
        // The sample is 166 bytes, so 20000 copies make 3,320,000 bytes of input.
        decode.write(capture);
        decode.closeWriteChannel();
        QVERIFY(decode.waitForFinished(30000));
        // Status 1 tells a failed write from the 2 given for bad arguments.
        QCOMPARE(decode.exitCode(), 1);
        QVERIFY2(decode.readAllStandardError().contains(
                     "cannot write the report: No space left on device"),
                 "no message");
    }

    // Each transfer's lines are out as soon as its END is read, while the input goes on.
    void streamsAsTheInputArrives()
    {
        const QByteArray capture = readAll(kSamples + "/sample-capture.bin");
        const QByteArray golden = readAll(kSamples + "/sample-report.txt");
        // indexOf finds the CR, so adding 2 keeps both bytes of the line end in firstLine.
        const QByteArray firstLine = golden.left(golden.indexOf("\r\n") + 2);
        QProcess decode;
        decode.start(QStringLiteral(OSTRA12_DECODE_TOOL));
        QVERIFY(decode.waitForStarted());
        // The first transfer, then nothing more for now: the input stays open.
        decode.write(capture.left(capture.indexOf("END") + 3));
        // bytesAvailable() looks without taking anything, so the size can be polled until it is
        // exactly one line, CR LF included. This has to come before the read below, which empties
        // the buffer.
        QTRY_COMPARE_WITH_TIMEOUT(decode.bytesAvailable(), qint64(firstLine.size()), 10000);
        QVERIFY(decode.readAllStandardOutput().startsWith(firstLine));
        // Still running with its input open: the line came out because it was flushed, not because
        // the process ended.
        QCOMPARE(decode.state(), QProcess::Running);
        decode.closeWriteChannel();
        QVERIFY(decode.waitForFinished(10000));
        QCOMPARE(decode.exitCode(), 0);
    }

    void listeningGivesTheSameReportAsTheCapture()
    {
        // Declared first so that it is destroyed last, after the simulator's QProcess. The other
        // listening tests keep the same order.
        ostra::test::PrivateSettingsFolder settings;
        // The link number must match the one given to --com below.
        std::unique_ptr<QProcess> sim(ostra::test::startSimulator(
            {"--link", "6", "--capture", kSamples + "/sample-capture.bin", "--baud", "0"}));
        // The capture holds two transfers that decode, so the listener ends by itself after the
        // second; without a count it would go on listening.
        const Run run = runDecode({"--com", "6", "--transfers", "2"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, readAll(kSamples + "/sample-report.txt"));
        QVERIFY(sim->waitForFinished(10000));
        QCOMPARE(sim->exitCode(), 0);
    }

    void listeningToGeneratedTransfers()
    {
        ostra::test::PrivateSettingsFolder settings;
        std::unique_ptr<QProcess> sim(ostra::test::startSimulator(
            {"--link", "6", "--transfers", "40", "--records", "15", "--seed", "9", "--baud", "0"}));
        const Run run = runDecode({"--com", "6", "--transfers", "40"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        // Splitting at line feeds gives one piece more than there are lines: 40 transfers of 15
        // records make 600 lines and 601 pieces, the last one empty.
        QCOMPARE(lines.size(), 40 * 15 + 1);
        for (int i = 0; i < 40 * 15; ++i) {
            // Numbers run on across transfers, padded to five digits: i = 0 expects "00001 " and i
            // = 599 expects "00600 ". The CR is still there because split() took only the line
            // feed.
            QVERIFY(lines[i].startsWith(QByteArray::number(i + 1).rightJustified(5, '0') + ' '));
            QVERIFY(lines[i].endsWith('\r'));
        }
        QVERIFY2(run.err.contains("40 transfers decoded, 600 lines, 0 blocks rejected"),
                 run.err.constData());
        QVERIFY(sim->waitForFinished(10000));
    }

    // Listening with --archive keeps every record received in the archive, as the window does;
    // an archive that cannot be had is said, and the exit status says so, while the report
    // still comes out whole.
    void listeningIntoTheArchive_data()
    {
        QTest::addColumn<bool>("usable");
        QTest::newRow("an archive") << true;
        QTest::newRow("an archive that cannot be made") << false;
    }
    void listeningIntoTheArchive()
    {
        QFETCH(bool, usable);
        ostra::test::PrivateSettingsFolder settings;
        QTemporaryDir dir;
        // A regular file where a folder is needed makes the second path impossible to create for
        // any user, which removing permissions would not do for root.
        writeFile(dir.filePath("a-file"), "not a folder");
        const QString archive =
            usable ? dir.filePath("archive.sqlite") : dir.filePath("a-file/archive.sqlite");
        std::unique_ptr<QProcess> sim(ostra::test::startSimulator(
            {"--link", "6", "--transfers", "20", "--records", "15", "--seed", "5", "--baud", "0"}));
        const Run run = runDecode({"--com", "6", "--transfers", "20", "--archive", archive});
        // 20 transfers of 15 records make 300 lines, and this is checked before the rows part: a
        // failed archive must not cost the report a line.
        QCOMPARE(run.out.count("\r\n"), 300);
        QVERIFY(sim->waitForFinished(10000));
        if (!usable) {
            QCOMPARE(run.exitCode, 1);
            // Both messages are needed: the warning that archiving is off, and the count of what
            // was lost by the end.
            QVERIFY2(run.err.contains("records are not being archived") &&
                         run.err.contains("300 records were not archived"),
                     run.err.constData());
            return;
        }
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QProcess exported;
        exported.start(QStringLiteral(OSTRA12_ARCHIVE_TOOL),
                       {"--archive", archive, "export", "--report", "-"});
        QVERIFY(exported.waitForFinished(30000));
        // Drops the five-digit number and its space, so "00001 abc" becomes "abc", then sorts. The
        // two reports may thus number and order their records differently, while a lost or doubled
        // record still shows as a difference.
        const auto withoutNumbers = [](const QByteArray &report) {
            QList<QByteArray> lines;
            for (const QByteArray &line : report.split('\n')) {
                if (!line.isEmpty()) {
                    lines << line.mid(6);
                }
            }
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        QCOMPARE(withoutNumbers(exported.readAllStandardOutput()), withoutNumbers(run.out));
    }

    // Killed while the device sends at full speed: every line that went out on standard output
    // is in the archive.
    void killedListenerShowedNothingUnarchived()
    {
        ostra::test::PrivateSettingsFolder settings;
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        std::unique_ptr<QProcess> sim(
            ostra::test::startSimulator({"--link", "6", "--transfers", "400", "--records", "15",
                                         "--seed", "8", "--baud", "0"}));
        QProcess listener;
        // No --transfers here, so the listener does not stop at a count and the kill is what ends
        // it.
        listener.start(QStringLiteral(OSTRA12_DECODE_TOOL), {"--com", "6", "--archive", archive});
        QByteArray shown;
        QElapsedTimer clock;
        clock.start();
        // 900 lines are well short of the 6000 the simulator has to send, so the kill falls in
        // mid-stream. The clock bounds the wait if the lines stop coming.
        while (shown.count('\n') < 900 && clock.elapsed() < 60000) {
            listener.waitForReadyRead(1000);
            shown += listener.readAllStandardOutput();
        }
        ::kill(pid_t(listener.processId()), SIGKILL);
        listener.waitForFinished(10000);
        // Lines already in the pipe when the process died were shown too, so they are collected
        // after its end and count like the rest.
        shown += listener.readAllStandardOutput();
        sim->kill();
        sim->waitForFinished(10000);
        // The loop may also have ended by its time limit; then too little was shown to prove
        // anything.
        QVERIFY2(shown.count('\n') >= 900, shown.right(200).constData());
        QProcess exported;
        exported.start(QStringLiteral(OSTRA12_ARCHIVE_TOOL),
                       {"--archive", archive, "export", "--report", "-"});
        QVERIFY(exported.waitForFinished(30000));
        // A set is enough, as only the presence of each shown record matters, not its order or its
        // number in the export.
        QSet<QByteArray> archived;
        for (const QByteArray &line : exported.readAllStandardOutput().split('\n')) {
            archived.insert(line.mid(6).trimmed());
        }
        int missing = 0;
        for (const QByteArray &line : shown.split('\n')) {
            // Six bytes are just the number and its space, so shorter pieces, such as the empty
            // one after the last line feed, hold no record to look for.
            if (line.size() > 6 && !archived.contains(line.mid(6).trimmed())) {
                ++missing;
            }
        }
        QCOMPARE(missing, 0);
    }

    void listeningFailures()
    {
        ostra::test::PrivateSettingsFolder settings;
        // 200 is a valid port number with no device behind it, hence status 1, where 256 is
        // refused as an argument with 2.
        const Run missing = runDecode({"--com", "200"});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.contains(QStringLiteral("Com200 (%1): no such device")
                                          .arg(ostra::portLinkPath(200))
                                          .toUtf8()),
                 missing.err.constData());
        QVERIFY(missing.out.isEmpty());

        // A Com link to a FIFO is no serial port, and says so (it is never opened).
        QTemporaryDir dir;
        const QString fifo = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // QFile::link does not replace an existing name, so the link already there must go first.
        QVERIFY(QFile::remove(ostra::portLinkPath(7)));
        QVERIFY(QFile::link(fifo, ostra::portLinkPath(7)));
        const Run notSerial = runDecode({"--com", "7"});
        QCOMPARE(notSerial.exitCode, 1);
        // The message must name the FIFO the link leads to, not the link.
        QVERIFY2(notSerial.err.contains((fifo + " is not a serial port").toUtf8()),
                 notSerial.err.constData());

        // The device going away mid-listening is a port error too.
        auto line = ostra::test::linkedPseudoTerminal(6);
        QProcess decode;
        decode.start(QStringLiteral(OSTRA12_DECODE_TOOL), {"--com", "6"});
        // The port must be open in the tool before the line is closed, or this would test a
        // missing device instead of one that goes away.
        QVERIFY(line->waitForListener(std::chrono::seconds(10)));
        line->close();
        QVERIFY(decode.waitForFinished(10000));
        QCOMPARE(decode.exitCode(), 1);
        QVERIFY(decode.readAllStandardError().contains("the device went away"));
    }

    void simulatorLinksOnlyOverLinks()
    {
        ostra::test::PrivateSettingsFolder settings;
        // An old link is replaced while the simulator runs, and put back when it ends.
        QVERIFY(QFile::remove(ostra::portLinkPath(5)));
        QVERIFY(QFile::link("/dev/null", ostra::portLinkPath(5)));
        // Sends nothing and holds the line for a second, long enough to look at the link while the
        // simulator still runs.
        std::unique_ptr<QProcess> sim(
            ostra::test::startSimulator({"--link", "5", "--transfers", "0", "--hold", "1"}));
        // The simulator's first output line is the path of its serial end, which the link must now
        // point to.
        const QString serialEnd = QString::fromUtf8(sim->readLine().trimmed());
        QCOMPARE(QFileInfo(ostra::portLinkPath(5)).symLinkTarget(), serialEnd);
        QVERIFY(sim->waitForFinished(10000));
        QCOMPARE(sim->exitCode(), 0);
        QVERIFY(sim->readAllStandardError().contains("replaced the old link"));
        QCOMPARE(QFileInfo(ostra::portLinkPath(5)).symLinkTarget(), QStringLiteral("/dev/null"));

        // Anything else in its place is left alone.
        QVERIFY(QFile::remove(ostra::portLinkPath(5)));
        QFile regular(ostra::portLinkPath(5));
        // Opening for writing creates an empty regular file where the link was.
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.close();
        QProcess refused;
        refused.start(QStringLiteral(OSTRA12_SIM_TOOL), {"--link", "5"});
        QVERIFY(refused.waitForFinished(10000));
        QCOMPARE(refused.exitCode(), 1);
        QVERIFY(refused.readAllStandardError().contains("is not a link"));
        QVERIFY(!QFileInfo(ostra::portLinkPath(5)).isSymLink());
    }

    // The link the simulator made goes with it, however it is stopped: a later program that
    // gets the same pseudo-terminal number must not become Com4.
    void simulatorRemovesItsLink_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("ends by itself") << 0;
    }
    void simulatorRemovesItsLink()
    {
        // 0 stands for sending no signal.
        QFETCH(int, signal);
        ostra::test::PrivateSettingsFolder settings;
        QVERIFY(QFile::remove(ostra::portLinkPath(4))); // nothing of the test's own to put back
        // Held for 600 seconds, the simulator can end within the 10-second wait below only through
        // the signal; the row without a signal holds for 0.2 seconds and ends by itself.
        std::unique_ptr<QProcess> sim(ostra::test::startSimulator(
            {"--link", "4", "--transfers", "0", "--hold", signal == 0 ? "0.2" : "600"}));
        // The link must be seen first, or its absence at the end would prove nothing.
        QVERIFY(QFileInfo(ostra::portLinkPath(4)).isSymLink());
        if (signal != 0) {
            ::kill(pid_t(sim->processId()), signal);
        }
        QVERIFY(sim->waitForFinished(10000));
        // Both checks are needed: exists() follows a link and is false for a dangling one, which
        // isSymLink() still finds.
        QVERIFY(!QFileInfo(ostra::portLinkPath(4)).isSymLink());
        QVERIFY(!QFileInfo::exists(ostra::portLinkPath(4)));
    }

    void simulatorRefusesBadFlags_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Only plain decimal whole numbers pass: a fraction and a hexadecimal form are both
        // refused, and the message quotes the text as typed.
        QTest::newRow("--link 1.5") << QStringList{"--link", "1.5"}
                                    << "--link takes a whole number from 1 to 255, not '1.5'";
        QTest::newRow("--link 0x10") << QStringList{"--link", "0x10"}
                                     << "--link takes a whole number from 1 to 255, not '0x10'";
        QTest::newRow("--transfers nan")
            << QStringList{"--transfers", "nan"}
            << "--transfers takes a whole number from 0 to 1000000000, not 'nan'";
        QTest::newRow("--capture of a folder")
            << QStringList{"--capture", kSamples} << "it is a folder, not a capture";
        QTest::newRow("--capture with --transfers")
            << QStringList{"--capture", kSamples + "/sample-capture.bin", "--transfers", "2"}
            << "--transfers is for generated transfers";
        QTest::newRow("--hold inf")
            << QStringList{"--hold", "inf"} << "--hold takes a number of seconds from 0 to 86400";
    }
    void simulatorRefusesBadFlags()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess sim;
        sim.start(QStringLiteral(OSTRA12_SIM_TOOL), arguments);
        QVERIFY(sim.waitForFinished(10000));
        // Bad flags give the simulator status 2 as well, while a refused link gives 1.
        QCOMPARE(sim.exitCode(), 2);
        const QByteArray error = sim.readAllStandardError();
        QVERIFY2(error.contains(message.toUtf8()), error.constData());
        QVERIFY(sim.readAllStandardOutput().isEmpty()); // no line was made
    }

    void interruptEndsCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void interruptEndsCleanly()
    {
        QFETCH(int, signal);
        ostra::test::PrivateSettingsFolder settings;
        auto line = ostra::test::linkedPseudoTerminal(6);
        QProcess decode;
        decode.start(QStringLiteral(OSTRA12_DECODE_TOOL), {"--com", "6"});
        // Waits until the tool has the port open, so that the bytes and the signal reach a
        // listener already at work.
        QVERIFY(line->waitForListener(std::chrono::seconds(10)));
        // The first 60 of the capture's 166 bytes hold the whole first transfer, so one line is
        // due even though the capture is cut short.
        line->write(readAll(kSamples + "/sample-capture.bin").left(60).toStdString());
        // Leaves the tool time to read and decode these bytes before the signal arrives.
        QTest::qWait(100);
        ::kill(pid_t(decode.processId()), signal);
        QVERIFY(decode.waitForFinished(10000));
        // A process that dies of the signal itself is reported as CrashExit, so NormalExit shows
        // that the tool caught it and finished its work, summary included.
        QCOMPARE(decode.exitStatus(), QProcess::NormalExit);
        QCOMPARE(decode.exitCode(), 0);
        QVERIFY(decode.readAllStandardOutput().startsWith("00001 1391/05/12"));
        QVERIFY(decode.readAllStandardError().contains("1 transfer decoded, 1 line"));
    }
};

// The guiless main makes a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestDecodeTool)
#include "tst_decodetool.moc"
