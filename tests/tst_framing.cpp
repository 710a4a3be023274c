#include "ReceiveFraming.h"
#include "ReceivePath.h"

#include <QTest>

#include <string>
#include <vector>

using namespace ostra;

namespace {

// Feeds a stream one character per read, as the port delivers it, and records every block.
struct Blocks
{
    std::vector<std::int64_t> lengths;
    std::vector<std::string> contents;
};

Blocks feedByteByByte(ReceiveFraming &framing, const std::string &stream)
{
    Blocks blocks;
    for (const char c : stream) {
        if (framing.receive(std::string_view(&c, 1))) {
            blocks.lengths.push_back(framing.blockLength());
            const auto kept = std::min(framing.blockLength(), ReceiveFraming::kBufferCapacity);
            blocks.contents.emplace_back(reinterpret_cast<const char *>(framing.blockData()),
                                         static_cast<size_t>(std::max<std::int64_t>(0, kept)));
        }
    }
    return blocks;
}

// A report log that only counts its lines.
struct CountingLog : ReportLineSink
{
    std::int64_t lines = 0;
    std::int64_t lineCount() const override { return lines; }
    void appendLine(std::string_view) override { ++lines; }
};

std::string payload(size_t length, char first = 'a')
{
    std::string s;
    for (size_t i = 0; i < length; ++i) {
        s.push_back(static_cast<char>(first + i % 20));
    }
    return s;
}

} // namespace

class TestFraming : public QObject
{
    Q_OBJECT

private slots:
    void scenarios_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<qint64>>("lengths");
        QTest::addColumn<QByteArray>("firstBlock");

        const std::string p32 = payload(32);
        auto row = [](const char *tag, const std::string &stream, QList<qint64> lengths,
                      const std::string &first) {
            QTest::newRow(tag) << QByteArray::fromStdString(stream) << lengths
                               << QByteArray::fromStdString(first);
        };
        row("one transfer", "START" + p32 + "END", {32}, p32);
        row("leading bytes discarded by START", "xyzSTART" + p32 + "END", {32}, p32);
        row("short block still ends", "START" + payload(20) + "END", {20}, payload(20));
        row("START twice", "STARTSTART" + p32 + "END", {32}, p32);
        row("END without START takes what came before", "abcEND", {3}, "abc");
        row("END right after START", "STARTEND", {0}, "");
        row("START inside the data restarts the block",
            "START" + payload(10) + "START" + p32 + "END", {32}, p32);
        row("END inside the data ends it early", "START" + std::string("abEND") + p32 + "END",
            {2, 32}, "ab");
        row("zero bytes are data", "START" + std::string(32, '\0') + "END", {32},
            std::string(32, '\0'));
        row("two transfers", "START" + p32 + "END" + "START" + payload(48, 'A') + "END", {32, 48},
            p32);
        row("marker split across noise is no marker",
            std::string("STA\0RT", 6) + p32 + std::string("EN\0D", 4), {}, "");
        row("case matters", "start" + p32 + "end", {}, "");
        row("nothing", "", {}, "");
    }
    void scenarios()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<qint64>, lengths);
        QFETCH(QByteArray, firstBlock);
        ReceiveFraming framing;
        const Blocks blocks = feedByteByByte(framing, stream.toStdString());
        QCOMPARE(QList<qint64>(blocks.lengths.begin(), blocks.lengths.end()), lengths);
        if (!lengths.isEmpty()) {
            QCOMPARE(QByteArray::fromStdString(blocks.contents.front()), firstBlock);
        }
    }

    // Whether a device that goes now cuts a transfer off, byte by byte and in reads of many.
    void transferUnderWay_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("underWay");
        // In one read "START" wins over "END": the transfer is then still under way.
        QTest::addColumn<bool>("underWayInOneRead");
        QTest::newRow("nothing yet") << QByteArray() << false << false;
        QTest::newRow("bytes between transfers") << QByteArray("\r\nEN") << false << false;
        QTest::newRow("START and part of a block")
            << QByteArray("START\x05\x6F\x05") << true << true;
        QTest::newRow("a whole transfer") << QByteArray("START0123456789END") << false << true;
        QTest::newRow("a whole one, then the next begun")
            << QByteArray("START0123456789END\r\nSTART01") << true << true;
        QTest::newRow("END without START") << QByteArray("0123END") << false << false;
    }
    void transferUnderWay()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, underWay);
        QFETCH(bool, underWayInOneRead);
        ReceiveFraming byteByByte;
        for (const char c : line) {
            byteByByte.receive(std::string_view(&c, 1));
        }
        QCOMPARE(byteByByte.transferUnderWay(), underWay);
        ReceiveFraming oneRead;
        oneRead.receive(std::string_view(line.constData(), size_t(line.size())));
        QCOMPARE(oneRead.transferUnderWay(), underWayInOneRead);
        byteByByte.startOver();
        QVERIFY(!byteByByte.transferUnderWay());
    }

    void emptyReadStoresAZeroByte()
    {
        ReceiveFraming framing;
        feedByteByByte(framing, "STARTab");
        QVERIFY(!framing.receive(std::string_view()));
        QCOMPARE(framing.pendingCount(), 3);
        const Blocks blocks = feedByteByByte(framing, "cEND");
        QCOMPARE(blocks.contents.at(0), std::string("ab\0c", 4));
        // An empty read adds nothing to the received text, so it cannot complete a marker.
        feedByteByByte(framing, "EN");
        QVERIFY(!framing.receive(std::string_view()));
        QVERIFY(framing.receive("D"));
        QCOMPARE(framing.blockLength(), 1); // "E", "N", the zero byte, "D" less three
    }

    void readsOfSeveralCharacters()
    {
        // A read of several characters keeps only its first byte, but all of it counts for the
        // markers; "START" anywhere in it wins over "END" anywhere in it.
        ReceiveFraming framing;
        QVERIFY(!framing.receive("ENDSTART"));
        QCOMPARE(framing.pendingCount(), 0);
        QVERIFY(!framing.receive("xyz"));
        QVERIFY(!framing.receive("ab"));
        QVERIFY(framing.receive("cEND"));
        QCOMPARE(framing.blockLength(), 0); // three bytes stored, less three
        QCOMPARE(std::string(reinterpret_cast<const char *>(framing.blockData()), 3),
                 std::string("xac"));
        // A marker may straddle two reads.
        QVERIFY(!framing.receive("qqST"));
        QVERIFY(!framing.receive("ARTz"));
        QCOMPARE(framing.pendingCount(), 0);
    }

    void overlongBlockIsRejectedWhole()
    {
        // However long the block, only the buffer is kept, and the length still tells the truth.
        ReceiveFraming framing;
        const Blocks blocks = feedByteByByte(framing, "START" + payload(100000) + "END");
        QCOMPARE(blocks.lengths, std::vector<std::int64_t>{100000});

        ReceivePath path;
        CountingLog log;
        // 256 + 16 bytes: a header counting records, all slots well formed, still too long.
        std::string block(16, '\0');
        block[4] = 14;
        block += std::string(256, '\x12');
        path.feed("START" + block + "END", log);
        QCOMPARE(log.lines, 0);
        QCOMPARE(path.counters().of(BlockVerdict::TooLong), std::uint64_t{1});
        QCOMPARE(path.lastBlockLength(), 272);
    }

    void countersTellWhatHappened()
    {
        ReceivePath path;
        CountingLog log;
        std::string header(16, '\0');
        header[4] = 1;                                                      // two records
        const std::string stream = "START" + header + payload(32) + "END" + // decoded, 2 lines
                                   "START" + payload(40) + "END" +          // not whole slots
                                   "START" + payload(16) + "END" +          // too short
                                   "START" + payload(304) + "END";          // too long
        path.feed(stream, log);
        const ReceiveCounters &c = path.counters();
        QCOMPARE(c.bytesReceived, stream.size());
        QCOMPARE(c.transfersDecoded(), std::uint64_t{1});
        QCOMPARE(c.linesProduced, std::uint64_t{2});
        QCOMPARE(c.of(BlockVerdict::NotWholeSlots), std::uint64_t{1});
        QCOMPARE(c.of(BlockVerdict::TooShort), std::uint64_t{1});
        QCOMPARE(c.of(BlockVerdict::TooLong), std::uint64_t{1});
        QCOMPARE(describeCounters(c),
                 std::to_string(stream.size()) +
                     " bytes read, 1 transfer decoded, 2 lines, 3 blocks rejected (1 not a whole "
                     "number of 16-byte slots, 1 too long, 1 too short)");
        QCOMPARE(log.lines, 2);
    }
};

QTEST_APPLESS_MAIN(TestFraming)
#include "tst_framing.moc"
