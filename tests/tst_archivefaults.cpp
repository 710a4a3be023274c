// ostra12-archive from outside, as a careless or hostile user runs it: outputs named onto the
// archive, onto devices, FIFOs and folders, onto a full standard output; files that are not
// archives given as the archive; captures and reports that are not what they seem; names and
// identifiers a spreadsheet would run; an archive on read-only media; two imports at once.

#include "ArchiveFiles.h"
#include "RealConditions.h"
#include "TestFiles.h"
#include "ToolRuns.h"
#include "WorkedExample.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ostra;
using namespace ostra::test;

namespace {

// An archive of `transfers` transfers of 15 records, made by the tool's own import.
void makeArchive(const QString &archive, const QString &folder, int transfers = 3)
{
    const QString captured = folder + "/made-capture.bin";
    writeFile(captured, capture(5, transfers));
    const Run made = archiveTool(archive, {"import", captured});
    QVERIFY2(made.exitCode == 0, made.err.constData());
}

QStringList folderListing(const QString &folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System |
                                  QDir::Hidden);
}

// `command` with "OUT" standing for the output's path.
QStringList withOutput(QStringList command, const QString &output)
{
    command.replaceInStrings(QStringLiteral("OUT"), output);
    return command;
}

// In the child, before the tool runs: the user nobody, bound by permissions.
void becomeNobody()
{
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(99);
    }
}

QString pdfText(const QString &path)
{
    return QString::fromUtf8(run("pdftotext", {path, "-"}).out);
}

bool isCharacterDevice(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

bool isFifo(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

void addOutputCommands()
{
    QTest::addColumn<QStringList>("command");
}

} // namespace

class TestArchiveFaults : public QObject
{
    Q_OBJECT

private:
    // Every command that writes an output, with OUT where the output goes.
    static QList<QPair<const char *, QStringList>> outputCommands()
    {
        return {{"export --csv", {"export", "--csv", "OUT"}},
                {"export --report", {"export", "--report", "OUT"}},
                {"totals --csv", {"totals", "--by", "day", "--csv", "OUT"}},
                {"day-report", {"day-report", "--pdf", "OUT"}},
                {"ticket", {"ticket", "1", "--pdf", "OUT"}}};
    }

private slots:
    // An output named onto the archive, one of its companions, or a link to it is refused:
    // the archive keeps every byte and every record.
    void outputsNeverDestroyTheArchive_data()
    {
        addOutputCommands();
        QTest::addColumn<QString>("target");
        for (const auto &[name, command] : outputCommands()) {
            for (const char *target : {"the archive", "a symbolic link to it", "a hard link to it",
                                       "its WAL", "its shared memory"}) {
                QTest::addRow("%s onto %s", name, target) << command << QString(target);
            }
        }
    }
    void outputsNeverDestroyTheArchive()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString archive = dir.filePath("a.sqlite");
        makeArchive(archive, dir.path());
        QString output = archive;
        if (target == "a symbolic link to it") {
            output = dir.filePath("link.csv");
            QVERIFY(QFile::link(archive, output));
        } else if (target == "a hard link to it") {
            output = dir.filePath("hard.csv");
            QCOMPARE(::link(QFile::encodeName(archive).constData(),
                            QFile::encodeName(output).constData()),
                     0);
        } else if (target == "its WAL") {
            output = archive + "-wal";
        } else if (target == "its shared memory") {
            output = archive + "-shm";
        }
        const QByteArray records = archiveTool(archive, {"export", "--report", "-"}).out;
        QCOMPARE(records.count("\r\n"), 45);
        const QByteArray before = readAll(archive);

        const Run result = archiveTool(archive, withOutput(command, output));
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains("Ostra12's own file"), result.err.constData());
        QCOMPARE(readAll(archive), before);
        QCOMPARE(archiveTool(archive, {"export", "--report", "-"}).out, records);
        QCOMPARE(integrityOf(archive), QStringLiteral("ok"));
    }

    // A device or a FIFO is written directly and stays what it was; a folder is refused; a
    // device that takes nothing (/dev/full) is a failure with the system's reason.
    void outputsToDevicesFifosAndFolders_data()
    {
        addOutputCommands();
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        for (const auto &[name, command] : outputCommands()) {
            QTest::addRow("%s to /dev/null", name) << command << "/dev/null" << 0 << "";
            QTest::addRow("%s to a FIFO", name) << command << "fifo" << 0 << "";
            QTest::addRow("%s to /dev/full", name)
                << command << "/dev/full" << 1 << "No space left on device";
            QTest::addRow("%s to a folder", name) << command << "folder" << 1 << "it is a folder";
        }
    }
    void outputsToDevicesFifosAndFolders()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, target);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString archive = dir.filePath("a.sqlite");
        makeArchive(archive, dir.path());
        QString output = target;
        QProcess reader;
        if (target == "fifo") {
            output = dir.filePath("fifo");
            QCOMPARE(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
            reader.start("cat", {output});
            QVERIFY(reader.waitForStarted());
        } else if (target == "folder") {
            output = dir.filePath("folder");
            QVERIFY(QDir().mkpath(output));
        }
        const Run result = archiveTool(archive, withOutput(command, output));
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(said.toUtf8()), result.err.constData());
        if (target.startsWith("/dev/")) {
            QVERIFY2(isCharacterDevice(target), "the device was replaced");
        } else if (target == "fifo") {
            QVERIFY(reader.state() == QProcess::NotRunning || reader.waitForFinished(30000));
            QVERIFY(isFifo(output));
            // What came through the FIFO is what a file gets (a PDF: a whole one).
            const QByteArray through = reader.readAllStandardOutput();
            if (command.contains("--pdf")) {
                QVERIFY(through.startsWith("%PDF") && through.trimmed().endsWith("%%EOF"));
            } else {
                const QString file = dir.filePath("file.out");
                QCOMPARE(archiveTool(archive, withOutput(command, file)).exitCode, 0);
                QCOMPARE(through, readAll(file));
            }
        } else {
            QVERIFY(QFileInfo(output).isDir());
            QVERIFY(folderListing(output).isEmpty());
        }
        // Nothing was made beside the archive or the output.
        QVERIFY2(!folderListing(dir.path()).join(' ').contains(".tmp"),
                 qPrintable(folderListing(dir.path()).join(' ')));
    }

    // A standard output that takes nothing (a full disk behind it) is a failure, told with the
    // system's reason, however little there was to write.
    void aFullStandardOutput_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("CSV") << QStringList{"export", "--csv", "-"};
        QTest::newRow("report") << QStringList{"export", "--report", "-"};
        QTest::newRow("totals as a table") << QStringList{"totals", "--by", "day"};
        QTest::newRow("totals as CSV") << QStringList{"totals", "--by", "day", "--csv", "-"};
    }
    void aFullStandardOutput()
    {
        QFETCH(QStringList, command);
        QTemporaryDir dir;
        const QString archive = dir.filePath("a.sqlite");
        makeArchive(archive, dir.path(), 1);
        const Run result = archiveTool(archive, command, {}, "/dev/full");
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains("No space left on device"), result.err.constData());
    }

    // A ticket or a day report that could not be written is a failure, and a ticket not written
    // is not counted: the next one that is written is the original, not a copy.
    void whatIsNotWrittenIsNotCounted_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder") << "folder"
                                  << "it is a folder";
        QTest::newRow("a file nobody may write") << "locked.pdf"
                                                 << "cannot write";
        QTest::newRow("in a folder nobody may write") << "closed/new.pdf"
                                                      << "cannot write";
    }
    void whatIsNotWrittenIsNotCounted()
    {
        QFETCH(QString, target);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(giveToTestUser(dir.path()));
        const QString archive = dir.filePath("a.sqlite");
        makeArchive(archive, dir.path(), 1);
        for (const QString &file : folderListing(dir.path())) {
            QVERIFY(giveToTestUser(dir.filePath(file)));
        }
        QVERIFY(QDir().mkpath(dir.filePath("folder")));
        writeFile(dir.filePath("locked.pdf"), "an older ticket");
        QVERIFY(QDir().mkpath(dir.filePath("closed")));
        QVERIFY(QFile::setPermissions(dir.filePath("closed"),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QString output = dir.filePath(target);
        for (const QStringList &command : {QStringList{"ticket", "1", "--pdf", output},
                                           QStringList{"day-report", "--pdf", output}}) {
            const Run result = archiveTool(archive, command, becomeNobody);
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(result.err.contains(said.toUtf8()) && !result.err.contains("Unknown error"),
                     result.err.constData());
        }
        QCOMPARE(readAll(dir.filePath("locked.pdf")), QByteArray("an older ticket"));
        QVERIFY(!QFileInfo::exists(dir.filePath("closed/new.pdf")));
        const QString written = dir.filePath("written.pdf");
        QCOMPARE(archiveTool(archive, {"ticket", "1", "--pdf", written}, becomeNobody).exitCode, 0);
        const QString text = pdfText(written);
        QVERIFY2(text.contains("12") && !text.contains("Copy"), qPrintable(text));
    }

    // Commands that only read change nothing in what --archive names when it is not an archive
    // of ours, and say what it is.
    void readersChangeNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a saved report") << "report"
                                        << "is not an Ostra12 archive";
        QTest::newRow("a folder") << "folder"
                                  << "is a folder";
        QTest::newRow("another program's database") << "other"
                                                    << "another program's database";
        QTest::newRow("nothing") << "missing"
                                 << "there is no archive at";
        QTest::newRow("a newer layout") << "newer"
                                        << "written by a newer Ostra12 (layout 99)";
    }
    void readersChangeNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath("given");
        if (kind == "report") {
            writeFile(path, exampleLineBytes(1) + "\r\n");
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path + "/inside"));
        } else if (kind == "other") {
            QCOMPARE(run("sqlite3", {path, "CREATE TABLE t(x); PRAGMA journal_mode=WAL;"}).exitCode,
                     0);
        } else if (kind == "newer") {
            makeArchive(path, dir.path(), 1);
            QCOMPARE(run("sqlite3", {path, "PRAGMA user_version = 99;"}).exitCode, 0);
        }
        const QByteArray before = QFileInfo(path).isFile() ? readAll(path) : QByteArray();
        const QStringList around = folderListing(dir.path());
        for (const QStringList &command :
             {QStringList{"export", "--csv", dir.filePath("out.csv")},
              QStringList{"totals", "--by", "day"},
              QStringList{"day-report", "--pdf", dir.filePath("out.pdf")},
              QStringList{"ticket", "1", "--pdf", dir.filePath("out.pdf")}}) {
            const Run result = archiveTool(path, command);
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(result.err.contains(said.toUtf8()), result.err.constData());
            QCOMPARE(folderListing(dir.path()), around);
            if (!before.isEmpty()) {
                QCOMPARE(readAll(path), before);
            }
        }
    }

    // An archive on read-only media (a folder nobody may write) is read as it is.
    void anArchiveOnReadOnlyMedia()
    {
        QTemporaryDir dir;
        QVERIFY(giveToTestUser(dir.path())); // the way in; the folder itself stays root's
        const QString archive = dir.filePath("backup/a.sqlite");
        QVERIFY(QDir().mkpath(dir.filePath("backup")));
        makeArchive(archive, dir.path(), 2);
        const QByteArray csv = archiveTool(archive, {"export", "--csv", "-"}).out;
        QVERIFY(QFile::setPermissions(dir.filePath("backup"),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QByteArray before = readAll(archive);
        const Run result = archiveTool(archive, {"export", "--csv", "-"}, becomeNobody);
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QCOMPARE(result.out, csv);
        QVERIFY2(result.err.contains("the archive may only be read, so it was not noted"),
                 result.err.constData());
        const Run totals = archiveTool(archive, {"totals", "--by", "day"}, becomeNobody);
        QVERIFY2(totals.exitCode == 0 && totals.out.contains("30"), totals.err.constData());
        QCOMPARE(readAll(archive), before);
    }

    // What an import says of each file: what it took the file for, what it left out and why,
    // and a failure for a file with no record at all.
    void importSaysWhatItFound_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("said");
        const QByteArray transfers = capture(7, 3);
        QTest::newRow("a capture with a rejected block")
            << transfers + "START" + QByteArray(17, 'x') + "END\r\n"
            << 0
            << QStringList{"(a capture of the line): 45 records",
                           "blocks rejected: 1 (1 not a whole number of 16-byte slots)"};
        QTest::newRow("a capture cut short")
            << transfers + "START" + kExampleHeader + kExampleRecord.left(7) << 0
            << QStringList{"45 records", "the last transfer was cut short (23 bytes after START"};
        QTest::newRow("a report whose note says END")
            << exampleLineBytes(1) + "\r\nEND of shift: checked\r\n"
            << 0
            << QStringList{"(a saved report): 1 records, 1 new",
                           "line 2 is not a record and was not imported: END of shift: checked"};
        QTest::newRow("neither a capture nor a report")
            << QByteArray("just some words\r\nand more\r\n") << 1
            << QStringList{"no records found in", "neither a capture nor a saved report"};
        QTest::newRow("an empty file") << QByteArray() << 1 << QStringList{"no records found in"};
        // Hand-edited lines: a time of nine characters is kept whole, a NUL is no record, and
        // two lines that differ in the difference alone are two records.
        const QByteArray line = exampleLineBytes(1);
        QByteArray longTime = line;
        longTime.replace("08:15", "1234:5678");
        QByteArray otherDifference = line;
        otherDifference.replace(" 07840 ", " 07841 ");
        QByteArray nul = line;
        nul[nul.size() - 4] = '\0'; // the letter
        QTest::newRow("hand-edited lines")
            << longTime + "\r\n" + line + "\r\n" + otherDifference + "\r\n" + nul + "\r\n"
            << 0 << QStringList{"3 records, 3 new", "line 4 is not a record"};
    }
    void importSaysWhatItFound()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, exitCode);
        QFETCH(QStringList, said);
        QTemporaryDir dir;
        const QString archive = dir.filePath("a.sqlite");
        writeFile(dir.filePath("input"), content);
        const Run result = archiveTool(archive, {"import", dir.filePath("input")});
        QCOMPARE(result.exitCode, exitCode);
        for (const QString &words : said) {
            QVERIFY2((result.out + result.err).contains(words.toUtf8()),
                     (result.out + result.err).constData());
        }
        if (QByteArray(QTest::currentDataTag()) == "hand-edited lines") {
            // The records come out exactly as they went in (the numbers aside).
            const auto withoutNumbers = [](const QByteArray &lines) {
                QList<QByteArray> kept;
                for (const QByteArray &text : lines.split('\n')) {
                    if (!text.isEmpty()) {
                        kept << text.mid(6);
                    }
                }
                std::sort(kept.begin(), kept.end());
                return kept;
            };
            QList<QByteArray> want = withoutNumbers(content);
            want.removeIf([](const QByteArray &text) { return text.contains('\0'); });
            QCOMPARE(withoutNumbers(archiveTool(archive, {"export", "--report", "-"}).out), want);
        }
    }

    // For a Persian reader the import's account is Persian.
    void importSaysItInPersian()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("report.txt"), exampleLineBytes(1) + "\r\na note\r\n");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LANGUAGE", "fa");
        process.setProcessEnvironment(environment);
        process.start(OSTRA12_ARCHIVE_TOOL, {"--archive", dir.filePath("a.sqlite"), "import",
                                             dir.filePath("report.txt")});
        QVERIFY(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral(
                     "(گزارش ذخیره‌شده): 1 رکورد، 1 تازه")) &&
                     out.contains(QStringLiteral("سطر 2 رکورد نیست و وارد نشد: a note")),
                 qPrintable(out));
    }

    // Files that cannot be imported: the system's reason, never "Unknown error".
    void importOfWhatCannotBeRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "missing"
                                 << "there is no such file";
        QTest::newRow("a FIFO") << "fifo"
                                << "it is not a regular file";
        QTest::newRow("a folder") << "folder"
                                  << "it is a folder";
    }
    void importOfWhatCannotBeRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath("input");
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        }
        const Run result = archiveTool(dir.filePath("a.sqlite"), {"import", path});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(said.toUtf8()) && !result.err.contains("Unknown error"),
                 result.err.constData());
    }

    // Lines of a file shown on the terminal: control characters escaped, the first twenty
    // told and the rest counted.
    void untrustedLinesAreShownSafely()
    {
        QTemporaryDir dir;
        QByteArray content = exampleLineBytes(1) + "\r\n";
        for (int i = 0; i < 30; ++i) {
            content += "\x1b]0;pwned\x07\x1b[2J note " + QByteArray::number(i) + "\r\n";
        }
        writeFile(dir.filePath("report.txt"), content);
        const Run result =
            archiveTool(dir.filePath("a.sqlite"), {"import", dir.filePath("report.txt")});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(!result.out.contains('\x1b') && !result.out.contains('\x07'),
                 result.out.constData());
        QVERIFY(result.out.contains("\\x1b]0;pwned\\x07\\x1b[2J note 0"));
        QVERIFY(result.out.contains("note 19"));
        QVERIFY(!result.out.contains("note 20"));
        QVERIFY2(result.out.contains("10 more lines"), result.out.constData());
    }

    // A file name a spreadsheet would run as a formula goes into the CSV as text.
    void aSourceNamedLikeAFormula()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("=cmd|' -C calc'!A0");
        writeFile(name, exampleLineBytes(1) + "\r\n");
        const QString archive = dir.filePath("a.sqlite");
        QCOMPARE(archiveTool(archive, {"import", name}).exitCode, 0);
        const Run csv = archiveTool(archive, {"export", "--csv", "-"});
        QVERIFY2(csv.out.endsWith(",'=cmd|' -C calc'!A0,," + QSysInfo::machineHostName().toUtf8() +
                                  "\r\n"),
                 csv.out.constData());
    }

    // Two imports into a new archive at once, again and again: both succeed, nothing is lost or
    // doubled.
    void twoImportsAtOnce()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("one.bin"), capture(31, 200));
        writeFile(dir.filePath("two.bin"), capture(32, 200));
        for (int round = 0; round < 8; ++round) {
            const QString archive = dir.filePath(QStringLiteral("a%1.sqlite").arg(round));
            QProcess first;
            QProcess second;
            first.start(OSTRA12_ARCHIVE_TOOL,
                        {"--archive", archive, "import", dir.filePath("one.bin")});
            second.start(OSTRA12_ARCHIVE_TOOL,
                         {"--archive", archive, "import", dir.filePath("two.bin")});
            QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
            QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
            QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
            QCOMPARE(archiveTool(archive, {"export", "--report", "-"}).out.count("\r\n"), 6000);
        }
    }

    // "ticket -1" is a record number that cannot be, not an option.
    void aNegativeTicketNumber()
    {
        QTemporaryDir dir;
        const Run result =
            archiveTool(dir.filePath("a.sqlite"), {"ticket", "-1", "--pdf", "t.pdf"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("\"-1\" is not a record number"), result.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestArchiveFaults)
#include "tst_archivefaults.moc"
