/*
 * Builds blocks of a 16-byte header and 16-byte record slots in memory, changes single bytes, and
 * checks what the decoder makes of them. Most cases start from one worked example and alter the
 * byte under test, so a difference in the result points to that byte. The same record goes through
 * two routes, straight to report lines and to Record values that are then formatted, and both must
 * agree. Other cases cover the block as a whole: its accepted lengths, how many slots are read,
 * and how lines are numbered.
 */
#include "BlockDecoder.h"
#include "WorkedExample.h"

#include <QTest>

#include <string>
#include <vector>

using namespace ostra;

namespace {

// Header of the worked example: 1391/05/12, one record.
std::string header(std::uint8_t recordsMinusOne = 0)
{
    // The five bytes taken are the year (two bytes, high one first), the month, the day and the
    // record count less one. 1391 is 0x056F, so the header begins 05 6F. The last of the five is
    // then replaced by the caller's count: 0 means one record, 14 means fifteen.
    std::string h = ostra::test::kExampleHeader.left(5).toStdString();
    h[4] = static_cast<char>(recordsMinusOne);
    h.resize(16, '\xAA'); // the unread part of the header may hold anything
    return h;
}

// Takes int values so that callers can write 0x00 or bytes above 0x7F without casts. Building the
// string byte by byte also keeps zeros, at which a string literal would end.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (const int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

std::string exampleRecord()
{
    return ostra::test::kExampleRecord.toStdString();
}

// Takes its own copy of the record, so calls can be nested to change several bytes while the
// example stays as it was. The offset counts from the start of the record, not of the block, and
// must lie inside it, since the index is not checked.
std::string withByte(std::string record, int offset, int value)
{
    record[static_cast<size_t>(offset)] = static_cast<char>(value);
    return record;
}

// The byte printed for letter code 3, which the example record carries. Report lines hold one byte
// per letter, not UTF-8. As a std::string it also keeps the digits that follow it out of the
// hexadecimal escape.
const std::string kBeh = "\xC8";

} // namespace

class TestDecode : public QObject
{
    Q_OBJECT

private slots:
    void recordLine_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("expected");

        auto row = [](const char *tag, const std::string &record, const std::string &line) {
            QTest::newRow(tag) << QByteArray::fromStdString(record)
                               << QByteArray::fromStdString(line);
        };
        const std::string r = exampleRecord();
        row("worked example", r, ostra::test::exampleLineBytes(1).toStdString());
        // Hour byte 0x3F marks a missing time. The dashes replace the time alone; the reading
        // beside it and the difference stay.
        row("first time missing", withByte(r, 9, 0x3F),
            "00001 1391/05/12 12340 ----- 04500 09:40 07840 007 012 12" + kBeh + "345");
        // 0xEE or 0xFF in the first byte of a reading means that there is none: it prints as
        // 00000, its time becomes dashes even though the time bytes are intact, and the difference
        // is 0.
        row("first reading 0xEE", withByte(r, 3, 0xEE),
            "00001 1391/05/12 00000 ----- 04500 09:40 00000 007 012 12" + kBeh + "345");
        row("first reading 0xFF", withByte(r, 3, 0xFF),
            "00001 1391/05/12 00000 ----- 04500 09:40 00000 007 012 12" + kBeh + "345");
        // A missing second reading counts as 0 in the difference, so the result is 12340 - 0 =
        // 12340. A missing first reading gives 0 instead.
        row("second reading 0xFF", withByte(r, 6, 0xFF),
            "00001 1391/05/12 12340 08:15 00000 ----- 12340 007 012 12" + kBeh + "345");
        row("equal readings", withByte(withByte(withByte(r, 6, 0x01), 7, 0x23), 8, 0x40),
            "00001 1391/05/12 12340 08:15 12340 09:40 00000 007 012 12" + kBeh + "345");
        // A reading is six nibbles, each a decimal digit: 99 45 00 is 994500. It is larger than
        // the first reading, and the difference stops at 0 instead of going negative.
        row("second above first", withByte(r, 6, 0x99),
            "00001 1391/05/12 12340 08:15 994500 09:40 00000 007 012 12" + kBeh + "345");
        row("six-digit reading", withByte(r, 3, 0x91),
            "00001 1391/05/12 912340 08:15 04500 09:40 907840 007 012 12" + kBeh + "345");
        // A nibble above 9 is not rejected but keeps its place value: A0 23 40 is 10 * 100000 +
        // 2340 = 1002340, and less 4500 that gives 997840.
        row("nibbles above 9 keep their weight", withByte(r, 3, 0xA0),
            "00001 1391/05/12 1002340 08:15 04500 09:40 997840 007 012 12" + kBeh + "345");
        // The hour uses the low six bits: 0xC8 without its two top bits is 0x08, printed as 08. By
        // the same rule 0xFF in the next row becomes 0x3F, the mark for no time.
        row("hour bits 7-6 ignored", withByte(r, 9, 0xC8),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12" + kBeh + "345");
        row("hour 0xFF is no time", withByte(r, 11, 0xFF),
            "00001 1391/05/12 12340 08:15 04500 ----- 07840 007 012 12" + kBeh + "345");
        // Each minute nibble prints as a number of its own, so 0x5A gives 5 and then 10, three
        // characters in all. The field is not cut to two.
        row("minute nibble of ten", withByte(r, 10, 0x5A),
            "00001 1391/05/12 12340 08:510 04500 09:40 07840 007 012 12" + kBeh + "345");
        row("codes at their extremes", withByte(withByte(r, 13, 0xFF), 15, 0x00),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 255 000 12" + kBeh + "345");
        // An identifier nibble becomes a character by adding it to '0', so 0xA gives ':' and 0xF
        // gives '?'. No hexadecimal letters appear.
        row("identifier nibble 0xA is a colon", withByte(r, 0, 0xA1),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 :1" + kBeh + "345");
        row("identifier nibbles up to '?'", withByte(withByte(r, 1, 0x3F), 2, 0xBC),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12" + kBeh + "?;<");
        // The upper nibble of byte 1 is the letter code and the lower one the third identifier
        // digit. Codes 1 to 12 have a letter; for 0, 13 and 15 the five digits follow each other
        // with nothing between.
        row("letter code 0: no letter", withByte(r, 1, 0x03),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12345");
        row("letter code 13: no letter", withByte(r, 1, 0xD3),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12345");
        row("letter code 15: no letter", withByte(r, 1, 0xF3),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12345");
        // The literal is split because a hexadecimal escape takes in every hexadecimal digit after
        // it: without the break, \xCF345 would be read as one oversized character.
        row("letter code 1", withByte(r, 1, 0x13),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12\xCF"
            "345");
        row("letter code 12", withByte(r, 1, 0xC3),
            "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12\xE3"
            "345");
    }
    void recordLine()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, expected);
        const auto lines = decodeBlockLines(header() + record.toStdString(), 0);
        QCOMPARE(lines.size(), size_t{1});
        QCOMPARE(QByteArray::fromStdString(lines[0]), expected);
        // The record gives the same line, and its identity is the line without its number.
        std::vector<Record> records;
        const std::string block = header() + record.toStdString();
        QCOMPARE(decodeRecords(reinterpret_cast<const std::uint8_t *>(block.data()),
                               std::int64_t(block.size()), records),
                 BlockVerdict::Decoded);
        QCOMPARE(records.size(), size_t{1});
        QCOMPARE(QByteArray::fromStdString(formatReportLine(records[0], 1)), expected);
        // The first six characters are the five-digit number and a space. Leaving the number out
        // gives the same identity to a record wherever it stands in the log.
        QCOMPARE(QByteArray::fromStdString(recordIdentity(records[0])), expected.mid(6));
    }

    // A record's fields, each checked where a row changes it.
    void recordFields_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const std::string r = exampleRecord();
        auto row = [](const char *tag, const std::string &record, const char *field,
                      const QString &expected) {
            QTest::newRow(tag) << QByteArray::fromStdString(record) << field << expected;
        };
        // The fields are plain numbers, so the month is 5 here; the padded 05 in the report line
        // comes from the formatting.
        row("date", r, "date", "1391/5/12");
        row("readings and difference", r, "readings", "12340 4500 7840");
        row("times", r, "times", "0815 0940");
        row("no first reading: no time, no difference", withByte(r, 3, 0xFF), "readings",
            "0 4500 0");
        row("no first time", withByte(r, 9, 0x3F), "times", "- 0940");
        row("seven-digit reading", withByte(r, 3, 0xA0), "readings", "1002340 4500 997840");
        row("codes", withByte(withByte(r, 13, 0xFF), 15, 0x00), "codes", "255 0");
        row("identifier and letter", r, "identifier", "12345 3");
        row("identifier nibbles above 9", withByte(withByte(r, 1, 0x3F), 2, 0xBC), "identifier",
            "12?;< 3");
        row("no letter", withByte(r, 1, 0x03), "identifier", "12345 0");
        row("raw slot kept", r, "raw", QString::fromLatin1(ostra::test::kExampleRecord.toHex()));
    }
    void recordFields()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        std::vector<Record> records;
        const std::string block = header() + record.toStdString();
        decodeRecords(reinterpret_cast<const std::uint8_t *>(block.data()),
                      std::int64_t(block.size()), records);
        QCOMPARE(records.size(), size_t{1});
        const Record &got = records[0];
        // Joins the four stored digits without a colon. When the time is not known it gives a dash
        // and does not look at the digits.
        const auto time = [](bool known, const ReadingTime &t) {
            return known ? QStringLiteral("%1%2%3%4")
                               .arg(t.hourTens)
                               .arg(t.hourUnits)
                               .arg(t.minuteTens)
                               .arg(t.minuteUnits)
                         : QStringLiteral("-");
        };
        QString actual;
        // A field name that matches no branch leaves actual empty, so a mistyped row fails the
        // comparison instead of passing unnoticed.
        if (field == "date") {
            actual = QStringLiteral("%1/%2/%3").arg(got.year).arg(got.month).arg(got.day);
        } else if (field == "readings") {
            actual = QStringLiteral("%1 %2 %3")
                         .arg(got.firstReading)
                         .arg(got.secondReading)
                         .arg(got.difference);
        } else if (field == "times") {
            actual = time(got.firstTimeKnown, got.firstTime) + ' ' +
                     time(got.secondTimeKnown, got.secondTime);
        } else if (field == "codes") {
            actual = QStringLiteral("%1 %2").arg(got.codeA).arg(got.codeB);
        } else if (field == "identifier") {
            // The five characters are passed with their length, as the array is not treated as a
            // string with an ending zero.
            actual = QString::fromLatin1(got.identifierCharacters.data(), 5) + ' ' +
                     QString::number(got.letterCode);
        } else if (field == "raw") {
            actual = QString::fromLatin1(
                QByteArray(reinterpret_cast<const char *>(got.raw.data()), 16).toHex());
        }
        QCOMPARE(actual, expected);
    }

    void everyLetterCode()
    {
        // Entry code - 1 is the byte for that code: code 1 is 0xCF, code 3 is 0xC8, code 12 is
        // 0xE3. A change of order here or in the decoder would print wrong letters for valid
        // records.
        const char letters[] = "\xCF\xCC\xC8\xD8\xD5\xD3\xE1\xDE\xDA\xE5\xE4\xE3";
        for (int code = 1; code <= 12; ++code) {
            // The shift binds tighter than the or, so code 12 gives 0xC3. The low nibble stays 3
            // and keeps the third identifier digit, which leaves the letter as the one thing that
            // varies.
            const auto lines =
                decodeBlockLines(header() + withByte(exampleRecord(), 1, code << 4 | 3), 0);
            QCOMPARE(lines.at(0).substr(lines[0].size() - 6),
                     std::string("12") + letters[code - 1] + "345");
        }
    }

    void dateFields()
    {
        // Year 0 pads to four digits; a month above 99 is not cut short.
        const std::string h = bytes({0x00, 0x07, 0x64, 0x01, 0x00}) + std::string(11, '\0');
        const auto lines = decodeBlockLines(h + exampleRecord(), 0);
        // The year bytes 00 07 give 0007 and the month byte 0x64 gives 100. The 17 characters are
        // the number and its space (6) and the date, one longer than usual (11).
        QCOMPARE(lines.at(0).substr(0, 17), std::string("00001 0007/100/01"));
    }

    // A valid length is 16 bytes of header plus one to fifteen slots of 16, so 32 to 256. The row
    // for -2 also fixes the order of the checks: it is below the minimum too, yet the verdict is
    // NotWholeSlots.
    void blockLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("verdict");
        QTest::newRow("0 bytes") << 0 << int(BlockVerdict::TooShort);
        QTest::newRow("16 bytes: header only") << 16 << int(BlockVerdict::TooShort);
        QTest::newRow("20 bytes") << 20 << int(BlockVerdict::NotWholeSlots);
        QTest::newRow("32 bytes") << 32 << int(BlockVerdict::Decoded);
        QTest::newRow("40 bytes") << 40 << int(BlockVerdict::NotWholeSlots);
        QTest::newRow("256 bytes") << 256 << int(BlockVerdict::Decoded);
        QTest::newRow("272 bytes") << 272 << int(BlockVerdict::TooLong);
        QTest::newRow("negative") << -2 << int(BlockVerdict::NotWholeSlots);
    }
    void blockLength()
    {
        QFETCH(int, length);
        QFETCH(int, verdict);
        QCOMPARE(int(checkBlockLength(length)), verdict);
        // No string can have a negative length, so for that row the length check is the whole
        // test.
        if (length >= 0) {
            // The header counts 15 records, so a valid length must give lines and a rejected one
            // none. The maximum keeps lengths under 16 from turning into a huge size_t; substr
            // then cuts the header itself down to the length.
            const std::string block =
                header(14) + std::string(size_t(std::max(0, length - 16)), '\x11');
            const auto lines = decodeBlockLines(block.substr(0, size_t(length)), 0);
            QCOMPARE(lines.empty(), verdict != int(BlockVerdict::Decoded));
        }
    }

    // The number of lines is the smaller of the slots present and the count byte plus one. With
    // two slots, 0 gives one line and 255, meaning 256 records, gives two.
    void recordCount_data()
    {
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("countMinusOne");
        QTest::addColumn<int>("lines");
        QTest::newRow("one slot, one counted") << 1 << 0 << 1;
        QTest::newRow("two slots, one counted: second ignored") << 2 << 0 << 1;
        QTest::newRow("fifteen slots, fifteen counted") << 15 << 14 << 15;
        QTest::newRow("two slots, 256 counted: only those present") << 2 << 255 << 2;
        QTest::newRow("fifteen slots, 16 counted") << 15 << 15 << 15;
    }
    void recordCount()
    {
        QFETCH(int, slotCount);
        QFETCH(int, countMinusOne);
        QFETCH(int, lines);
        std::string block = header(static_cast<std::uint8_t>(countMinusOne));
        for (int i = 0; i < slotCount; ++i) {
            block += exampleRecord();
        }
        // Exactly the block's bytes on the heap, so a read past the end shows under a sanitizer.
        std::vector<std::uint8_t> exact(block.begin(), block.end());
        // Uses the overload that takes a pointer and a length, so the decoder gets no string
        // object that would add an ending zero after the data.
        const auto result =
            decodeBlockLines(exact.data(), static_cast<std::int64_t>(exact.size()), 0);
        QCOMPARE(int(result.size()), lines);
    }

    void numberingContinuesFromTheLog()
    {
        const std::string block = header(2) + exampleRecord() + exampleRecord() + exampleRecord();
        // The argument is the number of lines already in the log, not the number of the first new
        // line: after 7, the three records become 8, 9 and 10.
        const auto lines = decodeBlockLines(block, 7);
        QCOMPARE(lines.size(), size_t{3});
        QCOMPARE(lines[0].substr(0, 6), std::string("00008 "));
        QCOMPARE(lines[2].substr(0, 6), std::string("00010 "));
        // Past five digits the number grows rather than being cut.
        QCOMPARE(decodeBlockLines(block, 99999).at(0).substr(0, 7), std::string("100000 "));
    }

    void describesRejections()
    {
        // The length is passed beside the verdict because the verdict holds just the reason, while
        // the message also states the size that was rejected.
        QCOMPARE(describeVerdict(BlockVerdict::NotWholeSlots, 40),
                 std::string("40 bytes is not a whole number of 16-byte slots"));
        QVERIFY(describeVerdict(BlockVerdict::TooLong, 272).find("too long") != std::string::npos);
        QVERIFY(describeVerdict(BlockVerdict::TooShort, 16).find("too short") != std::string::npos);
    }
};

// The decoder works on plain memory and needs no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestDecode)
#include "tst_decode.moc"
