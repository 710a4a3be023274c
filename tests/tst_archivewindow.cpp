// The archive window over a real archive file: filters narrow the table as they are typed, the
// totals follow, exports give the bytes ostra12-archive gives, records that arrive show while it
// is open; and tickets and day reports as PDFs, read back with pdftotext and pdfinfo.

#include "ArchiveFiles.h"
#include "ArchivePrint.h"
#include "ArchiveWindow.h"
#include "DayReportPreview.h"
#include "Language.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "SerialTestSupport.h"
#include "TestFiles.h"
#include "TransferMaker.h"
#include "WorkedExample.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ostra;
using namespace ostra::test;

namespace {

// Three records on 1391/05/12 and one on 1391/05/13, of two vehicles.
void fillArchive(const QString &path)
{
    RecordArchive archive(path);
    QVERIFY(archive.open());
    QByteArray nextDay = kExampleHeader;
    nextDay[3] = 13;
    std::vector<ArchiveEntry> entries;
    for (const Record &record : recordsOf({kExampleRecord, withByte(kExampleRecord, 0, 0x77),
                                           withByte(kExampleRecord, 13, 9)})) {
        entries.push_back(entryOf(record, 1700000000000LL, "Com1"));
    }
    for (const Record &record : recordsOf({withByte(kExampleRecord, 15, 0x21)}, nextDay)) {
        entries.push_back(entryOf(record, 1700000060000LL, "Com2"));
    }
    QCOMPARE(archive.add(entries), std::optional<int>(0));
}

// `records` records of generated transfers, all of block date 1391/05/12.
void fillOneDay(const QString &path, int records)
{
    RecordArchive archive(path);
    QVERIFY(archive.open());
    TransferMaker maker(77);
    std::vector<ArchiveEntry> entries = entriesOfTransfers(maker, (records + 14) / 15);
    entries.resize(size_t(records));
    for (ArchiveEntry &entry : entries) {
        entry.blockDate = 1391005012;
    }
    QVERIFY(archive.add(entries).has_value());
}

// `language`: the LANGUAGE variable the tool runs with; empty: as the test runs.
QByteArray run(const QStringList &arguments, const QString &language = {})
{
    QProcess process;
    if (!language.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANGUAGE"), language);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(OSTRA12_ARCHIVE_TOOL), arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// What pdftotext reads, without the marks that keep the letter among the digits.
QString pdfText(const QString &path)
{
    QProcess process;
    process.start("pdftotext", {"-layout", path, "-"});
    process.waitForFinished(30000);
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const char16_t mark : {u'\u202A', u'\u202B', u'\u202C', u'\u2066', u'\u2069', u'\u200E'}) {
        text.remove(QChar(mark));
    }
    return text;
}

QString pdfInfo(const QString &path)
{
    QProcess process;
    process.start("pdfinfo", {path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestArchiveWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(InterfaceLanguage::English); }

    // A count of one reads as one, in English too.
    void oneRecordIsSingular()
    {
        QTemporaryDir dir;
        fillArchive(dir.filePath("archive.sqlite"));
        ArchiveWindow window(dir.filePath("archive.sqlite"));
        window.fromDate->setText("1391/05/13");
        QTRY_VERIFY2(window.totals->text().startsWith("1 record; first readings"),
                     qPrintable(window.totals->text()));
        window.fromDate->setText("1391/05/12");
        QTRY_VERIFY2(window.totals->text().startsWith("4 records; first readings"),
                     qPrintable(window.totals->text()));
    }

    // Typing in a filter narrows the table at once, and the totals line follows.
    void filtersNarrowAsTyped_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("codeA");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("totals");
        QTest::newRow("one day")
            << "1391/05/12"
            << "1391/05/12"
            << ""
            << "" << 3
            << "3 records; first readings 37020, second readings 13500, differences 23520";
        QTest::newRow("both days") << "1391/05/12"
                                   << "1391/05/13"
                                   << ""
                                   << "" << 4 << "4 records; first readings 49360";
        QTest::newRow("a part of the identifier") << "1391/05/01"
                                                  << "1391/05/31"
                                                  << "77"
                                                  << "" << 1 << "1 record;";
        QTest::newRow("code A") << "1391/05/01"
                                << "1391/05/31"
                                << ""
                                << "9" << 1 << "1 record;";
        QTest::newRow("a date being typed takes no part") << "1391/05/1"
                                                          << "1391/05/12"
                                                          << ""
                                                          << "" << 3 << "3 records";
    }
    void filtersNarrowAsTyped()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, identifier);
        QFETCH(QString, codeA);
        QFETCH(int, rows);
        QFETCH(QString, totals);
        QTemporaryDir dir;
        fillArchive(dir.filePath("archive.sqlite"));
        ArchiveWindow window(dir.filePath("archive.sqlite"));
        // It opens on every record, newest first, whatever their dates.
        QCOMPARE(window.fromDate->text(), QString());
        QTRY_COMPARE(window.model()->rowCount(), 4);
        QCOMPARE(window.model()->entryAt(0).blockDate, qint64(1391005013));
        window.fromDate->setText(from);
        window.toDate->setText(to);
        QTest::keyClicks(window.identifier, identifier);
        QTest::keyClicks(window.codeA, codeA);
        QTRY_VERIFY(!window.model()->isReading()); // the newest filter's rows are in
        QCOMPARE(window.model()->rowCount(), rows);
        QTRY_VERIFY2(window.totals->text().startsWith(totals), qPrintable(window.totals->text()));
    }

    // Newest day first; the identifier reads in its written order; the totals by day tab.
    void tableAndTotalsByDay()
    {
        QTemporaryDir dir;
        fillArchive(dir.filePath("archive.sqlite"));
        ArchiveWindow window(dir.filePath("archive.sqlite"));
        window.fromDate->setText("1391/05/12");
        window.toDate->setText("1391/05/13");
        QTRY_VERIFY(!window.model()->isReading());
        const QAbstractItemModel *model = window.records->model();
        QCOMPARE(model->index(0, ArchiveTableModel::Date).data().toString(),
                 QStringLiteral("1391/05/13"));
        QCOMPARE(model->index(0, ArchiveTableModel::Gregorian).data().toString(),
                 QStringLiteral("2012-08-03"));
        QCOMPARE(model->index(3, ArchiveTableModel::Identifier).data().toString(),
                 identifierForDisplay(QStringLiteral("12\u0628345")));
        QCOMPARE(model->index(3, ArchiveTableModel::Source).data().toString(),
                 QStringLiteral("Com1"));
        QTRY_COMPARE(window.days->rowCount(), 3);
        QCOMPARE(window.days->item(0, 0)->text(), QStringLiteral("1391/05/12"));
        QCOMPARE(window.days->item(0, 1)->text(), QStringLiteral("3"));
        QCOMPARE(window.days->item(2, 1)->text(), QStringLiteral("4"));
    }

    // The keyboard from the filters to paper: Enter in a filter goes to the table, the first
    // record is the one chosen there and Down goes to the next, Tab leaves the table, and Ctrl+P
    // in the ticket's preview goes on to print.
    void keyboardToPaper()
    {
        QTemporaryDir dir;
        fillArchive(dir.filePath("archive.sqlite"));
        ArchiveWindow window(dir.filePath("archive.sqlite"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.identifier->setFocus();
        QTest::keyClicks(window.identifier, "345");
        QTest::keyClick(window.identifier, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), window.records);
        QTRY_COMPARE(window.records->selectionModel()->selectedRows().value(0).row(), 0);
        QTest::keyClick(window.records, Qt::Key_Down);
        QCOMPARE(window.records->selectionModel()->selectedRows().value(0).row(), 1);
        QTest::keyClick(window.records, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != window.records);

        // Ctrl+P in the preview: the print dialog comes (and is closed unprinted).
        bool printDialogCame = false;
        QTimer answerPrintDialog; // a timer of its own: the preview's stays in its slot meanwhile
        connect(&answerPrintDialog, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
                printDialogCame = true;
                dialog->reject();
            }
        });
        QTimer answerPreview;
        connect(&answerPreview, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (preview == nullptr) {
                return;
            }
            if (printDialogCame) {
                preview->reject();
                return;
            }
            if (!preview->isActiveWindow()) {
                return; // its shortcuts take keys once it is the active window
            }
            answerPrintDialog.start(50);
            QTest::keyClick(preview, Qt::Key_P, Qt::ControlModifier);
            if (!printDialogCame) {
                preview->reject(); // Ctrl+P did nothing
            }
        });
        answerPreview.start(50);
        window.records->selectRow(0);
        window.printTicketButton->click();
        QVERIFY(printDialogCame);
    }

    // A ticket printed from the window through its preview and the print dialog (to a PDF file):
    // the file holds it, and only then is it counted; the second print says "Copy", and both
    // are events of the chain.
    void ticketsPrintedFromTheWindowAreCounted()
    {
        PrivateSettingsFolder settings;
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        fillArchive(path);
        ArchiveWindow window(path);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(!window.model()->isReading());
        window.records->selectRow(0);
        const qint64 id = window.model()->entryAt(0).id;
        for (const QString &name : {QStringLiteral("first.pdf"), QStringLiteral("again.pdf")}) {
            const QString pdf = dir.filePath(name);
            bool printed = false;
            // Two timers: the preview's stays in its slot while the print dialog is open.
            QTimer answerPrintDialog;
            connect(&answerPrintDialog, &QTimer::timeout, [&] {
                auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
                if (dialog == nullptr || printed) {
                    return;
                }
                // Qt's own dialog prints to a PDF file when it knows no printer.
                auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
                QVERIFY2(file != nullptr, "the print dialog has no file name field");
                file->setText(pdf);
                printed = true;
                dialog->accept();
            });
            answerPrintDialog.start(50);
            QTimer answerPreview;
            connect(&answerPreview, &QTimer::timeout, [&] {
                auto *preview =
                    qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
                if (preview != nullptr && !printed && preview->isActiveWindow()) {
                    QTest::keyClick(preview, Qt::Key_P, Qt::ControlModifier);
                }
            });
            answerPreview.start(50);
            window.printTicketButton->click();
            QVERIFY(printed);
            QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        }
        QVERIFY(!pdfText(dir.filePath("first.pdf")).contains("Copy"));
        QVERIFY(pdfText(dir.filePath("again.pdf")).contains("Copy"));
        RecordArchive reading(path);
        QVERIFY(reading.open(ArchiveAccess::Read));
        QCOMPARE(reading.timesPrinted(id), std::optional<int>(2));
        QTRY_VERIFY(run({"--archive", path, "events"}).contains("ticket (A6), copy 1"));
        QVERIFY(run({"--archive", path, "events"}).contains("ticket (A6), original"));
    }

    // Through the dialog: a dated name is offered, a name typed without an extension gets it,
    // the next export starts in the same folder, and the window says what was written.
    void exportsThroughTheDialog_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::newRow("Export CSV") << true;
        QTest::newRow("Export report") << false;
    }
    void exportsThroughTheDialog()
    {
        QFETCH(bool, csv);
        PrivateSettingsFolder settings;
        QTemporaryDir dir;
        fillArchive(dir.filePath("archive.sqlite"));
        QDir().mkpath(dir.filePath("out"));
        ArchiveWindow window(dir.filePath("archive.sqlite"));
        const QString suffix = csv ? ".csv" : ".txt";
        QString offered;
        QString folderOffered;
        ModalAnswerer answerer({}, {[&](QFileDialog *dialog) {
                                        offered = dialog->selectedFiles().value(0);
                                        ModalAnswerer::saveAs(dir.filePath("out/day"))(dialog);
                                    },
                                    [&](QFileDialog *dialog) {
                                        folderOffered = dialog->directory().absolutePath();
                                        dialog->reject();
                                    }});
        csv ? window.exportCsvButton->click() : window.exportReportButton->click();
        QVERIFY2(QFileInfo(offered).fileName().contains(
                     QRegularExpression("^weighings-1[34]\\d\\d-\\d\\d-\\d\\d\\" + suffix + "$")),
                 qPrintable(offered));
        QVERIFY(QFile::exists(dir.filePath("out/day" + suffix)));
        QVERIFY(!QFile::exists(dir.filePath("out/day")));
        QCOMPARE(window.news->text(),
                 QStringLiteral("4 records written to %1.")
                     .arg(QDir::toNativeSeparators(dir.filePath("out/day" + suffix))));
        csv ? window.exportCsvButton->click() : window.exportReportButton->click();
        QCOMPARE(folderOffered, dir.filePath("out"));
    }

    // Import… takes captures and saved reports at once, says what became of them and shows the
    // records; a file that holds none is named in a box, and the others are imported all the same.
    void importsFromTheWindow()
    {
        PrivateSettingsFolder settings;
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        {
            RecordArchive made(archive);
            QVERIFY(made.open());
        }
        TransferMaker maker(31);
        QByteArray line;
        for (int t = 0; t < 4; ++t) {
            line += QByteArray::fromStdString(maker.transfer(15)) + "\r\n";
        }
        writeFile(dir.filePath("capture.bin"), line);
        run({"--archive", dir.filePath("other.sqlite"), "import", dir.filePath("capture.bin")});
        run({"--archive", dir.filePath("other.sqlite"), "export", "--report",
             dir.filePath("report.txt")});
        writeFile(dir.filePath("notes.txt"), "checked by the driver\r\n");
        ArchiveWindow window(archive);
        ModalAnswerer answerer;
        window.importFiles(
            {dir.filePath("capture.bin"), dir.filePath("report.txt"), dir.filePath("notes.txt")});
        QCOMPARE(
            window.news->text(),
            QStringLiteral("Imported 2 of 3 files: 120 records, 60 new, 60 already archived."));
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes[0].informativeText.contains("notes.txt: no records"),
                 qPrintable(answerer.boxes[0].informativeText));
        QTRY_COMPARE(window.model()->rowCount(), 60);
        QCOMPARE(archivedIdentities(archive).size(), 60);
    }

    // The seal shows under the totals; Verify… finds a record changed behind the program's back
    // and marks it, Void… marks another with its reason, and both are events of the chain,
    // listed on the Events tab with the exports and prints.
    void verifyAndVoidFromTheWindow()
    {
        PrivateSettingsFolder settings;
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        fillArchive(archive);
        ArchiveWindow window(archive);
        // What the chain says is read on the table's reader thread, and shows when it comes.
        QTRY_VERIFY2(window.sealLine->text().contains(QRegularExpression("Seal \u2066"
                                                                         "4 \u00B7 [0-9A-F]{4} ")),
                     qPrintable(window.sealLine->text()));
        QProcess tamper;
        tamper.start("sqlite3", {archive, "UPDATE records SET first_reading = 1 WHERE id = 2;"});
        QVERIFY(tamper.waitForFinished() && tamper.exitCode() == 0);
        {
            ModalAnswerer answerer;
            window.verifyArchive(std::vector<Seal>{});
            QCOMPARE(answerer.boxes.size(), 1);
            QCOMPARE(answerer.boxes[0].text,
                     QString("The archive was changed after it was archived."));
            QVERIFY2(answerer.boxes[0].informativeText.startsWith("link 2 (record 2)"),
                     qPrintable(answerer.boxes[0].informativeText));
        }
        QCOMPARE(window.news->text(), QString("not ok: 1 problem in 4 records and events"));
        const auto stateOf = [&](qint64 id) {
            for (int row = 0; row < window.model()->rowCount(); ++row) {
                if (window.model()->entryAt(row).id == id) {
                    return window.model()
                        ->data(window.model()->index(row, ArchiveTableModel::State))
                        .toString();
                }
            }
            return QString("no such row");
        };
        QTRY_COMPARE(stateOf(2), QString("not verified"));
        QCOMPARE(stateOf(1), QString());

        for (int row = 0; row < window.model()->rowCount(); ++row) {
            if (window.model()->entryAt(row).id == 3) {
                window.records->selectRow(row);
            }
        }
        window.voidRecord("weighed with a passenger");
        {
            ModalAnswerer answerer;
            window.voidRecord("again");
            QCOMPARE(answerer.boxes.size(), 1);
            QVERIFY(answerer.boxes[0].text.startsWith("Record 3 is void already"));
        }
        QTRY_COMPARE(stateOf(3), QString("void: weighed with a passenger"));
        // Seen at a glance in every column, struck through, its reason in a tooltip; and out
        // of the totals line.
        for (int row = 0; row < window.model()->rowCount(); ++row) {
            const bool isVoid = window.model()->entryAt(row).id == 3;
            const QModelIndex reading = window.model()->index(row, ArchiveTableModel::First);
            QCOMPARE(window.model()->data(reading, Qt::FontRole).value<QFont>().strikeOut(),
                     isVoid);
            if (isVoid) {
                QCOMPARE(window.model()->data(reading, Qt::ToolTipRole).toString(),
                         QString("Void: weighed with a passenger"));
            }
        }
        QTRY_VERIFY2(window.totals->text().contains("not counted: 1 void record"),
                     qPrintable(window.totals->text()));
        window.exportCsv(dir.filePath("all.csv"));
        QVERIFY(readAll(dir.filePath("all.csv"))
                    .contains(",weighed with a passenger," + QSysInfo::machineHostName().toUtf8() +
                              "\r\n"));

        window.findChild<QTabWidget *>()->setCurrentWidget(window.events);
        QTRY_COMPARE(window.events->rowCount(), 3);
        QStringList kinds;
        for (int row = 0; row < window.events->rowCount(); ++row) {
            kinds << window.events->item(row, 2)->text();
        }
        // The newest first.
        QCOMPARE(kinds, QStringList({"export", "void", "verify"}));
        QVERIFY(window.events->item(1, 3)->text().startsWith("record 3: weighed with a passenger"));
        // The void is a link of its own: the seal moved on.
        QTRY_VERIFY2(window.sealLine->text().contains("Seal \u2066"
                                                      "7 \u00B7 "),
                     qPrintable(window.sealLine->text()));
    }

    // F1 (and About…) says which program this is: its version and the SHA-256 of its own file.
    void aboutNamesTheProgramsFile()
    {
        QTemporaryDir dir;
        fillArchive(dir.filePath("archive.sqlite"));
        ArchiveWindow window(dir.filePath("archive.sqlite"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QFile self(QCoreApplication::applicationFilePath());
        QVERIFY(self.open(QIODevice::ReadOnly));
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(self.readAll(), QCryptographicHash::Sha256).toHex().toUpper());
        ModalAnswerer answerer;
        QTest::keyClick(&window, Qt::Key_F1);
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes[0].text.startsWith("Ostra12 1."),
                 qPrintable(answerer.boxes[0].text));
        QVERIFY2(answerer.boxes[0].informativeText.contains(digest.left(16)),
                 qPrintable(answerer.boxes[0].informativeText));
        QVERIFY(answerer.boxes[0].detailedText.contains(digest));
    }

    // The window's exports are, byte for byte, what ostra12-archive writes for the same filters.
    void exportsAreTheToolsBytes()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        fillArchive(archive);
        ArchiveWindow window(archive);
        window.fromDate->setText("1391/05/12");
        window.toDate->setText("1391/05/13");
        window.identifier->setText("12");
        window.exportCsv(dir.filePath("window.csv"));
        window.exportReport(dir.filePath("window.txt"));
        const QStringList filters = {"--from",     "1391/05/12",   "--to",
                                     "1391/05/13", "--identifier", "12"};
        QCOMPARE(
            readAll(dir.filePath("window.csv")),
            run(QStringList{"--archive", archive, "export"} + filters + QStringList{"--csv", "-"}));
        QCOMPARE(readAll(dir.filePath("window.txt")),
                 run(QStringList{"--archive", archive, "export"} + filters +
                     QStringList{"--report", "-"}));
        QCOMPARE(readAll(dir.filePath("window.txt")).count("\r\n"), 3);
    }

    // The main window's Archive button (Ctrl+F) opens it; records that arrive while it is open
    // show in it without a refresh.
    void recordsArriveWhileOpen()
    {
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer;
        TForm1 form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.btnArchive->text(), QStringLiteral("&Archive"));
        QCOMPARE(form.btnArchive->geometry(), QRect(584, 324, 75, 25));
        form.Memo1->setFocus();
        QTest::keyClick(form.Memo1, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(form.archiveWindow() !=
                    nullptr); // a shortcut clicks as the button is seen pressed
        QTRY_VERIFY(form.archiveWindow()->isVisible());
        ArchiveWindow &window = *form.archiveWindow();
        window.fromDate->setText("1391/05/12");
        window.toDate->setText("1391/05/12");
        QTRY_COMPARE(window.model()->rowCount(), 0);
        line->write(exampleTransfer());
        QTRY_COMPARE(window.model()->rowCount(), 1);
        QTRY_VERIFY(window.totals->text().startsWith("1 record;"));
        QCOMPARE(form.reportLog().lineCount(), 1);

        // An export there is an event the archive's own thread writes, after the record, and
        // the seal shown moves on to it.
        QTemporaryDir dir;
        window.exportCsv(dir.filePath("one.csv"));
        QTRY_VERIFY(QFile::exists(dir.filePath("one.csv")));
        const auto chain = [] {
            RecordArchive archive(RecordArchive::defaultPath());
            std::pair<QStringList, qint64> kindsAndHead;
            if (archive.open(ArchiveAccess::Read)) {
                archive.forEachEvent({}, {},
                                     [&](const ArchiveEvent &e) { kindsAndHead.first << e.kind; });
                kindsAndHead.second = archive.head().value_or(Seal()).seq;
            }
            return kindsAndHead;
        };
        QTRY_VERIFY_WITH_TIMEOUT(chain().first.contains("export"), 10000);
        QTRY_VERIFY2(window.sealLine->text().contains(
                         QString("Seal \u2066%1 ").arg(groupedNumber(chain().second))),
                     qPrintable(window.sealLine->text()));
    }

    // Records that arrive while the operator has a row selected take their places without
    // moving the selection off its record; a window closed and opened again shows what came
    // meanwhile.
    void theSelectionStaysOnItsRecord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        fillArchive(path);
        ArchiveWindow window(path);
        window.fromDate->clear();
        window.toDate->clear();
        window.show();
        QTRY_COMPARE(window.model()->rowCount(), 4);
        window.records->selectRow(2);
        const qint64 chosen = window.model()->entryAt(2).id;

        RecordArchive archive(path);
        QVERIFY(archive.open());
        QByteArray later = kExampleHeader;
        later[3] = 20; // a later day: first in the table
        std::vector<ArchiveEntry> arrived;
        for (const Record &record : recordsOf(
                 {withByte(kExampleRecord, 15, 0x45), withByte(kExampleRecord, 15, 0x46)}, later)) {
            arrived.push_back(entryOf(record, 1700000120000LL, "Com1"));
        }
        QCOMPARE(archive.add(arrived), std::optional<int>(0));
        window.recordsArrived();
        QTRY_COMPARE(window.model()->rowCount(), 6);
        const QModelIndexList selected = window.records->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(window.model()->entryAt(selected[0].row()).id, chosen);
        QCOMPARE(window.model()->entryAt(0).blockDate, qint64(1391005020));

        window.hide();
        QCOMPARE(archive.add({entryOf(recordsOf({withByte(kExampleRecord, 15, 0x47)})[0],
                                      1700000180000LL, "Com1")}),
                 std::optional<int>(0));
        window.show();
        QTRY_COMPARE(window.model()->rowCount(), 7);
        QCOMPARE(
            window.model()->entryAt(window.records->selectionModel()->selectedRows()[0].row()).id,
            chosen);
    }

    // Scrolling to the end reads page by page by key: the rows seen are the rows the filter
    // takes, in order, each once, though records arrive between the pages.
    void pagesByKeyWhileRecordsArrive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        RecordArchive archive(path);
        QVERIFY(archive.open());
        TransferMaker maker(41);
        const auto addTransfers = [&](int transfers) {
            QVERIFY(archive.add(entriesOfTransfers(maker, transfers)).has_value());
        };
        addTransfers(40); // 600 records, three pages and more
        ArchiveWindow window(path);
        window.fromDate->clear();
        window.toDate->clear();
        // Pages come from the reader's thread: each is waited for before the next is asked.
        const auto settled = [&] { QTRY_VERIFY(!window.model()->isReading()); };
        settled();
        while (window.model()->canFetchMore({})) {
            addTransfers(2);
            window.recordsArrived();
            settled();
            window.model()->fetchMore({});
            settled();
        }
        std::vector<qint64> expected;
        QVERIFY(archive.forEach(
            {}, [&](const ArchiveEntry &entry) { expected.push_back(entry.id); }, -1,
            ArchiveOrder::NewestFirst));
        std::vector<qint64> seen;
        for (int row = 0; row < window.model()->rowCount(); ++row) {
            seen.push_back(window.model()->entryAt(row).id);
        }
        QCOMPARE(seen, expected);
    }

    // The day report is painted a page at a time: every page has its headings and "page N of
    // M" with M the pages there are, every record stands once, the totals close it.
    void dayReportPages_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("no record") << 0;
        QTest::newRow("one record") << 1;
        QTest::newRow("a thousand records") << 1000;
    }
    void dayReportPages()
    {
        QFETCH(int, records);
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        fillOneDay(path, records);
        run({"--archive", path, "day-report", "--pdf", dir.filePath("day.pdf")});
        const QString info = pdfInfo(dir.filePath("day.pdf"));
        const QRegularExpression pagesLine("Pages:\\s+(\\d+)");
        const int pages = pagesLine.match(info).captured(1).toInt();
        QVERIFY2(pages >= 1, qPrintable(info));
        QCOMPARE(pages > 1, records >= 1000);
        const QString text = pdfText(dir.filePath("day.pdf"));
        QCOMPARE(text.count("Ostra12 day report"), pages);
        QCOMPARE(text.count("Difference"), pages);
        for (int page = 1; page <= pages; ++page) {
            QVERIFY2(text.contains(QStringLiteral("page %1 of %2").arg(page).arg(pages)),
                     qPrintable(QStringLiteral("page %1 of %2").arg(page).arg(pages)));
        }
        QCOMPARE(text.count("1391/05/12"), records);
        QVERIFY2(text.contains(QStringLiteral("Total: %1 records")
                                   .arg(QLocale(QLocale::English).toString(records))),
                 qPrintable(text.right(400)));
        // The totals come after the last record, on the last page.
        QVERIFY(text.lastIndexOf("Total:") > text.lastIndexOf("1391/05/12"));
        // A preview's page, drawn alone, knows as many pages; one past the last is the last.
        RecordArchive reading(path);
        QVERIFY(reading.open(ArchiveAccess::Read));
        QImage image;
        const Outcome<qint64> drawn = drawDayReportPage(reading, {}, pages + 1, image, 72);
        QVERIFY2(drawn, qPrintable(drawn.problem));
        QCOMPARE(*drawn.value, qint64(pages));
        QCOMPARE(image.size(), QSize(595, 842)); // A4 at 72 dots per inch
        // Ink on it: the headings, the totals and the foot at least.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                inked += qGray(image.pixel(x, y)) < 128;
            }
        }
        QVERIFY2(inked > 500, qPrintable(QString::number(inked)));
    }

    // The window's preview draws the page it shows on a thread of its own: page 1 of M first,
    // page 2 on Next. Save PDF… then writes the whole report as a job: every page, every record
    // once, the totals last, and an event that names the file and the seal it printed.
    void dayReportFromThePreview()
    {
        PrivateSettingsFolder settings;
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        fillOneDay(path, 1000);
        ArchiveWindow window(path);
        window.fromDate->setText("1391/05/12");
        window.toDate->setText("1391/05/12");
        QList<qint64> seen;
        qint64 pages = 0;
        QString firstLabel;
        QTimer turning;
        connect(&turning, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<DayReportPreview *>(QApplication::activeModalWidget());
            if (preview == nullptr || preview->shownPage() == 0) {
                return;
            }
            if (seen.isEmpty()) {
                seen << preview->shownPage();
                pages = preview->pages();
                firstLabel = preview->pageLabel->text();
                QVERIFY(!preview->pageView->pixmap().isNull());
                preview->nextButton->click();
            } else if (seen.size() == 1 && preview->shownPage() == 2) {
                seen << preview->shownPage();
                preview->savePdfButton->click();
            }
        });
        turning.start(20);
        ModalAnswerer answerer({}, {ModalAnswerer::saveAs(dir.filePath("day"))});
        window.printDayReportButton->click();
        QCOMPARE(seen, (QList<qint64>{1, 2}));
        QVERIFY(pages > 1);
        QCOMPARE(firstLabel, QStringLiteral("page 1 of %1").arg(pages));
        const QString pdf = dir.filePath("day.pdf");
        QCOMPARE(
            window.news->text(),
            QStringLiteral("The day report was written to %1.").arg(QDir::toNativeSeparators(pdf)));
        QVERIFY2(
            pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
            qPrintable(pdfInfo(pdf)));
        const QString text = pdfText(pdf);
        // Each record's date, and the filter's on every page.
        QCOMPARE(text.count("1391/05/12"), 1000 + pages);
        QVERIFY(text.contains(QStringLiteral("page %1 of %1").arg(pages)));
        QVERIFY(text.lastIndexOf("Total: 1,000 records") > text.lastIndexOf("1391/05/12"));
        const QString seal =
            QRegularExpression(QStringLiteral("Seal\\s+(\\S.*?[0-9A-F]{4}(?: [0-9A-F]{4}){3})"))
                .match(text)
                .captured(1);
        QVERIFY2(!seal.isEmpty(), qPrintable(text.right(300)));
        QTRY_VERIFY(run({"--archive", path, "events"})
                        .contains(("day report (Block date 1391/05/12) to " +
                                   QDir::toNativeSeparators(pdf) + ", seal " + seal)
                                      .toUtf8()));
    }

    // Cancel on the bar of a day report being written leaves the file of that name as it was.
    void dayReportCancelledLeavesTheOldFile()
    {
        PrivateSettingsFolder settings;
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        fillOneDay(path, 15000);
        const QString pdf = dir.filePath("day.pdf");
        writeFile(pdf, "an older report");
        ArchiveWindow window(path);
        window.show();
        bool cancelled = false;
        QTimer answering;
        connect(&answering, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *preview = qobject_cast<DayReportPreview *>(modal)) {
                if (preview->shownPage() > 0) {
                    preview->savePdfButton->click();
                }
            } else if (auto *progress = window.findChild<QProgressDialog *>();
                       progress && !cancelled) {
                // At once, before the bar shows: the job has most of its pages still to draw.
                if (auto *cancel = progress->findChild<QPushButton *>()) {
                    cancelled = true;
                    cancel->click();
                }
            }
        });
        answering.start(20);
        // The overwrite question is answered yes.
        ModalAnswerer answerer({QMessageBox::Yes}, {ModalAnswerer::saveAs(pdf)});
        window.printDayReportButton->click();
        QVERIFY(cancelled);
        QCOMPARE(window.news->text(),
                 QStringLiteral("The day report was stopped; nothing was written to %1.")
                     .arg(QDir::toNativeSeparators(pdf)));
        QCOMPARE(readAll(pdf), QByteArray("an older report"));
        QCOMPARE(QDir(dir.path()).entryList({"day*"}, QDir::Files), QStringList{"day.pdf"});
    }

    // A voided weighing does not count: it is left out of every total and counted apart, and
    // the day report lists it struck through, its totals saying what was left out.
    void voidedWeighingsDoNotCount()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        fillArchive(archive);
        const auto totalRow = [&] {
            const QStringList lines = QString::fromUtf8(run({"--archive", archive, "totals", "--by",
                                                             "day", "--csv", "-"}))
                                          .split("\r\n");
            for (const QString &line : lines) {
                if (line.startsWith("total,")) {
                    return line;
                }
            }
            return QString();
        };
        QCOMPARE(totalRow(), QString("total,4,49360,18000,31360,0,0"));
        run({"--archive", archive, "void", "1", "--reason", "scale fault"});
        QCOMPARE(totalRow(), QString("total,3,37020,13500,23520,1,7840"));
        run({"--archive", archive, "day-report", "--pdf", dir.filePath("day.pdf")});
        const QString day = pdfText(dir.filePath("day.pdf"));
        QVERIFY2(day.contains("Total: 3 records") &&
                     day.contains("Not counted: 1 void record, differences 7,840"),
                 qPrintable(day));
        QCOMPARE(day.count("1391/05/1"), 4); // the void one listed still
    }

    // A year's totals of a busy site are drawn whole on paper, grouped, inside the page, in
    // either language (they were cut to their last digits in the readings' columns).
    void largeTotalsAreDrawnWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("grouped"); // the first readings' sum as the page writes it
        QTest::newRow("English") << QString() << QString("1,000,000,024,678");
        QTest::newRow("Persian") << QString("fa")
                                 << QString("\u06F1\u066C\u06F0\u06F0\u06F0\u066C\u06F0\u06F0"
                                            "\u06F0\u066C\u06F0\u06F2\u06F4\u066C\u06F6\u06F7"
                                            "\u06F8");
    }
    void largeTotalsAreDrawnWhole()
    {
        QFETCH(QString, language);
        QFETCH(QString, grouped);
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        fillArchive(archive);
        // Two readings of twelve digits (as no scale gives them, but a year's sum reaches).
        QProcess grow;
        grow.start("sqlite3",
                   {archive, "UPDATE records SET first_reading = 499999999999 WHERE id <= 2;"});
        QVERIFY(grow.waitForFinished(10000) && grow.exitCode() == 0);
        run({"--archive", archive, "day-report", "--pdf", dir.filePath("day.pdf")}, language);
        QProcess boxes;
        boxes.start("pdftotext", {"-bbox", dir.filePath("day.pdf"), "-"});
        QVERIFY(boxes.waitForFinished(30000));
        const QString words = QString::fromUtf8(boxes.readAllStandardOutput());
        const QRegularExpression page("<page width=\"([0-9.]+)\"");
        const double width = page.match(words).captured(1).toDouble();
        QVERIFY(width > 500);
        // The word that holds the sum, and where it is drawn.
        const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)"
                                      "\" yMax=\"([0-9.]+)\">([^<]*)</word>");
        struct Box
        {
            double left, top, right, bottom;
            QString text;
        };
        std::vector<Box> all;
        for (auto match = word.globalMatch(words); match.hasNext();) {
            const QRegularExpressionMatch one = match.next();
            QString text = one.captured(5);
            for (const char16_t mark :
                 {u'\u202A', u'\u202B', u'\u202C', u'\u2066', u'\u2069', u'\u200E', u'\u200F'}) {
                text.remove(QChar(mark));
            }
            all.push_back({one.captured(1).toDouble(), one.captured(2).toDouble(),
                           one.captured(3).toDouble(), one.captured(4).toDouble(), text});
        }
        const auto sum = std::find_if(all.begin(), all.end(),
                                      [&](const Box &box) { return box.text == grouped; });
        QVERIFY2(sum != all.end(), qPrintable(words.right(3000)));
        QVERIFY(sum->left >= 0 && sum->right <= width);
        // Drawn where nothing else is: no other word of its line overlaps it.
        for (const Box &other : all) {
            const bool sameLine = other.top < sum->bottom && other.bottom > sum->top;
            const bool overlaps = other.left < sum->right && other.right > sum->left;
            QVERIFY2(&other == &*sum || !sameLine || !overlaps, qPrintable(other.text));
        }
    }

    // Tickets and the day report as PDF: the page size asked for, the identifier in its written
    // order, the readings, and "Copy" on a second print.
    void ticketsAndDayReportsAsPdf()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        fillArchive(archive);
        run({"--archive", archive, "ticket", "1", "--pdf", dir.filePath("first.pdf")});
        run({"--archive", archive, "ticket", "1", "--pdf", dir.filePath("again.pdf"), "--roll"});
        const QString first = pdfText(dir.filePath("first.pdf"));
        QVERIFY2(first.contains(QStringLiteral("12\u0628345")), qPrintable(first));
        QVERIFY(first.contains("12340 at 08:15") && first.contains("4500 at 09:40"));
        QVERIFY(first.contains("7840") && first.contains("2012-08-02") &&
                first.contains("1391/05/12"));
        QVERIFY(!first.contains("Copy"));
        QVERIFY2(pdfInfo(dir.filePath("first.pdf")).contains("297 x 420 pts"), "not A6");
        QVERIFY(pdfText(dir.filePath("again.pdf")).contains("Copy"));
        // An 80 mm roll, cut where the ticket ends (not a 200 mm page for 70 mm of ticket).
        const QRegularExpressionMatch roll = QRegularExpression("Page size: +227 x (\\d+) pts")
                                                 .match(pdfInfo(dir.filePath("again.pdf")));
        QVERIFY2(roll.hasMatch(), qPrintable(pdfInfo(dir.filePath("again.pdf"))));
        QVERIFY2(roll.captured(1).toInt() > 150 && roll.captured(1).toInt() < 300,
                 qPrintable(roll.captured(1)));
        QVERIFY(pdfText(dir.filePath("again.pdf")).contains("Record"));

        run({"--archive", archive, "day-report", "--from", "1391/05/12", "--to", "1391/05/12",
             "--pdf", dir.filePath("day.pdf")});
        const QString day = pdfText(dir.filePath("day.pdf"));
        QVERIFY2(day.contains("Total: 3 records"), qPrintable(day));
        QVERIFY2(day.contains("First readings 37,020") && day.contains("differences 23,520"),
                 qPrintable(day));
        QVERIFY(day.contains(QStringLiteral("77\u0628345")));
        QVERIFY(pdfInfo(dir.filePath("day.pdf")).contains("A4"));

        // For a Persian reader: Persian words and digits, the identifier in its written order all
        // the same.
        run({"--archive", archive, "ticket", "2", "--pdf", dir.filePath("fa.pdf")}, "fa");
        const QString persian = pdfText(dir.filePath("fa.pdf"));
        QVERIFY2(persian.contains(QStringLiteral("۱۲۳۴۰")) &&
                     persian.contains(QStringLiteral("۱۳۹۱/۰۵/۱۲")) &&
                     // (pdftotext reads a line of a right-to-left page from its right)
                     (persian.contains(QStringLiteral("۷۷\u0628۳۴۵")) ||
                      persian.contains(QStringLiteral("۳۴۵\u0628۷۷"))),
                 qPrintable(persian));
        // Each value reads in its order: the reading, "at", its time; the moment, "from", the
        // port.
        // (pdftotext writes the letters in their joined shapes: NFKC gives the letters back)
        const QString persianLetters = persian.normalized(QString::NormalizationForm_KC);
        QVERIFY2(persianLetters.contains(
                     QRegularExpression(QStringLiteral("۱۲۳۴۰\\s*در ساعت\\s*۰۸:۱۵"))),
                 qPrintable(persian));
        QVERIFY2(
            persian.contains(QRegularExpression(QStringLiteral("۱۴۰۲/[۰-۹/: ]+\\s*از\\s*Com1"))),
            qPrintable(persian));
        QVERIFY2(!persian.contains("First reading") && !persian.contains("12340"),
                 qPrintable(persian));
        run({"--archive", archive, "day-report", "--from", "1391/05/12", "--to", "1391/05/12",
             "--pdf", dir.filePath("fa-day.pdf")},
            "fa");
        const QString persianDay = pdfText(dir.filePath("fa-day.pdf"));
        QVERIFY2(persianDay.contains(QStringLiteral("۳۷٬۰۲۰")) && !persianDay.contains("Total"),
                 qPrintable(persianDay));
    }
};

QTEST_MAIN(TestArchiveWindow)
#include "tst_archivewindow.moc"
