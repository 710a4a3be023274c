// The window in Persian: right to left, its captions and messages translated (Qt's own buttons
// included), dates in the Persian calendar with Persian digits; and what is saved, journalled
// and archived byte for byte what the English window writes.

#include "ArchiveFiles.h"
#include "ArchiveWindow.h"
#include "Language.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "SerialTestSupport.h"
#include "StatusLabel.h"
#include "TestFiles.h"
#include "WorkedExample.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ostra;
using namespace ostra::test;

class TestPersian : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLanguage(InterfaceLanguage::Persian); }

    void rightToLeftAndTranslated()
    {
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(form.windowTitle(), QStringLiteral("پایگاه داده Ostra12"));
        QCOMPARE(form.btnSave->text(), QStringLiteral("ذخیره (&S)"));
        QCOMPARE(form.Button1->text(), QStringLiteral("پاک کردن (&C)"));
        // The mirror image: the controls at the left, the report at the right, reading left
        // to right.
        QVERIFY(form.btnSave->geometry().right() < form.Memo1->geometry().left());
        QCOMPARE(form.Memo1->layoutDirection(), Qt::LeftToRight);
        line->write(exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), 1);
        QVERIFY2(form.transferStatus()->text().startsWith(QStringLiteral("آخرین انتقال")),
                 qPrintable(form.transferStatus()->text()));
    }

    // Every Alt+letter of the Persian windows is the English one, a Latin letter after the
    // unbroken caption, so that one key works with either keyboard layout.
    void mnemonicsAreLatin()
    {
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer;
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.btnArchive->click();
        QVERIFY(form.archiveWindow() != nullptr);
        static const QRegularExpression latinMnemonic(QStringLiteral("^[^&]+ \\(&[A-Z]\\)…?$"));
        int captions = 0;
        for (QWidget *window :
             {static_cast<QWidget *>(&form), static_cast<QWidget *>(form.archiveWindow())}) {
            QList<QString> texts;
            // (the archive window is a child of the main window, but a window of its own)
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
                if (button->window() == window) {
                    texts << button->text();
                }
            }
            for (QLabel *label : window->findChildren<QLabel *>()) {
                if (label->window() == window) {
                    texts << label->text();
                }
            }
            QMap<QChar, QString> letters; // one key, one caption
            for (const QString &text : texts) {
                if (!text.contains(QLatin1Char('&'))) {
                    continue;
                }
                ++captions;
                QVERIFY2(latinMnemonic.match(text).hasMatch(), qPrintable(text));
                const QChar letter = text.at(text.indexOf(QLatin1Char('&')) + 1);
                QVERIFY2(!letters.contains(letter),
                         qPrintable(letters.value(letter) + " and " + text));
                letters.insert(letter, text);
            }
        }
        QVERIFY(captions >= 10);
        form.archiveWindow()->close();
    }

    // What is written does not change with the language: the journal, the saved file and the
    // archive hold exactly what the English window writes.
    void savedBytesAreTheSame()
    {
        PrivateSettingsFolder folder;
        auto line = linkedPseudoTerminal(1);
        QTemporaryDir dir;
        ModalAnswerer answerer({QMessageBox::Ok}, {ModalAnswerer::saveAs(dir.filePath("fa.txt"))});
        TForm1 form;
        form.show();
        line->write(exampleTransfer() + exampleTransfer());
        QTRY_COMPARE(form.reportLog().lineCount(), 2);
        form.Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(form.Memo1, "note");
        form.btnSave->click();
        QCOMPARE(answerer.boxes.constLast().text, QStringLiteral("پرونده با موفقیت ذخیره شد."));
        // Qt's own button, translated too.
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&بله"));
        const QByteArray expected = exampleLineBytes(1) + "\r\n" + exampleLineBytes(2) + "\r\nnote";
        QCOMPARE(readAll(dir.filePath("fa.txt")), expected);
        QCOMPARE(readAll(folder.journalPath()), expected + "\r\n");
        QTRY_COMPARE(archivedIdentities(folder.archivePath()).size(), 1); // the same weighing twice

        // Numbers for people in Persian digits: the last transfer's news, the archive's cells
        // and totals; the file a record came from keeps its name.
        QVERIFY2(form.portStatus()->text().endsWith(QStringLiteral("، باز")),
                 qPrintable(form.portStatus()->text()));
        const QString news = form.transferStatus()->text();
        QVERIFY2(news.contains(QStringLiteral("۱")) && !news.contains(QRegularExpression("[0-9]")),
                 qPrintable(news));
        form.btnArchive->click();
        QTRY_VERIFY(form.archiveWindow() != nullptr && form.archiveWindow()->isVisible());
        ArchiveWindow &window = *form.archiveWindow();
        window.fromDate->setText("1391/05/12"); // it opens on today's records
        window.toDate->setText("1391/05/12");
        const QAbstractItemModel *model = window.model();
        QTRY_COMPARE(model->rowCount(), 1);
        QTRY_VERIFY2(window.totals->text().startsWith(QStringLiteral("۱ ")),
                     qPrintable(window.totals->text()));
        QCOMPARE(model->index(0, ArchiveTableModel::First).data().toString(),
                 QStringLiteral("۱۲۳۴۰"));
        QCOMPARE(model->index(0, ArchiveTableModel::Date).data().toString(),
                 QStringLiteral("۱۳۹۱/۰۵/۱۲"));
        QCOMPARE(model->index(0, ArchiveTableModel::FirstTime).data().toString(),
                 QStringLiteral("۰۸:۱۵"));
        // When it came, in the Persian calendar (this century's years begin with 14).
        const QString received = model->index(0, ArchiveTableModel::Received).data().toString();
        QVERIFY2(received.startsWith(QStringLiteral("۱۴")) &&
                     !received.contains(QRegularExpression("[0-9]")),
                 qPrintable(received));
    }

    // The reasons the serial and file layers give are Persian too: a port with no device.
    void reasonsAreTranslated()
    {
        PrivateSettingsFolder folder; // every port leads nowhere
        ModalAnswerer answerer;
        TForm1 form;
        form.show();
        QTRY_COMPARE(answerer.boxes.size(), 1);
        // The sentence leads, right to left; the port and its path follow, the path isolated.
        QVERIFY2(answerer.boxes[0].text.startsWith(
                     QStringLiteral("چنین دستگاهی نیست؛ پیوند به جایی "
                                    "اشاره نمی‌کند: \u2066Com1 (")),
                 qPrintable(answerer.boxes[0].text));
    }

    // The counters say why blocks were rejected, as the English ones do.
    void rejectedBlocksSayWhy()
    {
        ReceiveCounters counters;
        counters.bytesReceived = 40;
        counters.blocks[size_t(BlockVerdict::NotWholeSlots)] = 1;
        counters.blocks[size_t(BlockVerdict::TooShort)] = 2;
        const QString said = countersForPeople(counters);
        const QString notWhole = QStringLiteral(
            "۱ شمار درستی از خانه‌های ۱۶ بایتی نیست");
        const QString tooShort = QStringLiteral("۲ بیش از اندازه کوتاه");
        QVERIFY2(said.endsWith("(" + notWhole + QStringLiteral("، ") + tooShort + ")"),
                 qPrintable(said));
    }

    // The journal's question dates its lines in the Persian calendar, with Persian digits.
    void datesForPeople()
    {
        const QDateTime moment(QDate(2024, 12, 14), QTime(13, 4, 12));
        QCOMPARE(momentForPeople(moment), QStringLiteral("۱۴۰۳/۰۹/۲۴ ۱۳:۰۴:۱۲"));
        PrivateSettingsFolder folder;
        writeFile(folder.journalPath(),
                  exampleLineBytes(1) + "\r\n" + exampleLineBytes(2) + "\r\n");
        auto line = linkedPseudoTerminal(1);
        ModalAnswerer answerer({QMessageBox::No});
        TForm1 form;
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes[0].text.startsWith(
                     QStringLiteral("۲ سطر دریافت‌شده میان ۱۴")),
                 qPrintable(answerer.boxes[0].text));
    }
};

QTEST_MAIN(TestPersian)
#include "tst_persian.moc"
