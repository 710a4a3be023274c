// The archive on a real SQLite file: what a record becomes in it and in its CSV, that a weighing
// is kept once however often it comes, totals and filters, and a damaged file kept aside.

#include "ArchiveChain.h"
#include "ArchiveExport.h"
#include "ArchiveFiles.h"
#include "RecordArchive.h"
#include "TestFiles.h"
#include "WorkedExample.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ostra;
using namespace ostra::test;

namespace {

// The fields of a CSV line, quotes taken off (enough for the lines these tests write).
QStringList csvFields(const QByteArray &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    const QString text = QString::fromUtf8(line);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QList<QByteArray> csvLines(const QString &path)
{
    QList<QByteArray> lines = readAll(path).split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    for (QByteArray &line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return lines;
}

std::vector<ArchiveEntry> entriesOf(const std::vector<Record> &records,
                                    const QString &port = "Com1")
{
    std::vector<ArchiveEntry> entries;
    for (const Record &record : records) {
        entries.push_back(entryOf(record, 1700000000000LL, port));
    }
    return entries;
}

} // namespace

class TestArchive : public QObject
{
    Q_OBJECT

private slots:
    // A record from the line, archived and exported as CSV: each field as the report's column
    // shows it, the edge cases of the device's bytes included.
    void recordAsCsv_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QStringList>("fields"); // date .. identifier, as the CSV has them
        const QByteArray r = kExampleRecord;
        const QByteArray h = kExampleHeader;
        const QString beh = QStringLiteral("\u0628");
        QTest::newRow("worked example")
            << h << r
            << QStringList{"1391/05/12", "2012-08-02", "12340", "08:15", "4500",
                           "09:40",      "7840",       "7",     "12",    "12" + beh + "345"};
        QTest::newRow("no first reading: no time, no difference")
            << h << withByte(r, 3, 0xFF)
            << QStringList{"1391/05/12", "2012-08-02", "0", "",   "4500",
                           "09:40",      "0",          "7", "12", "12" + beh + "345"};
        QTest::newRow("no second time")
            << h << withByte(r, 11, 0x3F)
            << QStringList{"1391/05/12", "2012-08-02", "12340", "08:15", "4500",
                           "",           "7840",       "7",     "12",    "12" + beh + "345"};
        QTest::newRow("seven-digit reading")
            << h << withByte(r, 3, 0xA0)
            << QStringList{"1391/05/12", "2012-08-02", "1002340", "08:15", "4500",
                           "09:40",      "997840",     "7",       "12",    "12" + beh + "345"};
        QTest::newRow("a minute nibble above 9")
            << h << withByte(r, 10, 0x5A)
            << QStringList{"1391/05/12", "2012-08-02", "12340", "08:510", "4500",
                           "09:40",      "7840",       "7",     "12",     "12" + beh + "345"};
        QTest::newRow("identifier nibbles above 9")
            << h << withByte(withByte(r, 0, 0xA1), 2, 0xBC)
            << QStringList{"1391/05/12", "2012-08-02", "12340", "08:15", "4500",
                           "09:40",      "7840",       "7",     "12",    ":1" + beh + "3;<"};
        QTest::newRow("an identifier without a letter")
            << h << withByte(r, 1, 0x03)
            << QStringList{"1391/05/12", "2012-08-02", "12340", "08:15", "4500",
                           "09:40",      "7840",       "7",     "12",    "12345"};
        QTest::newRow("month 0: no Gregorian date")
            << withByte(h, 2, 0) << r
            << QStringList{"1391/00/12", "",     "12340", "08:15", "4500",
                           "09:40",      "7840", "7",     "12",    "12" + beh + "345"};
        QTest::newRow("day 255") << withByte(h, 3, 255) << r
                                 << QStringList{"1391/05/255", "",
                                                "12340",       "08:15",
                                                "4500",        "09:40",
                                                "7840",        "7",
                                                "12",          "12" + beh + "345"};
        QTest::newRow("year 0") << withByte(withByte(h, 0, 0), 1, 0) << r
                                << QStringList{
                                       "0000/05/12", "",     "12340", "08:15", "4500",
                                       "09:40",      "7840", "7",     "12",    "12" + beh + "345"};
    }
    void recordAsCsv()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, slot);
        QFETCH(QStringList, fields);
        QTemporaryDir dir;
        RecordArchive archive(dir.filePath("archive.sqlite"));
        archive.setDesk("scale 1, north");
        QVERIFY2(archive.open(), qPrintable(archive.problem()));
        const std::vector<Record> records = recordsOf({slot}, header);
        QCOMPARE(records.size(), size_t{1});
        QCOMPARE(archive.add(entriesOf(records)), std::optional<int>(0));

        const QString csv = dir.filePath("out.csv");
        QVERIFY(exportCsv(archive, {}, csv).problem.isEmpty());
        QVERIFY(readAll(csv).startsWith("\xEF\xBB\xBF" + csvHeader() + "\r\n"));
        const QList<QByteArray> lines = csvLines(csv);
        QCOMPARE(lines.size(), 2);
        const QStringList got = csvFields(lines[1]);
        QCOMPARE(got.size(), 15);
        QCOMPARE(got[0], QStringLiteral("1"));
        QCOMPARE(got[13], QString());                        // in force, not void
        QCOMPARE(got[14], QStringLiteral("scale 1, north")); // the desk, quoted as any field
        QCOMPARE(got.mid(1, 10), fields);
        QVERIFY2(got[11].startsWith(
                     QDateTime::fromSecsSinceEpoch(1700000000).toString("yyyy-MM-ddTHH:mm:ss")),
                 qPrintable(got[11])); // local time, with its offset after it
        QCOMPARE(got[12], QStringLiteral("Com1"));

        // The report form of what was archived is the line the report gave.
        QByteArray report;
        archive.forEach({}, [&](const ArchiveEntry &entry) { report = entry.reportLine(1); });
        QCOMPARE(report, QByteArray::fromStdString(formatReportLine(records[0], 1)));
    }

    // The same weighing from the line, again from the line, and from a saved report's line:
    // stored once, and each later arrival is counted as already archived.
    void aWeighingIsKeptOnce()
    {
        QTemporaryDir dir;
        RecordArchive archive(dir.filePath("archive.sqlite"));
        QVERIFY(archive.open());
        const std::vector<Record> records =
            recordsOf({kExampleRecord, withByte(kExampleRecord, 13, 0x08),
                       withByte(kExampleRecord, 3, 0xFF)});
        QCOMPARE(archive.add(entriesOf(records)), std::optional<int>(0));
        QCOMPARE(archive.add(entriesOf(records, "Com2")), std::optional<int>(3));
        std::vector<ArchiveEntry> fromReport;
        for (const Record &record : records) {
            const std::optional<ArchiveEntry> entry =
                entryOfReportLine(QByteArray::fromStdString(formatReportLine(record, 42)), "r.txt");
            QVERIFY(entry.has_value());
            fromReport.push_back(*entry);
        }
        QCOMPARE(archive.add(fromReport), std::optional<int>(3));
        QCOMPARE(archive.count({}), std::optional<qint64>(3));
        // A different weighing is not taken for one already there.
        QCOMPARE(archive.add(entriesOf(recordsOf({withByte(kExampleRecord, 15, 0x13)}))),
                 std::optional<int>(0));
        QCOMPARE(archive.count({}), std::optional<qint64>(4));
    }

    // Records go to SQLite in batches: every field comes back as it went, whatever the length of
    // the identifier beside it or whether raw bytes came with it, in the order they came; the
    // same weighing twice in one batch, or in two, is kept once.
    void batchesKeepEveryField()
    {
        QTemporaryDir dir;
        RecordArchive archive(dir.filePath("archive.sqlite"));
        QVERIFY(archive.open());
        const ArchiveEntry model = entriesOf(recordsOf({kExampleRecord})).front();
        std::vector<ArchiveEntry> entries;
        for (int i = 0; i < 2500; ++i) {
            ArchiveEntry e = model;
            e.firstReading = i;
            e.identifier = QString(i % 40, QChar(u'\u0628')) + QString::number(i);
            e.raw = i % 3 == 0 ? QByteArray() : QByteArray(16, char(i));
            entries.push_back(e);
        }
        entries.push_back(entries[1700]);                 // in a later batch
        entries.insert(entries.begin() + 10, entries[9]); // in the same batch
        QCOMPARE(archive.add(entries), std::optional<int>(2));
        std::vector<ArchiveEntry> back;
        QVERIFY(archive.forEach({}, [&](const ArchiveEntry &e) { back.push_back(e); }));
        QCOMPARE(back.size(), size_t(2500));
        for (int i = 0; i < 2500; ++i) {
            const ArchiveEntry &e = back[size_t(i)];
            QCOMPARE(e.firstReading, i);
            QCOMPARE(e.identifier, QString(i % 40, QChar(u'\u0628')) + QString::number(i));
            QCOMPARE(e.raw, i % 3 == 0 ? QByteArray() : QByteArray(16, char(i)));
            QCOMPARE(e.secondReading, model.secondReading);
            QCOMPARE(e.firstTime, model.firstTime);
            QCOMPARE(e.source, model.source);
        }
    }

    // Totals and filters over a few days, identifiers and codes.
    void totalsAndFilters()
    {
        QTemporaryDir dir;
        RecordArchive archive(dir.filePath("archive.sqlite"));
        QVERIFY(archive.open());
        const QByteArray r = kExampleRecord;
        QByteArray nextDay = kExampleHeader;
        nextDay[3] = 13;
        archive.add(entriesOf(recordsOf({r, withByte(r, 0, 0x77)})));
        archive.add(entriesOf(recordsOf({withByte(r, 13, 0x01)}, nextDay)));

        const std::optional<std::vector<ArchiveTotals>> byDay = archive.totals(TotalsBy::Day, {});
        QVERIFY(byDay.has_value());
        QCOMPARE(byDay->size(), size_t{3});
        QCOMPARE((*byDay)[0].group, QStringLiteral("1391/05/12"));
        QCOMPARE((*byDay)[0].records, 2);
        QCOMPARE((*byDay)[0].firstReadings, 2 * 12340);
        QCOMPARE((*byDay)[1].group, QStringLiteral("1391/05/13"));
        QCOMPARE((*byDay)[2].group, QString());
        QCOMPARE((*byDay)[2].records, 3);
        QCOMPARE((*byDay)[2].differences, 3 * 7840);
        QCOMPARE((*byDay)[2].secondReadings, 3 * 4500);

        ArchiveFilter oneDay;
        oneDay.from = parseBlockDate("1391/05/13");
        oneDay.to = oneDay.from;
        QCOMPARE(archive.count(oneDay), std::optional<qint64>(1));
        ArchiveFilter identifier;
        identifier.identifierPart = QStringLiteral("77\u0628");
        QCOMPARE(archiveIdentities(archive, identifier).size(), 1);
        ArchiveFilter code;
        code.codeA = 1;
        QCOMPARE(archive.count(code), std::optional<qint64>(1));
        const auto byCode = archive.totals(TotalsBy::CodeA, {});
        QCOMPARE(byCode->size(), size_t{3});
        QCOMPARE((*byCode)[0].group, QStringLiteral("1"));
    }

    // What an operator types with a Persian keyboard finds what the table shows: Persian and
    // Arabic-Indic digits, and the Persian forms of letters the device sends in Arabic form.
    void persianTypingFinds_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("found");
        QTest::newRow("Latin digits") << "12"
                                      << "" << 2;
        QTest::newRow("Persian digits") << QStringLiteral("\u06F1\u06F2") << "" << 2;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << "" << 2;
        QTest::newRow("Farsi Yeh for the device's Yeh")
            << QStringLiteral("\u06F1\u06F2\u06CC") << "" << 1;
        QTest::newRow("Keheh for the device's Kaf") << QStringLiteral("\u06A9\u06F3") << "" << 1;
        // Windows-1256 has Keheh too (0x98): stored as it came, it is found by either form, and
        // by digits beside it.
        QTest::newRow("Kaf for a stored Keheh") << QStringLiteral("\u0643\u06F9") << "" << 1;
        QTest::newRow("Keheh for a stored Keheh") << QStringLiteral("\u06A9\u06F9") << "" << 1;
        QTest::newRow("digits beside a stored Keheh") << "88"
                                                      << "" << 1;
        QTest::newRow("a date in Persian digits")
            << "" << QStringLiteral("\u06F1\u06F3\u06F9\u06F1/\u06F0\u06F5/\u06F1\u06F3") << 1;
    }
    void persianTypingFinds()
    {
        QFETCH(QString, part);
        QFETCH(QString, from);
        QFETCH(int, found);
        QTemporaryDir dir;
        RecordArchive archive(dir.filePath("archive.sqlite"));
        QVERIFY(archive.open());
        const ArchiveEntry example = entriesOf(recordsOf({kExampleRecord})).front();
        std::vector<ArchiveEntry> entries(4, example);
        entries[0].identifier = QStringLiteral("12\u064A345"); // Yeh, as Windows-1256 has it
        entries[1].identifier = QStringLiteral("12\u0628346");
        entries[2].identifier = QStringLiteral("77\u06433") + "45"; // Kaf
        entries[2].blockDate = 1391005013;
        entries[3].identifier = QStringLiteral("88\u06A9") + "900"; // Keheh
        entries[3].blockDate = 1391005014;
        QCOMPARE(archive.add(entries), std::optional<int>(0));
        ArchiveFilter filter;
        filter.identifierPart = part;
        if (!from.isEmpty()) {
            filter.from = parseBlockDate(from);
            QVERIFY(filter.from.has_value());
            filter.to = filter.from;
        }
        QCOMPARE(archive.count(filter), std::optional<qint64>(found));
        // What is stored is as it came.
        QCOMPARE(archive.entry(1)->identifier, QStringLiteral("12\u064A345"));
    }

    // What opening does with each kind of file: only a program about to write records makes an
    // archive or sets a damaged one aside, and only at its own place or on a file marked as
    // ours; everything else is refused, byte for byte as it was, with a message saying what it is.
    void openTellsWhatAFileIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("atDefault");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<QString>("said");
        const int keep = int(ArchiveAccess::Keep);
        const int read = int(ArchiveAccess::Read);
        const int use = int(ArchiveAccess::Use);
        QTest::newRow("garbage named by the operator")
            << "garbage" << keep << false << false << false << "is not an Ostra12 archive";
        QTest::newRow("garbage at the archive's own place")
            << "garbage" << keep << true << true << true << "";
        QTest::newRow("a saved report, read")
            << "report" << read << false << false << false << "is not an Ostra12 archive";
        QTest::newRow("a saved report, used for a ticket")
            << "report" << use << false << false << false << "is not an Ostra12 archive";
        QTest::newRow("another program's database")
            << "other" << keep << false << false << false << "another program's database";
        QTest::newRow("another program's database, read")
            << "other" << read << false << false << false << "another program's database";
        QTest::newRow("another program's database at the archive's own place")
            << "other" << keep << true << true << true << "";
        QTest::newRow("a newer layout") << "newer" << keep << true << false << false
                                        << "written by a newer Ostra12 (layout 99)";
        QTest::newRow("a newer layout, read") << "newer" << read << false << false << false
                                              << "written by a newer Ostra12 (layout 99)";
        QTest::newRow("missing, read")
            << "missing" << read << false << false << false << "there is no archive at";
        QTest::newRow("missing, kept") << "missing" << keep << false << true << false << "";
        QTest::newRow("a damaged archive of ours")
            << "damaged" << keep << false << true << true << "";
        QTest::newRow("a damaged archive of ours, read")
            << "damaged" << read << false << false << false << "is damaged";
        QTest::newRow("a folder named by the operator")
            << "folder" << keep << false << false << false << "is a folder";
        QTest::newRow("an empty file, read")
            << "empty" << read << false << false << false << "is empty";
    }
    void openTellsWhatAFileIs()
    {
        QFETCH(QString, kind);
        QFETCH(int, access);
        QFETCH(bool, atDefault);
        QFETCH(bool, opens);
        QFETCH(bool, setAside);
        QFETCH(QString, said);
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        QStandardPaths::setTestModeEnabled(true); // Windows: not the real %LOCALAPPDATA%
        const QString path =
            atDefault ? RecordArchive::defaultPath() : dir.filePath("mine/archive.sqlite");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        const auto sql = [&](const QStringList &statements) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "maker");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery query(db);
                for (const QString &statement : statements) {
                    QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase("maker");
        };
        if (kind == "garbage") {
            writeFile(path, QByteArray("not a database at all ").repeated(500));
        } else if (kind == "report") {
            writeFile(path, exampleLineBytes(1) + "\r\n");
        } else if (kind == "other") {
            sql({"CREATE TABLE accounts(id INTEGER PRIMARY KEY, owner TEXT)",
                 "INSERT INTO accounts(owner) VALUES('someone')", "PRAGMA user_version = 1"});
        } else if (kind == "newer") {
            sql({"CREATE TABLE records(id INTEGER PRIMARY KEY)",
                 "CREATE TABLE sources(id INTEGER PRIMARY KEY)", "PRAGMA user_version = 99"});
        } else if (kind == "damaged") {
            {
                RecordArchive archive(path);
                QVERIFY(archive.open());
                QCOMPARE(archive.add(entriesOf(recordsOf({kExampleRecord}))),
                         std::optional<int>(0));
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(100)); // the header (and our mark in it) stays; the rest is lost
            file.write(QByteArray(8000, '\x5a'));
            file.close();
            QFile::remove(path + "-wal");
            QFile::remove(path + "-shm");
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path + "/inside"));
        } else if (kind == "empty") {
            writeFile(path, QByteArray());
        }
        const QByteArray before = QFileInfo(path).isFile() ? readAll(path) : QByteArray();
        const QStringList around =
            QDir(QFileInfo(path).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

        RecordArchive archive(path);
        QCOMPARE(archive.open(ArchiveAccess(access)), opens);
        QVERIFY2(archive.problem().contains(said), qPrintable(archive.problem()));
        QCOMPARE(!archive.keptAside().isEmpty(), setAside);
        if (setAside) {
            QVERIFY(QFileInfo(archive.keptAside()).fileName().startsWith("archive-"));
            QVERIFY(archive.keptAside().endsWith(".damaged.sqlite"));
            QCOMPARE(readAll(archive.keptAside()), before);
            // The new archive's chain begins by naming the file it follows.
            QStringList first;
            QVERIFY(archive.forEachEvent({}, {}, [&](const ArchiveEvent &event) {
                first << event.kind + ": " + event.detail;
            }));
            QCOMPARE(first.size(), 1);
            QVERIFY2(first[0].startsWith("kept-aside: a new archive was started") &&
                         first[0].contains(QDir::toNativeSeparators(archive.keptAside())),
                     qPrintable(first[0]));
        }
        if (opens && ArchiveAccess(access) == ArchiveAccess::Keep) {
            QCOMPARE(archive.add(entriesOf(recordsOf({kExampleRecord}))), std::optional<int>(0));
            QCOMPARE(integrityOf(path), QStringLiteral("ok"));
        }
        if (!opens) {
            // Not a byte changed, nothing made beside it, nothing moved.
            QCOMPARE(QDir(QFileInfo(path).absolutePath())
                         .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                     around);
            if (kind == "folder") {
                QVERIFY(QFileInfo(path + "/inside").isDir());
            } else if (kind != "missing") {
                QCOMPARE(readAll(path), before);
            }
        }
        if (atDefault) {
            QFile::remove(path);
            QFile::remove(archive.keptAside());
        }
    }

    // A layout whose step was cut short by an older build (version 2 without its table): a
    // program that writes records mends it; a reader says what is missing and changes nothing.
    void aLayoutCutShortIsMended()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        {
            RecordArchive archive(path);
            QVERIFY(archive.open());
            QCOMPARE(archive.add(entriesOf(recordsOf({kExampleRecord}))), std::optional<int>(0));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cut");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("DROP TABLE printed"));
            db.close();
        }
        QSqlDatabase::removeDatabase("cut");
        {
            RecordArchive reader(path);
            QVERIFY(!reader.open(ArchiveAccess::Read));
            QVERIFY2(reader.problem().contains("has no table printed"),
                     qPrintable(reader.problem()));
        }
        RecordArchive archive(path);
        QVERIFY2(archive.open(ArchiveAccess::Use), qPrintable(archive.problem()));
        QCOMPARE(archive.notePrinted(1), std::optional<int>(0));
        QCOMPARE(archive.timesPrinted(1), std::optional<int>(1));
    }

    // An export stopped part-way (Cancel) leaves nothing behind: no new file, and a file of that
    // name exactly as it was.
    void aStoppedExportLeavesNothing_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("CSV, a new file") << true << false;
        QTest::newRow("CSV over an old file") << true << true;
        QTest::newRow("report, a new file") << false << false;
        QTest::newRow("report over an old file") << false << true;
    }
    void aStoppedExportLeavesNothing()
    {
        QFETCH(bool, csv);
        QFETCH(bool, oldFile);
        QTemporaryDir dir;
        RecordArchive archive(dir.filePath("archive.sqlite"));
        QVERIFY(archive.open());
        std::vector<ArchiveEntry> entries;
        for (int i = 0; i < 21000; ++i) {
            ArchiveEntry entry = entriesOf(recordsOf({kExampleRecord})).front();
            entry.firstReading = i; // a weighing of its own
            entries.push_back(entry);
        }
        QVERIFY(archive.add(entries).has_value());
        const QString target = dir.filePath("out.txt");
        if (oldFile) {
            writeFile(target, "an earlier export");
        }
        int told = 0;
        const ExportProgress stopAtTheSecond = [&](qint64) { return ++told < 2; };
        const ExportOutcome outcome = csv ? exportCsv(archive, {}, target, stopAtTheSecond)
                                          : exportReport(archive, {}, target, stopAtTheSecond);
        QVERIFY(outcome.cancelled);
        QCOMPARE(told, 2);
        QVERIFY(outcome.records < 21000);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).contains("out.txt"),
                 oldFile);
        if (oldFile) {
            QCOMPARE(readAll(target), QByteArray("an earlier export"));
        }
        QCOMPARE(QDir(dir.path())
                     .entryList({"out.txt*", ".out.txt*", "*.tmp"}, QDir::Files | QDir::Hidden)
                     .size(),
                 oldFile ? 1 : 0);
        // Not stopped, the same export is whole.
        const ExportOutcome whole =
            csv ? exportCsv(archive, {}, target, [](qint64) { return true; })
                : exportReport(archive, {}, target, [](qint64) { return true; });
        QVERIFY2(whole.problem.isEmpty(), qPrintable(whole.problem));
        QCOMPARE(whole.records, qint64(21000));
    }

    // An archive of the first layout is brought up to date and keeps its records, linked into
    // the chain from where it begins; printing a ticket is remembered, so that the next print is
    // a copy.
    void anOlderLayoutIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "layout1");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            for (const char *sql :
                 {"CREATE TABLE sources(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
                  "CREATE TABLE records(id INTEGER PRIMARY KEY, identity_hash INTEGER NOT NULL, "
                  "block_date INTEGER NOT NULL, first_reading INTEGER NOT NULL, first_time TEXT "
                  "NOT NULL, second_reading INTEGER NOT NULL, second_time TEXT NOT NULL, "
                  "difference INTEGER NOT NULL, code_a INTEGER NOT NULL, code_b INTEGER NOT NULL, "
                  "identifier TEXT NOT NULL, raw BLOB, received_at INTEGER, source_id INTEGER NOT "
                  "NULL REFERENCES sources(id))",
                  "CREATE INDEX records_identity ON records(identity_hash)",
                  "CREATE INDEX records_identifier ON records(identifier)",
                  "CREATE INDEX records_date ON records(block_date)",
                  "INSERT INTO sources(name) VALUES('old.txt')",
                  "INSERT INTO records VALUES(1, 0, 1391005012, 12340, '08:15', 4500, '09:40', "
                  "7840, 7, 12, '12ب345', NULL, NULL, 1)",
                  "PRAGMA user_version = 1"}) {
                QVERIFY2(query.exec(QString::fromUtf8(sql)), qPrintable(query.lastError().text()));
            }
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("layout1");
        // The indexes' columns, as SQLite has them.
        const auto keys = [&](const char *index) {
            QStringList columns;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "keys");
                db.setDatabaseName(path);
                db.open();
                QSqlQuery query(db);
                query.exec(QStringLiteral("PRAGMA index_info(%1)").arg(index));
                while (query.next()) {
                    columns << query.value(2).toString();
                }
            }
            QSqlDatabase::removeDatabase("keys");
            return columns.join(", ");
        };
        {
            RecordArchive reader(path); // a reader changes nothing
            QVERIFY(reader.open(ArchiveAccess::Read));
            QCOMPARE(reader.count({}), std::optional<qint64>(1));
        }
        QCOMPARE(keys("records_identity"), QStringLiteral("identity_hash"));
        RecordArchive archive(path);
        QVERIFY2(archive.open(), qPrintable(archive.problem()));
        // Keyed by date first, as a new archive is: a transfer's index entries stay together.
        QCOMPARE(keys("records_identity"), QStringLiteral("block_date, identity_hash"));
        QCOMPARE(keys("records_identifier"), QStringLiteral("block_date, identifier"));
        QVERIFY(archive.keptAside().isEmpty());
        QCOMPARE(archive.count({}), std::optional<qint64>(1));
        QCOMPARE(archive.entry(1)->reportLine(1), exampleLineBytes(1));
        QCOMPARE(archive.entry(1)->seq, qint64(1));
        ChainReport report;
        QVERIFY(archive.verify({}, report));
        QVERIFY2(report.ok(), qPrintable(chainReportLines(report).join('\n')));
        QCOMPARE(report.records, qint64(1));
        QCOMPARE(report.events, qint64(1)); // where the chain began
        QCOMPARE(archive.notePrinted(1), std::optional<int>(0));
        QCOMPARE(archive.notePrinted(1), std::optional<int>(1));
        RecordArchive again(path);
        QVERIFY(again.open());
        QCOMPARE(again.notePrinted(1), std::optional<int>(2));
        // The old link keeps the bytes it was made of; a record archived now names its desk in
        // its link, and the chain of both kinds holds.
        QVERIFY(!again.entry(1)->linkDesk);
        again.setDesk("scale 2");
        ArchiveEntry added = *again.entry(1);
        added.firstReading += 1;
        QCOMPARE(again.add({added}), std::optional<int>(0));
        QCOMPARE(again.add({added}), std::optional<int>(1)); // found there by the new keys
        const qint64 newest = *again.lastId();
        QCOMPARE(again.entry(newest)->linkDesk, std::optional<QString>("scale 2"));
        QCOMPARE(again.linkHolds(*again.entry(newest)), std::optional<bool>(true));
        QVERIFY(again.verify({}, report));
        QVERIFY2(report.ok(), qPrintable(chainReportLines(report).join('\n')));
        QCOMPARE(report.records, qint64(2));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "version");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("PRAGMA user_version") && query.next());
            QCOMPARE(query.value(0).toInt(), 5);
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("version");
    }

    // Fields a spreadsheet must not split: a file name with a comma and quotes.
    void csvQuotesWhatItMust_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("comma and quotes")
            << "report, \"old\".txt" << QByteArray("\"report, \"\"old\"\".txt\"");
        QTest::newRow("plain") << "Com1" << QByteArray("Com1");
        QTest::newRow("line break") << "a\r\nb" << QByteArray("\"a\r\nb\"");
        QTest::newRow("a lone quote") << "12\"345" << QByteArray("\"12\"\"345\"");
        // A spreadsheet would run these as formulas: a leading apostrophe makes them text.
        QTest::newRow("a formula") << "=cmd|' -C calc'!A0" << QByteArray("'=cmd|' -C calc'!A0");
        QTest::newRow("a plus") << "+1" << QByteArray("'+1");
        QTest::newRow("a minus") << "-1+2" << QByteArray("'-1+2");
        QTest::newRow("an at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
        QTest::newRow("a tab") << "\tx" << QByteArray("'\tx");
        QTest::newRow("a carriage return") << "\rx" << QByteArray("\"'\rx\"");
        QTest::newRow("an equals sign inside") << "12=345" << QByteArray("12=345");
        // Kept whole: SQLite's printf would end it at the NUL.
        QTest::newRow("a NUL byte") << QString::fromUtf8("12\0"
                                                         "345",
                                                         6)
                                    << QByteArray("12\0"
                                                  "345",
                                                  6);
        QTest::newRow("Persian") << QStringLiteral("12\u0628345")
                                 << QByteArray("12\xD8\xA8"
                                               "345");
    }
    // The same quoting whether the program writes the field (a source) or SQLite does (an
    // identifier): the export's line ends in both, quoted alike.
    void csvQuotesWhatItMust()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, field);
        QCOMPARE(csvField(value), field);

        QTemporaryDir dir;
        RecordArchive archive(dir.filePath("archive.sqlite"));
        archive.setDesk(value);
        QVERIFY(archive.open());
        ArchiveEntry entry = entriesOf(recordsOf({kExampleRecord})).front();
        entry.identifier = value;
        entry.source = value;
        entry.receivedAtMs = -1; // imported: no time between the two
        QCOMPARE(archive.add({entry}), std::optional<int>(0));
        const QString csv = dir.filePath("out.csv");
        QVERIFY(exportCsv(archive, {}, csv).problem.isEmpty());
        const QByteArray bytes = readAll(csv);
        // identifier, received (none), source, void (none), desk
        QVERIFY2(bytes.endsWith("," + field + ",," + field + ",," + field + "\r\n"),
                 bytes.constData());
    }

private:
    static QStringList archiveIdentities(RecordArchive &archive, const ArchiveFilter &filter)
    {
        QStringList found;
        archive.forEach(filter, [&](const ArchiveEntry &entry) { found << entry.identifier; });
        return found;
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
