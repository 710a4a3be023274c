// The record keeper without a window: the sequences an operator goes through (receive, save,
// receive, crash, restore; a report edited, cleared), with a real journal folder and a real
// archive file, and the archive held by another program while records arrive.

#include "ArchiveChain.h"
#include "ArchiveFiles.h"
#include "RecordKeeper.h"
#include "TestFiles.h"
#include "ToolRuns.h"
#include "TransferMaker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ostra;
using namespace ostra::test;

namespace {

// The report a keeper keeps, as a view would hold it: lines in order.
struct ShownReport
{
    std::vector<std::string> lines;

    RecordKeeper::Report asKept()
    {
        return {[this] { return qint64(lines.size()); },
                [this] {
                    QByteArray text;
                    for (const std::string &line : lines) {
                        text += QByteArray::fromStdString(line) + "\r\n";
                    }
                    return text;
                }};
    }
    void show(const std::vector<std::string> &kept)
    {
        lines.insert(lines.end(), kept.begin(), kept.end());
    }
    // Shows what `keeper` gives out, as the window does.
    void follow(RecordKeeper &keeper)
    {
        QObject::connect(&keeper, &RecordKeeper::linesKept,
                         [this](const std::vector<std::string> &kept) { show(kept); });
    }
    // Keeps a read and waits for its lines to be shown.
    bool keepAndShow(RecordKeeper &keeper, const ReceivedRecords &read)
    {
        const size_t expected = lines.size() + read.records.size();
        keeper.keep(read);
        return QTest::qWaitFor([&] { return lines.size() == expected; }, 5000);
    }
    QByteArray text() { return asKept().wholeText(); }
};

// One read of the port: `transfers` generated transfers of 15 records.
ReceivedRecords aRead(TransferMaker &maker, int transfers = 1)
{
    ReceivedRecords received;
    received.receivedAtMs = 1700000000000LL;
    received.port = QStringLiteral("Com1");
    for (int t = 0; t < transfers; ++t) {
        const std::string transfer = maker.transfer(15);
        const std::string block = transfer.substr(5, transfer.size() - 8);
        decodeRecords(reinterpret_cast<const std::uint8_t *>(block.data()), block.size(),
                      received.records);
    }
    return received;
}

// A new archive, held by another program (the sqlite3 shell in a transaction) from now on.
void makeAndHold(const QString &archive, QProcess &holder)
{
    {
        RecordArchive made(archive);
        QVERIFY2(made.open(), qPrintable(made.problem()));
    }
    holdArchive(holder, archive);
}

} // namespace

class TestKeeper : public QObject
{
    Q_OBJECT

private slots:
    // Receive, save, receive, crash: the journal offers the whole report back with the unsaved
    // lines counted, and an archive restored from before any of it gets every journalled record
    // when the next run starts.
    void crashAfterSaveLosesNothing()
    {
        QTemporaryDir dir;
        const QString journalFolder = dir.filePath("state");
        TransferMaker maker(7);
        ShownReport report;
        {
            RecordKeeper keeper(report.asKept(), journalFolder);
            report.follow(keeper);
            QVERIFY(keeper.openJournal());
            keeper.startArchive(dir.filePath("archive.sqlite"), "scale 1");
            keeper.keep(aRead(maker, 2));
            keeper.keep(aRead(maker));
            // Both reads are in the journal at once (a kill now loses nothing), and shown once
            // the disk has them.
            QCOMPARE(readAll(keeper.journalPath()).count("\r\n"), 45);
            QVERIFY(report.lines.empty());
            keeper.settle(); // as the window does before it saves
            QCOMPARE(report.lines.size(), size_t(45));
            keeper.reportSaved();
            QVERIFY(report.keepAndShow(keeper, aRead(maker, 2)));
            // Numbered after the report's lines, in order, across reads and the save.
            QCOMPARE(report.lines.size(), size_t(75));
            QCOMPARE(QByteArray::fromStdString(report.lines[0]).left(6), QByteArray("00001 "));
            QCOMPARE(QByteArray::fromStdString(report.lines[74]).left(6), QByteArray("00075 "));
            QCOMPARE(readAll(keeper.journalPath()), report.text());
            keeper.archive()->waitUntilDone();
            // The program stops here without a word: the journal stays.
        }
        QCOMPARE(sorted(archivedIdentities(dir.filePath("archive.sqlite"))),
                 sorted(identitiesOf(report.text())));

        ShownReport next;
        RecordKeeper keeper(next.asKept(), journalFolder);
        next.follow(keeper);
        QVERIFY(keeper.openJournal());
        QCOMPARE(keeper.leftover().lines, qint64(75));
        QCOMPARE(keeper.leftover().unsavedLines, qint64(30));
        QCOMPARE(keeper.leftover().report, report.text());
        // The archive comes back from a copy older than all of it.
        keeper.startArchive(dir.filePath("restored.sqlite"), "scale 1");
        keeper.archive()->waitUntilDone();
        QCOMPARE(sorted(archivedIdentities(dir.filePath("restored.sqlite"))),
                 sorted(identitiesOf(report.text())));
        QTRY_VERIFY(keeper.archive()->state().open);
        QVERIFY(keeper.archiveStatus().isEmpty());
    }

    // Put back, then more lines: numbering goes on after the put-back report, and a cut last
    // line stays a line of its own.
    void putBackReportGoesOn()
    {
        QTemporaryDir dir;
        const QString journalFolder = dir.filePath("state");
        QDir().mkpath(journalFolder);
        TransferMaker maker(8);
        ShownReport first;
        {
            RecordKeeper keeper(first.asKept(), journalFolder);
            first.follow(keeper);
            QVERIFY(keeper.openJournal());
            QVERIFY(first.keepAndShow(keeper, aRead(maker)));
        }
        // Power went while the last line was written.
        QByteArray journal = readAll(journalFolder + "/journal.txt");
        journal.chop(10);
        writeFile(journalFolder + "/journal.txt", journal);

        ShownReport next;
        RecordKeeper keeper(next.asKept(), journalFolder);
        next.follow(keeper);
        QVERIFY(keeper.openJournal());
        QVERIFY(keeper.leftover().lastLineCut);
        for (const QByteArray &line : keeper.leftover().report.split('\n')) {
            next.lines.push_back(line.endsWith('\r') ? line.chopped(1).toStdString()
                                                     : line.toStdString());
        }
        keeper.leftoverPutBack();
        QVERIFY(next.keepAndShow(keeper, aRead(maker)));
        QCOMPARE(next.lines.size(), size_t(30));
        QCOMPARE(QByteArray::fromStdString(next.lines[15]).left(6), QByteArray("00016 "));
        QCOMPARE(readAll(keeper.journalPath()), next.text());
    }

    // What the operator does to the report reaches the journal: an edit once typing pauses,
    // a clear with lines that came meanwhile, a clear of everything.
    void editsAndClearsReachTheJournal()
    {
        QTemporaryDir dir;
        TransferMaker maker(9);
        ShownReport report;
        RecordKeeper keeper(report.asKept(), dir.filePath("state"));
        report.follow(keeper);
        QVERIFY(keeper.openJournal());
        QVERIFY(report.keepAndShow(keeper, aRead(maker, 2)));

        report.lines[3] += " checked by the driver";
        keeper.reportEdited();
        QTRY_COMPARE(readAll(keeper.journalPath()), report.text());

        // The first 20 lines seen and cleared; the rest came while the question was open.
        report.lines.erase(report.lines.begin(), report.lines.begin() + 20);
        keeper.linesDropped(qint64(report.lines.size()));
        QCOMPARE(readAll(keeper.journalPath()), report.text());
        QVERIFY(report.keepAndShow(keeper, aRead(maker)));
        QCOMPARE(readAll(keeper.journalPath()), report.text());

        report.lines.clear();
        keeper.linesDropped(0);
        QVERIFY(!QFile::exists(keeper.journalPath()));
        QVERIFY(keeper.journalStatus().isEmpty());
    }

    // An edit while a read waits for the disk, then another read: the journal written anew
    // holds the edited report, the waiting read and the new one, in order.
    void editWhileLinesWaitForTheDisk()
    {
        QTemporaryDir dir;
        TransferMaker maker(14);
        ShownReport report;
        RecordKeeper keeper(report.asKept(), dir.filePath("state"));
        report.follow(keeper);
        QVERIFY(keeper.openJournal());
        QVERIFY(report.keepAndShow(keeper, aRead(maker)));
        keeper.keep(aRead(maker));
        report.lines[0] += " checked";
        keeper.reportEdited();
        keeper.keep(aRead(maker));
        keeper.settle();
        QCOMPARE(report.lines.size(), size_t(45));
        QCOMPARE(QByteArray::fromStdString(report.lines[44]).left(6), QByteArray("00045 "));
        QCOMPARE(readAll(keeper.journalPath()), report.text());
    }

    // Another program holds the archive while reads arrive: the records wait, the status says
    // so, and they are all archived soon after the hold ends, with no further read.
    void heldArchiveCatchesUpByItself()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        QProcess holder;
        makeAndHold(archive, holder);

        TransferMaker maker(10);
        ShownReport report;
        RecordKeeper keeper(report.asKept(), dir.filePath("state"));
        report.follow(keeper);
        QVERIFY(keeper.openJournal());
        keeper.startArchive(archive, "scale 1");
        QVERIFY(report.keepAndShow(keeper, aRead(maker)));
        QVERIFY(report.keepAndShow(keeper, aRead(maker)));
        QTRY_VERIFY_WITH_TIMEOUT(keeper.archiveStatus().contains("30 records wait here"), 15000);

        holder.write("COMMIT;\n.quit\n");
        QVERIFY(holder.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(keeper.archiveStatus().isEmpty(), 10000);
        QCOMPARE(sorted(archivedIdentities(archive)), sorted(identitiesOf(report.text())));
    }

    // Events noted while another program holds the archive wait on disk, beside the records:
    // the file is there before anything else happens (a kill then loses nothing), and the next
    // run puts them in the chain in their order, before its own start.
    void heldEventsSurviveTheRun()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        const QString events = dir.filePath("state/archive-backlog-events.txt");
        QProcess holder;
        makeAndHold(archive, holder);
        TransferMaker maker(13);
        ShownReport report;
        {
            RecordKeeper keeper(report.asKept(), dir.filePath("state"));
            report.follow(keeper);
            QVERIFY(keeper.openJournal());
            keeper.startArchive(archive, "scale 1");
            QVERIFY(report.keepAndShow(keeper, aRead(maker)));
            keeper.note("save", "report.txt: 15 lines");
            QTRY_VERIFY_WITH_TIMEOUT(keeper.archiveStatus().contains("15 records wait here"),
                                     15000);
            keeper.archive()->waitUntilDone();
            const QByteArray waiting = readAll(events);
            QVERIFY2(waiting.contains(QByteArray("save").toHex()), waiting.constData());
        }
        holder.write("COMMIT;\n.quit\n");
        QVERIFY(holder.waitForFinished(10000));

        ShownReport next;
        {
            RecordKeeper keeper(next.asKept(), dir.filePath("state"));
            next.follow(keeper);
            QVERIFY(keeper.openJournal());
            keeper.startArchive(archive, "scale 1");
            keeper.archive()->waitUntilDone();
            QTRY_VERIFY(keeper.archiveStatus().isEmpty());
            QVERIFY(!QFile::exists(events));
        }
        RecordArchive read(archive);
        QVERIFY(read.open(ArchiveAccess::Read));
        QStringList kinds;
        QVERIFY(read.forEachEvent({}, {}, [&](const ArchiveEvent &event) {
            kinds << event.kind + ": " + event.detail.section(' ', 0, 0);
        }));
        QCOMPARE(kinds, QStringList({"start: Ostra12", "save: report.txt:", "stop: Ostra12",
                                     "start: Ostra12", "stop: Ostra12"}));
        ChainReport chain;
        QVERIFY(read.verify({}, chain));
        QVERIFY2(chain.ok(), qPrintable(chainReportLines(chain).join('\n')));
        QCOMPARE(chain.records, qint64(15));
    }

    // What the operator does goes into the archive's chain between the records it came
    // between: started, saved, stopped; the chain holds.
    void eventsGoBetweenTheirRecords()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        TransferMaker maker(12);
        ShownReport report;
        {
            RecordKeeper keeper(report.asKept(), dir.filePath("state"));
            report.follow(keeper);
            QVERIFY(keeper.openJournal());
            keeper.startArchive(archive, "scale 1");
            // Noted while the read before it waits for the disk.
            keeper.keep(aRead(maker));
            keeper.note("save", "report.txt: 15 lines");
            QVERIFY(report.keepAndShow(keeper, aRead(maker)));
        }
        RecordArchive read(archive);
        QVERIFY(read.open(ArchiveAccess::Read));
        QStringList kinds;
        std::vector<qint64> seqs;
        QVERIFY(read.forEachEvent({}, {}, [&](const ArchiveEvent &event) {
            kinds << event.kind;
            seqs.push_back(event.seq);
        }));
        QCOMPARE(kinds, QStringList({"start", "save", "stop"}));
        QCOMPARE(seqs, std::vector<qint64>({1, 17, 33}));
        ChainReport chain;
        QVERIFY(read.verify({}, chain));
        QVERIFY2(chain.ok(), qPrintable(chainReportLines(chain).join('\n')));
        QCOMPARE(chain.records, qint64(30));
    }

    // Without a journal (a listener writing to its standard output) the keeper still numbers
    // and archives, and says nothing of a journal.
    void withoutJournalStillArchives()
    {
        QTemporaryDir dir;
        TransferMaker maker(11);
        ShownReport report;
        RecordKeeper keeper(report.asKept(), dir.filePath("state"));
        report.follow(keeper);
        keeper.startArchive(dir.filePath("archive.sqlite"), "scale 1");
        QVERIFY(report.keepAndShow(keeper, aRead(maker)));
        keeper.archive()->waitUntilDone();
        QVERIFY(!QFile::exists(keeper.journalPath()));
        QCOMPARE(sorted(archivedIdentities(dir.filePath("archive.sqlite"))),
                 sorted(identitiesOf(report.text())));
    }
};

QTEST_GUILESS_MAIN(TestKeeper)
#include "tst_keeper.moc"
