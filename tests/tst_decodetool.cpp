// ostra12-decode run as a user runs it: capture in, report bytes out.

#include "TestFiles.h"
#include "SerialTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using ostra::test::readAll;
using ostra::test::writeFile;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runDecode(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(OSTRA12_DECODE_TOOL), arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}


const QString kSamples = QStringLiteral(OSTRA12_SAMPLES_DIR);

} // namespace

class TestDecodeTool : public QObject
{
    Q_OBJECT

private slots:
    void sampleCaptureGivesGoldenReport()
    {
        const QByteArray golden = readAll(kSamples + "/sample-report.txt");
        QVERIFY(!golden.isEmpty());
        const Run run = runDecode({kSamples + "/sample-capture.bin"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, golden);
        // The worked example, byte for byte, as the first line.
        QVERIFY(run.out.startsWith("00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12"
                                   "\xC8"
                                   "345\r\n"));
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
        QVERIFY(text.startsWith(QStringLiteral("00001 1391/05/12 12340 08:15 04500 09:40 07840 "
                                               "007 012 12\u0628345\n")));
        QVERIFY(!run.out.contains('\r'));
        QCOMPARE(run.out.count('\n'), 4);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("missing file") << QStringList{"/nonexistent/capture.bin"}
                                      << "cannot read /nonexistent/capture.bin: No such file";
        QTest::newRow("a folder") << QStringList{kSamples} << "cannot read " + kSamples;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "usage:";
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, errorPart);
        const Run run = runDecode(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(errorPart.toUtf8()), run.err.constData());
    }

    void listeningGivesTheSameReportAsTheCapture()
    {
        ostra::test::PrivateSettingsFolder settings;
        std::unique_ptr<QProcess> sim(ostra::test::startSimulator(
            {"--link", "6", "--capture", kSamples + "/sample-capture.bin", "--baud", "0"}));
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
            {"--link", "6", "--transfers", "40", "--records", "15", "--seed", "9", "--baud",
             "0"}));
        const Run run = runDecode({"--com", "6", "--transfers", "40"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), 40 * 15 + 1);
        for (int i = 0; i < 40 * 15; ++i) {
            QVERIFY(lines[i].startsWith(QByteArray::number(i + 1).rightJustified(5, '0') + ' '));
            QVERIFY(lines[i].endsWith('\r'));
        }
        QVERIFY2(run.err.contains("40 transfers decoded, 600 lines, 0 blocks rejected"),
                 run.err.constData());
        QVERIFY(sim->waitForFinished(10000));
    }

    void listeningFailures()
    {
        ostra::test::PrivateSettingsFolder settings;
        const Run missing = runDecode({"--com", "200"});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.contains("Com200 (/dev/ttyS199): no such device"),
                 missing.err.constData());
        QVERIFY(missing.out.isEmpty());

        // The device going away mid-listening is a port error too.
        auto line = ostra::test::linkedPseudoTerminal(6);
        QProcess decode;
        decode.start(QStringLiteral(OSTRA12_DECODE_TOOL), {"--com", "6"});
        QVERIFY(line->waitForListener(std::chrono::seconds(10)));
        line->close();
        QVERIFY(decode.waitForFinished(10000));
        QCOMPARE(decode.exitCode(), 1);
        QVERIFY(decode.readAllStandardError().contains("the device went away"));
    }

    void simulatorLinksOnlyOverLinks()
    {
        ostra::test::PrivateSettingsFolder settings;
        QDir().mkpath(ostra::settingsFolder());
        // An old link is replaced, and the simulator says so.
        QVERIFY(QFile::link("/dev/null", ostra::portLinkPath(5)));
        std::unique_ptr<QProcess> sim(ostra::test::startSimulator({"--link", "5", "--transfers", "0"}));
        const QString serialEnd = QString::fromUtf8(sim->readLine().trimmed());
        QVERIFY(sim->waitForFinished(10000));
        QCOMPARE(sim->exitCode(), 0);
        QVERIFY(sim->readAllStandardError().contains("replaced the old link"));
        QCOMPARE(QFileInfo(ostra::portLinkPath(5)).symLinkTarget(), serialEnd);

        // Anything else in its place is left alone.
        QVERIFY(QFile::remove(ostra::portLinkPath(5)));
        QFile regular(ostra::portLinkPath(5));
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.close();
        QProcess refused;
        refused.start(QStringLiteral(OSTRA12_SIM_TOOL), {"--link", "5"});
        QVERIFY(refused.waitForFinished(10000));
        QCOMPARE(refused.exitCode(), 1);
        QVERIFY(refused.readAllStandardError().contains("is not a link"));
        QVERIFY(!QFileInfo(ostra::portLinkPath(5)).isSymLink());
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
        QVERIFY(line->waitForListener(std::chrono::seconds(10)));
        line->write(readAll(kSamples + "/sample-capture.bin").left(60).toStdString());
        QTest::qWait(100);
        ::kill(pid_t(decode.processId()), signal);
        QVERIFY(decode.waitForFinished(10000));
        QCOMPARE(decode.exitStatus(), QProcess::NormalExit);
        QCOMPARE(decode.exitCode(), 0);
        QVERIFY(decode.readAllStandardOutput().startsWith("00001 1391/05/12"));
        QVERIFY(decode.readAllStandardError().contains("1 transfer decoded, 1 line"));
    }
};

QTEST_GUILESS_MAIN(TestDecodeTool)
#include "tst_decodetool.moc"
