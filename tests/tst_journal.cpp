// The journal of unsaved lines: what a killed window leaves is offered back at the next start,
// kept aside when declined, and emptied once the lines are safe; one window keeps it at a time.

#include "BackgroundSync.h"
#include "CommControl.h"
#include "GeneratedTransfers.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "RealConditions.h"
#include "ReceivePath.h"
#include "ReportJournal.h"
#include "SerialTestSupport.h"
#include "StatusLabel.h"
#include "TestFiles.h"
#include "TransferMaker.h"
#include "WorkedExample.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostra;
using namespace ostra::test;

namespace {

// The bytes a journal holds for these transfers: Windows-1256 lines, CR LF.
QByteArray journalOf(unsigned seed, int transfers, int records)
{
    QByteArray bytes;
    for (const std::string &line : decodedLines(seed, transfers, records)) {
        bytes.append(line.data(), qsizetype(line.size())).append("\r\n");
    }
    return bytes;
}

QString question(const SeenBox &box)
{
    return box.text;
}

QByteArray reportOf(const QList<QByteArray> &lines)
{
    return lines.join("\r\n") + "\r\n";
}

// Steps an operator takes in the window.
void receive(TForm1 &form, PseudoTerminal &line)
{
    const qint64 before = form.reportLog().lineCount();
    line.write(exampleTransfer());
    QTRY_COMPARE(form.reportLog().lineCount(), before + 1);
}

void typeNote(TForm1 &form)
{
    form.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.Memo1, "note");
    QTest::keyClick(form.Memo1, Qt::Key_Return);
}

QStringList filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern},
                                  QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    // The real program, killed while the simulated device streams: the next start offers back
    // every line of every transfer it had decoded, byte for byte and in order.
    void killedWhileReceiving()
    {
        constexpr int kRecords = 15;
        PrivateSettingsFolder folder;
        std::unique_ptr<QProcess> sim(
            startSimulator({"--link", "1", "--transfers", "400", "--records",
                            QString::number(kRecords), "--seed", "9", "--baud", "38400"}));
        QProcess app;
        QVERIFY(startProgram(app));
        // A few transfers in, the program is killed in the middle of the stream.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.journalPath()).size() > 3 * kRecords * 63, 20000);
        QTest::qWait(150);
        ::kill(pid_t(app.processId()), SIGKILL);
        QVERIFY(app.waitForFinished(5000));
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        sim->kill();
        sim->waitForFinished();

        const QByteArray journal = readAll(folder.journalPath());
        const QByteArray all = journalOf(9, 400, kRecords);
        QVERIFY(all.startsWith(journal)); // what was decoded, in order, byte for byte
        const qsizetype lines = journal.count("\r\n");
        qInfo("killed after %lld lines", static_cast<long long>(lines));
        QVERIFY(lines % kRecords == 0); // whole transfers only
        QVERIFY(journal.endsWith("\r\n"));
        QVERIFY(journal.size() < all.size()); // killed before the end

        QTemporaryDir dir;
        ModalAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok},
                               {ModalAnswerer::saveAs(dir.filePath("recovered.txt"))});
        auto line = linkedPseudoTerminal(1);
        TForm1 form;
        QVERIFY(!answerer.boxes.isEmpty());
        QVERIFY2(question(answerer.boxes[0])
                     .startsWith(QStringLiteral("%1 lines received between ").arg(lines)),
                 qPrintable(question(answerer.boxes[0])));
        QVERIFY(question(answerer.boxes[0])
                    .endsWith(
                        "were not saved when Ostra12 last stopped. Put them back in the report?"));
        QCOMPARE(answerer.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(form.reportLog().lineCount(), lines);
        QVERIFY(form.Memo1->document()->isModified()); // unsaved, so closing asks

        // Numbering goes on after them, and a save gives exactly the journal's bytes and more.
        line->write(exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), lines + 1);
        form.btnSave->click();
        QCOMPARE(answerer.boxes.constLast().text, QStringLiteral("File Saved Successfully."));
        QCOMPARE(readAll(dir.filePath("recovered.txt")),
                 journal + exampleLineBytes(int(lines) + 1) + "\r\n");
        // Saved: the journal keeps the whole report, marked saved, and offers nothing.
        QCOMPARE(readAll(folder.journalPath()), readAll(dir.filePath("recovered.txt")));
        QCOMPARE(readAll(QFileInfo(folder.journalPath()).path() + "/journal.saved")
                     .trimmed()
                     .toLongLong(),
                 QFileInfo(folder.journalPath()).size());
    }

    // Declined: the lines are not lost but kept aside, and the status line names the file.
    void declinedLinesAreKeptAside()
    {
        PrivateSettingsFolder folder;
        const QByteArray left = exampleLineBytes(1) + "\r\n" + exampleLineBytes(2) + "\r\n";
        writeFile(folder.journalPath(), left);
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer({QMessageBox::No});
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(question(answerer.boxes[0]).startsWith("2 lines received between "));
        // When: the journal's times, Gregorian with the Persian date beside them.
        QVERIFY2(
            question(answerer.boxes[0])
                .contains(QRegularExpression("between \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                             "\\(\\d{4}/\\d\\d/\\d\\d\\) and ")),
            qPrintable(question(answerer.boxes[0])));
        QCOMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()), QString());
        const QStringList aside =
            QDir(QFileInfo(folder.journalPath()).path()).entryList({"journal-*.txt"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(
            aside[0].contains(QRegularExpression("^journal-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.txt$")));
        QCOMPARE(readAll(QFileInfo(folder.journalPath()).path() + '/' + aside[0]), left);
        QVERIFY(!QFileInfo::exists(folder.journalPath()));
        QVERIFY2(form.journalStatus()->text().contains(aside[0]),
                 qPrintable(form.journalStatus()->text()));
        // A new journal starts with the next transfer.
        line->write(exampleTransfer());
        QTRY_COMPARE(readAll(folder.journalPath()), exampleLineBytes(1) + "\r\n");
    }

    // Escape on the question (as closing the box) does not drop the lines where the operator
    // does not see them: they come back into the report.
    void escapePutsTheLinesBack()
    {
        PrivateSettingsFolder folder;
        const QByteArray left = exampleLineBytes(1) + "\r\n" + exampleLineBytes(2) + "\r\n";
        writeFile(folder.journalPath(), left);
        auto line = linkedPseudoTerminal(1);
        QTimer escape;
        int pressed = 0;
        connect(&escape, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++pressed;
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        escape.start(20);
        TForm1 form;
        escape.stop();
        QCOMPARE(pressed, 1);
        QCOMPARE(form.reportLog().lineCount(), 2);
        QCOMPARE(form.reportLog().toJournal(), left);
        QVERIFY(QDir(QFileInfo(folder.journalPath()).path())
                    .entryList({"journal-*.txt"}, QDir::Files)
                    .isEmpty());
    }

    // A power cut in the middle of writing: the whole lines come back, and the cut one as it is,
    // named in the question.
    void lineCutShortByAPowerCut()
    {
        PrivateSettingsFolder folder;
        writeFile(folder.journalPath(),
                  exampleLineBytes(1) + "\r\n" + exampleLineBytes(2).left(20));
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer({QMessageBox::Yes});
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(question(answerer.boxes[0]).startsWith("2 lines received between "));
        QVERIFY2(answerer.boxes[0].informativeText.contains(
                     "\u201C" + QString::fromLatin1(exampleLineBytes(2).left(20)) + "\u201D"),
                 qPrintable(answerer.boxes[0].informativeText));
        QCOMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()),
                 exampleLine(1) + "\n" + QString::fromLatin1(exampleLineBytes(2).left(20)));
        QCOMPARE(form.reportLog().lineCount(), 2);
        // The cut line stays a line of its own: the next transfer starts on a new one, in the
        // journal as in the view, and takes the next number.
        line->write(exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), 3);
        QCOMPARE(
            readAll(folder.journalPath()),
            reportOf({exampleLineBytes(1), exampleLineBytes(2).left(20), exampleLineBytes(3)}));
    }

    // A damaged line of any length is quoted in part: the question stays a question.
    void aLongCutLineIsQuotedInPart()
    {
        PrivateSettingsFolder folder;
        writeFile(folder.journalPath(), exampleLineBytes(1) + "\r\n" + QByteArray(1 << 20, 'x'));
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer({QMessageBox::Yes});
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes[0].informativeText.size() < 400,
                 qPrintable(answerer.boxes[0].informativeText.left(400)));
        QVERIFY(answerer.boxes[0].informativeText.contains(QString(100, 'x') + QChar(0x2026)));
        QCOMPARE(form.reportLog().lineCount(), 2);
    }

    // What an operator does, then a kill (the window gone without closing) and a new start
    // answered Yes: the report comes back as it stood, saved and typed lines included, numbering
    // goes on, and no number stands twice in what is saved next.
    void restoredReportNumbersOn_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("offered");
        QTest::addColumn<QList<QByteArray>>("saved");
        QTest::newRow("receive, save, receive")
            << QStringList{"receive", "save", "receive"} << 1
            << QList<QByteArray>{exampleLineBytes(1), exampleLineBytes(2), exampleLineBytes(3)};
        QTest::newRow("a typed note, then a transfer")
            << QStringList{"note", "receive"} << 2
            << QList<QByteArray>{"note", exampleLineBytes(2), exampleLineBytes(3)};
        QTest::newRow("a typed note and a pause")
            << QStringList{"note", "pause"} << 1 << QList<QByteArray>{"note", exampleLineBytes(2)};
        QTest::newRow("receive, note, save, receive")
            << QStringList{"receive", "note", "save", "receive"} << 1
            << QList<QByteArray>{exampleLineBytes(1), "note", exampleLineBytes(3),
                                 exampleLineBytes(4)};
    }
    void restoredReportNumbersOn()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, offered);
        QFETCH(QList<QByteArray>, saved);
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        QTemporaryDir dir;
        {
            ModalAnswerer answerer({QMessageBox::Ok},
                                   {ModalAnswerer::saveAs(dir.filePath("a.txt"))});
            TForm1 form;
            form.show();
            for (const QString &step : steps) {
                if (step == "receive") {
                    receive(form, *line);
                } else if (step == "note") {
                    typeNote(form);
                } else if (step == "pause") {
                    QTest::qWait(1500); // typing has stopped for a while
                } else if (step == "save") {
                    form.btnSave->click();
                    QCOMPARE(answerer.boxes.constLast().text,
                             QStringLiteral("File Saved Successfully."));
                }
            }
        }
        ModalAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok},
                               {ModalAnswerer::saveAs(dir.filePath("b.txt"))});
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY2(question(answerer.boxes[0])
                     .startsWith(offered == 1 ? QStringLiteral("1 line received")
                                              : QStringLiteral("%1 lines received").arg(offered)),
                 qPrintable(question(answerer.boxes[0])));
        receive(form, *line);
        form.btnSave->click();
        QCOMPARE(readAll(dir.filePath("b.txt")), reportOf(saved));
    }

    // The journal's disk is full for a while, then has room again: the warning stays until every
    // shown line is on disk, and then the journal holds them all, in order, with no gap.
    void aPassingJournalFailureLeavesNoGap()
    {
        PrivateSettingsFolder folder;
        SmallFileSystem disk(64);
        QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
        qputenv("XDG_STATE_HOME", disk.path().toUtf8());
        const QString journal = disk.path() + "/Velmo/Ostra12/journal.txt";
        auto line = linkedPseudoTerminal(1);
        TransferMaker maker(5);
        qint64 shown = 0;
        {
            ModalAnswerer answerer;
            TForm1 form;
            const auto sendTransfer = [&] {
                line->write(maker.transfer(15));
                QTRY_COMPARE(form.reportLog().lineCount(), shown + 15);
                shown += 15;
            };
            sendTransfer();
            QFile filler(disk.filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            while (filler.write(QByteArray(1024, 'f')) > 0) {
            }
            for (int i = 0; i < 10 && form.journalStatus()->text().isEmpty(); ++i) {
                sendTransfer(); // until a write needs room the disk no longer has
            }
            QVERIFY2(form.journalStatus()->text().startsWith(
                         "Unsaved lines are not being kept against a crash: "),
                     qPrintable(form.journalStatus()->text()));
            QVERIFY(readAll(journal).count("\r\n") < shown);
            sendTransfer();
            QVERIFY(!form.journalStatus()->text().isEmpty()); // still not on disk: still said

            filler.close();
            QVERIFY(filler.remove());
            sendTransfer();
            QCOMPARE(form.journalStatus()->text(), QString());
            QCOMPARE(readAll(journal), form.reportLog().toJournal());
            QCOMPARE(readAll(journal).count("\r\n"), shown);
        }
        ModalAnswerer answerer({QMessageBox::Yes});
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(
            question(answerer.boxes[0]).startsWith(QStringLiteral("%1 lines received").arg(shown)));
        line->write(exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), shown + 1);
        QVERIFY(ReportLog::withoutMarks(form.Memo1->toPlainText())
                    .endsWith(exampleLine(int(shown) + 1) + "\n"));
    }

    // Clear, and Discard when closing, take away only what the operator saw when asked: lines
    // that came while the question was open stay, in the view and in the journal, numbered from
    // 00001 again.
    void dropsOnlyTheLinesSeen_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("Clear") << false;
        QTest::newRow("Discard when closing") << true;
    }
    void dropsOnlyTheLinesSeen()
    {
        QFETCH(bool, closing);
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        const QByteArray unseen = reportOf({exampleLineBytes(1), exampleLineBytes(2)});
        {
            ModalAnswerer answerer({closing ? QMessageBox::Discard : QMessageBox::Ok});
            TForm1 form;
            form.show();
            receive(form, *line);
            bool sent = false;
            answerer.readyToAnswer = [&] {
                if (!sent) {
                    sent = true;
                    line->write(exampleTransfer() + exampleTransfer());
                    return false;
                }
                return form.reportLog().lineCount() == 3;
            };
            if (closing) {
                QVERIFY(form.close());
            } else {
                form.Button1->click();
                QCOMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()),
                         exampleLine(1) + "\n" + exampleLine(2) + "\n");
                QVERIFY(form.Memo1->document()->isModified());
            }
            QCOMPARE(answerer.boxes.size(), 1);
            QCOMPARE(readAll(folder.journalPath()), unseen);
            if (!closing) {
                receive(form, *line);
                QVERIFY(ReportLog::withoutMarks(form.Memo1->toPlainText())
                            .endsWith(exampleLine(3) + "\n"));
                return;
            }
        }
        ModalAnswerer answerer({QMessageBox::Yes});
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(question(answerer.boxes[0]).startsWith("2 lines received"));
        QCOMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()),
                 exampleLine(1) + "\n" + exampleLine(2) + "\n");
    }

    // Whatever is found in the journal's place that is not a report of this user's is kept
    // aside untouched, the operator is told, and a new journal is started: nothing hangs, and
    // nothing is written through a link to another file.
    void somethingElseInTheJournalsPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to another file") << "link";
        QTest::newRow("binary data, 1 MiB") << "binary";
        QTest::newRow("text with no line end in its first 4 KiB") << "long";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("another user's file") << "foreign";
    }
    void somethingElseInTheJournalsPlace()
    {
        QFETCH(QString, kind);
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        const QString journal = folder.journalPath();
        const QString journalFolder = QFileInfo(journal).path();
        QVERIFY(QDir().mkpath(journalFolder));
        QTemporaryDir elsewhere;
        const QString precious = elsewhere.filePath("precious.txt");
        writeFile(precious, exampleLineBytes(1) + "\r\n");
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
        } else if (kind == "link") {
            QVERIFY(QFile::link(precious, journal));
        } else if (kind == "binary") {
            QByteArray garbage(1 << 20, '\x01');
            garbage[700] = '\0';
            writeFile(journal, garbage);
        } else if (kind == "long") {
            writeFile(journal, QByteArray(5 << 20, 'x'));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(journal));
        } else if (kind == "foreign") {
            writeFile(journal, exampleLineBytes(1) + "\r\n");
            QVERIFY(::geteuid() == 0); // the tests run as root, as CI does, to hand it to nobody
            QVERIFY(giveToTestUser(journal));
        }
        ModalAnswerer answerer;
        TForm1 form;
        QVERIFY(answerer.boxes.isEmpty());
        QVERIFY2(form.journalStatus()->text().contains("was not a report; it was kept aside as"),
                 qPrintable(form.journalStatus()->text()));
        QCOMPARE(filesIn(journalFolder, "journal-*.damaged.txt").size(), 1);
        line->write(exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        QCOMPARE(readAll(journal), exampleLineBytes(1) + "\r\n");
        QVERIFY(QFileInfo(journal).isFile() && !QFileInfo(journal).isSymLink());
        QCOMPARE(readAll(precious), exampleLineBytes(1) + "\r\n");
    }

    // What happens to the journal when the lines are safe or dropped, and when they are not.
    void emptiedOnlyWhenSafeOrDropped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("kept");
        QTest::newRow("saved") << "save" << true;
        QTest::newRow("cleared") << "clear" << false;
        QTest::newRow("closed with Discard") << "discard" << false;
        QTest::newRow("close cancelled") << "cancel" << true;
        QTest::newRow("clear cancelled") << "keep" << true;
        QTest::newRow("window gone without closing, as when killed") << "nothing" << true;
    }
    void emptiedOnlyWhenSafeOrDropped()
    {
        QFETCH(QString, action);
        QFETCH(bool, kept);
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        QTemporaryDir dir;
        QList<QMessageBox::StandardButton> answers;
        if (action == "save") {
            answers = {QMessageBox::Ok};
        } else if (action == "clear") {
            answers = {QMessageBox::Ok};
        } else if (action == "discard") {
            answers = {QMessageBox::Discard};
        } else {
            answers = {QMessageBox::Cancel};
        }
        {
            ModalAnswerer answerer(answers, {ModalAnswerer::saveAs(dir.filePath("r.txt"))});
            TForm1 form;
            form.show();
            line->write(exampleTransfer());
            QTRY_COMPARE(form.reportLog().lineCount(), 1);
            QCOMPARE(readAll(folder.journalPath()), exampleLineBytes(1) + "\r\n");
            if (action == "save") {
                form.btnSave->click();
            } else if (action == "clear" || action == "keep") {
                form.Button1->click();
            } else if (action == "discard" || action == "cancel") {
                form.close();
            }
        }
        QCOMPARE(QFileInfo::exists(folder.journalPath()), kept);
        if (kept) {
            QCOMPARE(readAll(folder.journalPath()), exampleLineBytes(1) + "\r\n");
        }
        // The next start offers the line back only when it was neither saved nor dropped.
        ModalAnswerer next({QMessageBox::No});
        TForm1 again;
        QCOMPARE(next.boxes.size(), int(kept && action != "save"));
        QVERIFY(!QFileInfo::exists(folder.journalPath()));
    }

    // The journal's lines reach the disk on a thread of their own: the outcome says whether they
    // did, never done for a sync that failed, and the writer may close its file meanwhile.
    void backgroundSyncSaysWhetherItGotThere_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<bool>("closedMeanwhile");
        QTest::newRow("a file") << false << false;
        QTest::newRow("a file closed by its writer meanwhile") << false << true;
        QTest::newRow("a pipe, which cannot be synced") << true << false;
    }
    void backgroundSyncSaysWhetherItGotThere()
    {
        QFETCH(bool, pipe);
        QFETCH(bool, closedMeanwhile);
        QTemporaryDir dir;
        QFile file;
        int ends[2] = {-1, -1};
        if (pipe) {
            QCOMPARE(::pipe(ends), 0);
            QVERIFY(file.open(ends[1], QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        } else {
            file.setFileName(dir.filePath("lines.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        }
        QCOMPARE(file.write("00001 line\r\n"), qint64(12));
        std::atomic<int> ended{0};
        BackgroundSync sync;
        sync.setEnded([&] { ++ended; });
        const Outcome<void> started = sync.start(file);
        QVERIFY2(started, qPrintable(started.problem));
        QVERIFY(sync.inFlight());
        QVERIFY(!sync.start(file)); // one at a time
        if (closedMeanwhile) {
            file.close();
        }
        const Outcome<void> outcome = sync.waitEnded();
        QVERIFY(!sync.inFlight());
        QTRY_COMPARE(ended.load(), 1); // told on the sync's thread, right after
        QCOMPARE(bool(outcome), !pipe);
        if (pipe) {
            QVERIFY2(outcome.problem.contains("Invalid argument"), qPrintable(outcome.problem));
        }
        QVERIFY(!sync.takeEnded()); // collected once
        // A second sync after the first was collected.
        if (!pipe && !closedMeanwhile) {
            QVERIFY(sync.start(file));
            std::optional<Outcome<void>> second;
            QTRY_VERIFY((second = second ? second : sync.takeEnded()).has_value());
            QVERIFY2(*second, qPrintable(second->problem));
            QTRY_COMPARE(ended.load(), 2);
        }
        if (pipe) {
            ::close(ends[0]);
        }
    }

    // Without HOME (a service, a stripped environment) the folders are named plainly.
    void foldersWithoutHome()
    {
        const QByteArray home = qgetenv("HOME");
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", "/");
        const QString journal = ReportJournal::defaultFolder();
        const QString settings = settingsFolder();
        const auto restore = [](const char *name, const QByteArray &value) {
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        };
        restore("HOME", home);
        restore("XDG_STATE_HOME", state);
        restore("XDG_CONFIG_HOME", config);
        QCOMPARE(journal, QStringLiteral("/.local/state/Velmo/Ostra12"));
        QCOMPARE(settings, QStringLiteral("/.config/Velmo/Ostra12"));
    }

    // A journal folder that cannot be written: receiving goes on, and the status line says so.
    void unwritableJournalFolder()
    {
        PrivateSettingsFolder folder;
        writeFile(folder.statePath(), "a file where the folder should be");
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer;
        TForm1 form;
        QVERIFY(answerer.boxes.isEmpty());
        QVERIFY2(form.journalStatus()->text().startsWith(
                     "Unsaved lines are not being kept against a crash: the folder "),
                 qPrintable(form.journalStatus()->text()));
        line->write(exampleTransfer());
        QTRY_COMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()), exampleLine(1) + "\n");
    }

    // An operator types in the report after a Save, then the window is killed: the lines saved
    // stay known as saved when the typing left them as they were (only the typed line and the
    // lines received after count, since the save), and none does when a saved line was edited.
    void savedLinesStaySavedAcrossTyping_data()
    {
        QTest::addColumn<bool>("editSavedLine");
        QTest::addColumn<qint64>("unsaved");
        QTest::newRow("typed below the saved lines") << false << qint64(2);
        QTest::newRow("a saved line edited") << true << qint64(5);
    }
    void savedLinesStaySavedAcrossTyping()
    {
        QFETCH(bool, editSavedLine);
        QFETCH(qint64, unsaved);
        QTemporaryDir dir;
        const QByteArray saved =
            reportOf({exampleLineBytes(1), exampleLineBytes(2), exampleLineBytes(3)});
        QDateTime savedAt;
        {
            ReportJournal journal(dir.path());
            QVERIFY(journal.open());
            QVERIFY(journal.append(saved));
            QVERIFY(journal.markSaved());
            savedAt = QDateTime::currentDateTime();
            QTest::qWait(1100); // the typing comes later than the save, as it does
            QByteArray typed = saved + "ok\r\n";
            if (editSavedLine) {
                typed[0] = '9';
            }
            QVERIFY(journal.rewrite(typed));
            QVERIFY(journal.append(reportOf({exampleLineBytes(4)})));
        } // as if killed: nothing more is written
        ReportJournal again(dir.path());
        QVERIFY(again.open());
        QCOMPARE(again.leftover().lines, qint64(5));
        QCOMPARE(again.leftover().unsavedLines, unsaved);
        if (!editSavedLine) {
            // Since the save, not since the typing.
            QVERIFY2(again.leftover().first <= savedAt,
                     qPrintable(again.leftover().first.toString(Qt::ISODateWithMs)));
        }
    }

    // Who keeps the journal is decided by a lock the system drops with its holder: a live
    // holder in another process keeps it, one killed with SIGKILL does not, and a lock file that
    // names a process that happens to live (its number handed on) is not taken for a holder.
    void journalLockDropsWithItsHolder_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a live window in another process") << "live" << false;
        QTest::newRow("a window killed with SIGKILL") << "killed" << true;
        QTest::newRow("a lock file naming a process that lives") << "number" << true;
    }
    void journalLockDropsWithItsHolder()
    {
        QFETCH(QString, holder);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString lockPath = dir.filePath("journal.lock");
        QProcess other;
        if (holder == "number") {
            // What a lock by process number left behind: this very process's number.
            writeFile(lockPath, QByteArray::number(QCoreApplication::applicationPid()) +
                                    "\nostra12\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        } else {
            // Another process that takes the lock itself, as a window does, and holds it.
            other.start("python3", {"-c",
                                    "import fcntl, os, sys, time\n"
                                    "f = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT)\n"
                                    "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                    "print('held', flush=True)\n"
                                    "time.sleep(60)\n",
                                    lockPath});
            QVERIFY(other.waitForReadyRead(10000));
            QCOMPARE(other.readAll().trimmed(), QByteArray("held"));
            if (holder == "killed") {
                ::kill(pid_t(other.processId()), SIGKILL);
                QVERIFY(other.waitForFinished(5000));
            }
        }
        ReportJournal journal(dir.path());
        QCOMPARE(journal.open(), kept);
        if (!kept) {
            QCOMPARE(journal.problem(), QString("another Ostra12 window keeps the journal"));
        }
        // A second journal of this process on the same folder is refused all the same.
        if (kept) {
            ReportJournal second(dir.path());
            QVERIFY(!second.open());
        }
        other.kill();
        other.waitForFinished();
    }

    // Two windows: the second runs without a journal and says so; its lines stay out of the
    // first one's journal.
    void twoWindows()
    {
        PrivateSettingsFolder folder;
        auto line1 = linkedPseudoTerminal(1);
        ModalAnswerer answerer;
        TForm1 first;
        auto line2 = linkedPseudoTerminal(2);
        PrivateSettingsFolder::linkNowhere(1);
        TForm1 second; // the stored port is Com1's; this one listens on Com2 after Set Port
        second.cboCom->setCurrentIndex(1);
        second.btnSetPort->click();
        QVERIFY(second.Com->PortOpen());
        QVERIFY2(
            second.journalStatus()->text().contains("another Ostra12 window keeps the journal"),
            qPrintable(second.journalStatus()->text()));
        QVERIFY(first.journalStatus()->text().isEmpty());
        line2->write(exampleTransfer() + exampleTransfer());
        QTRY_COMPARE(second.reportLog().lineCount(), 2);
        line1->write(exampleTransfer());
        QTRY_COMPARE(first.reportLog().lineCount(), 1);
        QCOMPARE(readAll(folder.journalPath()), exampleLineBytes(1) + "\r\n");
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
