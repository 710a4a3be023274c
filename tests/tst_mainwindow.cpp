// The real window, offscreen: start-up with stored settings, Set Port, receiving, the error box,
// the status line, saving, clearing and closing.

#include "TestFiles.h"
#include "CommControl.h"
#include "ErrorBox.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "RealConditions.h"
#include "SerialTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <map>

using namespace ostra;
using namespace ostra::test;

using ostra::test::readAll;
using ostra::test::writeFile;

namespace {

const QByteArray kRegHeader = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12]\r\n";

QByteArray storeWith(const QByteArray &values) { return kRegHeader + values; }



// The worked example: one header, one record.
const QByteArray kTransfer = QByteArray("START") +
                             QByteArray::fromHex("056F050C00" "0000000000000000000000") +
                             QByteArray::fromHex("123345012340004500081509400700" "0C") +
                             QByteArray("END");
const QString kExampleLine = QStringLiteral("1391/05/12 12340 08:15 04500 09:40 07840 007 012 12"
                                            "\u0628345");
const QByteArray kExampleBytes = "1391/05/12 12340 08:15 04500 09:40 07840 007 012 12\xC8"
                                 "345";

// A private settings folder with pseudo-terminals linked as Com ports.
struct Rig
{
    PrivateSettingsFolder folder;
    std::map<int, std::unique_ptr<PseudoTerminal>> lines;

    void link(int port) { lines[port] = linkedPseudoTerminal(port); }
    QString storePath() const { return settingsFolder() + "/settings.reg"; }
    void store(const QByteArray &content) { writeFile(storePath(), content); }
    QByteArray stored() const { return readAll(storePath()); }
    void send(int port, const QByteArray &bytes)
    {
        lines.at(port)->write(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a full stop") << "no such device" << "no such device.";
        QTest::newRow("full stop stays single") << "done." << "done.";
        QTest::newRow("bracket sorts before the stop") << "(x)" << "(x)";
        QTest::newRow("question mark sorts after") << "really?" << "really?.";
        QTest::newRow("empty") << "" << "";
    }
    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ostra::errorBoxText(message), shown);
    }

    void layout()
    {
        Rig rig;
        rig.link(1);
        ModalAnswerer answerer;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Ostra12 Database"));
        QCOMPARE(form.Memo1->geometry(), QRect(0, 0, 553, 446));
        QCOMPARE(form.centralWidget()->height(), 446);
        QCOMPARE(form.btnSave->geometry(), QRect(583, 208, 75, 25));
        QCOMPARE(form.cboCom->geometry(), QRect(576, 24, 89, 21));
        QCOMPARE(form.cboBaud->geometry(), QRect(576, 56, 89, 21));
        QCOMPARE(form.btnSetPort->geometry(), QRect(583, 88, 75, 25));
        QCOMPARE(form.Button1->geometry(), QRect(584, 266, 75, 25));
        QCOMPARE(form.btnSave->text(), QStringLiteral("Save"));
        QCOMPARE(form.btnSetPort->text(), QStringLiteral("Set Port"));
        QCOMPARE(form.Button1->text(), QStringLiteral("Clear"));
        QCOMPARE(form.cboCom->itemText(7), QStringLiteral("Com8"));
        QCOMPARE(form.cboBaud->itemText(5), QStringLiteral("38400"));
        QCOMPARE(form.cboCom->itemData(2, Qt::ToolTipRole).toString(), portDevice(3));
        // Tab order: the report view, Save, the two lists, Set Port, Clear.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Memo1->setFocus();
        const QList<QWidget *> order = {form.btnSave, form.cboCom, form.cboBaud, form.btnSetPort,
                                        form.Button1};
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next->focusProxy() ? next->focusProxy() : next);
        }

        // The report view follows the height, keeps its width; the rest stays put.
        form.resize(900, 700);
        QTRY_COMPARE(form.Memo1->height(), form.centralWidget()->height());
        QVERIFY(form.Memo1->height() > 446);
        QCOMPARE(form.Memo1->width(), 553);
        QCOMPARE(form.btnSetPort->pos(), QPoint(583, 88));
        QVERIFY(answerer.boxes.isEmpty());
    }

    void startUp_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("comIndex");
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<QByteArray>("storedAfter");

        QTest::newRow("normal start")
            << storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=\"19200\"\r\n") << 2 << 2
            << "19200,n,8,1" << 1 << 4 << storeWith("\"Baud\"=\"19200\"\r\n\"Port\"=dword:00000002\r\n");
        QTest::newRow("first run, no store")
            << QByteArray() << 1 << 1 << "9600,n,8,1" << 0 << 3
            << storeWith("\"Baud\"=\"9600\"\r\n\"Port\"=dword:00000001\r\n");
        QTest::newRow("port 9 is outside the list")
            << storeWith("\"Port\"=dword:00000009\r\n\"Baud\"=\"9600\"\r\n") << 9 << 9
            << "9600,n,8,1" << -1 << 3 << storeWith("\"Baud\"=\"9600\"\r\n\"Port\"=dword:00000009\r\n");
        QTest::newRow("port cut to 16 bits")
            << storeWith("\"Port\"=dword:00010003\r\n\"Baud\"=\"9600\"\r\n") << 3 << 3
            << "9600,n,8,1" << 2 << 3 << storeWith("\"Baud\"=\"9600\"\r\n\"Port\"=dword:00000003\r\n");
        QTest::newRow("rate 14400 shows 9600")
            << storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"14400\"\r\n") << 1 << 1
            << "14400,n,8,1" << 0 << 3 << storeWith("\"Baud\"=\"14400\"\r\n\"Port\"=dword:00000001\r\n");
        QTest::newRow("rate 57600 shows 38400")
            << storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"57600\"\r\n") << 1 << 1
            << "57600,n,8,1" << 0 << 5 << storeWith("\"Baud\"=\"57600\"\r\n\"Port\"=dword:00000001\r\n");
        QTest::newRow("rate 76800 is past the list")
            << storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"76800\"\r\n") << 1 << 1
            << "76800,n,8,1" << 0 << -1 << storeWith("\"Baud\"=\"76800\"\r\n\"Port\"=dword:00000001\r\n");
        QTest::newRow("rate 600 is below the list")
            << storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"600\"\r\n") << 1 << 1
            << "600,n,8,1" << 0 << -1 << storeWith("\"Baud\"=\"600\"\r\n\"Port\"=dword:00000001\r\n");
        QTest::newRow("port stored as a string")
            << storeWith("\"Port\"=\"3\"\r\n\"Baud\"=\"4800\"\r\n") << 1 << 1 << "4800,n,8,1"
            << 0 << 2 << storeWith("\"Baud\"=\"4800\"\r\n\"Port\"=dword:00000001\r\n");
        QTest::newRow("rate abc")
            << storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=\"abc\"\r\n") << 2 << 2
            << "9600,n,8,1" << 1 << 3 << storeWith("\"Baud\"=\"9600\"\r\n\"Port\"=dword:00000002\r\n");
        QTest::newRow("rate missing")
            << storeWith("\"Port\"=dword:00000002\r\n") << 2 << 2 << "9600,n,8,1" << 1 << 3
            << storeWith("\"Baud\"=\"9600\"\r\n\"Port\"=dword:00000002\r\n");
        QTest::newRow("rate stored as a dword")
            << storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=dword:00002580\r\n") << 2 << 2
            << "9600,n,8,1" << 1 << 3 << storeWith("\"Baud\"=\"9600\"\r\n\"Port\"=dword:00000002\r\n");
        QTest::newRow("malformed store")
            << QByteArray("not a registry file") << 1 << 1 << "9600,n,8,1" << 0 << 3
            << storeWith("\"Baud\"=\"9600\"\r\n\"Port\"=dword:00000001\r\n");
    }
    void startUp()
    {
        QFETCH(QByteArray, store);
        QFETCH(int, device);
        QFETCH(int, port);
        QFETCH(QString, settings);
        QFETCH(int, comIndex);
        QFETCH(int, baudIndex);
        QFETCH(QByteArray, storedAfter);
        Rig rig;
        rig.link(device);
        if (!store.isNull()) {
            rig.store(store);
        }
        ModalAnswerer answerer;
        TForm1 form;
        QVERIFY2(answerer.boxes.isEmpty(), qPrintable(answerer.boxes.value(0).text));
        QCOMPARE(form.Com->CommPort(), qint16(port));
        QCOMPARE(form.Com->Settings(), settings);
        QVERIFY(form.Com->PortOpen());
        QCOMPARE(form.cboCom->currentIndex(), comIndex);
        QCOMPARE(form.cboBaud->currentIndex(), baudIndex);
        QCOMPARE(form.Memo1->toPlainText(), QString());
        QCOMPARE(rig.stored(), storedAfter);
        QVERIFY2(form.portStatus()->text().endsWith(QStringLiteral(", %1, open").arg(settings)),
                 qPrintable(form.portStatus()->text()));
        QVERIFY(form.portStatus()->text().contains(
            QString::fromStdString(rig.lines.at(device)->serialPath())));
    }

    void portMissingAtStart()
    {
        Rig rig;
        rig.store(storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=\"19200\"\r\n"));
        QDir().mkpath(settingsFolder());
        QVERIFY(QFile::link("/dev/ostra12-no-such-device", portLinkPath(2)));
        ModalAnswerer answerer;
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        const SeenBox box = answerer.boxes.at(0);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Ostra12"));
        QCOMPARE(box.text, QStringLiteral("Com2 (%1): no such device; the link points nowhere.")
                               .arg(portLinkPath(2)));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The window still comes up whole: the lists show the choice, the report is empty.
        QCOMPARE(form.cboCom->currentIndex(), 1);
        QCOMPARE(form.cboBaud->currentIndex(), 4);
        QCOMPARE(form.Memo1->toPlainText(), QString());
        QVERIFY(form.portStatus()->text().contains("no such device"));
        QVERIFY(rig.stored().contains("\"Port\"=dword:00000002")); // stored before opening

        // The device arrives; Set Port opens the port in force and the first line is 00001.
        QVERIFY(QFile::remove(portLinkPath(2)));
        rig.link(2);
        form.btnSetPort->click();
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(form.Com->PortOpen());
        rig.send(2, kTransfer);
        QTRY_COMPARE(form.Memo1->toPlainText(), "00001 " + kExampleLine + "\n");
    }

    // The operator may not write the settings folder: the port opens all the same, and the
    // status line says that the choice will not be remembered.
    void settingsFolderNotWritable()
    {
        Rig rig;
        rig.link(1);
        rig.store(storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"9600\"\r\n"));
        const QByteArray before = rig.stored();
        for (const QString &path : {rig.folder.path(), rig.folder.path() + "/Velmo",
                                    settingsFolder(), rig.storePath(),
                                    QString::fromStdString(rig.lines.at(1)->serialPath())}) {
            QVERIFY2(giveToTestUser(path), qPrintable(path));
        }
        QVERIFY(QFile::setPermissions(rig.storePath(), QFile::ReadOwner | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(settingsFolder(), QFile::ReadOwner | QFile::ExeOwner |
                                                            QFile::ReadOther | QFile::ExeOther));
        FileAccessAsNobody operatorAccess;
        QVERIFY(operatorAccess.binding());
        ModalAnswerer answerer;
        TForm1 form;
        QVERIFY2(answerer.boxes.isEmpty(), qPrintable(answerer.boxes.value(0).text));
        QVERIFY(form.Com->PortOpen());
        QVERIFY2(form.portStatus()->text().contains(
                     QStringLiteral("this choice will not be remembered: Cannot save the port "
                                    "settings in %1").arg(rig.storePath())),
                 qPrintable(form.portStatus()->text()));
        QCOMPARE(rig.stored(), before);
        rig.send(1, kTransfer);
        QTRY_COMPARE(form.Memo1->toPlainText(), "00001 " + kExampleLine + "\n");
    }

    void setPortChoices_data()
    {
        QTest::addColumn<int>("comIndex");
        QTest::addColumn<QString>("typedRate");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("settings");
        QTest::newRow("chosen port and typed rate") << 2 << "57600" << 3 << "57600,n,8,1";
        QTest::newRow("rate the port rejects keeps the old settings")
            << 2 << "abc" << 3 << "19200,n,8,1";
        QTest::newRow("no port chosen keeps port and settings") << -1 << "4800" << 1
                                                                << "19200,n,8,1";
    }
    void setPortChoices()
    {
        QFETCH(int, comIndex);
        QFETCH(QString, typedRate);
        QFETCH(int, port);
        QFETCH(QString, settings);
        Rig rig;
        rig.link(1);
        rig.link(3);
        rig.store(storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"19200\"\r\n"));
        ModalAnswerer answerer;
        TForm1 form;
        form.cboCom->setCurrentIndex(comIndex);
        form.cboBaud->lineEdit()->clear();
        QTest::keyClicks(form.cboBaud->lineEdit(), typedRate);
        QTest::mouseClick(form.btnSetPort, Qt::LeftButton);
        QVERIFY(answerer.boxes.isEmpty());
        QCOMPARE(form.Com->CommPort(), qint16(port));
        QCOMPARE(form.Com->Settings(), settings);
        QVERIFY(form.Com->PortOpen());
        QVERIFY(rig.stored().contains(QStringLiteral("\"Baud\"=\"%1\"\r\n\"Port\"=dword:0000000%2")
                                          .arg(settings.section(',', 0, 0))
                                          .arg(port)
                                          .toUtf8()));
        // The port really is the chosen one: a transfer on it arrives.
        rig.send(port, kTransfer);
        QTRY_COMPARE(form.Memo1->toPlainText(), "00001 " + kExampleLine + "\n");
    }

    void setPortOnAPortInUse()
    {
        Rig rig;
        rig.link(1);
        rig.link(4);
        CommControl otherProgram;
        otherProgram.setCommPort(4);
        otherProgram.setPortOpen(true);
        ModalAnswerer answerer;
        TForm1 form;
        form.cboCom->setCurrentIndex(3);
        form.btnSetPort->click();
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(answerer.boxes[0].text.startsWith(
                     QStringLiteral("Com4 (%1): the port is in use").arg(portLinkPath(4))),
                 qPrintable(answerer.boxes[0].text));
        QVERIFY(!form.Com->PortOpen());
        QCOMPARE(form.Com->CommPort(), qint16(4));
        QVERIFY(rig.stored().contains("\"Port\"=dword:00000004")); // stored, then failed to open
        QVERIFY(form.portStatus()->text().contains("in use"));
    }

    void receivingAfterTypedLines()
    {
        Rig rig;
        rig.link(1);
        ModalAnswerer answerer;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Memo1->setFocus();
        QTest::keyClicks(form.Memo1, "first");
        QTest::keyClick(form.Memo1, Qt::Key_Return);
        QTest::keyClicks(form.Memo1, "second");
        rig.send(1, "noise" + kTransfer);
        QTRY_COMPARE(form.Memo1->toPlainText(), "first\nsecond\n00003 " + kExampleLine);
        QCOMPARE(form.counters().transfersDecoded(), 1u);
        QTRY_COMPARE(form.counterStatus()->text(),
                     QStringLiteral("%1 bytes read, 1 transfer decoded, 1 line, 0 blocks rejected")
                         .arg(5 + kTransfer.size()));
        QVERIFY(form.transferStatus()->text().contains("decoded"));

        // The line reads left to right: its first character is at the left edge, although the
        // line holds an Arabic letter.
        const QTextBlock block = form.Memo1->document()->lastBlock();
        QVERIFY(block.text().contains(QChar(0x0628)));
        QTextCursor start(block);
        QVERIFY2(form.Memo1->cursorRect(start).x() < 20,
                 qPrintable(QString::number(form.Memo1->cursorRect(start).x())));
        start.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
        QVERIFY(form.Memo1->cursorRect(start).x() > 20);

        // A rejected block says why.
        rig.send(1, "START" + QByteArray(40, 'x') + "END");
        QTRY_VERIFY(form.transferStatus()->text().contains(
            "rejected: 40 bytes is not a whole number of 16-byte slots"));
        QTRY_VERIFY(form.counterStatus()->text().endsWith(
            "1 block rejected (1 not a whole number of 16-byte slots)"));
        QCOMPARE(form.Memo1->document()->blockCount(), 3);
        QVERIFY(answerer.boxes.isEmpty());
    }

    // The report is plain lines: a soft line break typed or pasted is an ordinary one, so the
    // numbering counts every line the operator sees.
    void softLineBreaksAreLines()
    {
        Rig rig;
        rig.link(1);
        ModalAnswerer answerer;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Memo1->setFocus();
        QTest::keyClicks(form.Memo1, "a");
        QTest::keyClick(form.Memo1, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(form.Memo1, "b");
        QTest::keyClick(form.Memo1, Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("c\u2028d\u2029e\n"));
        form.Memo1->paste();
        QVERIFY(!form.Memo1->toPlainText().contains(QChar::LineSeparator));
        rig.send(1, kTransfer);
        QTRY_COMPARE(form.Memo1->toPlainText(), "a\nb\nc\nd\ne\n00006 " + kExampleLine + "\n");
    }

    void deviceVanishes()
    {
        Rig rig;
        rig.link(2);
        rig.store(storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=\"9600\"\r\n"));
        ModalAnswerer answerer;
        TForm1 form;
        rig.send(2, kTransfer.left(20));
        QTRY_COMPARE(form.counters().bytesReceived, 20u);
        rig.lines.at(2)->close();
        QTRY_VERIFY(form.portStatus()->text().contains("went away"));
        QVERIFY(!form.Com->PortOpen());
        QTest::qWait(100);
        QVERIFY(answerer.boxes.isEmpty()); // told in the status line, not in boxes

        QVERIFY(QFile::remove(portLinkPath(2)));
        rig.link(2);
        form.btnSetPort->click();
        QVERIFY(form.Com->PortOpen());
        QVERIFY(form.portStatus()->text().endsWith("open"));
        // The block in progress was not thrown away by the loss of the port.
        rig.send(2, kTransfer.mid(20));
        QTRY_COMPARE(form.Memo1->toPlainText(), "00001 " + kExampleLine + "\n");
    }

    // --- Saving, clearing, closing ---

    void savesDecodedAndTypedText()
    {
        Rig rig;
        rig.link(1);
        QTemporaryDir dir;
        ModalAnswerer answerer({QMessageBox::Ok},
                               {ModalAnswerer::saveAs(dir.filePath("report"))}); // no extension
        TForm1 form;
        form.Memo1->insertPlainText("note");
        rig.send(1, kTransfer + kTransfer);
        QTRY_COMPARE(form.reportLog().lineCount(), 3);
        form.btnSave->click();
        QCOMPARE(answerer.fileDialogs, 1);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(answerer.boxes[0].text, QStringLiteral("File Saved Successfully."));
        QCOMPARE(answerer.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(readAll(dir.filePath("report.txt")),
                 readAll(QStringLiteral(OSTRA12_TEST_DATA_DIR "/saved-report.txt")));
        QVERIFY(!form.Memo1->document()->isModified());
    }

    void saveDialogSetUp()
    {
        Rig rig;
        rig.link(1);
        ModalAnswerer answerer;
        TForm1 form;
        QCOMPARE(form.SaveDialog->defaultSuffix(), QStringLiteral("txt"));
        QCOMPARE(form.SaveDialog->nameFilters(), QStringList{"Text file(*.txt)"});
        QCOMPARE(form.SaveDialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(!form.SaveDialog->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(form.SaveDialog->isSizeGripEnabled());
    }

    void emptyViewSavesEmptyFile()
    {
        Rig rig;
        rig.link(1);
        QTemporaryDir dir;
        ModalAnswerer answerer({QMessageBox::Ok}, {ModalAnswerer::saveAs(dir.filePath("e.txt"))});
        TForm1 form;
        form.btnSave->click();
        QCOMPARE(answerer.boxes.value(0).text, QStringLiteral("File Saved Successfully."));
        QCOMPARE(QFileInfo(dir.filePath("e.txt")).size(), 0);
        QVERIFY(QFileInfo(dir.filePath("e.txt")).exists());
    }

    void cancelShowsNothing()
    {
        Rig rig;
        rig.link(1);
        ModalAnswerer answerer; // cancels the dialog
        TForm1 form;
        form.btnSave->click();
        QCOMPARE(answerer.fileDialogs, 1);
        QVERIFY(answerer.boxes.isEmpty());
    }

    void overwriteAsksFirst()
    {
        Rig rig;
        rig.link(1);
        QTemporaryDir dir;
        const QString existing = dir.filePath("old.txt");
        writeFile(existing, "precious");
        {
            // Declined: back to the dialog, which is then cancelled.
            ModalAnswerer answerer({QMessageBox::No}, {ModalAnswerer::saveAs(existing)});
            TForm1 form;
            form.btnSave->click();
            QCOMPARE(answerer.fileDialogs, 2);
            QCOMPARE(answerer.boxes.size(), 1);
            QVERIFY(answerer.boxes[0].text.contains("already exists"));
            QCOMPARE(readAll(existing), QByteArray("precious"));
        }
        {
            ModalAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok},
                                   {ModalAnswerer::saveAs(existing)});
            TForm1 form;
            form.btnSave->click();
            QCOMPARE(answerer.boxes.size(), 2);
            QCOMPARE(answerer.boxes[1].text, QStringLiteral("File Saved Successfully."));
            QCOMPARE(readAll(existing), QByteArray());
        }
    }

    void failedSaves_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("path under a file") << "report" << "old.txt/report.txt" << "Cannot save";
        QTest::newRow("text Windows-1256 cannot hold")
            << "\u4E2D" << "old.txt" << "cannot represent";
    }
    void failedSaves()
    {
        QFETCH(QString, typed);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        Rig rig;
        rig.link(1);
        QTemporaryDir dir;
        writeFile(dir.filePath("old.txt"), "precious");
        ModalAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok},
                               {ModalAnswerer::saveAs(dir.filePath(target))});
        TForm1 form;
        form.Memo1->insertPlainText(typed);
        form.btnSave->click();
        const SeenBox box = answerer.boxes.constLast();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.text, QStringLiteral("File Save Failed."));
        QVERIFY2(box.detailedText.contains(reason), qPrintable(box.detailedText));
        QCOMPARE(readAll(dir.filePath("old.txt")), QByteArray("precious"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.txt"});
        QVERIFY(form.Memo1->document()->isModified()); // still unsaved
    }

    // A character with no byte in Windows-1256 is named where the operator reads it.
    void unrepresentableCharacterIsNamedInTheBox()
    {
        Rig rig;
        rig.link(1);
        QTemporaryDir dir;
        ModalAnswerer answerer({QMessageBox::Ok}, {ModalAnswerer::saveAs(dir.filePath("r.txt"))});
        TForm1 form;
        rig.send(1, kTransfer);
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        form.Memo1->moveCursor(QTextCursor::End);
        form.Memo1->insertPlainText(QStringLiteral("\u06A9\u06CC\u0644\u0648 \u06F1\u06F2 \u4E2D"));
        form.btnSave->click();
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].text, QStringLiteral("File Save Failed."));
        QCOMPARE(answerer.boxes[0].informativeText,
                 QStringLiteral("Line 2 holds \u201C\u4E2D\u201D (U+4E2D), which Windows-1256 "
                                "cannot represent."));
        QVERIFY(!QFileInfo::exists(dir.filePath("r.txt")));
    }

    void clear_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("nextLine");
        QTest::newRow("OK restarts the numbering") << int(QMessageBox::Ok) << "00001 ";
        QTest::newRow("Cancel changes nothing") << int(QMessageBox::Cancel) << "00002 ";
    }
    void clear()
    {
        QFETCH(int, answer);
        QFETCH(QString, nextLine);
        Rig rig;
        rig.link(1);
        ModalAnswerer answerer({QMessageBox::StandardButton(answer)});
        TForm1 form;
        rig.send(1, kTransfer);
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        form.Button1->click();
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Question);
        QCOMPARE(answerer.boxes[0].text, QStringLiteral("اطلاعات پاک شود؟"));
        QCOMPARE(answerer.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        rig.send(1, kTransfer);
        QTRY_VERIFY(form.Memo1->toPlainText().endsWith(nextLine + kExampleLine + "\n"));
        QCOMPARE(form.reportLog().lineCount(), answer == QMessageBox::Ok ? 1 : 2);
    }

    void closingAsksAboutUnsavedLines_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saves");
        QTest::newRow("Cancel keeps the window") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("Discard closes") << int(QMessageBox::Discard) << true << false;
        QTest::newRow("Save saves, then closes") << int(QMessageBox::Save) << true << true;
    }
    void closingAsksAboutUnsavedLines()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saves);
        Rig rig;
        rig.link(1);
        QTemporaryDir dir;
        ModalAnswerer answerer({QMessageBox::StandardButton(answer), QMessageBox::Ok},
                               {ModalAnswerer::saveAs(dir.filePath("r.txt"))});
        TForm1 form;
        form.show();
        rig.send(1, kTransfer);
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        QCOMPARE(form.close(), closes);
        QCOMPARE(answerer.boxes.value(0).buttons,
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(QFileInfo::exists(dir.filePath("r.txt")), saves);
        if (!closes) {
            QVERIFY(form.isVisible());
        }
    }

    void cleanReportClosesWithoutAsking()
    {
        Rig rig;
        rig.link(1);
        QTemporaryDir dir;
        ModalAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok},
                               {ModalAnswerer::saveAs(dir.filePath("r.txt"))});
        {
            TForm1 form;
            form.show();
            rig.send(1, kTransfer);
            QTRY_COMPARE(form.reportLog().lineCount(), 1);
            form.btnSave->click();
            QCOMPARE(form.close(), true);
            QCOMPARE(answerer.boxes.size(), 1); // only "File Saved Successfully."
        }
        TForm1 cleared;
        cleared.show();
        rig.send(1, kTransfer);
        QTRY_COMPARE(cleared.reportLog().lineCount(), 1);
        cleared.Button1->click();
        QCOMPARE(cleared.close(), true);
        QCOMPARE(answerer.boxes.size(), 2); // only the clear question
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
