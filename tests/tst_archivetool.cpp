// The archive from outside: ostra12-archive on real files, the window archiving what it receives
// from a pseudo-terminal, a full disk, a folder the operator may not write, and the program
// killed while the device streams.

#include "ArchiveFiles.h"
#include "GeneratedTransfers.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "RealConditions.h"
#include "SerialTestSupport.h"
#include "StatusLabel.h"
#include "TestFiles.h"
#include "ToolRuns.h"
#include "TransferMaker.h"
#include "WorkedExample.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace ostra;
using namespace ostra::test;

class TestArchiveTool : public QObject
{
    Q_OBJECT

private slots:
    // The same capture twice, then the report that capture gives: every record once, and what
    // ostra12-archive prints says so.
    void importKeepsEachRecordOnce()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        writeFile(dir.filePath("capture.bin"), capture(21, 20));
        const Run first = archiveTool(archive, {"import", dir.filePath("capture.bin")});
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(first.out.contains("300 records, 300 new, 0 already archived"),
                 first.out.constData());
        const Run again = archiveTool(archive, {"import", dir.filePath("capture.bin")});
        QVERIFY2(again.out.contains("300 records, 0 new, 300 already archived"),
                 again.out.constData());

        const Run decoded = run(QStringLiteral(OSTRA12_DECODE_TOOL), {dir.filePath("capture.bin")});
        QCOMPARE(decoded.exitCode, 0);
        writeFile(dir.filePath("report.txt"), decoded.out + "a typed note\r\n");
        const Run report = archiveTool(archive, {"import", dir.filePath("report.txt")});
        QCOMPARE(report.exitCode, 0);
        QVERIFY2(report.out.contains("300 records, 0 new, 300 already archived"),
                 report.out.constData());
        QVERIFY2(report.out.contains("line 301 is not a record and was not imported: a typed note"),
                 report.out.constData());
        QCOMPARE(integrityOf(archive), QStringLiteral("ok"));

        // The saved-report form of the archive is what ostra12-decode makes of the capture.
        const Run exported = archiveTool(archive, {"export", "--report", "-"});
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(exported.out, decoded.out);
        // And the CSV goes to a file as the same records.
        const Run csv = archiveTool(archive, {"export", "--csv", dir.filePath("all.csv")});
        QCOMPARE(csv.exitCode, 0);
        QCOMPARE(readAll(dir.filePath("all.csv")).count("\r\n"), 301);
    }

    // Commands that draw no page start without the GUI: with a display system that cannot be
    // had (the GUI would abort at start) they still run; those that draw pages need it.
    void onlyPagesNeedTheGui_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("drawsPages");
        QTest::newRow("totals") << QStringList{"totals", "--by", "day"} << false;
        QTest::newRow("export") << QStringList{"export", "--csv", "-"} << false;
        QTest::newRow("verify") << QStringList{"verify"} << false;
        QTest::newRow("events") << QStringList{"events"} << false;
        QTest::newRow("show") << QStringList{"show", "1"} << false;
        QTest::newRow("day-report") << QStringList{"day-report", "--pdf", "-"} << true;
    }
    void onlyPagesNeedTheGui()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, drawsPages);
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        writeFile(dir.filePath("capture.bin"), capture(22, 1));
        QCOMPARE(archiveTool(archive, {"import", dir.filePath("capture.bin")}).exitCode, 0);
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "no-such-platform");
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(OSTRA12_ARCHIVE_TOOL),
                   QStringList{"--archive", archive} + arguments);
        QVERIFY(tool.waitForFinished(60000));
        const bool ran = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        QVERIFY2(ran != drawsPages, tool.readAllStandardError().constData());
    }

    // Command lines that cannot be carried out: exit status 2 and a message that says why.
    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{} << "name a command";
        QTest::newRow("unknown command") << QStringList{"erase"} << "no such command: \"erase\"";
        QTest::newRow("import without a file") << QStringList{"import"} << "name at least one file";
        QTest::newRow("import of a missing file")
            << QStringList{"import", "/nonexistent/capture.bin"}
            << "cannot read /nonexistent/capture.bin";
        QTest::newRow("a date not as the report writes it")
            << QStringList{"export", "--from", "1391-05-12", "--csv", "-"}
            << "--from takes a date as the report writes it";
        QTest::newRow("export to nowhere")
            << QStringList{"export"} << "say --csv FILE, --report FILE or both";
        QTest::newRow("totals without a grouping")
            << QStringList{"totals"} << "say --by day, identifier, code-a, code-b or desk";
        QTest::newRow("totals by what?") << QStringList{"totals", "--by", "week"}
                                         << "--by takes day, identifier, code-a, code-b or desk";
        QTest::newRow("a code out of range")
            << QStringList{"totals", "--by", "day", "--code-a", "300"}
            << "--code-a takes a code from 0 to 255";
    }
    void badCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const Run result = archiveTool(dir.filePath("archive.sqlite"), arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    }

    // A really full disk: the import fails with exit status 1 and says why; what was archived
    // before is intact.
    void importOntoAFullDisk()
    {
        SmallFileSystem disk(256);
        QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
        const QString archive = disk.filePath("archive.sqlite");
        QTemporaryDir dir;
        writeFile(dir.filePath("small.bin"), capture(3, 1));
        QCOMPARE(archiveTool(archive, {"import", dir.filePath("small.bin")}).exitCode, 0);
        writeFile(dir.filePath("large.bin"), capture(4, 2000));
        const Run full = archiveTool(archive, {"import", dir.filePath("large.bin")});
        QCOMPARE(full.exitCode, 1);
        QVERIFY2(full.err.contains("cannot write the archive") && full.err.contains("full"),
                 full.err.constData());
        QCOMPARE(integrityOf(archive), QStringLiteral("ok"));
        QCOMPARE(archivedIdentities(archive).size(), 15);
    }

    // A folder the operator may not write: the tool says it cannot open the archive.
    void archiveFolderNotWritable()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("locked")));
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::ExeOther);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        writeFile(dir.filePath("small.bin"), capture(3, 1));
        ::chmod(QFile::encodeName(dir.filePath("small.bin")).constData(), 0644);
        QProcess tool;
        tool.setChildProcessModifier([] {
            // The operator, not root, whom the folder's permissions bind.
            [[maybe_unused]] const int g = ::setgid(kNobody);
            [[maybe_unused]] const int u = ::setuid(kNobody);
        });
        QVERIFY(::geteuid() == 0); // the tests run as root, as CI does, to become nobody
        tool.start(QStringLiteral(OSTRA12_ARCHIVE_TOOL),
                   {"--archive", dir.filePath("locked/archive.sqlite"), "import",
                    dir.filePath("small.bin")});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(tool.readAllStandardError().contains("cannot open the archive"), "no message");
    }

    // The window with a real archive file: every line it shows is archived, and a transfer that
    // comes twice is archived once, which the status line says.
    void everyShownLineIsArchived()
    {
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer;
        TForm1 form;
        TransferMaker maker(8);
        std::string transfers;
        for (int i = 0; i < 10; ++i) {
            transfers += maker.transfer(15);
        }
        line->write(transfers);
        QTRY_COMPARE_WITH_TIMEOUT(form.reportLog().lineCount(), 150, 20000);
        // (The archive keeps block-date order; the report, the order of arrival. The archive's
        // thread follows the report.)
        QTRY_COMPARE(sorted(archivedIdentities(folder.archivePath())),
                     sorted(identitiesOf(form.reportLog().toJournal())));

        line->write(exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), 151);
        line->write(exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), 152);
        QTRY_VERIFY2(form.transferStatus()->text().contains("1 of its records already archived"),
                     qPrintable(form.transferStatus()->text()));
        QCOMPARE(archivedIdentities(folder.archivePath()).size(), 151);
        QVERIFY(form.archiveStatus()->text().isEmpty());
    }

    // A damaged archive at start-up: the window comes up first, then says once, over it, that
    // the archive was kept aside; records go to a new archive, also when a transfer was already
    // waiting on the line as the window opened.
    void damagedArchiveAtStartUp_data()
    {
        QTest::addColumn<bool>("transferWaiting");
        QTest::newRow("nothing waiting") << false;
        QTest::newRow("a transfer waiting") << true;
    }
    void damagedArchiveAtStartUp()
    {
        QFETCH(bool, transferWaiting);
        PrivateSettingsFolder folder;
        QVERIFY(QDir().mkpath(QFileInfo(folder.archivePath()).absolutePath()));
        const QByteArray garbage(4096, 'g');
        writeFile(folder.archivePath(), garbage);
        auto line = linkedPseudoTerminal(1);
        if (transferWaiting) {
            line->write(exampleTransfer());
        }
        ModalAnswerer answerer;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes[0].text.startsWith(
                     "The archive of received records was damaged. It was kept aside as "),
                 qPrintable(answerer.boxes[0].text));
        const QStringList aside = QDir(QFileInfo(folder.archivePath()).absolutePath())
                                      .entryList({QStringLiteral("*.damaged.sqlite")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(answerer.boxes[0].text.contains(aside[0]));
        if (!transferWaiting) {
            line->write(exampleTransfer());
        }
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        line->write(exampleTransfer() + exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), 3);
        QTRY_COMPARE(archivedIdentities(folder.archivePath()).size(), 1); // the same record thrice
        QCOMPARE(form.archiveStatus()->text(), QString());
        QCOMPARE(answerer.boxes.size(), 1);
    }

    // A port's first records fail to be stored (the disk is full): once there is room, they are
    // stored with their port, the port's name stored with them again.
    void aSourceStoredOnlyWithItsRecords()
    {
        SmallFileSystem disk(512);
        QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
        const auto entriesOf = [](const std::vector<Record> &records, const QString &port) {
            std::vector<ArchiveEntry> entries;
            for (const Record &record : records) {
                entries.push_back(entryOf(record, 1700000000000LL, port));
            }
            return entries;
        };
        RecordArchive archive(disk.filePath("archive.sqlite"));
        QVERIFY(archive.open());
        QCOMPARE(archive.add(entriesOf(recordsOf({kExampleRecord}), "Com1")),
                 std::optional<int>(0));
        QFile filler(disk.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'f')) > 0) {
        }
        const std::vector<ArchiveEntry> fromCom2 =
            entriesOf(recordsOf({withByte(kExampleRecord, 15, 0x21)}), "Com2");
        QCOMPARE(archive.add(fromCom2), std::nullopt);
        filler.close();
        QVERIFY(filler.remove());
        QCOMPARE(archive.add(fromCom2), std::optional<int>(0));
        QStringList sources;
        QVERIFY(archive.forEach({}, [&](const ArchiveEntry &e) { sources << e.source; }));
        sources.sort();
        QCOMPARE(sources, QStringList({"Com1", "Com2"}));
    }

    // The archive's disk is full for a while: receiving and the report go on, the status line
    // says what is waiting, and once there is room every record is archived, in order.
    void archiveCatchesUpOnceItCan()
    {
        PrivateSettingsFolder folder;
        SmallFileSystem disk(512);
        QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
        qputenv("XDG_DATA_HOME", disk.path().toUtf8());
        const QString archive = disk.path() + "/Velmo/Ostra12/archive.sqlite";
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer;
        TForm1 form;
        TransferMaker maker(9);
        qint64 shown = 0;
        const auto send = [&] {
            line->write(maker.transfer(15));
            QTRY_COMPARE(form.reportLog().lineCount(), shown + 15);
            shown += 15;
        };
        send();
        QFile filler(disk.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'f')) > 0) {
        }
        for (int i = 0; i < 40 && form.archiveStatus()->text().isEmpty(); ++i) {
            send();
            QTest::qWait(50); // the archive's thread follows
        }
        QVERIFY2(form.archiveStatus()->text().startsWith("Received records are not being archived"),
                 qPrintable(form.archiveStatus()->text()));
        send();
        QTRY_VERIFY(form.archiveStatus()->text().contains("records wait here"));
        filler.close();
        QVERIFY(filler.remove());
        // Taken again by itself, without another transfer.
        QTRY_COMPARE_WITH_TIMEOUT(form.archiveStatus()->text(), QString(), 10000);
        QCOMPARE(sorted(archivedIdentities(archive)),
                 sorted(identitiesOf(form.reportLog().toJournal())));
        QCOMPARE(integrityOf(archive), QStringLiteral("ok"));
    }

    // Another program holds the archive while transfers come: the report goes on, the status
    // line says what waits, and once the hold ends every record is archived without another
    // transfer arriving.
    void archiveHeldByAnotherProgram()
    {
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer;
        TForm1 form;
        TransferMaker maker(17);
        line->write(maker.transfer(15));
        QTRY_COMPARE(archivedIdentities(folder.archivePath()).size(), 15);
        QProcess holder;
        holdArchive(holder, folder.archivePath());
        line->write(maker.transfer(15) + maker.transfer(15));
        QTRY_COMPARE_WITH_TIMEOUT(form.reportLog().lineCount(), 45, 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(form.archiveStatus()->text().contains("30 records wait here"),
                                  qPrintable(form.archiveStatus()->text()), 20000);
        QCOMPARE(
            readAll(QFileInfo(folder.journalPath()).path() + "/archive-backlog.txt").count('\n'),
            30);
        holder.write("COMMIT;\n.quit\n");
        QVERIFY(holder.waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(form.archiveStatus()->text(), QString(), 10000);
        QCOMPARE(sorted(archivedIdentities(folder.archivePath())),
                 sorted(identitiesOf(form.reportLog().toJournal())));
        QVERIFY(
            !QFileInfo::exists(QFileInfo(folder.journalPath()).path() + "/archive-backlog.txt"));
    }

    // The real program killed while records wait for an archive another program holds: after
    // the hold ends and the program starts again, the archive has every journalled record, with
    // the time and port it came with.
    void killedWhileRecordsWait()
    {
        PrivateSettingsFolder folder;
        {
            RecordArchive made(folder.archivePath());
            QVERIFY(made.open());
        }
        QProcess holder;
        holdArchive(holder, folder.archivePath());
        std::unique_ptr<QProcess> sim(
            startSimulator({"--link", "1", "--transfers", "3", "--records", "15", "--seed", "23",
                            "--baud", "38400"}));
        QProcess app;
        QVERIFY(startProgram(app));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(folder.journalPath()).count("\r\n") >= 45, 30000);
        ::kill(pid_t(app.processId()), SIGKILL);
        QVERIFY(app.waitForFinished(5000));
        sim->waitForFinished(10000);
        holder.write("COMMIT;\n.quit\n");
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(archivedIdentities(folder.archivePath()).size() < 45);

        ModalAnswerer answerer({QMessageBox::Yes});
        TForm1 form;
        QCOMPARE(form.reportLog().lineCount(), 45);
        QTRY_COMPARE_WITH_TIMEOUT(sorted(archivedIdentities(folder.archivePath())),
                                  sorted(identitiesOf(readAll(folder.journalPath()))), 10000);
        // Those the archive had taken (or kept waiting beside the journal) have their port and
        // time; the rest came from the journal's lines.
        RecordArchive archive(folder.archivePath());
        QVERIFY(archive.open(ArchiveAccess::Read));
        QVERIFY(archive.forEach({}, [](const ArchiveEntry &entry) {
            QVERIFY2((entry.source == "Com1" && entry.receivedAtMs > 0) ||
                         (entry.source == "journal.txt" && entry.receivedAtMs < 0),
                     qPrintable(entry.source));
        }));
    }

    // The real program killed while the device streams, at several moments: SQLite finds the
    // file sound, nothing is there twice, the archive holds nothing the journal does not, and
    // the next start archives every journalled record it lacks.
    void killedWhileStreaming_data()
    {
        QTest::addColumn<int>("afterLines");
        QTest::newRow("early") << 30;
        QTest::newRow("a little later") << 105;
        QTest::newRow("later still") << 240;
    }
    void killedWhileStreaming()
    {
        QFETCH(int, afterLines);
        PrivateSettingsFolder folder;
        std::unique_ptr<QProcess> sim(
            startSimulator({"--link", "1", "--transfers", "400", "--records", "15", "--seed", "13",
                            "--baud", "38400"}));
        QProcess app;
        QVERIFY(startProgram(app));
        QTRY_VERIFY_WITH_TIMEOUT(readAll(folder.journalPath()).count("\r\n") >= afterLines, 30000);
        ::kill(pid_t(app.processId()), SIGKILL);
        QVERIFY(app.waitForFinished(5000));
        sim->kill();
        sim->waitForFinished();

        QCOMPARE(integrityOf(folder.archivePath()), QStringLiteral("ok"));
        const QStringList archived = archivedIdentities(folder.archivePath());
        const QStringList journalled = identitiesOf(readAll(folder.journalPath()));
        const QSet<QString> archivedOnce(archived.begin(), archived.end());
        QCOMPARE(archivedOnce.size(), archived.size());
        // The journal is written first; the archive's thread follows it.
        const QSet<QString> journalledOnce(journalled.begin(), journalled.end());
        for (const QString &line : archived) {
            QVERIFY2(journalledOnce.contains(line), qPrintable(line));
        }
        qInfo("killed with %lld lines journalled, %lld archived",
              static_cast<long long>(journalled.size()), static_cast<long long>(archived.size()));

        // The next start archives every journalled record the archive lacks, once.
        ModalAnswerer answerer({QMessageBox::Yes});
        TForm1 form;
        QTRY_COMPARE_WITH_TIMEOUT(sorted(archivedIdentities(folder.archivePath())),
                                  sorted(QStringList(journalledOnce.begin(), journalledOnce.end())),
                                  10000);
    }
};

QTEST_MAIN(TestArchiveTool)
#include "tst_archivetool.moc"
