// The report log over a text document, Windows-1256, and saving.

#include "TestFiles.h"
#include "ReportFile.h"
#include "ReportLog.h"
#include "Windows1256.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <csignal>
#include <sys/resource.h>

using namespace ostra;

using ostra::test::readAll;
using ostra::test::writeFile;

namespace {



QString saveError(const QString &text, const QString &path)
{
    try {
        saveReportFile(text, path);
    } catch (const ReportSaveError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void lineCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one line, no break") << "a" << 1;
        QTest::newRow("one line and its break") << "a\n" << 1;
        QTest::newRow("two lines") << "a\nb" << 2;
        QTest::newRow("an empty line before the final break") << "a\n\n" << 2;
        QTest::newRow("a lone break") << "\n" << 1;
    }
    void lineCount()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QTextDocument document;
        document.setPlainText(text);
        QCOMPARE(ReportLog(&document).lineCount(), lines);
    }

    void appending_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty view") << "" << "L1\r\nL2\r\n" << 2;
        QTest::newRow("after a final break") << "typed\n" << "typed\r\nL1\r\nL2\r\n" << 3;
        QTest::newRow("after text without a break") << "typed" << "typed\r\nL1\r\nL2" << 3;
    }
    void appending()
    {
        QFETCH(QString, before);
        QFETCH(QString, saved);
        QFETCH(int, lines);
        QTextDocument document;
        document.setPlainText(before);
        ReportLog log(&document);
        log.appendLine("L1");
        log.appendLine("L2");
        QCOMPARE(log.text(), saved);
        QCOMPARE(log.lineCount(), lines);
    }

    void decodedLinesShowInUnicodeAndStay()
    {
        QPlainTextEdit view;
        ReportLog log(view.document());
        log.appendLine("12\xC8"
                       "345");
        QCOMPARE(view.toPlainText(), QStringLiteral("12\u0628345\n"));
        // An undo in the view must not take a decoded line away.
        view.undo();
        QCOMPARE(view.toPlainText(), QStringLiteral("12\u0628345\n"));
        QVERIFY(view.document()->isModified());
        log.clear();
        QCOMPARE(log.lineCount(), 0);
        QVERIFY(!view.document()->isModified());
    }

    void windows1256()
    {
        const QString question = fromWindows1256(
            "\xC7\xD8\xE1\xC7\xDA\xC7\xCA\x20\x81\xC7\x98\x20\xD4\xE6\xCF\xBF");
        QCOMPARE(question, QStringLiteral("اطلاعات پاک شود؟"));
        QCOMPARE(toWindows1256(question).value_or("none"),
                 QByteArray("\xC7\xD8\xE1\xC7\xDA\xC7\xCA\x20\x81\xC7\x98\x20\xD4\xE6\xCF\xBF"));
        QVERIFY(!toWindows1256(QStringLiteral("\u4E2D")).has_value());   // a Chinese character
        QVERIFY(!toWindows1256(QStringLiteral("a\U0001F600")).has_value()); // an emoji
    }

    void savesExactBytes()
    {
        QTemporaryDir dir;
        QTextDocument document;
        document.setPlainText(QStringLiteral("typed\u00A0line"));
        ReportLog log(&document);
        log.appendLine("00002 1391/05/12 12\xC8"
                       "345");
        const QString path = dir.filePath("report.txt");
        QCOMPARE(saveError(log.text(), path), QString());
        // No byte-order mark, CR LF, the no-break space kept, nothing added.
        QCOMPARE(readAll(path), QByteArray("typed\xA0line\r\n00002 1391/05/12 12\xC8"
                                           "345"));
    }

    void emptyReportGivesEmptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("empty.txt");
        writeFile(path, "old content");
        QCOMPARE(saveError(QString(), path), QString());
        QCOMPARE(readAll(path), QByteArray());
    }

    void failuresLeaveTheOldFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unrepresentable text") << "line \u4E2D" << "old.txt"
                                              << "cannot represent";
        QTest::newRow("folder is a file") << "line" << "old.txt/report.txt" << "Cannot save";
        QTest::newRow("no such folder") << "line" << "missing/report.txt" << "Cannot save";
    }
    void failuresLeaveTheOldFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        writeFile(dir.filePath("old.txt"), "precious");
        const QString error = saveError(text, dir.filePath(target));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(readAll(dir.filePath("old.txt")), QByteArray("precious"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{"old.txt"});
    }

    void runningOutOfRoomLeavesTheOldFile()
    {
        // A file-size limit makes the write itself fail part-way, as a full disk would.
        QTemporaryDir dir;
        const QString path = dir.filePath("report.txt");
        writeFile(path, "precious");
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString error = saveError(QString(100000, QLatin1Char('x')), path);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY2(error.startsWith("Cannot save"), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray("precious"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
