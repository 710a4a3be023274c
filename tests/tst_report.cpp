// The report log over a text document, Windows-1256, and saving.

#include "ReportFile.h"
#include "ReportLog.h"
#include "TestFiles.h"
#include "Windows1256.h"
#include "WorkedExample.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

#ifndef Q_OS_WIN
#include "RealConditions.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/statvfs.h>
#endif

using namespace ostra;
using namespace ostra::test;

using ostra::test::readAll;
using ostra::test::writeFile;

namespace {

// Runs a whole save and returns its outcome as text: an empty string for success, otherwise the
// error's message. Conversion and writing are both inside the try, so a character with no byte and
// a failed write reach the caller the same way.
QString saveError(const QString &text, const QString &path)
{
    try {
        QTextDocument document;
        document.setPlainText(text);
        // The conversion is an argument, so it is finished before saveReportFile starts: text that
        // cannot be converted throws before the target is touched.
        saveReportFile(ReportLog(&document).toWindows1256(), path);
    } catch (const Error &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Windows' best-fit table as the project keeps it: code unit -> byte.
QMap<char16_t, uchar> bestFitTable()
{
    // Each data line holds two tab-separated hex fields, the code unit and its byte; blank lines
    // and those starting with a semicolon are skipped. A file that cannot be opened gives an empty
    // table, which the caller's check of the size catches.
    QMap<char16_t, uchar> table;
    QFile file(QStringLiteral(OSTRA12_SOURCE_DIR "/report/data/bestfit1256.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return table;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';')) {
            continue;
        }
        const QList<QByteArray> fields = line.split('\t');
        table.insert(char16_t(fields.value(0).toUShort(nullptr, 16)),
                     uchar(fields.value(1).toUShort(nullptr, 16)));
    }
    return table;
}

#ifndef Q_OS_WIN
// A report of `lines` decoded lines.
QString reportOfLines(int lines)
{
    QString text;
    for (int i = 1; i <= lines; ++i) {
        text += ostra::test::exampleLine(i) + QLatin1Char('\n');
    }
    return text;
}

// Fills the file system that holds `folder` until only `kibibytes` remain free.
bool leaveFree(const QString &folder, qint64 kibibytes)
{
    // The room to fill is the free blocks open to ordinary users times the block size. With 65536
    // bytes free and 8 kibibytes to leave, 57344 bytes are written. The flush hands them to the
    // system before the answer is given, and the filler file stays behind to hold the space, so it
    // turns up in later folder listings.
    struct statvfs fs
    {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) {
        return false;
    }
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    QFile filler(folder + QStringLiteral("/filler"));
    return filler.open(QIODevice::WriteOnly) &&
           filler.write(QByteArray(free - kibibytes * 1024, 'f')) == free - kibibytes * 1024 &&
           filler.flush();
}

#endif

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    // A break ends a line and does not open a new one. The document itself has two blocks for
    // "a\n" and one block when empty, so the rows hold the count to 1 and 0 there: an empty last
    // block is not a line.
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

    // An appended line follows the way the document ends. After a final break, or in an empty
    // view, the line goes in with its own break behind it; after unfinished text the break goes in
    // front, so "typed" becomes "typed", "L1", "L2" with nothing after "L2". Both ways give three
    // lines.
    void appending_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty view") << ""
                                    << "L1\r\nL2\r\n"
                                    << 2;
        QTest::newRow("after a final break") << "typed\n"
                                             << "typed\r\nL1\r\nL2\r\n"
                                             << 3;
        QTest::newRow("after text without a break") << "typed"
                                                    << "typed\r\nL1\r\nL2" << 3;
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
        // Latin-1 maps each byte to one character, so the comparison sees the saved bytes, CR LF
        // included, with no further conversion.
        QCOMPARE(QString::fromLatin1(log.toWindows1256()), saved);
        QCOMPARE(log.lineCount(), lines);
    }

    // The identifier reads as it is written on the vehicle: the three digits to the right of the
    // letter, though the bidirectional algorithm alone would put them to its left; and the marks
    // that keep them there are in no byte saved.
    void identifierShowsInWrittenOrder_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("digitsRightOfTheLetter");
        QTest::newRow("as the view shows a decoded line") << true << true;
        QTest::newRow("the bare text, for comparison") << false << false;
    }
    // Lays the line out as a view would and compares where the letter and the digit land on the
    // screen. The unmarked row must give the opposite answer, which proves that the marks do the
    // work and not the font or the layout.
    void identifierShowsInWrittenOrder()
    {
        QFETCH(bool, marked);
        QFETCH(bool, digitsRightOfTheLetter);
        const QString bare = ostra::test::exampleLine(1);
        const QString text = marked ? ReportLog::shownLine(bare) : bare;
        QTextLayout layout(text, QFont(QStringLiteral("DejaVu Sans Mono")));
        QTextOption option;
        // The base direction is fixed, so that it does not depend on which letters the text holds.
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough to keep the text on one line: cursorToX compares positions within a single
        // QTextLine.
        line.setLineWidth(2000);
        layout.endLayout();
        const int letter = int(text.indexOf(QChar(0x0628)));
        // Searched from the end, so that a 3 earlier in the line is not taken for the digit after
        // the letter.
        const int digit = int(text.lastIndexOf(u'3'));
        QCOMPARE(line.cursorToX(digit) > line.cursorToX(letter), digitsRightOfTheLetter);

        QTextDocument document;
        ReportLog log(&document);
        log.appendLine(ostra::test::exampleLineBytes(1).toStdString());
        // The break is added because a line appended to an empty document ends in one; without it
        // the two texts would differ even with no marks in the view.
        QVERIFY(document.toPlainText() != bare + "\n"); // the marks are in the view
        QCOMPARE(log.toWindows1256(), ostra::test::exampleLineBytes(1) + "\r\n");
        QCOMPARE(log.toJournal(), ostra::test::exampleLineBytes(1) + "\r\n");
    }

    void decodedLinesShowInUnicodeAndStay()
    {
        QPlainTextEdit view;
        ReportLog log(view.document());
        // The literal is split because a hex escape takes in all hex digits that follow it:
        // written in one piece, the digits 345 would become part of the escape.
        log.appendLine("12\xC8"
                       "345");
        QCOMPARE(ReportLog::withoutMarks(view.toPlainText()), QStringLiteral("12\u0628345\n"));
        // An undo in the view must not take a decoded line away.
        view.undo();
        QCOMPARE(ReportLog::withoutMarks(view.toPlainText()), QStringLiteral("12\u0628345\n"));
        // The received line counts as unsaved work even after the undo, while clear below leaves
        // the document both empty and unmodified.
        QVERIFY(view.document()->isModified());
        log.clear();
        QCOMPARE(log.lineCount(), 0);
        QVERIFY(!view.document()->isModified());
    }

    void windows1256()
    {
        // The sentence holds letters that Persian adds to Arabic, at bytes 0x81 and 0x98, and the
        // Arabic question mark at 0xBF, and it must survive in both directions. An empty result
        // shows up as "none" in the failure message.
        const QString question =
            fromWindows1256("\xC7\xD8\xE1\xC7\xDA\xC7\xCA\x20\x81\xC7\x98\x20\xD4\xE6\xCF\xBF");
        QCOMPARE(question, QStringLiteral("اطلاعات پاک شود؟"));
        QCOMPARE(toWindows1256(question).value_or("none"),
                 QByteArray("\xC7\xD8\xE1\xC7\xDA\xC7\xCA\x20\x81\xC7\x98\x20\xD4\xE6\xCF\xBF"));
    }

    // The tables built into the program are exactly the code page and Windows' best fits.
    void tablesMatchTheCodePageAndTheData()
    {
        const QMap<char16_t, uchar> bestFit = bestFitTable();
        // The map holds one entry per code unit, so a missing data file, a skipped line or a unit
        // listed twice changes this count and fails here, before the loops that rely on the table.
        QCOMPARE(bestFit.size(), 544);
#ifndef Q_OS_WIN
        // An independent decoder to compare with, so that the built-in table is not checked only
        // against the project's own data.
        QStringDecoder reference("windows-1256"); // the ICU converter, where Qt has one
        QVERIFY(reference.isValid());
#endif
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            const QString decoded = fromWindows1256(std::string_view(&c, 1));
#ifndef Q_OS_WIN
            QCOMPARE(decoded, reference.decode(QByteArrayView(&c, 1)));
#endif
            // A unit missing from the table comes back as 0, which can match byte 0 alone; for the
            // other 255 bytes the entry has to be there and lead back to the same byte.
            QCOMPARE(bestFit.value(decoded[0].unicode(), 0), uchar(byte)); // and back
        }
        // Tries the code units one by one, lone surrogates among them. The loop stops short of
        // 0xFFFF because a char16_t stepped past that value wraps to 0, and a loop that included
        // it would not end.
        for (char16_t unit = 1; unit < 0xFFFF; ++unit) {
            const QChar c(unit);
            const std::optional<QByteArray> encoded = toWindows1256(QStringView(&c, 1));
            // The Persian digits are settled before the table is asked, so they come out as ASCII
            // digits whatever it says: U+06F5 gives '0' + 5, the byte of "5".
            const bool persianDigit = unit >= 0x06F0 && unit <= 0x06F9;
            if (persianDigit) {
                QCOMPARE(encoded.value_or("none"), QByteArray(1, char('0' + unit - 0x06F0)));
            } else if (bestFit.contains(unit)) {
                QCOMPARE(encoded.value_or("none"), QByteArray(1, char(bestFit.value(unit))));
            } else {
                QVERIFY2(!encoded, qPrintable(QString::number(unit, 16)));
            }
        }
    }

    // These characters are saved as a near relative and raise no error. Farsi Yeh has no byte of
    // its own and takes 0xED, the byte of the Arabic Yeh; the initial form of Beh takes 0xC8, the
    // byte of the plain letter. Reading such a file back therefore gives the relative, not the
    // character that was typed.
    void bestFitOnSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("Farsi Yeh") << QStringLiteral("\u06CC") << QByteArray("\xED");
        QTest::newRow("Persian digits")
            << QStringLiteral("\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7\u06F8\u06F9")
            << QByteArray("0123456789");
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0669") << QByteArray("19");
        QTest::newRow("presentation form of Beh") << QStringLiteral("\uFE91") << QByteArray("\xC8");
        QTest::newRow("fullwidth letters") << QStringLiteral("\uFF21\uFF42") << QByteArray("Ab");
        QTest::newRow("accented capital") << QStringLiteral("\u00C0") << QByteArray("A");
        QTest::newRow("a Persian note") << QStringLiteral("\u06A9\u06CC\u0644\u0648 \u06F1\u06F2")
                                        << QByteArray("\x98\xED\xE1\xE6 12");
    }
    void bestFitOnSave()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath("r.txt");
        QCOMPARE(saveError(typed, path), QString());
        QCOMPARE(readAll(path), saved);
    }

    void unrepresentableCharacterIsNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("Chinese on line 3") << "a\nb\nx\u4E2Dy\n"
                                           << 3 << "Line 3 holds \u201C\u4E2D\u201D (U+4E2D)";
        QTest::newRow("emoji, a surrogate pair")
            << "\U0001F600" << 1 << "Line 1 holds \u201C\U0001F600\u201D (U+1F600)";
    }
    void unrepresentableCharacterIsNamed()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, sentence);
        QTextDocument document;
        document.setPlainText(text);
        try {
            ReportLog(&document).toWindows1256();
            QFAIL("no error");
        } catch (const Error &e) {
            // The message starts in lower case and the detail with a capital, so the two are
            // checked apart: the place in the first, the character with its code and the reason in
            // the second.
            QVERIFY2(e.message().startsWith(QStringLiteral("line %1 holds").arg(line)),
                     qPrintable(e.message()));
            QVERIFY2(e.detail().startsWith(sentence), qPrintable(e.detail()));
            QVERIFY(e.detail().endsWith("which Windows-1256 cannot represent."));
        }
    }

    void savesExactBytes()
    {
        QTemporaryDir dir;
        QTextDocument document;
        // QTextDocument::toPlainText turns no-break spaces into ordinary ones, so a conversion
        // built on it would save 0x20 here in place of 0xA0.
        document.setPlainText(QStringLiteral("typed\u00A0line"));
        ReportLog log(&document);
        // The typed text has no final break, so the received line gets its break in front and the
        // file ends without one.
        log.appendLine("00002 1391/05/12 12\xC8"
                       "345");
        const QString path = dir.filePath("report.txt");
        saveReportFile(log.toWindows1256(), path);
        // No byte-order mark, CR LF, the no-break space kept, nothing added.
        QCOMPARE(readAll(path), QByteArray("typed\xA0line\r\n00002 1391/05/12 12\xC8"
                                           "345"));
    }

    // A report of several pieces is saved a piece at a time: the same bytes as in one go, and a
    // character with no byte in its last piece leaves the old file and nothing beside it.
    void longReportsAreSavedInPieces_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("saved");
        QTest::newRow("every character has its byte") << "ی end" << true;
        QTest::newRow("a character with no byte at the end") << "中" << false;
    }
    void longReportsAreSavedInPieces()
    {
        QFETCH(QString, last);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath("report.txt");
        writeFile(path, "old report");
        QString text;
        for (int i = 1; i <= 60000; ++i) {
            text += ostra::test::exampleLine(i) + QLatin1Char('\n');
        }
        QTextDocument document;
        document.setPlainText(text + last + QChar::LineSeparator + "after");
        ReportLog log(&document);
        QString error;
        try {
            saveReportFile(log.windows1256Pieces(), path);
        } catch (const Error &e) {
            error = e.message();
        }
        // One name in the folder, whether the save worked or not: a file used on the way must be
        // gone by the time saveReportFile returns or throws.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
        if (saved) {
            QCOMPARE(error, QString());
            // More than 3145728 bytes, which guards the point of the test: if the example lines
            // grew much shorter, the report might no longer need several pieces.
            QVERIFY(readAll(path).size() > 3 * (1 << 20));
            QCOMPARE(readAll(path), log.toWindows1256());
        } else {
            // The number must count on through the earlier pieces. Counting afresh within a piece
            // would send the operator to the wrong line.
            QVERIFY2(error.contains("line 60001"), qPrintable(error));
            QCOMPARE(readAll(path), QByteArray("old report"));
        }
    }

    // A save writes the received lines' bytes as they were kept, not the document converted
    // back: whatever the operator did in between, the file must be the document's text, exactly
    // as converting the document gives it, and the journal its lines.
    void savedBytesFollowTheOperator_data()
    {
        // A row is a list of steps that the test carries out in order on one log. For the typing
        // steps the text after the first colon is what gets typed; a filled refusal means that the
        // save must fail and name that place.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("refusal"); // what the save says, when it must refuse
        QTest::newRow("received lines only") << QStringList{"receive", "receive"} << "";
        QTest::newRow("every byte but CR and LF in a received line")
            << QStringList{"receive", "every byte", "receive"} << "";
        QTest::newRow("a received line holding a line break")
            << QStringList{"receive", "line with CR", "receive"} << "";
        QTest::newRow("typed at the end without a break")
            << QStringList{"receive", "type:a note"} << "";
        QTest::newRow("typed at the end, then received")
            << QStringList{"receive", "type:a note", "receive"} << "";
        QTest::newRow("typed at the start, then received")
            << QStringList{"receive", "type at start:top\n", "receive"} << "";
        QTest::newRow("typed and undone, then received")
            << QStringList{"receive", "type at start:gone ", "undo", "receive"} << "";
        QTest::newRow("a soft line break typed at the end")
            << QStringList{"receive", "type:one\u2028two"} << "";
        QTest::newRow("a soft line break typed, journal copied, received")
            << QStringList{"receive", "type:one\u2028", "journal", "receive"} << "";
        QTest::newRow("a character with no byte typed, then received")
            << QStringList{"receive", "type at start:中\n", "journal", "receive"} << "line 1";
        QTest::newRow("cleared, then received")
            << QStringList{"receive", "type:x", "clear", "receive"} << "";
        // The restored bytes end in the middle of a line, with no CR LF, so the lines received
        // next must not run on from the cut one.
        QTest::newRow("restored with a cut last line, then received")
            << QStringList{"restore", "receive"} << "";
        // Two receive steps give four lines and three are taken away, so one received line is left
        // when the next two arrive.
        QTest::newRow("first lines taken away, then received")
            << QStringList{"receive", "receive", "remove first", "receive"} << "";
    }
    void savedBytesFollowTheOperator()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, refusal);
        QTextDocument document;
        ReportLog log(&document);
        int number = 1;
        for (const QString &step : steps) {
            // Takes all that follows the first colon, and is empty for a step without one.
            const QString typed = step.section(QLatin1Char(':'), 1);
            // A fresh cursor stands at the start of the document, which is why typing at the start
            // needs no move and typing at the end does.
            QTextCursor cursor(&document);
            if (step == "receive") {
                // Two lines go in with one call, numbered 1 and 2 the first time and 3 and 4 the
                // next, so a lost, doubled or swapped line shows in the bytes.
                log.appendLines({exampleLineBytes(number).toStdString(),
                                 exampleLineBytes(number + 1).toStdString()});
                number += 2;
            } else if (step == "every byte") {
                std::string line;
                for (int byte = 0; byte < 256; ++byte) {
                    // Leaves 254 bytes, the zero byte among them, so the line has to be handled by
                    // its length and not as a C string.
                    if (byte != '\r' && byte != '\n') {
                        line += char(byte);
                    }
                }
                log.appendLine(line);
            } else if (step == "line with CR") {
                log.appendLine("half\rline");
            } else if (step.startsWith("type:")) {
                cursor.movePosition(QTextCursor::End);
                cursor.insertText(typed);
            } else if (step.startsWith("type at start:")) {
                cursor.insertText(typed);
            } else if (step == "undo") {
                document.undo();
            } else if (step == "journal") {
                log.toJournal();
            } else if (step == "clear") {
                log.clear();
            } else if (step == "restore") {
                log.restore(exampleLineBytes(7) + "\r\n00008 1391/05/1");
            } else if (step == "remove first") {
                log.removeFirstLines(3);
            } else {
                // A misspelt step fails the row; if it were passed over, the row would succeed
                // without testing what its name says.
                QFAIL(qPrintable("no such step: " + step));
            }
        }

        QTemporaryDir dir;
        const QString path = dir.filePath("report.txt");
        QString error;
        try {
            saveReportFile(log.windows1256Pieces(), path);
        } catch (const Error &e) {
            error = e.message();
        }
        if (!refusal.isEmpty()) {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(error, QString());
        // Two routes to the same bytes are compared: the save took the pieces, this converts the
        // document from the start. A kept line that no longer matches what the operator sees makes
        // them differ.
        const QByteArray converted = log.toWindows1256(); // the document, converted afresh
        QCOMPARE(readAll(path), converted);
        // The journal: the same lines, each ending in CR LF, a soft break ending one too.
        const bool endsInBreak = converted.isEmpty() || converted.endsWith("\r\n");
        QCOMPARE(log.toJournal(), endsInBreak ? converted : converted + "\r\n");
    }

    void emptyReportGivesEmptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("empty.txt");
        // Something is there beforehand, so that a save which skips writing when it has no bytes
        // would be noticed.
        writeFile(path, "old content");
        QCOMPARE(saveError(QString(), path), QString());
        QCOMPARE(readAll(path), QByteArray());
    }

    // The rows fail at different stages: the first in the conversion, before any file is opened,
    // the other two because the target's folder is a plain file or does not exist. In all three
    // the old file keeps its bytes and nothing new appears beside it.
    void failuresLeaveTheOldFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unrepresentable text") << "line \u4E2D"
                                              << "old.txt"
                                              << "cannot represent";
        QTest::newRow("folder is a file") << "line"
                                          << "old.txt/report.txt"
                                          << "Cannot save";
        QTest::newRow("no such folder") << "line"
                                        << "missing/report.txt"
                                        << "Cannot save";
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

#ifndef Q_OS_WIN
    // Real conditions that need a POSIX system and root: a file-size limit, a full tmpfs,
    // file access as another user.
    void runningOutOfRoomLeavesTheOldFile()
    {
        // A file-size limit makes the write itself fail part-way, as a full disk would.
        QTemporaryDir dir;
        const QString path = dir.filePath("report.txt");
        writeFile(path, "precious");
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process; ignored, it lets the write return an error that the
        // save can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // put back without special rights. The text is 100000 bytes, far beyond these 4096.
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString error = saveError(QString(100000, QLatin1Char('x')), path);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Limit and handler are put back before the checks, because a failed check leaves the
        // method at once and later tests would inherit both.
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY2(error.startsWith("Cannot save"), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray("precious"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
    }

    // A really full file system: the writes fail with "no space", at once or only when the last
    // bytes are pushed to the disk.
    void fullFileSystemLeavesTheOldFile_data()
    {
        QTest::addColumn<int>("freeKiB");
        QTest::addColumn<int>("lines");
        QTest::newRow("150 lines, 8 KiB free") << 8 << 150;
        QTest::newRow("60 lines, nothing free") << 0 << 60;
        QTest::newRow("far more than the file system holds") << 8 << 5000;
    }
    void fullFileSystemLeavesTheOldFile()
    {
        QFETCH(int, freeKiB);
        QFETCH(int, lines);
        SmallFileSystem disk(64);
        QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
        const QString path = disk.filePath("report.txt");
        // The old report is written before the disk is filled, so it is complete and the save
        // alone meets the shortage.
        writeFile(path, "an earlier report\r\n");
        QVERIFY(leaveFree(disk.path(), freeKiB));
        const QString error = saveError(reportOfLines(lines), path);
        QVERIFY2(error.contains("No space left"), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray("an earlier report\r\n"));
        // The filler is there because leaveFree made it, and a third name would be a leftover of
        // the failed save. The extra parentheses keep the comma in the list from splitting the
        // macro's arguments.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), (QStringList{"filler", "report.txt"}));
    }

    // A report inside a folder the operator may not add files to, but which they may write: it is
    // overwritten in place, and when that fails the old bytes go back.
    void readOnlyFolderWritesInPlace_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("fits");
        QTest::newRow("fits") << 20 << true;
        QTest::newRow("runs out of room part-way") << 300 << false;
    }
    void readOnlyFolderWritesInPlace()
    {
        QFETCH(int, lines);
        QFETCH(bool, fits);
        SmallFileSystem disk(64);
        QVERIFY2(disk.error().isEmpty(), qPrintable(disk.error()));
        const QString folder = disk.filePath("reports");
        const QString path = folder + QStringLiteral("/report.txt");
        // Ten times 19 bytes, 190 in all: the bytes that have to be back in place after the failed
        // overwrite.
        const QByteArray old = QByteArray("an earlier report\r\n").repeated(10);
        writeFile(path, old);
        QVERIFY(giveToTestUser(folder) && giveToTestUser(path));
        // Without write permission no file can be added to the folder, which rules out writing a
        // new one beside the report, while the report itself may still be written by its owner.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
        // The filler goes into the root of the small file system and not into the reports folder,
        // so the listing below still shows one name.
        QVERIFY(leaveFree(disk.path(), 8));

        const QString text = reportOfLines(lines);
        QString error;
        {
            // Lasts for this block alone: the save runs with the other user's rights, and the
            // listing and reading afterwards have the test's own again.
            FileAccessAsNobody operatorAccess;
            QVERIFY(operatorAccess.binding());
            // Proves that the folder really refuses new files. Root passes over permission bits,
            // and with its rights the save could take the ordinary way and the test would show
            // nothing about writing in place.
            QVERIFY(!QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly));
            error = saveError(text, path);
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"report.txt"});
        if (fits) {
            QCOMPARE(error, QString());
            QTextDocument document;
            document.setPlainText(text);
            // The file is compared with a conversion of the whole text, so old bytes left over at
            // its end would be noticed too.
            QCOMPARE(readAll(path), ReportLog(&document).toWindows1256());
        } else {
            QVERIFY2(error.contains("No space left"), qPrintable(error));
            QCOMPARE(readAll(path), old);
        }
    }
#endif
};

// Needs the full application, because the tests create a QPlainTextEdit and lay out text with a
// font.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
