// The archive's chain from outside: a real archive made by the tool, attacked with the sqlite3
// shell (and, for the attack that knows the formula, with the program's own digest), then
// checked by `ostra12-archive verify` with and without a seal printed before the attack.

#include "ArchiveChain.h"
#include "RecordArchive.h"
#include "Sha256.h"
#include "TestFiles.h"
#include "ToolRuns.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace ostra;
using namespace ostra::test;

namespace {

// Three transfers of 15 records imported: records 1-45 are links 1-45, the import's event 46.
void makeArchive(const QString &archive, const QString &folder)
{
    const QString captured = folder + "/capture.bin";
    writeFile(captured, capture(7, 3));
    const Run made = archiveTool(archive, {"import", captured});
    QVERIFY2(made.exitCode == 0, made.err.constData());
}

// The seal as `verify` prints it on its last line: "ok: 46 records and events, seal 46 · …".
QString sealOf(const Run &verified)
{
    const QString text = QString::fromUtf8(verified.out);
    const qsizetype at = text.lastIndexOf(QStringLiteral("seal "));
    return at < 0 ? QString() : text.mid(at + 5).trimmed();
}

// The attacker who knows the formula: changes record `id`'s first reading, then gives it and
// every later link the digest the program would have given them.
void rewriteFrom(const QString &path, qint64 id)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "attacker");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QString("UPDATE records SET first_reading = first_reading + 1000 "
                                   "WHERE id = %1")
                               .arg(id)));
        RecordArchive reader(path);
        QVERIFY(reader.open(ArchiveAccess::Read));
        QByteArray previous = reader.entry(id - 1)->digest;
        std::vector<std::pair<qint64, QByteArray>> records;
        for (qint64 r = id;; ++r) {
            const std::optional<ArchiveEntry> entry = reader.entry(r);
            if (!entry) {
                break;
            }
            previous = chainDigest(previous, recordLinkBytes(*entry, entry->seq));
            records.emplace_back(r, previous);
        }
        std::vector<std::pair<qint64, QByteArray>> events;
        reader.forEachEvent({}, {}, [&](const ArchiveEvent &event) {
            if (event.seq > id) {
                previous = chainDigest(previous, eventLinkBytes(event));
                events.emplace_back(event.id, previous);
            }
        });
        for (const auto &[table, rows] : {std::pair{"records", records}, {"events", events}}) {
            for (const auto &[row, digest] : rows) {
                query.prepare(QString("UPDATE %1 SET digest = ? WHERE id = ?").arg(table));
                query.addBindValue(digest);
                query.addBindValue(row);
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("attacker");
}

QString pdfText(const QString &path)
{
    return QString::fromUtf8(run("pdftotext", {"-layout", path, "-"}).out);
}

} // namespace

class TestChain : public QObject
{
    Q_OBJECT

private slots:
    // The chain's own SHA-256, both ways it is made, against Qt's: lengths about the 55/56- and
    // 64-byte edges of the padding, fed whole and in pieces that cross the blocks.
    void digestsAreSha256_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("piece"); // bytes given a call; 0: all at once
        for (const int length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 187, 1000}) {
            for (const int piece : {0, 1, 7, 32, 64}) {
                QTest::addRow("%d bytes, %d a call", length, piece) << length << piece;
            }
        }
    }
    void digestsAreSha256()
    {
        QFETCH(int, length);
        QFETCH(int, piece);
        QByteArray data(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i) {
            data[i] = char((i * 131 + length * 7) & 0xFF);
        }
        const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        for (const Sha256::Engine engine : {Sha256::Engine::Best, Sha256::Engine::Portable}) {
            Sha256 hash(engine);
            // Twice on one object: result() starts it again.
            for (int round = 0; round < 2; ++round) {
                for (int at = 0; at<length; at += piece> 0 ? piece : length) {
                    hash.addData(QByteArrayView(data).sliced(
                        at, std::min(piece > 0 ? piece : length, length - at)));
                }
                QCOMPARE(hash.result().toHex(), expected.toHex());
            }
        }
        qInfo("the processor's SHA instructions: %s",
              Sha256::processorHasInstructions() ? "used" : "not on this processor");
    }

    // Each attack, checked without a seal and with the seal of the archive before it.
    void attacks_data()
    {
        QTest::addColumn<QString>("sql"); // empty: the attack that recomputes the digests
        QTest::addColumn<QString>("withoutSeal");
        QTest::addColumn<QString>("withSeal");
        QTest::newRow("change a reading")
            << "UPDATE records SET first_reading = first_reading + 100 WHERE id = 10;"
            << "link 10 (record 10): its contents no longer match its digest: it was edited"
            << "link 10 (record 10): its contents no longer match its digest: it was edited";
        QTest::newRow("change a time") << "UPDATE records SET second_time = '23:59' WHERE id = 20;"
                                       << "link 20 (record 20): its contents no longer match"
                                       << "link 20 (record 20): its contents no longer match";
        QTest::newRow("change the arrival")
            << "UPDATE records SET source_id = (SELECT id FROM sources LIMIT 1), received_at = 1 "
               "WHERE id = 21;"
            << "link 21 (record 21)"
            << "link 21 (record 21)";
        // A desk's records passed off as another desk's: each link names the desk it was made at.
        QTest::newRow("rename the desk")
            << "UPDATE desks SET name = 'elsewhere';"
            << "link 1 (record 1): its contents no longer match its digest: it was edited"
            << "link 1 (record 1): its contents no longer match its digest: it was edited";
        QTest::newRow("delete a record") << "DELETE FROM records WHERE id = 15;"
                                         << "link 15 is missing: it was deleted"
                                         << "link 15 is missing: it was deleted";
        // The event after them goes too, so that nothing after the gap shows it.
        QTest::newRow("delete the last 10 records")
            << "DELETE FROM records WHERE id > 35; DELETE FROM events;"
            << "ok: 35 records and events"
            << "but a seal names link 46";
        // The first verify's own event (link 47) is rewritten too.
        QTest::newRow("recompute every later digest")
            << QString() << "ok: 47 records and events"
            << "link 46 does not match its seal: the chain was rewritten";
        QTest::newRow("insert a forged record in the middle")
            << "INSERT INTO records(identity_hash, block_date, first_reading, first_time, "
               "second_reading, second_time, difference, code_a, code_b, identifier, raw, "
               "received_at, source_id, seq, digest) SELECT identity_hash + 1, block_date, "
               "first_reading + 5000, first_time, second_reading, second_time, difference, "
               "code_a, code_b, identifier, raw, received_at, source_id, seq, digest FROM "
               "records WHERE id = 12;"
            << "record 46 has the number of a link already passed (12): it was put in afterwards"
            << "record 46 has the number of a link already passed (12)";
        QTest::newRow("insert a record without a link")
            << "INSERT INTO records(identity_hash, block_date, first_reading, first_time, "
               "second_reading, second_time, difference, code_a, code_b, identifier, raw, "
               "received_at, source_id) SELECT identity_hash + 1, block_date, first_reading, "
               "first_time, second_reading + 7, second_time, difference, code_a, code_b, "
               "identifier, raw, received_at, source_id FROM records WHERE id = 12;"
            << "record 46 has no link: it was put in afterwards"
            << "record 46 has no link: it was put in afterwards";
        // printf prints a fraction, or a number given as text, as the number the link was
        // made of; the value's type shows the edit all the same.
        QTest::newRow("a fraction added to a reading")
            << "UPDATE records SET first_reading = first_reading + 0.99 WHERE id = 25;"
            << "link 25 (record 25): its contents no longer match its digest: it was edited"
            << "link 25 (record 25): its contents no longer match its digest: it was edited";
        QTest::newRow("a reading stored as the bytes of its digits")
            << "UPDATE records SET second_reading = CAST(CAST(second_reading AS TEXT) AS BLOB) "
               "WHERE id = 26;"
            << "link 26 (record 26): its contents no longer match"
            << "link 26 (record 26): its contents no longer match";
        QTest::newRow("a time stored as bytes")
            << "UPDATE records SET first_time = CAST(first_time AS BLOB) WHERE id = 27;"
            << "link 27 (record 27): its contents no longer match"
            << "link 27 (record 27): its contents no longer match";
        QTest::newRow("an event's time stored as a fraction")
            << "UPDATE events SET at = at + 0.5 WHERE id = 1;"
            << "(event 1): its contents no longer match"
            << "(event 1): its contents no longer match";
        QTest::newRow("swap two records' identifiers")
            << "CREATE TEMP TABLE s AS SELECT id, identifier FROM records WHERE id IN (3, 4); "
               "UPDATE records SET identifier = (SELECT identifier FROM s WHERE s.id = 7 - "
               "records.id) WHERE id IN (3, 4);"
            << "link 3 (record 3): its contents no longer match its digest: it was edited\n"
               "link 4 (record 4): its contents no longer match its digest: it was edited"
            << "link 4 (record 4): its contents no longer match";
    }
    void attacks()
    {
        QFETCH(QString, sql);
        QFETCH(QString, withoutSeal);
        QFETCH(QString, withSeal);
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        makeArchive(archive, dir.path());
        const Run before = archiveTool(archive, {"verify"});
        QCOMPARE(before.exitCode, 0);
        QVERIFY2(before.out.startsWith("ok: 46 records and events, seal 46 \xC2\xB7 "),
                 before.out.constData());
        const QString seal = sealOf(before);
        if (QTest::currentDataTag() == QLatin1String("swap two records' identifiers")) {
            RecordArchive reader(archive);
            QVERIFY(reader.open(ArchiveAccess::Read));
            QVERIFY(reader.entry(3)->identifier != reader.entry(4)->identifier);
        }
        if (sql.isEmpty()) {
            rewriteFrom(archive, 10);
        } else {
            const Run attacked = run("sqlite3", {archive, sql});
            QVERIFY2(attacked.exitCode == 0, attacked.err.constData());
        }
        const Run plain = archiveTool(archive, {"verify"});
        QVERIFY2(plain.out.contains(withoutSeal.toUtf8()), plain.out.constData());
        QCOMPARE(plain.exitCode, withoutSeal.startsWith("ok:") ? 0 : 1);
        const Run sealed = archiveTool(archive, {"verify", "--seal", seal});
        QVERIFY2(sealed.out.contains(withSeal.toUtf8()), sealed.out.constData());
        QVERIFY2(sealed.out.contains("not ok:"), sealed.out.constData());
        QCOMPARE(sealed.exitCode, 1);
    }

    // The seal a day report prints, read back from the PDF, is what verify takes; after the
    // chain is rewritten the same paper catches it.
    void dayReportSealOnPaper()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        makeArchive(archive, dir.path());
        const QString pdf = dir.filePath("day.pdf");
        const Run printed = archiveTool(archive, {"day-report", "--pdf", pdf});
        QVERIFY2(printed.exitCode == 0, printed.err.constData());
        const QString text = pdfText(pdf);
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("Seal\\s+(\\S.*?[0-9A-F]{4}(?: [0-9A-F]{4}){3})"))
                .match(text);
        QVERIFY2(found.hasMatch(), qPrintable(text));
        QVERIFY2(
            text.contains(QRegularExpression("Ostra12 1\\.\\d+\\.\\d+, built \\d{4}-\\d\\d-\\d\\d, "
                                             "SHA-256 [0-9A-F]{16}")),
            qPrintable(text));
        const QString seal = found.captured(1);
        const Run ok = archiveTool(archive, {"verify", "--seal", seal});
        QVERIFY2(ok.exitCode == 0, ok.out.constData());
        // The print is an event of its own after the seal it printed, and names it.
        QVERIFY2(ok.out.startsWith("ok: 47 records and events"), ok.out.constData());
        const Run events = archiveTool(archive, {"events"});
        QVERIFY2(
            events.out.contains(("day report (All records) to " + pdf + ", seal " + seal).toUtf8()),
            events.out.constData());
        rewriteFrom(archive, 30);
        const Run caught = archiveTool(archive, {"verify", "--seal", seal});
        QCOMPARE(caught.exitCode, 1);
        QVERIFY2(caught.out.contains("link 46 does not match its seal"), caught.out.constData());
    }

    // A ticket names its record's seal; a ticket of a record edited in the archive, or voided,
    // says so on its face; `show` gives the bytes the record came from.
    void ticketsSayWhatTheyAre()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        makeArchive(archive, dir.path());
        const QString plain = dir.filePath("plain.pdf");
        QCOMPARE(archiveTool(archive, {"ticket", "5", "--pdf", plain}).exitCode, 0);
        QString text = pdfText(plain);
        QVERIFY2(text.contains(QRegularExpression("Seal\\s+5 \u00B7 [0-9A-F]{4} ")),
                 qPrintable(text));
        QVERIFY(!text.contains("NOT VERIFIED") && !text.contains("VOID"));

        QCOMPARE(run("sqlite3", {archive, "UPDATE records SET code_a = 99 WHERE id = 5;"}).exitCode,
                 0);
        const QString edited = dir.filePath("edited.pdf");
        const Run ticket = archiveTool(archive, {"ticket", "5", "--pdf", edited});
        QCOMPARE(ticket.exitCode, 0);
        QVERIFY(ticket.err.contains("does not match its link"));
        QVERIFY2(pdfText(edited).contains("NOT VERIFIED"), qPrintable(pdfText(edited)));

        const Run voided = archiveTool(archive, {"void", "6", "--reason", "weighed twice"});
        QVERIFY2(voided.exitCode == 0, voided.err.constData());
        QCOMPARE(archiveTool(archive, {"void", "6", "--reason", "again"}).exitCode, 1);
        const QString voidTicket = dir.filePath("void.pdf");
        QCOMPARE(archiveTool(archive, {"ticket", "6", "--pdf", voidTicket}).exitCode, 0);
        QVERIFY(pdfText(voidTicket).contains("VOID: weighed twice"));
        const Run shown = archiveTool(archive, {"show", "6"});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out.contains("void       weighed twice"), shown.out.constData());
        // A capture's record: the header's date (1391/05/12) and the record's 16 bytes.
        // 1391 = 0x056F.
        QVERIFY2(QRegularExpression("bytes +05 6f 05 0c \\| ([0-9a-f]{2} ){15}[0-9a-f]{2}\\n")
                     .match(QString::fromUtf8(shown.out))
                     .hasMatch(),
                 shown.out.constData());
        // The CSV's last column says why a record is void, quoted as any field; the others
        // are empty there.
        QCOMPARE(archiveTool(archive, {"void", "7", "--reason", "scale fault, \"A\""}).exitCode, 0);
        const Run csv = archiveTool(archive, {"export", "--csv", "-"});
        QVERIFY(csv.out.contains("\r\n6,") && csv.out.contains("\r\n8,"));
        const auto lineOf = [&](const QByteArray &id) {
            const qsizetype at = csv.out.indexOf("\r\n" + id + ",") + 2;
            return csv.out.mid(at, csv.out.indexOf("\r\n", at) - at);
        };
        // (then the desk's name, the last column)
        const QByteArray desk = "," + QSysInfo::machineHostName().toUtf8();
        QVERIFY2(lineOf("6").endsWith(",weighed twice" + desk), lineOf("6").constData());
        QVERIFY2(lineOf("7").endsWith(",\"scale fault, \"\"A\"\"\"" + desk),
                 lineOf("7").constData());
        QVERIFY2(lineOf("8").endsWith("," + desk), lineOf("8").constData());
        const Run events = archiveTool(archive, {"events"});
        QVERIFY2(events.out.contains("ticket (A6) to " + edited.toUtf8() +
                                     ", copy 1, marked: NOT VERIFIED"),
                 events.out.constData());
        QVERIFY2(events.out.contains("import") && events.out.contains("void") &&
                     events.out.contains("weighed twice (record 6)"),
                 events.out.constData());
        // The void is a link like any other: the chain still holds but for record 5.
        const Run verified = archiveTool(archive, {"verify"});
        QVERIFY2(verified.out.startsWith("link 5 (record 5)"), verified.out.constData());
    }

    // Records added in batches that hold records the archive has, with events between them:
    // the links stay one unbroken chain.
    void linksAcrossRepeatsAndEvents()
    {
        QTemporaryDir dir;
        RecordArchive archive(dir.filePath("archive.sqlite"));
        QVERIFY(archive.open());
        std::vector<ArchiveEntry> entries;
        for (int i = 0; i < 30; ++i) {
            ArchiveEntry entry;
            entry.blockDate = 1391005012;
            entry.firstReading = 10000 + i;
            entry.firstTime = "08:15";
            entry.secondReading = 4000;
            entry.difference = entry.firstReading - entry.secondReading;
            entry.identifier = QString::fromUtf8("12\u0628%1").arg(100 + i);
            entry.raw = QByteArray(20, char(i));
            entry.receivedAtMs = 1700000000000LL + i;
            entry.source = "Com1";
            entries.push_back(entry);
        }
        // A record with no times, and one imported from a saved report: no arrival, and the
        // report's line (Windows-1256) as its bytes.
        entries[3].firstTime.clear();
        entries[3].secondTime.clear();
        const QByteArray line = entries[20].reportLine(12);
        std::optional<ArchiveEntry> imported = entryOfReportLine(line, "old report, 1391.txt");
        QVERIFY(imported);
        QCOMPARE(imported->raw, line);
        entries[20] = *imported;
        const std::vector<ArchiveEntry> firstHalf(entries.begin(), entries.begin() + 15);
        QCOMPARE(archive.add(firstHalf), std::optional<int>(0));
        ArchiveEvent saved;
        saved.kind = "save";
        saved.detail = "report.txt: 15 lines";
        QVERIFY(archive.addEvent(saved));
        // All of them again: the first 15 are there, the rest new and linked after the event.
        QCOMPARE(archive.add(entries), std::optional<int>(15));
        const std::optional<Seal> head = archive.head();
        QVERIFY(head);
        QCOMPARE(head->seq, qint64(31));
        QCOMPARE(archive.entry(16)->seq, qint64(17));
        ChainReport report;
        QVERIFY(archive.verify({*head}, report));
        QVERIFY2(report.ok(), qPrintable(chainReportLines(report).join('\n')));
        QCOMPARE(report.records, qint64(30));
        QCOMPARE(report.events, qint64(1));
        QCOMPARE(chainReportLines(report).last(),
                 QString("ok: 31 records and events, seal %1").arg(head->text()));
    }

    void sealsAsWrittenAndTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seq");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("argument") << "41873:3F9A07C211B8E4D0" << qint64(41873)
                                  << QByteArray("3f9a07c211b8e4d0");
        QTest::newRow("as printed") << "Seal 41 873 \u00B7 3F9A 07C2 11B8 E4D0" << qint64(41873)
                                    << QByteArray("3f9a07c211b8e4d0");
        QTest::newRow("without the word") << "41 873 \u00B7 3f9a 07c2 11b8 e4d0" << qint64(41873)
                                          << QByteArray("3f9a07c211b8e4d0");
        QTest::newRow("Persian digits") << "\u06F4\u06F1\u06F8\u06F7\u06F3:3F9A07C211B8E4D0"
                                        << qint64(41873) << QByteArray("3f9a07c211b8e4d0");
        QTest::newRow("no digest") << "41873:" << qint64(0) << QByteArray();
        QTest::newRow("odd hex") << "41873:3F9A07C211B8E4D" << qint64(0) << QByteArray();
        QTest::newRow("not hex") << "41873:3F9A07C211B8E4DZ" << qint64(0) << QByteArray();
        QTest::newRow("link 0") << "0:3F9A07C211B8E4D0" << qint64(0) << QByteArray();
    }
    void sealsAsWrittenAndTyped()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seq);
        QFETCH(QByteArray, hex);
        const std::optional<Seal> seal = parseSeal(text);
        QCOMPARE(seal.has_value(), seq > 0);
        if (seal) {
            QCOMPARE(seal->seq, seq);
            QCOMPARE(seal->digest.toHex(), hex);
            const Seal whole{seq, QByteArray::fromHex(hex + "00ff")};
            QCOMPARE(whole.text(), QString("41 873 \u00B7 3F9A 07C2 11B8 E4D0"));
        }
    }

    // Both programs name themselves with the SHA-256 of their own file.
    void versionsNameTheirFiles_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("ostra12") << QString(OSTRA12_APP);
        QTest::newRow("ostra12-archive") << QString(OSTRA12_ARCHIVE_TOOL);
        // The listener, which ostra12-decode hands its command lines to, names itself as that.
        QTest::newRow("ostra12-listen")
            << QFileInfo(QString(OSTRA12_DECODE_TOOL)).absolutePath() + "/ostra12-listen";
    }
    void versionsNameTheirFiles()
    {
        QFETCH(QString, program);
        QFile file(program);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray digest =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toUpper();
        const Run version = run(program, {"--version"});
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(QRegularExpression("^ostra12(-archive|-decode)? \\d+\\.\\d+\\.\\d+, built "
                                    "\\d{4}-\\d\\d-\\d\\d, SHA-256 [0-9A-F]{16}\\n$")
                     .match(QString::fromUtf8(version.out))
                     .hasMatch(),
                 version.out.constData());
        QVERIFY2(version.out.contains(digest.left(16)), version.out.constData());
    }
};

QTEST_MAIN(TestChain)
#include "tst_chain.moc"
