// The real window, offscreen: start-up with stored settings, Set Port, receiving, the error box,
// the status line, saving, clearing and closing.

#include "ArchiveWindow.h"
#include "CommControl.h"
#include "ErrorBox.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "RealConditions.h"
#include "ReportView.h"
#include "SerialTestSupport.h"
#include "StatusLabel.h"
#include "TestFiles.h"
#include "WorkedExample.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>
#include <sys/stat.h>

#include <map>
#include <optional>

using namespace ostra;
using namespace ostra::test;

using ostra::test::readAll;
using ostra::test::writeFile;

namespace {

const QByteArray kRegHeader = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12]\r\n";

QByteArray storeWith(const QByteArray &values)
{
    return kRegHeader + values;
}

const QByteArray kTransfer = kExampleTransfer;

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

// A window test's set-up: a private settings folder with Com1 on a pseudo-terminal, boxes and
// file dialogs answered as the test asks, and the window, opened when the test has set the
// scene.
struct WindowTest
{
    explicit WindowTest(QList<QMessageBox::StandardButton> answers = {},
                        QList<std::function<void(QFileDialog *)>> fileDialogActions = {})
        : answerer(std::move(answers), std::move(fileDialogActions))
    {
        rig.link(1);
    }
    TForm1 &open()
    {
        window.emplace();
        return *window;
    }

    Rig rig;
    ModalAnswerer answerer;
    std::optional<TForm1> window;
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
        QTest::newRow("letter gets a full stop") << "no such device"
                                                 << "no such device.";
        QTest::newRow("full stop stays single") << "done."
                                                << "done.";
        QTest::newRow("bracket sorts before the stop") << "(x)"
                                                       << "(x)";
        QTest::newRow("question mark sorts after") << "really?"
                                                   << "really?.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ostra::errorBoxText(message), shown);
    }

    // --help and --version answer on the terminal and end, even with no display at all.
    void commandLine_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("--help") << "--help" << 0 << "Usage: ostra12 [options]";
        QTest::newRow("--version") << "--version" << 0 << "ostra12 1.0.0";
        QTest::newRow("unknown option") << "--bogus" << 2 << "ostra12: Unknown option 'bogus'.";
        QTest::newRow("a stray argument")
            << "report.txt" << 2 << "ostra12: Unexpected argument 'report.txt'.";
    }
    void commandLine()
    {
        QFETCH(QString, option);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(variable));
        }
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(OSTRA12_APP), {option});
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), status);
        const QByteArray said =
            status == 0 ? app.readAllStandardOutput() : app.readAllStandardError();
        QVERIFY2(said.contains(shown.toUtf8()), said.constData());
    }

    void layout()
    {
        WindowTest t;
        TForm1 &form = t.open();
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
        // The captions as shown (the & marks the Alt+letter, underlined).
        QCOMPARE(form.btnSave->text(), QStringLiteral("&Save"));
        QCOMPARE(form.btnSetPort->text(), QStringLiteral("Set &Port"));
        QCOMPARE(form.Button1->text(), QStringLiteral("&Clear"));
        QCOMPARE(form.cboCom->itemText(7), QStringLiteral("Com8"));
        QCOMPARE(form.cboBaud->itemText(5), QStringLiteral("38400"));
        // Each Com item says what is there: the link and its device, or that there is none,
        // looked up when the list is opened.
        form.cboCom->showPopup();
        form.cboCom->hidePopup();
        QCOMPARE(form.cboCom->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("%1 → %2").arg(
                     portLinkPath(1), QString::fromStdString(t.rig.lines.at(1)->serialPath())));
        QCOMPARE(form.cboCom->itemData(2, Qt::ToolTipRole).toString(),
                 QStringLiteral("%1 → %2: no such device")
                     .arg(portLinkPath(3), PrivateSettingsFolder::nowhere(3)));
        // Tab order: the report view, Save, the two lists, Set Port, Clear.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Memo1->setFocus();
        const QList<QWidget *> order = {form.btnSave, form.cboCom, form.cboBaud, form.btnSetPort,
                                        form.Button1};
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next->focusProxy() ? next->focusProxy() : next);
        }

        // A larger window gives the report view the room; the controls keep to the right edge.
        form.resize(900, 700);
        QTRY_COMPARE(form.Memo1->height(), form.centralWidget()->height());
        QVERIFY(form.Memo1->height() > 446);
        const int wider = form.centralWidget()->width() - 688;
        QVERIFY(wider > 0);
        QCOMPARE(form.Memo1->width(), 553 + wider);
        QCOMPARE(form.btnSetPort->pos(), QPoint(583 + wider, 88));
        QCOMPARE(form.Button1->pos(), QPoint(584 + wider, 266));

        // However small it is made, Save, Set Port and Clear stay in sight.
        form.resize(50, 50);
        QTRY_VERIFY(form.centralWidget()->width() < 688);
        const QRect client = form.centralWidget()->rect();
        const QList<QWidget *> controls = {form.btnSave, form.btnSetPort, form.Button1, form.cboCom,
                                           form.cboBaud};
        for (QWidget *control : controls) {
            QVERIFY2(client.contains(control->geometry()), qPrintable(control->objectName()));
        }
        QVERIFY(form.Memo1->width() > 200);
        QVERIFY(t.answerer.boxes.isEmpty());
    }

    // Start-up with what the store holds: the port and rate in force, what the lists show, and
    // what is stored afterwards (always both values, the rate as a string).
    void startUp_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("rate");

        QTest::newRow("normal start")
            << storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=\"19200\"\r\n") << 2 << "19200";
        QTest::newRow("first run, no store") << QByteArray() << 1 << "9600";
        QTest::newRow("port 9 is outside the list")
            << storeWith("\"Port\"=dword:00000009\r\n\"Baud\"=\"9600\"\r\n") << 9 << "9600";
        QTest::newRow("port 200, as a USB adapter may be")
            << storeWith("\"Port\"=dword:000000c8\r\n\"Baud\"=\"9600\"\r\n") << 200 << "9600";
        QTest::newRow("port cut to 16 bits")
            << storeWith("\"Port\"=dword:00010003\r\n\"Baud\"=\"9600\"\r\n") << 3 << "9600";
        QTest::newRow("rate 14400 is not in the list")
            << storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"14400\"\r\n") << 1 << "14400";
        QTest::newRow("rate 115200")
            << storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"115200\"\r\n") << 1 << "115200";
        QTest::newRow("rate 600 is below the list")
            << storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"600\"\r\n") << 1 << "600";
        QTest::newRow("port stored as a string")
            << storeWith("\"Port\"=\"3\"\r\n\"Baud\"=\"4800\"\r\n") << 1 << "4800";
        QTest::newRow("rate abc") << storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=\"abc\"\r\n")
                                  << 2 << "9600";
        QTest::newRow("rate missing") << storeWith("\"Port\"=dword:00000002\r\n") << 2 << "9600";
        QTest::newRow("rate stored as a dword")
            << storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=dword:00002580\r\n") << 2 << "9600";
        QTest::newRow("malformed store") << QByteArray("not a registry file") << 1 << "9600";
    }
    void startUp()
    {
        QFETCH(QByteArray, store);
        QFETCH(int, port);
        QFETCH(QString, rate);
        WindowTest t;
        t.rig.link(port);
        if (!store.isNull()) {
            t.rig.store(store);
        }
        TForm1 &form = t.open();
        QVERIFY2(t.answerer.boxes.isEmpty(), qPrintable(t.answerer.boxes.value(0).text));
        QCOMPARE(form.Com->CommPort(), qint16(port));
        QCOMPARE(form.Com->Settings(), rate + ",n,8,1");
        QVERIFY(form.Com->PortOpen());
        // The lists show what is in force: an item where there is one, else the text.
        QCOMPARE(form.cboCom->currentText(), QStringLiteral("Com%1").arg(port));
        QCOMPARE(form.cboCom->currentIndex(), port <= 8 ? port - 1 : -1);
        QCOMPARE(form.cboBaud->currentText(), rate);
        QCOMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()), QString());
        QCOMPARE(t.rig.stored(),
                 storeWith(QStringLiteral("\"Baud\"=\"%1\"\r\n\"Port\"=dword:%2\r\n")
                               .arg(rate)
                               .arg(port, 8, 16, QLatin1Char('0'))
                               .toUtf8()));
        QVERIFY2(form.portStatus()->text().endsWith(QStringLiteral(", %1,n,8,1, open").arg(rate)),
                 qPrintable(form.portStatus()->text()));
        QVERIFY(form.portStatus()->text().contains(
            QString::fromStdString(t.rig.lines.at(port)->serialPath())));
    }

    void portMissingAtStart()
    {
        WindowTest t;
        t.rig.store(storeWith("\"Port\"=dword:00000002\r\n\"Baud\"=\"19200\"\r\n"));
        QVERIFY(QFile::remove(portLinkPath(2)));
        QVERIFY(QFile::link("/dev/ostra12-no-such-device", portLinkPath(2)));
        TForm1 &form = t.open();
        // The box comes over the window, once it is up; never alone before it.
        QTest::qWait(100);
        QCOMPARE(t.answerer.boxes.size(), 0);
        form.show();
        QTRY_COMPARE(t.answerer.boxes.size(), 1);
        const SeenBox box = t.answerer.boxes.at(0);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Ostra12"));
        QCOMPARE(box.text, QStringLiteral("Com2 (%1): no such device; the link points nowhere.")
                               .arg(portLinkPath(2)));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The window still comes up whole: the lists show the choice, the report is empty.
        QCOMPARE(form.cboCom->currentIndex(), 1);
        QCOMPARE(form.cboBaud->currentIndex(), 4);
        QCOMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()), QString());
        QVERIFY(form.portStatus()->text().contains("no such device"));
        QVERIFY(t.rig.stored().contains("\"Port\"=dword:00000002")); // stored before opening

        // The device arrives; Set Port opens the port in force and the first line is 00001.
        QVERIFY(QFile::remove(portLinkPath(2)));
        t.rig.link(2);
        form.btnSetPort->click();
        QCOMPARE(t.answerer.boxes.size(), 1);
        QVERIFY(form.Com->PortOpen());
        t.rig.send(2, kTransfer);
        QTRY_COMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()),
                     "00001 " + kExampleLine + "\n");
    }

    // What is behind the port is read from the system when the status line's tooltip is asked
    // for (not at start-up): the status, then the link and the device it leads to.
    void portStatusToolTip()
    {
        WindowTest t;
        TForm1 &form = t.open();
        QVERIFY(form.Com->PortOpen());
        StatusLabel *status = form.portStatus();
        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), status->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(status, &help);
        const QString tip = status->toolTip();
        QVERIFY2(tip.startsWith(status->text() + QLatin1Char('\n')), qPrintable(tip));
        QVERIFY2(tip.contains(portLinkPath(1) + QStringLiteral(" → ") +
                              QString::fromStdString(t.rig.lines.at(1)->serialPath())),
                 qPrintable(tip));
    }

    // The operator may not write the settings folder: the port opens all the same, and the
    // status line says that the choice will not be remembered.
    void settingsFolderNotWritable()
    {
        WindowTest t;
        t.rig.store(storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"9600\"\r\n"));
        const QByteArray before = t.rig.stored();
        for (const QString &path :
             {t.rig.folder.path(), t.rig.folder.path() + "/Velmo", settingsFolder(),
              t.rig.storePath(), QString::fromStdString(t.rig.lines.at(1)->serialPath())}) {
            QVERIFY2(giveToTestUser(path), qPrintable(path));
        }
        QVERIFY(QFile::setPermissions(t.rig.storePath(), QFile::ReadOwner | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(settingsFolder(), QFile::ReadOwner | QFile::ExeOwner |
                                                            QFile::ReadOther | QFile::ExeOther));
        FileAccessAsNobody operatorAccess;
        QVERIFY(operatorAccess.binding());
        TForm1 &form = t.open();
        QVERIFY2(t.answerer.boxes.isEmpty(), qPrintable(t.answerer.boxes.value(0).text));
        QVERIFY(form.Com->PortOpen());
        QVERIFY2(form.portStatus()->text().contains(
                     QStringLiteral("this choice will not be remembered: Cannot save the port "
                                    "settings in %1")
                         .arg(t.rig.storePath())),
                 qPrintable(form.portStatus()->text()));
        QCOMPARE(t.rig.stored(), before);
        t.rig.send(1, kTransfer);
        QTRY_COMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()),
                     "00001 " + kExampleLine + "\n");
    }

    // What the operator picks or types on Set Port, what is in force after it, and what the
    // status line says of a choice that was not taken.
    void setPortChoices_data()
    {
        QTest::addColumn<QString>("typedPort");
        QTest::addColumn<QString>("typedRate");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("notTaken");
        const QString badRate =
            "was not taken (the rate must be a whole number from 50 to 4000000)";
        QTest::newRow("chosen port and typed rate") << "Com3"
                                                    << "57600" << 3 << "57600"
                                                    << "";
        QTest::newRow("COM12 typed") << "COM12"
                                     << "115200" << 12 << "115200"
                                     << "";
        QTest::newRow("com12 typed") << "com12"
                                     << "9600" << 12 << "9600"
                                     << "";
        QTest::newRow("rate abc keeps the old rate") << "Com3"
                                                     << "abc" << 3 << "19200"
                                                     << "the rate \"abc\" " + badRate;
        QTest::newRow("rate 0") << "Com3"
                                << "0" << 3 << "19200"
                                << "the rate \"0\" " + badRate;
        QTest::newRow("rate -1") << "Com3"
                                 << "-1" << 3 << "19200"
                                 << "the rate \"-1\" " + badRate;
        QTest::newRow("rate 99999999999") << "Com3"
                                          << "99999999999" << 3 << "19200"
                                          << "the rate \"99999999999\" " + badRate;
        QTest::newRow("no port chosen keeps port and rate")
            << ""
            << "4800" << 1 << "19200"
            << "the port \"\" was not taken (no port chosen)";
        QTest::newRow("text that names no port")
            << "USB0"
            << "4800" << 1 << "19200"
            << "the port \"USB0\" was not taken (not a port name from Com1 to Com255)";
        QTest::newRow("Com0")
            << "Com0"
            << "4800" << 1 << "19200"
            << "the port \"Com0\" was not taken (not a port name from Com1 to Com255)";
        QTest::newRow("Com256, one past the last port")
            << "Com256"
            << "4800" << 1 << "19200"
            << "the port \"Com256\" was not taken (not a port name from Com1 to Com255)";
        QTest::newRow("Persian digits typed")
            << QStringLiteral("Com۱۲") << QStringLiteral("۵۷۶۰۰") << 12 << "57600"
            << "";
        QTest::newRow("Arabic-Indic digits typed")
            << QStringLiteral("com٣") << QStringLiteral("٩٦٠٠") << 3 << "9600"
            << "";
        QTest::newRow("port and rate with spaces around them") << " com12 "
                                                               << " 9600 " << 12 << "9600"
                                                               << "";
    }
    void setPortChoices()
    {
        QFETCH(QString, typedPort);
        QFETCH(QString, typedRate);
        QFETCH(int, port);
        QFETCH(QString, rate);
        QFETCH(QString, notTaken);
        WindowTest t;
        t.rig.link(3);
        t.rig.link(12);
        t.rig.store(storeWith("\"Port\"=dword:00000001\r\n\"Baud\"=\"19200\"\r\n"));
        TForm1 &form = t.open();
        for (QComboBox *list : {form.cboCom, form.cboBaud}) {
            list->lineEdit()->clear();
        }
        // Digits of the Persian layout come as an input method commits them: no key of QTest's.
        const auto type = [](QLineEdit *edit, const QString &text) {
            bool ascii = true;
            for (const QChar c : text) {
                ascii = ascii && c.unicode() < 0x80;
            }
            ascii ? QTest::keyClicks(edit, text) : edit->insert(text);
        };
        type(form.cboCom->lineEdit(), typedPort);
        type(form.cboBaud->lineEdit(), typedRate);
        QTest::mouseClick(form.btnSetPort, Qt::LeftButton);
        QVERIFY(t.answerer.boxes.isEmpty());
        QCOMPARE(form.Com->CommPort(), qint16(port));
        QCOMPARE(form.Com->Settings(), rate + ",n,8,1");
        QVERIFY(form.Com->PortOpen());
        QVERIFY(t.rig.stored().contains(QStringLiteral("\"Baud\"=\"%1\"\r\n\"Port\"=dword:%2")
                                            .arg(rate)
                                            .arg(port, 8, 16, QLatin1Char('0'))
                                            .toUtf8()));
        // The lists and the status line show what is in force, and what was not taken.
        QCOMPARE(form.cboCom->currentText(), QStringLiteral("Com%1").arg(port));
        QCOMPARE(form.cboBaud->currentText(), rate);
        const QString status = form.portStatus()->text();
        QVERIFY2(status.startsWith(QStringLiteral("Com%1 → ").arg(port)), qPrintable(status));
        QVERIFY2(notTaken.isEmpty() ? !status.contains("not taken") : status.contains(notTaken),
                 qPrintable(status));
        // The port really is the one in force: a transfer on it arrives.
        t.rig.send(port, kTransfer);
        QTRY_COMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()), exampleLine(1) + "\n");
    }

    void setPortOnAPortInUse()
    {
        WindowTest t;
        t.rig.link(4);
        CommControl otherProgram;
        otherProgram.setCommPort(4);
        otherProgram.setPortOpen(true);
        TForm1 &form = t.open();
        form.cboCom->setCurrentIndex(3);
        form.btnSetPort->click();
        QCOMPARE(t.answerer.boxes.size(), 1);
        QCOMPARE(t.answerer.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(t.answerer.boxes[0].text.startsWith(
                     QStringLiteral("Com4 (%1): the port is in use").arg(portLinkPath(4))),
                 qPrintable(t.answerer.boxes[0].text));
        QVERIFY(!form.Com->PortOpen());
        QCOMPARE(form.Com->CommPort(), qint16(4));
        QVERIFY(t.rig.stored().contains("\"Port\"=dword:00000004")); // stored, then failed to open
        QVERIFY(form.portStatus()->text().contains("in use"));
    }

    void receivingAfterTypedLines()
    {
        WindowTest t;
        TForm1 &form = t.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Memo1->setFocus();
        QTest::keyClicks(form.Memo1, "first");
        QTest::keyClick(form.Memo1, Qt::Key_Return);
        QTest::keyClicks(form.Memo1, "second");
        t.rig.send(1, "noise" + kTransfer);
        QTRY_COMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()),
                     "first\nsecond\n00003 " + kExampleLine);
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
        t.rig.send(1, "START" + QByteArray(40, 'x') + "END");
        QTRY_VERIFY(form.transferStatus()->text().contains(
            "rejected: 40 bytes is not a whole number of 16-byte slots"));
        QTRY_VERIFY(form.counterStatus()->text().endsWith(
            "1 block rejected (1 not a whole number of 16-byte slots)"));
        QCOMPARE(form.Memo1->document()->blockCount(), 3);
        QVERIFY(t.answerer.boxes.isEmpty());
    }

    // What the window shows after received lines is what a full repaint of the view shows: the
    // view scrolls the lines it had as pixels and paints only the changed ones, so a line left
    // unpainted or a stale one would differ. The screen's copy is the window's backing store.
    void viewShowsReceivedLines_data()
    {
        QTest::addColumn<int>("before");    // transfers received before the ones checked
        QTest::addColumn<bool>("scrolled"); // the operator scrolled to the top before them
        QTest::addColumn<QString>("typed"); // typed at the end of the report before them
        QTest::newRow("report shorter than the view") << 0 << false << QString();
        QTest::newRow("lines reach past the view's bottom") << 20 << false << QString();
        QTest::newRow("watching the end of a long report") << 60 << false << QString();
        // The scroll bar's handle is as short as it gets: its picture no longer changes.
        QTest::newRow("watching the end of a report of many pages") << 600 << false << QString();
        QTest::newRow("scrolled up in a long report") << 60 << true << QString();
        // The lines out of sight let their layouts go, and are laid out again when shown.
        QTest::newRow("scrolled up in a report of many pages") << 600 << true << QString();
        QTest::newRow("typed text without a final break") << 3 << false << "note";
        QTest::newRow("typed text, then the end of a long report") << 60 << false << "note\n";
    }

    void viewShowsReceivedLines()
    {
        QFETCH(int, before);
        QFETCH(bool, scrolled);
        QFETCH(QString, typed);
        WindowTest t;
        TForm1 &form = t.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.btnSave->setFocus(); // no blinking text cursor in either picture
        // The view, and the whole window: the scroll bar and the status line follow too.
        const auto shownMatchesRepaint = [&] {
            const auto shown = [&](QWidget *widget) {
                const QPoint at = widget->mapTo(&form, QPoint(0, 0));
                return form.windowHandle()
                    ->screen()
                    ->grabWindow(form.winId(), at.x(), at.y(), widget->width(), widget->height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            };
            const auto repainted = [](QWidget *widget) {
                return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
            };
            return shown(form.Memo1->viewport()) == repainted(form.Memo1->viewport()) &&
                   shown(&form) == repainted(&form);
        };
        for (int sent = 0; sent < before; sent += 100) { // what a pseudo-terminal holds
            t.rig.send(1, kTransfer.repeated(qMin(100, before - sent)));
            QTRY_COMPARE(form.reportLog().lineCount(), qMin(sent + 100, before));
        }
        if (!typed.isEmpty()) { // typed as the operator types, which keeps the cursor in sight
            form.Memo1->setFocus();
            form.Memo1->moveCursor(QTextCursor::End);
            QTest::keyClicks(form.Memo1, typed.trimmed());
            if (typed.endsWith(QLatin1Char('\n'))) {
                QTest::keyClick(form.Memo1, Qt::Key_Return);
            }
            form.btnSave->setFocus();
        }
        QTRY_VERIFY(shownMatchesRepaint());
        if (scrolled) { // having seen the end
            form.Memo1->verticalScrollBar()->setValue(0);
            QTRY_VERIFY(shownMatchesRepaint());
        }
        qint64 lines = form.reportLog().lineCount();
        for (const int transfers : {1, 3, 15}) {
            t.rig.send(1, kTransfer.repeated(transfers));
            QTRY_COMPARE(form.reportLog().lineCount(), lines + transfers);
            QTRY_VERIFY(!form.Memo1->refreshPending()); // shown, not only in the document
            QTRY_VERIFY2(shownMatchesRepaint(),
                         qPrintable(QStringLiteral("after %1 more transfers").arg(transfers)));
            // The newest line is in sight, unless the operator had scrolled away from the end.
            QScrollBar *scroll = form.Memo1->verticalScrollBar();
            QCOMPARE(scroll->value(), scrolled ? 0 : scroll->maximum());
            QTextBlock newest = form.Memo1->document()->lastBlock();
            if (newest.text().isEmpty()) {
                newest = newest.previous(); // the report ends in a line break
            }
            QVERIFY(newest.text().startsWith(
                QStringLiteral("%1 ").arg(form.reportLog().lineCount(), 5, 10, QLatin1Char('0'))));
            const QRectF place = form.Memo1->blockGeometry(newest);
            QCOMPARE(place.bottom() <= form.Memo1->viewport()->height(), !scrolled);
            lines = form.reportLog().lineCount();
        }
    }

    // Lines appended soon after others are shown when the refresh interval ends, and by then
    // the operator may have scrolled or the report changed: the view shows what a full repaint
    // shows, stays where the operator scrolled to, and otherwise shows the newest line.
    void appendsCloseTogetherAreShownTogether_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("endInSight"); // the newest line shows once the lines are shown
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("the operator scrolls to the top") << "scroll" << false;
        QTest::newRow("the report is cleared") << "clear" << true;
        QTest::newRow("the first lines are removed") << "remove" << true;
        QTest::newRow("the operator types at the end") << "type" << true;
    }

    void appendsCloseTogetherAreShownTogether()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, endInSight);
        ReportView view;
        view.resize(300, 200);
        view.setRefreshInterval(400);
        QString text;
        for (int i = 0; i < 100; ++i) {
            text += QStringLiteral("old line %1\n").arg(i);
        }
        view.setPlainText(text);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        int appended = 0;
        const auto append15 = [&] {
            view.appendAtEnd([&] {
                QTextCursor end(view.document());
                end.movePosition(QTextCursor::End);
                for (int i = 0; i < 15; ++i) {
                    end.insertText(QStringLiteral("new line %1\n").arg(++appended));
                }
            });
        };
        const auto newestInSight = [&] {
            QTextBlock newest = view.document()->lastBlock();
            if (newest.text().isEmpty() && newest.previous().isValid()) {
                newest = newest.previous();
            }
            return view.blockGeometry(newest).bottom() <= view.viewport()->height();
        };
        const auto shownMatchesRepaint = [&] {
            QWidget *port = view.viewport();
            const QPoint at = port->mapTo(&view, QPoint(0, 0));
            const QImage shown =
                view.windowHandle()
                    ->screen()
                    ->grabWindow(view.winId(), at.x(), at.y(), port->width(), port->height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            return shown == port->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };

        // After a quiet while, appended lines show at once, before the event loop turns.
        append15();
        QVERIFY(!view.refreshPending());
        QVERIFY(newestInSight());
        // Soon after, they wait for the interval's end.
        append15();
        QVERIFY(view.refreshPending());
        if (meanwhile == "scroll") {
            view.verticalScrollBar()->setValue(0);
        } else if (meanwhile == "clear") {
            view.clear();
        } else if (meanwhile == "remove") {
            QTextCursor top(view.document());
            top.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 50);
            top.removeSelectedText();
        } else if (meanwhile == "type") {
            view.setFocus();
            view.moveCursor(QTextCursor::End);
            QTest::keyClicks(&view, "typed");
        }
        QTRY_VERIFY(!view.refreshPending());
        QCOMPARE(newestInSight(), endInSight);
        if (!endInSight) {
            QCOMPARE(view.verticalScrollBar()->value(), 0);
        }
        view.setFocus(Qt::OtherFocusReason);
        view.clearFocus(); // no blinking text cursor in either picture
        QTRY_VERIFY(shownMatchesRepaint());
        // Appended lines are in the document at once, whatever the view shows.
        QCOMPARE(view.document()->toPlainText().count(QStringLiteral("new line")),
                 meanwhile == "clear" ? 0 : 30);
    }

    // A click above or below the scroll bar's handle pages as in any plain text view: by the
    // lines that fit, not by the bar's own step.
    void pagingByTheScrollBar()
    {
        QString text;
        for (int i = 0; i < 500; ++i) {
            text += QStringLiteral("%1\n").arg(i, 5, 10, QLatin1Char('0'));
        }
        ReportView report;
        QPlainTextEdit plain;
        for (QPlainTextEdit *view : {static_cast<QPlainTextEdit *>(&report), &plain}) {
            view->resize(300, 200);
            view->setPlainText(text);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        for (const auto action :
             {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepAdd,
              QAbstractSlider::SliderPageStepSub}) {
            report.verticalScrollBar()->triggerAction(action);
            plain.verticalScrollBar()->triggerAction(action);
            QCOMPARE(report.verticalScrollBar()->value(), plain.verticalScrollBar()->value());
        }
        QVERIFY(report.verticalScrollBar()->value() > 0);
    }

    // The report is plain lines: a soft line break typed or pasted is an ordinary one, so the
    // numbering counts every line the operator sees.
    void softLineBreaksAreLines()
    {
        WindowTest t;
        TForm1 &form = t.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Memo1->setFocus();
        QTest::keyClicks(form.Memo1, "a");
        QTest::keyClick(form.Memo1, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(form.Memo1, "b");
        QTest::keyClick(form.Memo1, Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("c\u2028d\u2029e\n"));
        form.Memo1->paste();
        // A keyboard layout that types U+2028 (as xdotool does), and an input method that
        // commits it.
        QTest::keyClicks(form.Memo1, "f");
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                        QStringLiteral("\u2028"));
        QApplication::sendEvent(form.Memo1, &typed);
        QTest::keyClicks(form.Memo1, "g");
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("\u2028h\n"));
        QApplication::sendEvent(form.Memo1, &committed);
        QVERIFY(!ReportLog::withoutMarks(form.Memo1->toPlainText()).contains(QChar::LineSeparator));
        t.rig.send(1, kTransfer);
        QTRY_COMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()),
                     "a\nb\nc\nd\ne\nf\ng\nh\n00009 " + kExampleLine + "\n");
    }

    // The device goes away in the middle of a transfer: told once in the status line, no boxes.
    // Set Port opens it again with the block in progress going on; or it comes back under the
    // same name and opens again by itself within about a second, as a new session of the line,
    // so that what was cut off is not joined to the next transfer.
    void deviceVanishes_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("Set Port opens it again") << "set port";
        QTest::newRow("it comes back under its name and opens by itself") << "same name";
        QTest::newRow("the link is pointed at another device") << "other device";
        QTest::newRow("the link is removed") << "link removed";
    }
    void deviceVanishes()
    {
        QFETCH(QString, then);
        // The port leads through a name that stays when the adapter is plugged in again, as
        // /dev/serial/by-id/... does. Com200 where the link goes: the device it falls back to
        // then is no device of this machine.
        const int port = then == "link removed" ? 200 : 2;
        WindowTest t;
        const QString byId = t.rig.folder.path() + "/by-id-usb-adapter";
        auto device = std::make_unique<PseudoTerminal>();
        QVERIFY(QFile::link(QString::fromStdString(device->serialPath()), byId));
        linkComPort(port, byId.toStdString());
        t.rig.store(storeWith(QStringLiteral("\"Port\"=dword:%1\r\n\"Baud\"=\"9600\"\r\n")
                                  .arg(port, 8, 16, QLatin1Char('0'))
                                  .toLatin1()));
        TForm1 &form = t.open();
        QVERIFY(form.Com->PortOpen());
        device->write(std::string(kTransfer.left(20).constData(), 20));
        QTRY_COMPARE(form.counters().bytesReceived, 20u);
        // Unplugged: the device and, as udev does, its by-id name go. (Left in place, the name
        // would lead to whatever pseudo-terminal next takes the same number, another test's.)
        device->close();
        QVERIFY(QFile::remove(byId));
        QTRY_VERIFY(form.portStatus()->text().contains("went away"));
        // It went in the middle of a transfer: the operator is told to send it again.
        QVERIFY2(form.portStatus()->text().startsWith(
                     "the device went away in the middle of a transfer: send that transfer again "
                     "from the device once it is back"),
                 qPrintable(form.portStatus()->text()));
        QVERIFY(!form.Com->PortOpen());
        QTest::qWait(700); // it looks for the device quietly meanwhile
        QVERIFY(t.answerer.boxes.isEmpty());

        std::unique_ptr<PseudoTerminal> other;
        if (then == "set port" || then == "same name") {
            device = std::make_unique<PseudoTerminal>(); // plugged in again
            QVERIFY(QFile::link(QString::fromStdString(device->serialPath()), byId));
        }
        if (then == "set port") {
            form.btnSetPort->click();
            QVERIFY(form.Com->PortOpen());
            QVERIFY(form.portStatus()->text().endsWith("open"));
            device->write(
                std::string(kTransfer.mid(20).constData(), size_t(kTransfer.size() - 20)));
        } else if (then == "same name") {
            QTRY_VERIFY_WITH_TIMEOUT(form.Com->PortOpen(), 3000);
            QVERIFY2(form.portStatus()->text().contains(
                         "came back and was opened again; send the transfer it cut off again"),
                     qPrintable(form.portStatus()->text()));
            QCOMPARE(form.Com->Settings(), QStringLiteral("9600,n,8,1"));
            // The rest of the cut-off transfer: alone, 17 bytes.
            device->write(
                std::string(kTransfer.mid(20).constData(), size_t(kTransfer.size() - 20)));
            QTRY_VERIFY2(form.transferStatus()->text().contains("rejected: 17 bytes"),
                         qPrintable(form.transferStatus()->text()));
            device->write(exampleTransfer());
        } else {
            // Another device, or none: never opened by itself; the status line says what changed.
            if (then == "other device") {
                other = linkedPseudoTerminal(port);
            } else {
                QVERIFY(QFile::remove(portLinkPath(port)));
            }
            const QString now =
                then == "other device"
                    ? portLinkPath(port) + " → " + QString::fromStdString(other->serialPath())
                    : portDevice(port);
            QTRY_VERIFY2(form.portStatus()->text().contains(
                             QStringLiteral("the device went away, and Com%1 now leads elsewhere; "
                                            "it is not opened until you press Set Port (it led "
                                            "to %2 → %3, now to %4)")
                                 .arg(port)
                                 .arg(portLinkPath(port), byId, now)),
                         qPrintable(form.portStatus()->text()));
            QTest::qWait(1200);
            QVERIFY(!form.Com->PortOpen());
            if (then == "link removed") {
                return;
            }
            form.btnSetPort->click(); // the operator's choice
            QVERIFY(form.Com->PortOpen());
            other->write(exampleTransfer());
        }
        QTRY_COMPARE(ReportLog::withoutMarks(form.Memo1->toPlainText()), exampleLine(1) + "\n");
        QVERIFY(t.answerer.boxes.isEmpty());
    }

    // A settings file that is a FIFO (or anything but a file) is put aside, never read: the
    // window comes up with Com1 at 9600 and stores its choice in a file of its own.
    void settingsFileThatIsAFifo()
    {
        WindowTest t;
        QVERIFY(QDir().mkpath(settingsFolder()));
        QCOMPARE(::mkfifo(QFile::encodeName(t.rig.storePath()).constData(), 0600), 0);
        TForm1 &form = t.open();
        QVERIFY(t.answerer.boxes.isEmpty());
        QCOMPARE(form.cboCom->currentText(), QStringLiteral("Com1"));
        QCOMPARE(form.cboBaud->currentText(), QStringLiteral("9600"));
        QVERIFY(QFileInfo(t.rig.storePath()).isFile());
        QVERIFY(t.rig.stored().contains("\"Port\"=dword:00000001"));
        QVERIFY(!QFileInfo(t.rig.storePath() + ".unreadable").isFile()); // the FIFO, kept aside
        QVERIFY(QFileInfo(t.rig.storePath() + ".unreadable").exists());
    }

    // --- Saving, clearing, closing ---

    void savesDecodedAndTypedText()
    {
        QTemporaryDir dir;
        WindowTest t({QMessageBox::Ok},
                     {ModalAnswerer::saveAs(dir.filePath("report"))}); // no extension
        TForm1 &form = t.open();
        form.Memo1->insertPlainText("note");
        t.rig.send(1, kTransfer + kTransfer);
        QTRY_COMPARE(form.reportLog().lineCount(), 3);
        form.btnSave->click();
        QCOMPARE(t.answerer.fileDialogs, 1);
        QCOMPARE(t.answerer.boxes.size(), 1);
        QCOMPARE(t.answerer.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(t.answerer.boxes[0].text, QStringLiteral("File Saved Successfully."));
        QCOMPARE(t.answerer.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(readAll(dir.filePath("report.txt")),
                 readAll(QStringLiteral(OSTRA12_TEST_DATA_DIR "/saved-report.txt")));
        QVERIFY(!form.Memo1->document()->isModified());
    }

    void emptyViewSavesEmptyFile()
    {
        QTemporaryDir dir;
        WindowTest t({QMessageBox::Ok}, {ModalAnswerer::saveAs(dir.filePath("e.txt"))});
        TForm1 &form = t.open();
        form.btnSave->click();
        QCOMPARE(t.answerer.boxes.value(0).text, QStringLiteral("File Saved Successfully."));
        QCOMPARE(QFileInfo(dir.filePath("e.txt")).size(), 0);
        QVERIFY(QFileInfo(dir.filePath("e.txt")).exists());
    }

    void cancelShowsNothing()
    {
        WindowTest t;
        t.rig.link(1); // cancels the dialog
        TForm1 &form = t.open();
        form.btnSave->click();
        QCOMPARE(t.answerer.fileDialogs, 1);
        QVERIFY(t.answerer.boxes.isEmpty());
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
        QTest::newRow("path under a file") << "report"
                                           << "old.txt/report.txt"
                                           << "Cannot save";
        QTest::newRow("text Windows-1256 cannot hold") << "\u4E2D"
                                                       << "old.txt"
                                                       << "cannot represent";
        QTest::newRow("a file marked read-only") << "report"
                                                 << "read-only.txt"
                                                 << "Cannot save";
        QTest::newRow("the journal of unsaved lines") << "report"
                                                      << "journal"
                                                      << "it is the journal of unsaved lines";
    }
    void failedSaves()
    {
        QFETCH(QString, typed);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        writeFile(dir.filePath("old.txt"), "precious");
        QString path = dir.filePath(target);
        if (target == "read-only.txt") {
            writeFile(path, "precious");
            QVERIFY(QFile::setPermissions(path,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        WindowTest t({QMessageBox::Yes, QMessageBox::Ok}, {});
        TForm1 &form = t.open();
        if (target == "journal") {
            path = t.rig.folder.journalPath();
            t.rig.send(1, kTransfer); // a journal there, to be kept as it is
            QTRY_COMPARE(form.reportLog().lineCount(), 1);
        }
        const QByteArray before = readAll(path);
        t.answerer.fileDialogActionsAppend(ModalAnswerer::saveAs(path));
        form.Memo1->insertPlainText(typed);
        form.btnSave->click();
        const SeenBox box = t.answerer.boxes.constLast();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.text, QStringLiteral("File Save Failed."));
        QVERIFY2(box.detailedText.contains(reason), qPrintable(box.detailedText));
        QCOMPARE(readAll(dir.filePath("old.txt")), QByteArray("precious"));
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), target == "read-only.txt" ? 2 : 1);
        QVERIFY(form.Memo1->document()->isModified()); // still unsaved
    }

    // Saving through a chain of links writes the file at its end; the links stay links.
    void saveFollowsAChainOfLinks()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("final.txt"), "old");
        QVERIFY(QFile::link(dir.filePath("final.txt"), dir.filePath("link2.txt")));
        QVERIFY(QFile::link(dir.filePath("link2.txt"), dir.filePath("link1.txt")));
        WindowTest t({QMessageBox::Yes, QMessageBox::Ok},
                     {ModalAnswerer::saveAs(dir.filePath("link1.txt"))});
        TForm1 &form = t.open();
        form.Memo1->insertPlainText("report");
        form.btnSave->click();
        QCOMPARE(t.answerer.boxes.constLast().text, QStringLiteral("File Saved Successfully."));
        QCOMPARE(readAll(dir.filePath("final.txt")), QByteArray("report"));
        QVERIFY(QFileInfo(dir.filePath("link1.txt")).isSymLink());
        QVERIFY(QFileInfo(dir.filePath("link2.txt")).isSymLink());
    }

    // A character with no byte in Windows-1256 is named where the operator reads it.
    void unrepresentableCharacterIsNamedInTheBox()
    {
        QTemporaryDir dir;
        WindowTest t({QMessageBox::Ok}, {ModalAnswerer::saveAs(dir.filePath("r.txt"))});
        TForm1 &form = t.open();
        t.rig.send(1, kTransfer);
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        form.Memo1->moveCursor(QTextCursor::End);
        form.Memo1->insertPlainText(QStringLiteral("\u06A9\u06CC\u0644\u0648 \u06F1\u06F2 \u4E2D"));
        form.btnSave->click();
        QCOMPARE(t.answerer.boxes.size(), 1);
        QCOMPARE(t.answerer.boxes[0].text, QStringLiteral("File Save Failed."));
        QCOMPARE(t.answerer.boxes[0].informativeText,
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
        WindowTest t({QMessageBox::StandardButton(answer)});
        TForm1 &form = t.open();
        t.rig.send(1, kTransfer);
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        form.Button1->click();
        QCOMPARE(t.answerer.boxes.size(), 1);
        QCOMPARE(t.answerer.boxes[0].icon, QMessageBox::Question);
        QCOMPARE(t.answerer.boxes[0].text, QStringLiteral("اطلاعات پاک شود؟"));
        // The English reader is told what the Persian question asks.
        QCOMPARE(t.answerer.boxes[0].informativeText,
                 QStringLiteral("Clear the report? Lines not saved are lost."));
        QCOMPARE(t.answerer.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        t.rig.send(1, kTransfer);
        QTRY_VERIFY(ReportLog::withoutMarks(form.Memo1->toPlainText())
                        .endsWith(nextLine + kExampleLine + "\n"));
        QCOMPARE(form.reportLog().lineCount(), answer == QMessageBox::Ok ? 1 : 2);
    }

    // On a screen smaller than the designed place and size (the offscreen screen is 800 x 600,
    // as a 1600 x 1200 one is at a scale factor of 2), every window stays inside its screen.
    void windowsStayOnTheScreen()
    {
        WindowTest t;
        TForm1 &form = t.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.btnArchive->click();
        QVERIFY(form.archiveWindow() != nullptr);
        for (QWidget *window :
             {static_cast<QWidget *>(&form), static_cast<QWidget *>(form.archiveWindow())}) {
            const QRect available = window->screen()->availableGeometry();
            QTRY_VERIFY2(available.contains(window->frameGeometry()),
                         qPrintable(QStringLiteral("%1: %2,%3 %4x%5 on %6x%7")
                                        .arg(window->windowTitle())
                                        .arg(window->frameGeometry().x())
                                        .arg(window->frameGeometry().y())
                                        .arg(window->frameGeometry().width())
                                        .arg(window->frameGeometry().height())
                                        .arg(available.width())
                                        .arg(available.height())));
        }
        form.archiveWindow()->close();
    }

    // The archive opens from the keyboard both ways: its caption's Alt+A and Ctrl+F.
    void archiveFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt+A, the caption's mnemonic") << int(Qt::Key_A) << int(Qt::AltModifier);
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier);
    }
    void archiveFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        WindowTest t;
        TForm1 &form = t.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Memo1->setFocus();
        QTest::keyClick(form.Memo1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(form.archiveWindow() != nullptr && form.archiveWindow()->isVisible());
        form.archiveWindow()->close();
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
        QTemporaryDir dir;
        WindowTest t({QMessageBox::StandardButton(answer), QMessageBox::Ok},
                     {ModalAnswerer::saveAs(dir.filePath("r.txt"))});
        TForm1 &form = t.open();
        form.show();
        t.rig.send(1, kTransfer);
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        QCOMPARE(form.close(), closes);
        QCOMPARE(t.answerer.boxes.value(0).buttons,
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
