// The journal of unsaved lines: what a killed window leaves is offered back at the next start,
// kept aside when declined, and emptied once the lines are safe; one window keeps it at a time.

#include "CommControl.h"
#include "GeneratedTransfers.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "ReceivePath.h"
#include "ReportJournal.h"
#include "SerialTestSupport.h"
#include "StatusLabel.h"
#include "TestFiles.h"
#include "TransferMaker.h"
#include "WorkedExample.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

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

QString question(const SeenBox &box) { return box.text; }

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
        std::unique_ptr<QProcess> sim(startSimulator({"--link", "1", "--transfers", "400",
                                                      "--records", QString::number(kRecords),
                                                      "--seed", "9", "--baud", "38400"}));
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(OSTRA12_APP));
        QVERIFY(app.waitForStarted());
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
        QVERIFY2(question(answerer.boxes[0]).startsWith(QStringLiteral("%1 lines received between ").arg(lines)),
                 qPrintable(question(answerer.boxes[0])));
        QVERIFY(question(answerer.boxes[0]).endsWith(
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
        QCOMPARE(readAll(QFileInfo(folder.journalPath()).path() + "/journal.saved").trimmed().toLongLong(),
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
        QCOMPARE(form.Memo1->toPlainText(), QString());
        const QStringList aside = QDir(QFileInfo(folder.journalPath()).path())
                                      .entryList({"journal-*.txt"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(aside[0].contains(QRegularExpression("^journal-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.txt$")));
        QCOMPARE(readAll(QFileInfo(folder.journalPath()).path() + '/' + aside[0]), left);
        QVERIFY(!QFileInfo::exists(folder.journalPath()));
        QVERIFY2(form.journalStatus()->text().contains(aside[0]),
                 qPrintable(form.journalStatus()->text()));
        // A new journal starts with the next transfer.
        line->write(exampleTransfer());
        QTRY_COMPARE(readAll(folder.journalPath()), exampleLineBytes(1) + "\r\n");
    }

    // A power cut in the middle of writing: the whole lines come back, and the cut one as it is,
    // named in the question.
    void lineCutShortByAPowerCut()
    {
        PrivateSettingsFolder folder;
        writeFile(folder.journalPath(), exampleLineBytes(1) + "\r\n" + exampleLineBytes(2).left(20));
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer({QMessageBox::Yes});
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(question(answerer.boxes[0]).startsWith("2 lines received between "));
        QVERIFY2(answerer.boxes[0].informativeText.contains(
                     "\u201C" + QString::fromLatin1(exampleLineBytes(2).left(20)) + "\u201D"),
                 qPrintable(answerer.boxes[0].informativeText));
        QCOMPARE(form.Memo1->toPlainText(),
                 exampleLine(1) + "\n" + QString::fromLatin1(exampleLineBytes(2).left(20)));
        QCOMPARE(form.reportLog().lineCount(), 2);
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
        QTRY_COMPARE(form.Memo1->toPlainText(), exampleLine(1) + "\n");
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
        QVERIFY2(second.journalStatus()->text().contains("another Ostra12 window keeps the journal"),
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
