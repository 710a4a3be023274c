// ostra12-decode run as a user runs it: capture in, report bytes out.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kSamples = QStringLiteral(OSTRA12_SAMPLES_DIR);

} // namespace

class TestDecodeTool : public QObject
{
    Q_OBJECT

private slots:
    void sampleCaptureGivesGoldenReport()
    {
        const QByteArray golden = readFile(kSamples + "/sample-report.txt");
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
        const Run run = runDecode(arguments, readFile(kSamples + "/sample-capture.bin"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, readFile(kSamples + "/sample-report.txt"));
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
};

QTEST_GUILESS_MAIN(TestDecodeTool)
#include "tst_decodetool.moc"
