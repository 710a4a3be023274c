#include "RecordArchive.h"

#include "ArchiveChain.h"
#include "ArchiveFilterSql.h"

#include "Language.h"
#include "OutputFile.h"
#include "StandardFolders.h"
#include "Windows1256.h"

#include <QCalendar>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>

namespace ostra {
namespace {

constexpr int kSchemaVersion = 5;

QString zeroPadded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString timeText(bool known, const ReadingTime &time)
{
    if (!known) {
        return QString();
    }
    const auto nibble = [](int value) { return QString::number(value); };
    return nibble(time.hourTens) + nibble(time.hourUnits) + QLatin1Char(':') +
           nibble(time.minuteTens) + nibble(time.minuteUnits);
}

// The columns of an entry (entryOfRow()'s, then the desk its link names), by layout: the
// archive may be read as an older build left it.
constexpr char kColumns[] = "id, block_date, first_reading, first_time, second_reading, "
                            "second_time, difference, code_a, code_b, identifier, raw, "
                            "received_at, (SELECT name FROM sources WHERE sources.id = source_id), "
                            "seq, digest, (SELECT name FROM desks WHERE desks.id = desk_id)";
constexpr char kColumnsBeforeDesks[] =
    "id, block_date, first_reading, first_time, second_reading, second_time, difference, code_a, "
    "code_b, identifier, raw, received_at, (SELECT name FROM sources WHERE sources.id = "
    "source_id), seq, digest, NULL";
constexpr char kColumnsBeforeChain[] =
    "id, block_date, first_reading, first_time, second_reading, second_time, difference, code_a, "
    "code_b, identifier, raw, received_at, (SELECT name FROM sources WHERE sources.id = "
    "source_id), NULL, NULL, NULL";

QLatin1String entryColumns(int layout)
{
    return QLatin1String(layout >= 4   ? kColumns
                         : layout == 3 ? kColumnsBeforeDesks
                                       : kColumnsBeforeChain);
}

// An entry read with entryColumns().
ArchiveEntry storedEntryOfRow(const QSqlQuery &query)
{
    ArchiveEntry entry = entryOfRow(query);
    if (!query.value(15).isNull()) {
        entry.linkDesk = query.value(15).toString();
    }
    return entry;
}

// The write connection's cache (32 MiB) for as long as this lives, on a connection that keeps
// SQLite's own otherwise.
class LargerCacheForAPass
{
public:
    explicit LargerCacheForAPass(QSqlDatabase db) : m_query(db)
    {
        if (m_query.exec(QStringLiteral("PRAGMA cache_size")) && m_query.next()) {
            m_before = m_query.value(0).toLongLong();
            m_query.finish();
            m_query.exec(QStringLiteral("PRAGMA cache_size=-32768"));
        }
    }
    ~LargerCacheForAPass()
    {
        if (m_before) {
            m_query.exec(QStringLiteral("PRAGMA cache_size=%1").arg(*m_before));
        }
    }
    LargerCacheForAPass(const LargerCacheForAPass &) = delete;
    LargerCacheForAPass &operator=(const LargerCacheForAPass &) = delete;

private:
    QSqlQuery m_query;
    std::optional<qint64> m_before;
};

// "WHERE ..." for the filter, with its values bound by name afterwards.
QString whereClause(const ArchiveFilter &filter)
{
    // The letter's Persian and Arabic forms match each other (the stored value is as the
    // device sent it; the part typed is put in the same forms when bound). A part without a
    // letter that has such forms (digits, most often) matches the stored value as it is, where
    // no letter it holds was changed: four replace() calls a record fewer, most of a count's
    // time over every record.
    static const QString inSearchForm = [] {
        QString column = QStringLiteral("identifier");
        for (const LetterForm &letter : kLetterForms) {
            column = QStringLiteral("replace(%1, '%2', '%3')")
                         .arg(column, letter.written, letter.searched);
        }
        return QStringLiteral("instr(%1, :part) > 0").arg(column);
    }();
    return filterWhereClause(filter,
                             holdsLetterWithForms(identifierSearchForm(filter.identifierPart))
                                 ? inSearchForm
                                 : QStringLiteral("instr(identifier, :part) > 0"),
                             QStringLiteral("id"), QStringLiteral(":thisDesk"));
}

// `desk`: the desk whose records these are, which a filter by desk is compared with.
void bindFilter(QSqlQuery &query, const ArchiveFilter &filter, const QString &desk)
{
    bindFilterValues(query, filter, identifierSearchForm(filter.identifierPart));
    if (!filter.desk.isEmpty()) {
        query.bindValue(QStringLiteral(":thisDesk"), desk);
    }
}

} // namespace

void appendDecimal(QByteArray &out, qint64 value, int width)
{
    char digits[24];
    int at = int(sizeof digits);
    const bool negative = value < 0;
    quint64 rest = negative ? quint64(-value) : quint64(value);
    do {
        digits[--at] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (int(sizeof digits) - at < width - int(negative)) {
        digits[--at] = '0';
    }
    if (negative) {
        digits[--at] = '-';
    }
    out.append(digits + at, qsizetype(sizeof digits) - at);
}

// FNV-1a over the fields that make a record's report line, without the line number and the
// difference (archives are indexed by this hash as it always was; an insert compares the
// difference with the other columns).
qint64 identityHash(const ArchiveEntry &entry)
{
    quint64 hash = 14695981039346656037ULL;
    const auto mix = [&](const void *data, size_t size) {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i) {
            hash = (hash ^ bytes[i]) * 1099511628211ULL;
        }
    };
    const qint64 numbers[] = {entry.blockDate, entry.firstReading, entry.secondReading, entry.codeA,
                              entry.codeB};
    mix(numbers, sizeof numbers);
    for (const QString *text : {&entry.firstTime, &entry.secondTime, &entry.identifier}) {
        mix(text->constData(), size_t(text->size()) * sizeof(QChar));
        mix("|", 1);
    }
    return qint64(hash);
}

QString ArchiveEntry::blockDateText() const
{
    return zeroPadded(blockDate / 1000000, 4) + QLatin1Char('/') +
           zeroPadded(blockDate / 1000 % 1000, 2) + QLatin1Char('/') +
           zeroPadded(blockDate % 1000, 2);
}

QString ArchiveEntry::gregorianDate() const
{
    const int year = int(blockDate / 1000000);
    const int month = int(blockDate / 1000 % 1000);
    const int day = int(blockDate % 1000);
    if (year <= 0) {
        return QString();
    }
    const QDate date(year, month, day, QCalendar(QCalendar::System::Jalali));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QByteArray ArchiveEntry::reportLine(qint64 lineNumber) const
{
    // Laid out by the decoder's own formatter. Every character came from Windows-1256, so each
    // has its byte.
    const QByteArray first = firstTime.toLatin1();
    const QByteArray second = secondTime.toLatin1();
    const QByteArray letters = toWindows1256(identifier).value_or(QByteArray());
    ReportFields fields;
    fields.year = blockDate / 1000000;
    fields.month = blockDate / 1000 % 1000;
    fields.day = blockDate % 1000;
    fields.firstReading = firstReading;
    fields.firstTime = std::string_view(first.constData(), size_t(first.size()));
    fields.secondReading = secondReading;
    fields.secondTime = std::string_view(second.constData(), size_t(second.size()));
    fields.difference = difference;
    fields.codeA = codeA;
    fields.codeB = codeB;
    fields.identifier = std::string_view(letters.constData(), size_t(letters.size()));
    return QByteArray::fromStdString(formatReportLine(fields, lineNumber));
}

ArchiveEntry entryOf(const Record &record, qint64 receivedAtMs, const QString &port)
{
    ArchiveEntry entry;
    entry.blockDate = qint64(record.year) * 1000000 + record.month * 1000 + record.day;
    entry.firstReading = record.firstReading;
    entry.firstTime = timeText(record.firstTimeKnown, record.firstTime);
    entry.secondReading = record.secondReading;
    entry.secondTime = timeText(record.secondTimeKnown, record.secondTime);
    entry.difference = record.difference;
    entry.codeA = record.codeA;
    entry.codeB = record.codeB;
    entry.identifier = fromWindows1256(identifierText(record));
    // The block's date as its header brought it, then the record's bytes.
    const char headerDate[4] = {char(record.year >> 8), char(record.year & 0xFF),
                                char(record.month), char(record.day)};
    entry.raw =
        QByteArray(headerDate, 4) +
        QByteArray(reinterpret_cast<const char *>(record.raw.data()), int(record.raw.size()));
    entry.receivedAtMs = receivedAtMs;
    entry.source = port;
    return entry;
}

std::optional<qint64> parseBlockDate(const QString &typed)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4,5})/([0-9]{2,3})/([0-9]{2,3})$"));
    const QString text = latinDigits(typed);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const qint64 year = match.captured(1).toLongLong();
    const qint64 month = match.captured(2).toLongLong();
    const qint64 day = match.captured(3).toLongLong();
    if (year > 65535 || month > 255 || day > 255) {
        return std::nullopt;
    }
    return year * 1000000 + month * 1000 + day;
}

std::optional<ArchiveEntry> entryOfReportLine(const QByteArray &line, const QString &file)
{
    // "00001 1391/05/12 12340 08:15 04500 09:40 07840 007 012 12ب345": the report's columns.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\d{5,} (\\d{4,5}/\\d{2,3}/\\d{2,3}) (\\d{5,7}) (-----|\\d{2,4}:\\d{2,4}) (\\d{5,7}) "
        "(-----|\\d{2,4}:\\d{2,4}) (\\d{5,7}) (\\d{3}) (\\d{3}) "
        "([0-9:;<=>?]{2}[^\\s\\x00-\\x1f\\x7f]?[0-9:;<=>?]{3})$"));
    const QString text = fromWindows1256(std::string_view(line.constData(), size_t(line.size())));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const std::optional<qint64> date = parseBlockDate(match.captured(1));
    if (!date) {
        return std::nullopt;
    }
    ArchiveEntry entry;
    entry.blockDate = *date;
    entry.firstReading = match.captured(2).toInt();
    entry.firstTime = match.captured(3) == QLatin1String("-----") ? QString() : match.captured(3);
    entry.secondReading = match.captured(4).toInt();
    entry.secondTime = match.captured(5) == QLatin1String("-----") ? QString() : match.captured(5);
    entry.difference = match.captured(6).toInt();
    entry.codeA = match.captured(7).toInt();
    entry.codeB = match.captured(8).toInt();
    entry.identifier = match.captured(9);
    entry.raw = line; // what the report said, as it said it
    entry.source = file;
    return entry;
}

RecordArchive::RecordArchive(QString path) : m_path(std::move(path))
{
    static std::atomic<int> made{0};
    m_connection = QStringLiteral("ostra12-archive-%1").arg(++made);
}

RecordArchive::~RecordArchive()
{
    forgetOpenFile();
    forgetStatements();
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString newArchiveIdentity()
{
    QByteArray bits(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bits.data()), 4);
    return QString::fromLatin1(bits.toHex());
}

QString RecordArchive::defaultPath()
{
    return dataFolder() + QStringLiteral("/archive.sqlite");
}

void RecordArchive::setBusyTimeout(int milliseconds)
{
    if (milliseconds == m_busyTimeoutMs) {
        return;
    }
    m_busyTimeoutMs = milliseconds;
    if (m_open) {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
    }
}

std::optional<qint64> RecordArchive::lastId()
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT max(id) FROM records")) || !query.next()) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

bool RecordArchive::isOpen() const
{
    return m_open;
}

namespace {
int sqliteCode(const QSqlError &error);
} // namespace

bool RecordArchive::eventRefusedAsReadOnly() const
{
    constexpr int kReadOnly = 8; // SQLITE_READONLY
    return m_access == ArchiveAccess::Read || sqliteCode(m_lastSqlError) == kReadOnly;
}

namespace {

// "O12A" in the file's header: what tells our archive from another program's SQLite file.
constexpr quint32 kApplicationId = 0x4F313241;
// SQLite's result codes: the database is busy, locked, damaged, or no database.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

int sqliteCode(const QSqlError &error)
{
    // Qt hands on the extended code; the primary code is its low byte.
    return error.nativeErrorCode().toInt() & 0xff;
}

bool meansBusy(const QSqlError &error)
{
    const int code = sqliteCode(error);
    return code == kSqliteBusy || code == kSqliteLocked;
}

// The tables each layout adds, in the order of the steps.
const QStringList &tablesOfLayout(int version)
{
    static const QStringList none;
    static const QStringList first = {QStringLiteral("sources"), QStringLiteral("records")};
    static const QStringList second = {QStringLiteral("printed")};
    static const QStringList third = {QStringLiteral("events")};
    static const QStringList fourth = {QStringLiteral("desks")};
    static const QStringList fifth = {QStringLiteral("identity")};
    return version == 1   ? first
           : version == 2 ? second
           : version == 3 ? third
           : version == 4 ? fourth
           : version == 5 ? fifth
                          : none;
}

} // namespace

// The archives this process has open, by file, and how many times.
QMutex s_openLock;
QHash<QString, int> s_openArchives;

// The file, by its folder's real path (a new file has none of its own yet).
QString archiveKey(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

// With s_openLock held.
bool openInThisProcess(const QString &path)
{
    return s_openArchives.value(archiveKey(path)) > 0;
}

// The file as an SQLite URI for reading only; `immutable`: SQLite takes it that nobody changes
// it, and needs no file beside it.
static QString readOnlyUri(const QString &path, bool immutable)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(immutable ? QStringLiteral("mode=ro&immutable=1") : QStringLiteral("mode=ro"));
    return url.toString(QUrl::FullyEncoded);
}

// What a file holds, found without changing a byte of it.
struct RecordArchive::Probe
{
    enum class Kind
    {
        Missing,
        Folder,
        NotAFile,
        Unreadable,
        Empty,
        NotADatabase,
        Damaged,
        OtherProgram,
        Newer,
        Ours,
        FreshDatabase // an SQLite file with no table yet
    };
    Kind kind = Kind::Missing;
    int version = 0;
    bool stampedOurs = false; // our application_id is in the header
    QString detail;
};

RecordArchive::Probe RecordArchive::probe() const
{
    Probe found;
    const QFileInfo info(m_path);
    if (!info.exists()) {
        found.kind = info.isSymLink() ? Probe::Kind::NotAFile : Probe::Kind::Missing;
        return found;
    }
    if (info.isDir()) {
        found.kind = Probe::Kind::Folder;
        return found;
    }
    if (!info.isFile()) {
        found.kind = Probe::Kind::NotAFile;
        return found;
    }
    if (openInThisProcess(m_path)) {
        // It was taken for ours when it was opened. And it must not be read here: closing any
        // descriptor of the file would drop the locks the open connection holds on it (POSIX
        // locks are the process's), and another program would then take the WAL for unused.
        found.kind = Probe::Kind::Ours;
        found.stampedOurs = true;
        return found;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        found.kind = Probe::Kind::Unreadable;
        found.detail = file.errorString();
        return found;
    }
    const QByteArray header = file.read(100);
    file.close();
    if (header.isEmpty()) {
        found.kind = Probe::Kind::Empty;
        return found;
    }
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        found.kind = Probe::Kind::NotADatabase;
        return found;
    }
    const auto bigEndian = [&](int at) {
        return quint32(quint8(header[at])) << 24 | quint32(quint8(header[at + 1])) << 16 |
               quint32(quint8(header[at + 2])) << 8 | quint32(quint8(header[at + 3]));
    };
    const quint32 applicationId = bigEndian(68);
    found.stampedOurs = applicationId == kApplicationId;
    found.version = int(bigEndian(60));
    if (applicationId != 0 && !found.stampedOurs) {
        found.kind = Probe::Kind::OtherProgram;
        return found;
    }
    if (found.version > kSchemaVersion) {
        found.kind = Probe::Kind::Newer;
        return found;
    }
    if (found.stampedOurs) {
        // Is it sound? Without a WAL beside it, read as a file nobody changes, which makes no
        // file beside it (safe here, where this process has no other connection to it whose
        // locks a close could drop). With a WAL, read with it: the file alone may be a
        // checkpoint cut short, which only looks damaged.
        const bool withWal = QFileInfo::exists(m_path + QStringLiteral("-wal"));
        const QString name = m_connection + QStringLiteral("-probe");
        QSqlError error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(readOnlyUri(m_path, !withWal));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
            QSqlQuery query(db);
            if (!db.open() || !query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                error = query.lastError().isValid() ? query.lastError() : db.lastError();
            }
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        const int code = sqliteCode(error);
        const bool damaged =
            error.isValid() && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
        found.kind = damaged ? Probe::Kind::Damaged : Probe::Kind::Ours;
        found.detail = damaged ? error.text() : QString();
        return found;
    }
    // Not marked: an archive of an older build, a new empty database, or another program's.
    // Told by the tables its schema names. Without a WAL beside it the schema is in the file
    // itself; no SQLite connection is opened for this, since one that reads without locking
    // would, on closing, drop the locks of this process's other connections to the file, and
    // one that locks may leave a WAL and its shared memory beside another program's file.
    QStringList tables;
    if (QFileInfo::exists(m_path + QStringLiteral("-wal"))) {
        const QString name = m_connection + QStringLiteral("-probe");
        QSqlError error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(m_busyTimeoutMs));
            QSqlQuery query(db);
            if (db.open() &&
                query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                while (query.next()) {
                    tables << query.value(0).toString();
                }
            } else {
                error = query.lastError().isValid() ? query.lastError() : db.lastError();
            }
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        const int code = sqliteCode(error);
        if (error.isValid() && (code == kSqliteCorrupt || code == kSqliteNotADatabase)) {
            found.kind = Probe::Kind::Damaged;
            found.detail = error.text();
            return found;
        }
    } else {
        QFile schema(m_path);
        if (schema.open(QIODevice::ReadOnly)) {
            const QByteArray start = schema.read(1 << 20);
            for (const char *table : {"sources", "records", "printed"}) {
                if (start.contains(QByteArray("CREATE TABLE ") + table + '(')) {
                    tables << QString::fromLatin1(table);
                }
            }
            if (tables.isEmpty() && start.contains("CREATE ")) {
                tables << QStringLiteral("(another)");
            }
        }
    }
    const bool ourTables =
        tables.contains(QLatin1String("records")) && tables.contains(QLatin1String("sources"));
    if (tables.isEmpty() && found.version == 0) {
        found.kind = Probe::Kind::FreshDatabase;
    } else if (ourTables) {
        found.kind = Probe::Kind::Ours;
    } else {
        found.kind = Probe::Kind::OtherProgram;
    }
    return found;
}

void RecordArchive::forgetOpenFile()
{
    if (m_openKey.isEmpty()) {
        return;
    }
    const QMutexLocker locker(&s_openLock);
    if (--s_openArchives[m_openKey] <= 0) {
        s_openArchives.remove(m_openKey);
    }
    m_openKey.clear();
}

bool RecordArchive::open(ArchiveAccess access)
{
    m_open = false;
    forgetOpenFile();
    m_access = access;
    forgetStatements();
    // Nothing the program writes for the operator may land on the archive or its companions.
    protectFromOutput(m_path, true);
    const QString shown = QDir::toNativeSeparators(m_path);
    const auto refuse = [&](const QString &why) {
        m_problem = why;
        return false;
    };
    const bool keeping = access == ArchiveAccess::Keep;
    const bool atDefault =
        QFileInfo(m_path).absoluteFilePath() == QFileInfo(defaultPath()).absoluteFilePath();
    // The file is looked at, and then counted as open here, under one lock: a look at its bytes
    // while another thread's connection to it is open would drop that connection's locks.
    QMutexLocker opening(&s_openLock);
    Probe found = probe();
    // Only a program about to write a record sets a file aside, and only one that is ours: at
    // our own place, or marked with our application id.
    const bool maySetAside = keeping && (atDefault || found.stampedOurs);
    const auto setAsideOr = [&](const QString &why) {
        if (!maySetAside) {
            return refuse(why);
        }
        keepAsideAndStartAfresh(why);
        if (m_keptAside.isEmpty()) {
            return refuse(QCoreApplication::translate(
                              "RecordArchive", "%1; it could not be kept aside to start afresh")
                              .arg(why));
        }
        found = Probe();
        return true;
    };
    switch (found.kind) {
    case Probe::Kind::Missing:
        if (!keeping) {
            return refuse(QCoreApplication::translate("RecordArchive", "there is no archive at %1")
                              .arg(shown));
        }
        break;
    case Probe::Kind::Folder:
        if (!setAsideOr(QCoreApplication::translate(
                            "RecordArchive", "%1 is a folder, not an archive; nothing was changed")
                            .arg(shown))) {
            return false;
        }
        break;
    case Probe::Kind::NotAFile:
        if (!setAsideOr(QCoreApplication::translate(
                            "RecordArchive",
                            "%1 is not a regular file, so not an archive; nothing was changed")
                            .arg(shown))) {
            return false;
        }
        break;
    case Probe::Kind::Unreadable:
        return refuse(QCoreApplication::translate("RecordArchive", "cannot read the archive %1: %2")
                          .arg(shown, found.detail));
    case Probe::Kind::Empty:
        if (!keeping) {
            return refuse(
                QCoreApplication::translate("RecordArchive", "%1 is empty: it is not an archive")
                    .arg(shown));
        }
        break;
    case Probe::Kind::NotADatabase:
        if (!setAsideOr(QCoreApplication::translate("RecordArchive",
                                                    "%1 is not an Ostra12 archive (it is not a "
                                                    "database); nothing was changed")
                            .arg(shown))) {
            return false;
        }
        break;
    case Probe::Kind::OtherProgram:
        if (!setAsideOr(QCoreApplication::translate("RecordArchive",
                                                    "%1 is another program's database, not an "
                                                    "Ostra12 archive; nothing was changed")
                            .arg(shown))) {
            return false;
        }
        break;
    case Probe::Kind::Damaged:
        if (!setAsideOr(QCoreApplication::translate(
                            "RecordArchive", "the archive %1 is damaged (%2); it was left as it is")
                            .arg(shown, found.detail))) {
            return false;
        }
        break;
    case Probe::Kind::Newer:
        return refuse(QCoreApplication::translate(
                          "RecordArchive",
                          "the archive was written by a newer Ostra12 (layout %1); it was left "
                          "as it is")
                          .arg(found.version));
    case Probe::Kind::FreshDatabase:
        if (!keeping) {
            return refuse(QCoreApplication::translate(
                              "RecordArchive", "%1 is an empty database, not an Ostra12 archive")
                              .arg(shown));
        }
        break;
    case Probe::Kind::Ours:
        break;
    }
    if (keeping) {
        const QFileInfo info(m_path);
        if (!QDir().mkpath(info.absolutePath())) {
            return refuse(
                QCoreApplication::translate("RecordArchive", "the folder %1 cannot be made")
                    .arg(QDir::toNativeSeparators(info.absolutePath())));
        }
    }
    m_openKey = archiveKey(m_path);
    ++s_openArchives[m_openKey];
    opening.unlock();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!QSqlDatabase::contains(m_connection)) {
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        }
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs);
        if (access == ArchiveAccess::Read) {
            // Read as it is: a backup on read-only media included, where SQLite could not make
            // the WAL's shared-memory file, so the file is taken as one that nobody changes.
            const bool folderWritable = QFileInfo(QFileInfo(m_path).absolutePath()).isWritable();
            db.setDatabaseName(readOnlyUri(m_path, !folderWritable));
            options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
        } else {
            db.setDatabaseName(m_path);
        }
        db.setConnectOptions(options);
        if (!db.open()) {
            forgetOpenFile();
            return refuse(db.lastError().text());
        }
        // Two programs making the same new archive at once: the one that waits tries again.
        QElapsedTimer waited;
        waited.start();
        bool prepared = false;
        while (!(prepared = prepareSchema()) && m_lastSqlError.isValid() &&
               meansBusy(m_lastSqlError) && waited.elapsed() < m_busyTimeoutMs) {
            QThread::msleep(50);
        }
        if (prepared) {
            m_open = true;
            m_problem.clear();
            if (!m_keptAsideWhy.isEmpty() && keeping) {
                noteKeptAside();
            }
            return true;
        }
        db.close();
        const int code = sqliteCode(m_lastSqlError);
        const bool damaged = code == kSqliteCorrupt || code == kSqliteNotADatabase;
        if (attempt == 0 && damaged && maySetAside) {
            keepAsideAndStartAfresh(m_problem);
            if (!m_keptAside.isEmpty()) {
                continue;
            }
        }
        if (damaged) {
            m_problem = QCoreApplication::translate(
                            "RecordArchive", "the archive %1 is damaged (%2); it was left as it is")
                            .arg(shown, m_problem);
        }
        forgetOpenFile();
        return false;
    }
    forgetOpenFile();
    return false;
}

void RecordArchive::keepAsideAndStartAfresh(const QString &why)
{
    m_keptAsideWhy = why;
    forgetStatements();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem = QFileInfo(m_path).absolutePath() +
                         now.toString(QStringLiteral("'/archive-'yyyy-MM-dd-HHmmss"));
    QString aside = stem + QStringLiteral(".damaged.sqlite");
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = stem + QStringLiteral("-%1.damaged.sqlite").arg(n);
    }
    if (QFile::rename(m_path, aside)) {
        m_keptAside = aside;
        // What the damaged file's journal held belongs to it, not to the new archive.
        for (const char *suffix : {"-wal", "-shm"}) {
            QFile::rename(m_path + QLatin1String(suffix), aside + QLatin1String(suffix));
        }
    }
}

bool RecordArchive::prepareSchema()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    m_lastSqlError = QSqlError();
    const auto run = [&](const QString &sql) {
        if (query.exec(sql)) {
            return true;
        }
        m_lastSqlError = query.lastError();
        m_problem = m_lastSqlError.text();
        return false;
    };
    // Nothing is changed before the layout is known to be one this program reads.
    if (!run(QStringLiteral("PRAGMA user_version"))) {
        return false;
    }
    int version = query.next() ? query.value(0).toInt() : 0;
    m_layout = version;
    if (version > kSchemaVersion) {
        m_problem = QCoreApplication::translate(
                        "RecordArchive",
                        "the archive was written by a newer Ostra12 (layout %1); it was left as "
                        "it is")
                        .arg(version);
        return false;
    }
    QStringList tables;
    if (!run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        return false;
    }
    while (query.next()) {
        tables << query.value(0).toString();
    }
    // A layout whose tables are not all there (a step cut short by an older program) is taken
    // from the first step that is missing a table.
    for (int step = 1; step <= version; ++step) {
        for (const QString &table : tablesOfLayout(step)) {
            if (!tables.contains(table)) {
                if (m_access == ArchiveAccess::Read) {
                    m_problem = QCoreApplication::translate(
                                    "RecordArchive",
                                    "the archive says layout %1 but has no table %2; open it "
                                    "once with the window or an import to mend it")
                                    .arg(version)
                                    .arg(table);
                    return false;
                }
                version = std::min(version, step - 1);
            }
        }
    }
    // A cache of 32 MiB: the indexes of a large archive take records in no order, and SQLite's
    // 2 MiB would send most of an import's index updates through the file. A reader keeps
    // SQLite's: its pages are read once, and each page of a larger cache is fresh memory that
    // the system must map and clear (a month's totals took 1.7 times as long with it).
    if ((m_access != ArchiveAccess::Read && !run(QStringLiteral("PRAGMA cache_size=-32768"))) ||
        (m_temporariesInMemory && !run(QStringLiteral("PRAGMA temp_store=MEMORY")))) {
        return false;
    }
    m_layout = version;
    if (m_access == ArchiveAccess::Read) {
        return true;
    }
    if (!run(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !run(QStringLiteral("PRAGMA synchronous=FULL"))) {
        return false;
    }
    // Each step takes the layout one version further in one transaction, its version number
    // with it, so that an old archive is kept and a step is there whole or not at all.
    const auto step = [&](int to, const QStringList &statements,
                          const std::function<bool()> &more = {}) {
        return inOneTransaction([&] {
            for (const QString &statement : statements) {
                if (!run(statement)) {
                    return false;
                }
            }
            return (!more || more()) &&
                   run(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId)) &&
                   run(QStringLiteral("PRAGMA user_version = %1").arg(to));
        });
    };
    if (version < 1 &&
        !step(1,
              {QStringLiteral("CREATE TABLE IF NOT EXISTS sources("
                              "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)"),
               // A record's identity is its report line without the number. A 64-bit hash of
               // its columns (but the difference) is indexed after its date, and an insert
               // compares every column on the rows with the same date and hash: a unique index
               // over the columns would store them all a second time. No time is '' rather
               // than NULL, so that it compares equal. (Both indexes lead by the date; see
               // keyIndexesByDate().)
               QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS records("
                   "id INTEGER PRIMARY KEY, identity_hash INTEGER NOT NULL, "
                   "block_date INTEGER NOT NULL, "
                   "first_reading INTEGER NOT NULL, first_time TEXT NOT NULL, "
                   "second_reading INTEGER NOT NULL, second_time TEXT NOT NULL, "
                   "difference INTEGER NOT NULL, code_a INTEGER NOT NULL, code_b INTEGER NOT NULL, "
                   "identifier TEXT NOT NULL, raw BLOB, received_at INTEGER, "
                   "source_id INTEGER NOT NULL REFERENCES sources(id))"),
               QStringLiteral("CREATE INDEX IF NOT EXISTS records_identity ON "
                              "records(block_date, identity_hash)"),
               QStringLiteral("CREATE INDEX IF NOT EXISTS records_identifier ON "
                              "records(block_date, identifier)"),
               // Block-date order, then arrival (the row id comes with every index entry): what
               // the window and every export read in.
               QStringLiteral("CREATE INDEX IF NOT EXISTS records_date ON records(block_date)")})) {
        return false;
    }
    // Layout 2: which tickets were printed, so that a second print says "Copy".
    if (version < 2 && !step(2, {QStringLiteral("CREATE TABLE IF NOT EXISTS printed("
                                                "record_id INTEGER PRIMARY KEY REFERENCES "
                                                "records(id), times INTEGER NOT NULL)")})) {
        return false;
    }
    // Layout 3: the chain. Every record gets its link; the records an older build stored are
    // linked now, in the order they came, and an event says where the chain began.
    // A step's columns are looked for inside its transaction: another program may be taking the
    // same step at the same moment.
    const auto recordsHave = [&](const QString &column, bool &has) {
        has = false;
        if (!run(QStringLiteral("PRAGMA table_info(records)"))) {
            return false;
        }
        while (query.next()) {
            has = has || query.value(1).toString() == column;
        }
        return true;
    };
    if (version < 3) {
        const auto linkRecords = [&] {
            bool hasSeq = false;
            if (!recordsHave(QStringLiteral("seq"), hasSeq)) {
                return false;
            }
            return (hasSeq ||
                    (run(QStringLiteral("ALTER TABLE records ADD COLUMN seq INTEGER")) &&
                     run(QStringLiteral("ALTER TABLE records ADD COLUMN digest BLOB")))) &&
                   linkUnlinkedRecords();
        };
        m_layout = 3;
        if (!step(3,
                  {QStringLiteral("CREATE TABLE IF NOT EXISTS events("
                                  "id INTEGER PRIMARY KEY, seq INTEGER NOT NULL, "
                                  "at INTEGER NOT NULL, kind TEXT NOT NULL, "
                                  "detail TEXT NOT NULL, record_id INTEGER, "
                                  "digest BLOB NOT NULL)"),
                   QStringLiteral("CREATE INDEX IF NOT EXISTS events_record ON "
                                  "events(record_id) WHERE record_id IS NOT NULL"),
                   QStringLiteral("CREATE INDEX IF NOT EXISTS events_at ON events(at)")},
                  linkRecords)) {
            m_layout = version;
            return false;
        }
    }
    // Layout 4: each record names the desk that archived it, and its link names it too (links
    // made before keep the bytes they were made of).
    if (version < 4) {
        const auto addDeskColumn = [&] {
            bool hasDesk = false;
            if (!recordsHave(QStringLiteral("desk_id"), hasDesk)) {
                return false;
            }
            return hasDesk ||
                   run(QStringLiteral(
                       "ALTER TABLE records ADD COLUMN desk_id INTEGER REFERENCES desks(id)"));
        };
        if (!step(4,
                  {QStringLiteral("CREATE TABLE IF NOT EXISTS desks("
                                  "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)")},
                  addDeskColumn)) {
            return false;
        }
        m_layout = 4;
    }
    // Layout 5: the archive's identity, 128 random bits made with it. The centre keeps one chain
    // per identity, so that a copy of this file, or a new archive under this desk's name, is
    // told from it.
    if (version < 5) {
        const auto makeIdentity = [&] {
            if (!run(QStringLiteral("SELECT count(*) FROM identity")) || !query.next()) {
                return false;
            }
            if (query.value(0).toLongLong() > 0) {
                return true; // another program took the step at the same moment
            }
            query.finish();
            query.prepare(QStringLiteral("INSERT INTO identity(archive, made) VALUES(?, ?)"));
            query.addBindValue(newArchiveIdentity());
            query.addBindValue(QDateTime::currentMSecsSinceEpoch());
            if (!query.exec()) {
                m_lastSqlError = query.lastError();
                m_problem = m_lastSqlError.text();
                return false;
            }
            return true;
        };
        if (!step(5,
                  {QStringLiteral("CREATE TABLE IF NOT EXISTS identity("
                                  "archive TEXT NOT NULL, made INTEGER NOT NULL)")},
                  makeIdentity)) {
            return false;
        }
        m_layout = 5;
    }
    if (!keyIndexesByDate(run, query)) {
        return false;
    }
    if (version == kSchemaVersion) {
        // An archive of an older build, made before it carried our mark: marked now.
        if (!run(QStringLiteral("PRAGMA application_id"))) {
            return false;
        }
        if (query.next() && quint32(query.value(0).toLongLong()) != kApplicationId &&
            !run(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId))) {
            return false;
        }
    }
    return true;
}

bool RecordArchive::keyIndexesByDate(const std::function<bool(const QString &)> &run,
                                     QSqlQuery &query)
{
    // The identity and identifier indexes are led by the block date. The records of a transfer
    // share their date, and a day's records come together: keyed by hash or identifier alone,
    // each record of a transfer went to a page of its own in each index, and in an archive of
    // years those pages are no longer in the cache (archiving a transfer into 100,000 records
    // cost twice what it cost into an empty archive). Archives made before are keyed again once,
    // in one transaction; the layout number stays, for an older build reads either.
    struct Index
    {
        const char *name;
        const char *columns;
    };
    for (const Index &index : {Index{"records_identity", "block_date, identity_hash"},
                               Index{"records_identifier", "block_date, identifier"}}) {
        if (!run(QStringLiteral("PRAGMA index_info(%1)").arg(QLatin1String(index.name)))) {
            return false;
        }
        if (query.next() && query.value(2).toString() == QLatin1String("block_date")) {
            continue;
        }
        if (!inOneTransaction([&] {
                return run(QStringLiteral("DROP INDEX IF EXISTS %1")
                               .arg(QLatin1String(index.name))) &&
                       run(QStringLiteral("CREATE INDEX %1 ON records(%2)")
                               .arg(QLatin1String(index.name), QLatin1String(index.columns)));
            })) {
            return false;
        }
    }
    return true;
}

bool RecordArchive::inOneTransaction(const std::function<bool()> &work)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_lastSqlError = db.lastError();
        m_problem = m_lastSqlError.text();
        return false;
    }
    if (!work()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        m_lastSqlError = db.lastError();
        m_problem = m_lastSqlError.text();
        db.rollback();
        return false;
    }
    return true;
}

void RecordArchive::forgetStatements()
{
    m_findStored.reset();
    m_insertRecords.reset();
    m_insertSource.reset();
    m_insertDesk.reset();
    m_sourceIds.clear();
    m_deskId.reset();
}

bool RecordArchive::prepareAdding()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    m_insertSource = std::make_unique<QSqlQuery>(db);
    m_insertDesk = std::make_unique<QSqlQuery>(db);
    m_insertRecords = std::make_unique<QSqlQuery>(db);
    m_findStored = std::make_unique<QSqlQuery>(db);
    // Records go over a batch at a time as one text of fixed-width fields that SQLite takes
    // apart (a row every :w bytes), their raw bytes and their digests in further values (all
    // read through the parameters: a value joined in as a table would be copied whole for every
    // row): binding a value or running a statement through Qt costs far more than SQLite's
    // substr(), and a statement with twelve binds a record made an import three times slower
    // than the same inserts in C. A row:
    //   hash 20, block date 11, first reading 7, its time 9, second reading 7, its time 9,
    //   difference 7, code A 3, code B 3, received 20 (-1: imported), source 20,
    //   raw offset 10, raw length 4, identifier length 4, the identifier (UTF-8) padded to :w.
    // Row i is link :s + i, its digest the 32 bytes at i * 32 of :dg. The rows go in in the
    // order they stand: SQLite walks a recursive table in the order it makes its rows.
    static const QString rows = QStringLiteral(
        "WITH RECURSIVE "
        "n(i, o) AS (SELECT 0, 1 UNION ALL SELECT i + 1, o + :w FROM n "
        "WHERE o + :w <= length(:f)), "
        "v(i, h, d, fr, ft, sr, st, df, ca, cb, ra, si, idf, rw) AS (SELECT i, "
        "CAST(substr(:f, o, 20) AS INTEGER), CAST(substr(:f, o + 20, 11) AS INTEGER), "
        "CAST(substr(:f, o + 31, 7) AS INTEGER), rtrim(CAST(substr(:f, o + 38, 9) AS "
        "TEXT)), "
        "CAST(substr(:f, o + 47, 7) AS INTEGER), rtrim(CAST(substr(:f, o + 54, 9) AS "
        "TEXT)), "
        "CAST(substr(:f, o + 63, 7) AS INTEGER), CAST(substr(:f, o + 70, 3) AS INTEGER), "
        "CAST(substr(:f, o + 73, 3) AS INTEGER), "
        "NULLIF(CAST(substr(:f, o + 76, 20) AS INTEGER), -1), "
        "CAST(substr(:f, o + 96, 20) AS INTEGER), "
        "CAST(substr(:f, o + 134, CAST(substr(:f, o + 130, 4) AS INTEGER)) AS TEXT), "
        "CASE WHEN CAST(substr(:f, o + 126, 4) AS INTEGER) > 0 THEN "
        "substr(:raw, CAST(substr(:f, o + 116, 10) AS INTEGER) + 1, "
        "CAST(substr(:f, o + 126, 4) AS INTEGER)) END "
        "FROM n) ");
    static const QString stored = QStringLiteral(
        "EXISTS (SELECT 1 FROM records r INDEXED BY records_identity WHERE "
        "r.identity_hash = v.h AND "
        "r.block_date = v.d AND r.first_reading = v.fr AND r.first_time = v.ft AND "
        "r.second_reading = v.sr AND r.second_time = v.st AND r.difference = v.df AND "
        "r.code_a = v.ca AND r.code_b = v.cb AND r.identifier = v.idf)");
    return m_insertSource->prepare(
               QStringLiteral("INSERT INTO sources(name) VALUES(?) "
                              "ON CONFLICT(name) DO UPDATE SET name = excluded.name "
                              "RETURNING id")) &&
           m_insertDesk->prepare(
               QStringLiteral("INSERT INTO desks(name) VALUES(?) "
                              "ON CONFLICT(name) DO UPDATE SET name = excluded.name "
                              "RETURNING id")) &&
           m_insertRecords->prepare(
               rows +
               QStringLiteral(
                   "INSERT INTO records(identity_hash, block_date, first_reading, first_time, "
                   "second_reading, second_time, difference, code_a, code_b, received_at, "
                   "source_id, identifier, raw, seq, digest, desk_id) SELECT h, d, fr, ft, sr, st, "
                   "df, ca, cb, ra, si, idf, rw, :s + i, substr(:dg, i * 32 + 1, 32), :dk FROM v "
                   "WHERE NOT ") +
               stored) &&
           m_findStored->prepare(rows + QStringLiteral("SELECT i FROM v WHERE ") + stored);
}

bool RecordArchive::readHead(qint64 &seq, QByteArray &digest)
{
    seq = 0;
    digest.clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    for (const char *table : {"records", "events"}) {
        if (!query.exec(QStringLiteral("SELECT seq, digest FROM %1 WHERE seq IS NOT NULL ORDER BY "
                                       "id DESC LIMIT 1")
                            .arg(QLatin1String(table)))) {
            m_lastSqlError = query.lastError();
            m_problem = m_lastSqlError.text();
            return false;
        }
        if (query.next() && query.value(0).toLongLong() > seq) {
            seq = query.value(0).toLongLong();
            digest = query.value(1).toByteArray();
        }
    }
    return true;
}

std::optional<int> RecordArchive::add(const std::vector<ArchiveEntry> &entries)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The write lock is taken at the start, where the busy timeout waits for it: a deferred
    // transaction that reads first could only fail when another writer got in between.
    {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            m_problem = begin.lastError().text();
            return std::nullopt;
        }
    }
    if (!m_insertRecords && !prepareAdding()) {
        for (const QSqlQuery *statement : {m_insertSource.get(), m_insertDesk.get(),
                                           m_insertRecords.get(), m_findStored.get()}) {
            if (statement->lastError().isValid()) {
                m_problem = statement->lastError().text();
                break;
            }
        }
        forgetStatements();
        db.rollback();
        return std::nullopt;
    }
    qint64 headSeq = 0;
    QByteArray headDigest;
    if (!readHead(headSeq, headDigest)) {
        db.rollback();
        return std::nullopt;
    }
    QSqlQuery &source = *m_insertSource;
    QSqlQuery &insert = *m_insertRecords;
    QSqlQuery &find = *m_findStored;
    QSqlQuery savepoint(db);
    constexpr int kFixedWidth = 134; // the bytes before the identifier
    constexpr size_t kBatch = 1000;
    // A source or desk stored in this transaction is known for later adds only once it commits.
    QHash<QString, qint64> sourceIds = m_sourceIds;
    std::optional<std::pair<QString, qint64>> deskId = m_deskId;
    if (!entries.empty() && (!deskId || deskId->first != m_desk)) {
        QSqlQuery &desk = *m_insertDesk;
        desk.addBindValue(m_desk);
        if (!desk.exec() || !desk.next()) {
            m_problem = desk.lastError().text();
            desk.finish();
            db.rollback();
            return std::nullopt;
        }
        deskId.emplace(m_desk, desk.value(0).toLongLong());
        desk.finish();
    }
    const std::optional<QString> linkDesk = m_desk;
    int alreadyThere = 0;
    bool stored = true;
    QString failure;
    QByteArray fields;
    QByteArray raws;
    QByteArray digests;
    QSet<QByteArray> inBatch;
    std::vector<size_t> sending;
    std::vector<QByteArray> identifiers;
    std::vector<qint64> sourceOf;
    for (size_t first = 0; stored && first < entries.size(); first += kBatch) {
        const size_t end = std::min(entries.size(), first + kBatch);
        identifiers.clear();
        sourceOf.clear();
        sending.clear();
        inBatch.clear();
        int width = 0;
        for (size_t e = first; e < end; ++e) {
            identifiers.push_back(entries[e].identifier.toUtf8());
            width = std::max(width, int(identifiers.back().size()));
            const ArchiveEntry &entry = entries[e];
            auto known = sourceIds.constFind(entry.source);
            if (known == sourceIds.constEnd()) {
                source.addBindValue(entry.source);
                if (!source.exec() || !source.next()) {
                    stored = false;
                    break;
                }
                known = sourceIds.insert(entry.source, source.value(0).toLongLong());
                source.finish();
            }
            sourceOf.push_back(*known);
        }
        if (!stored) {
            break;
        }
        width += kFixedWidth;
        // Lays out the rows of `sending`, each linked after the one before it.
        const auto pack = [&] {
            fields.clear();
            raws.clear();
            digests.clear();
            qint64 seq = headSeq;
            QByteArray previous = headDigest;
            for (size_t e : sending) {
                const ArchiveEntry &entry = entries[e];
                const QByteArray &identifier = identifiers[e - first];
                const qsizetype row = fields.size();
                const auto number = [&](qint64 value, int digits) {
                    appendDecimal(fields, value, digits);
                };
                const auto text = [&](const QString &value, int characters) {
                    const qsizetype start = fields.size();
                    fields += value.toLatin1().left(characters); // times are ASCII
                    fields.append(characters - (fields.size() - start), ' ');
                };
                number(identityHash(entry), 20);
                number(entry.blockDate, 11);
                number(entry.firstReading, 7);
                text(entry.firstTime, 9);
                number(entry.secondReading, 7);
                text(entry.secondTime, 9);
                number(entry.difference, 7);
                number(entry.codeA, 3);
                number(entry.codeB, 3);
                number(entry.receivedAtMs < 0 ? -1 : entry.receivedAtMs, 20);
                number(sourceOf[e - first], 20);
                number(raws.size(), 10);
                number(entry.raw.size(), 4);
                number(identifier.size(), 4);
                fields += identifier;
                fields.append(width - (fields.size() - row), ' ');
                raws += entry.raw;
                previous = chainDigest(previous, recordLinkBytes(entry, ++seq, linkDesk));
                digests += previous;
            }
        };
        const auto bindRows = [&](QSqlQuery &statement) {
            statement.bindValue(QStringLiteral(":f"), fields);
            statement.bindValue(QStringLiteral(":raw"), raws);
            statement.bindValue(QStringLiteral(":w"), width);
        };
        // What makes a record the same weighing: its report line's columns (not the arrival
        // nor the raw bytes), as the query compares them.
        for (size_t e = first; e < end; ++e) {
            const ArchiveEntry &entry = entries[e];
            QByteArray identity;
            for (qint64 number :
                 {entry.blockDate, qint64(entry.firstReading), qint64(entry.secondReading),
                  qint64(entry.difference), qint64(entry.codeA), qint64(entry.codeB)}) {
                appendDecimal(identity, number);
                identity += ' ';
            }
            identity += entry.firstTime.toLatin1() + ' ' + entry.secondTime.toLatin1() + ' ';
            identity += identifiers[e - first];
            if (inBatch.contains(identity)) {
                ++alreadyThere;
                continue;
            }
            inBatch.insert(identity);
            sending.push_back(e);
        }
        // Every row is taken as new and linked so; in the rare batch that holds records the
        // archive has, those are found and the others linked again.
        for (int attempt = 0; stored && !sending.empty(); ++attempt) {
            pack();
            if (!savepoint.exec(QStringLiteral("SAVEPOINT batch"))) {
                stored = false;
                break;
            }
            bindRows(insert);
            insert.bindValue(QStringLiteral(":s"), headSeq + 1);
            insert.bindValue(QStringLiteral(":dg"), digests);
            insert.bindValue(QStringLiteral(":dk"), deskId->second);
            if (!insert.exec()) {
                stored = false;
                break;
            }
            const qint64 added = insert.numRowsAffected();
            insert.finish();
            if (added == qint64(sending.size())) {
                savepoint.exec(QStringLiteral("RELEASE batch"));
                headSeq += added;
                headDigest = digests.right(kDigestBytes);
                break;
            }
            savepoint.exec(QStringLiteral("ROLLBACK TO batch"));
            savepoint.exec(QStringLiteral("RELEASE batch"));
            if (attempt > 0) {
                stored = false;
                failure = QCoreApplication::translate(
                    "RecordArchive", "the records already stored could not be told apart");
                break;
            }
            bindRows(find);
            if (!find.exec()) {
                stored = false;
                break;
            }
            QSet<qint64> there;
            while (find.next()) {
                there.insert(find.value(0).toLongLong());
            }
            find.finish();
            std::vector<size_t> left;
            for (size_t i = 0; i < sending.size(); ++i) {
                if (!there.contains(qint64(i))) {
                    left.push_back(sending[i]);
                }
            }
            alreadyThere += int(sending.size() - left.size());
            sending = std::move(left);
        }
    }
    if (!stored) {
        const QSqlError error = insert.lastError().isValid()      ? insert.lastError()
                                : find.lastError().isValid()      ? find.lastError()
                                : savepoint.lastError().isValid() ? savepoint.lastError()
                                : source.lastError().isValid()    ? source.lastError()
                                                                  : db.lastError();
        m_problem = failure.isEmpty() ? error.text() : failure;
        insert.finish();
        source.finish();
        find.finish();
        db.rollback();
        return std::nullopt;
    }
    insert.finish();
    source.finish();
    if (!db.commit()) {
        m_problem = db.lastError().text();
        db.rollback();
        return std::nullopt;
    }
    m_sourceIds = std::move(sourceIds);
    m_deskId = std::move(deskId);
    m_problem.clear();
    return alreadyThere;
}

bool RecordArchive::forEach(const ArchiveFilter &filter,
                            const std::function<void(const ArchiveEntry &)> &visit, qint64 limit,
                            ArchiveOrder order)
{
    if (!m_open) {
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1 FROM records%2%3 LIMIT :limit")
                           .arg(entryColumns(m_layout), whereClause(filter), orderClause(order)))) {
        m_problem = query.lastError().text();
        return false;
    }
    bindFilter(query, filter, m_desk);
    query.bindValue(QStringLiteral(":limit"), limit);
    if (!query.exec()) {
        m_problem = query.lastError().text();
        return false;
    }
    while (query.next()) {
        visit(storedEntryOfRow(query));
    }
    if (query.lastError().isValid()) {
        m_problem = query.lastError().text();
        return false;
    }
    return true;
}

bool RecordArchive::forEachExportRow(const ArchiveFilter &filter,
                                     const std::function<void(const ExportRow &)> &visit)
{
    if (!m_open) {
        return false;
    }
    // One value per record that SQLite makes: "id,block date,received (-1: imported),source
    // id," and the readings' columns with their commas, then the identifier joined as it is
    // stored (printf's %s would end it at a NUL byte).
    static const QString kRow = QStringLiteral(
        "CAST(printf('%d,%d,%d,%d,%d,%s,%d,%s,%d,%d,%d,', id, block_date, ifnull(received_at, -1), "
        "source_id, first_reading, first_time, second_reading, second_time, difference, code_a, "
        "code_b) || identifier AS BLOB)");
    constexpr int kCommasBeforeIdentifier = 11; // the four numbers', the readings' seven
    // In block-date order the rows of a day lie all over the table, and its pages come back
    // again and again: a reader's 2 MiB cache sent most of them through the file once more.
    const LargerCacheForAPass largerCache(QSqlDatabase::database(m_connection, false));
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1 FROM records%2 ORDER BY block_date, id")
                           .arg(kRow, whereClause(filter)))) {
        m_problem = query.lastError().text();
        return false;
    }
    bindFilter(query, filter, m_desk);
    if (!query.exec()) {
        m_problem = query.lastError().text();
        return false;
    }
    const QByteArray desk = m_desk.toUtf8();
    ExportRow row;
    row.desk = desk;
    while (query.next()) {
        const QByteArray made = query.value(0).toByteArray();
        qint64 numbers[4] = {};
        qsizetype at = 0;
        for (qint64 &number : numbers) {
            const bool negative = at < made.size() && made[at] == '-';
            at += negative ? 1 : 0;
            while (at < made.size() && made[at] != ',') {
                number = number * 10 + (made[at++] - '0');
            }
            number = negative ? -number : number;
            ++at;
        }
        qsizetype identifier = at;
        for (int comma = 4; comma < kCommasBeforeIdentifier; ++comma) {
            identifier = made.indexOf(',', identifier) + 1;
        }
        row.id = numbers[0];
        row.blockDate = numbers[1];
        row.receivedAtMs = numbers[2];
        row.sourceId = numbers[3];
        row.readings = QByteArrayView(made.constData() + at, identifier - 1 - at);
        row.identifier = QByteArrayView(made.constData() + identifier, made.size() - identifier);
        visit(row);
    }
    if (query.lastError().isValid()) {
        m_problem = query.lastError().text();
        return false;
    }
    return true;
}

std::optional<QHash<qint64, QString>> RecordArchive::sourceNames()
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QHash<qint64, QString> names;
    if (!query.exec(QStringLiteral("SELECT id, name FROM sources"))) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    while (query.next()) {
        names.insert(query.value(0).toLongLong(), query.value(1).toString());
    }
    return names;
}

std::optional<ArchiveEntry> RecordArchive::entry(qint64 id)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(
            QStringLiteral("SELECT %1 FROM records WHERE id = :id").arg(entryColumns(m_layout)))) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || !query.next()) {
        m_problem =
            query.lastError().isValid()
                ? query.lastError().text()
                : QCoreApplication::translate("RecordArchive", "there is no record %1").arg(id);
        return std::nullopt;
    }
    return storedEntryOfRow(query);
}

std::optional<int> RecordArchive::timesPrinted(qint64 id)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(QStringLiteral("SELECT times FROM printed WHERE record_id = :id"))) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

std::optional<int> RecordArchive::notePrinted(qint64 id)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!db.transaction()) {
        m_problem = db.lastError().text();
        return std::nullopt;
    }
    int before = 0;
    const bool noted =
        query.prepare(QStringLiteral("SELECT times FROM printed WHERE record_id = :id")) &&
        (query.bindValue(QStringLiteral(":id"), id), query.exec()) &&
        ((before = query.next() ? query.value(0).toInt() : 0), query.finish(), true) &&
        query.prepare(QStringLiteral("INSERT INTO printed(record_id, times) VALUES(:id, 1) "
                                     "ON CONFLICT(record_id) DO UPDATE SET times = times + 1")) &&
        (query.bindValue(QStringLiteral(":id"), id), query.exec());
    if (!noted || !db.commit()) {
        m_problem = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
        db.rollback();
        return std::nullopt;
    }
    return before;
}

std::optional<qint64> RecordArchive::count(const ArchiveFilter &filter)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(QStringLiteral("SELECT count(*) FROM records") + whereClause(filter))) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    bindFilter(query, filter, m_desk);
    if (!query.exec() || !query.next()) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<std::vector<ArchiveTotals>> RecordArchive::totals(TotalsBy by,
                                                                const ArchiveFilter &filter)
{
    if (!m_open) {
        return std::nullopt;
    }
    const QString group = by == TotalsBy::Day          ? QStringLiteral("block_date")
                          : by == TotalsBy::Identifier ? QStringLiteral("identifier")
                          : by == TotalsBy::CodeA      ? QStringLiteral("code_a")
                                                       : QStringLiteral("code_b");
    // A voided weighing does not count: its figures are kept apart.
    const QString isVoid =
        m_layout >= 3 ? QStringLiteral("(id IN (SELECT record_id FROM events WHERE kind = 'void' "
                                       "AND record_id IS NOT NULL))")
                      : QStringLiteral("0");
    const QString sums = voidAwareSums(isVoid);
    const QString where = whereClause(filter);
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    std::vector<ArchiveTotals> rows;
    const auto fetch = [&](const QString &sql, bool grouped) {
        if (!query.prepare(sql)) {
            return false;
        }
        bindFilter(query, filter, m_desk);
        if (!query.exec()) {
            return false;
        }
        while (query.next()) {
            ArchiveTotals row;
            int column = 0;
            if (grouped) {
                if (by == TotalsBy::Day) {
                    ArchiveEntry day;
                    day.blockDate = query.value(column++).toLongLong();
                    row.group = day.blockDateText();
                } else {
                    row.group = query.value(column++).toString();
                }
            }
            row.records = query.value(column++).toLongLong();
            row.firstReadings = query.value(column++).toLongLong();
            row.secondReadings = query.value(column++).toLongLong();
            row.differences = query.value(column++).toLongLong();
            row.voidRecords = query.value(column++).toLongLong();
            row.voidDifferences = query.value(column++).toLongLong();
            rows.push_back(row);
        }
        return !query.lastError().isValid();
    };
    if (by == TotalsBy::Desk) {
        // Every record here is this desk's: one group, when there is any record.
        if (!fetch(QStringLiteral("SELECT %1 FROM records%2").arg(sums, where), false)) {
            m_problem = query.lastError().text();
            return std::nullopt;
        }
        ArchiveTotals all = rows.empty() ? ArchiveTotals() : rows.front();
        rows.clear();
        if (all.records > 0) {
            all.group = m_desk;
            rows.push_back(all);
            all.group.clear();
        }
        rows.push_back(all);
        return rows;
    }
    // Over a year or more of block dates one pass through the table, grouped as it goes, is
    // quicker than following the date index to every row: SQLite takes the index otherwise.
    constexpr qint64 kAYear = 1000000; // in the block date's year * 1000000 + ...
    const bool fewDays = filter.from && filter.to && *filter.to - *filter.from < kAYear;
    const QString table =
        fewDays ? QStringLiteral("records") : QStringLiteral("records NOT INDEXED");
    if (!fetch(QStringLiteral("SELECT %1, %2 FROM %4%3 GROUP BY %1 ORDER BY %1")
                   .arg(group, sums, where, table),
               true)) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    // The grand total is the groups' sum: no second pass.
    ArchiveTotals all;
    for (const ArchiveTotals &row : rows) {
        addTotals(all, row);
    }
    rows.push_back(all);
    return rows;
}

bool RecordArchive::linkUnlinkedRecords()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    qint64 seq = 0;
    QByteArray previous;
    if (!readHead(seq, previous)) {
        return false;
    }
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT %1 FROM records WHERE seq IS NULL ORDER BY id")
                       .arg(entryColumns(m_layout)))) {
        m_lastSqlError = rows.lastError();
        m_problem = m_lastSqlError.text();
        return false;
    }
    QSqlQuery link(db);
    if (!link.prepare(QStringLiteral("UPDATE records SET seq = ?, digest = ? WHERE id = ?"))) {
        m_lastSqlError = link.lastError();
        m_problem = m_lastSqlError.text();
        return false;
    }
    qint64 linked = 0;
    while (rows.next()) {
        const ArchiveEntry entry = storedEntryOfRow(rows);
        previous = chainDigest(previous, recordLinkBytes(entry, ++seq));
        link.addBindValue(seq);
        link.addBindValue(previous);
        link.addBindValue(entry.id);
        if (!link.exec()) {
            m_lastSqlError = link.lastError();
            m_problem = m_lastSqlError.text();
            return false;
        }
        ++linked;
    }
    if (rows.lastError().isValid()) {
        m_lastSqlError = rows.lastError();
        m_problem = m_lastSqlError.text();
        return false;
    }
    if (linked == 0) {
        return true;
    }
    ArchiveEvent begun;
    begun.kind = QStringLiteral("chain");
    begun.detail =
        QStringLiteral("the chain began with the %1 records the archive held").arg(linked);
    return insertEvent(begun).has_value();
}

std::optional<qint64> RecordArchive::insertEvent(ArchiveEvent event)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    qint64 seq = 0;
    QByteArray previous;
    if (!readHead(seq, previous)) {
        return std::nullopt;
    }
    event.seq = seq + 1;
    if (event.atMs <= 0) {
        event.atMs = QDateTime::currentMSecsSinceEpoch();
    }
    event.digest = chainDigest(previous, eventLinkBytes(event));
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO events(seq, at, kind, detail, record_id, "
                                       "digest) VALUES(?, ?, ?, ?, ?, ?)"))) {
        m_lastSqlError = insert.lastError();
        m_problem = m_lastSqlError.text();
        return std::nullopt;
    }
    insert.addBindValue(event.seq);
    insert.addBindValue(event.atMs);
    insert.addBindValue(event.kind);
    insert.addBindValue(event.detail);
    insert.addBindValue(event.recordId > 0 ? QVariant(event.recordId) : QVariant());
    insert.addBindValue(event.digest);
    if (!insert.exec()) {
        m_lastSqlError = insert.lastError();
        m_problem = m_lastSqlError.text();
        return std::nullopt;
    }
    return insert.lastInsertId().toLongLong();
}

std::optional<qint64> RecordArchive::addEvent(const ArchiveEvent &event)
{
    if (!m_open || m_layout < 3) {
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery begin(db);
    m_lastSqlError = QSqlError();
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        m_lastSqlError = begin.lastError();
        m_problem = m_lastSqlError.text();
        return std::nullopt;
    }
    if (event.recordId > 0) {
        QSqlQuery exists(db);
        exists.prepare(QStringLiteral("SELECT 1 FROM records WHERE id = ?"));
        exists.addBindValue(event.recordId);
        if (!exists.exec() || !exists.next()) {
            m_problem = exists.lastError().isValid()
                            ? exists.lastError().text()
                            : QCoreApplication::translate("RecordArchive", "there is no record %1")
                                  .arg(event.recordId);
            db.rollback();
            return std::nullopt;
        }
    }
    const std::optional<qint64> id = insertEvent(event);
    if (!id || !db.commit()) {
        if (id) {
            m_problem = db.lastError().text();
        }
        db.rollback();
        return std::nullopt;
    }
    return id;
}

namespace {

constexpr char kEventColumns[] = "id, seq, at, kind, detail, record_id, digest";

} // namespace

bool RecordArchive::forEachEvent(std::optional<qint64> fromMs, std::optional<qint64> toMs,
                                 const std::function<void(const ArchiveEvent &)> &visit)
{
    return visitEvents(QStringLiteral("at >= ? AND at <= ?"),
                       {fromMs.value_or(std::numeric_limits<qint64>::min()),
                        toMs.value_or(std::numeric_limits<qint64>::max())},
                       visit);
}

bool RecordArchive::forEachEventAfter(qint64 afterId, qint64 beforeSeq,
                                      const std::function<void(const ArchiveEvent &)> &visit)
{
    return visitEvents(QStringLiteral("id > ? AND seq < ?"), {afterId, beforeSeq}, visit);
}

bool RecordArchive::visitEvents(const QString &where, const QVariantList &values,
                                const std::function<void(const ArchiveEvent &)> &visit)
{
    if (!m_open) {
        return false;
    }
    if (m_layout < 3) {
        return true; // no event was kept before the chain
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM events WHERE %2 ORDER BY id")
                      .arg(QLatin1String(kEventColumns), where));
    for (const QVariant &value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        m_problem = query.lastError().text();
        return false;
    }
    while (query.next()) {
        visit(eventOfRow(query));
    }
    if (query.lastError().isValid()) {
        m_problem = query.lastError().text();
        return false;
    }
    return true;
}

std::optional<Seal> RecordArchive::head()
{
    if (!m_open) {
        return std::nullopt;
    }
    if (m_layout < 3) {
        return Seal();
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // One read transaction, so that the two tables are seen at one moment.
    if (!db.transaction()) {
        m_problem = db.lastError().text();
        return std::nullopt;
    }
    Seal seal;
    const bool read = readHead(seal.seq, seal.digest);
    db.rollback();
    if (!read) {
        return std::nullopt;
    }
    return seal;
}

// Whether a row's values have the types they were stored with: the chain's walk prints them,
// and printf would print a fraction or a text in a number's place as the number it was.
#define RECORD_TYPES_HOLD                                                                          \
    "(typeof(block_date) = 'integer' AND typeof(first_reading) = 'integer' AND "                   \
    "typeof(first_time) = 'text' AND typeof(second_reading) = 'integer' AND "                      \
    "typeof(second_time) = 'text' AND typeof(difference) = 'integer' AND typeof(code_a) = "        \
    "'integer' AND typeof(code_b) = 'integer' AND typeof(identifier) = 'text' AND typeof(raw) "    \
    "IN ('blob', 'null') AND typeof(received_at) IN ('integer', 'null') AND typeof(source_id) = "  \
    "'integer')"
#define EVENT_TYPES_HOLD                                                                           \
    "(typeof(at) = 'integer' AND typeof(kind) = 'text' AND typeof(detail) = 'text' AND "           \
    "typeof(record_id) IN ('integer', 'null'))"

bool RecordArchive::verify(const std::vector<Seal> &seals, ChainReport &report,
                           const std::function<bool(qint64 done, qint64 all)> &progress)
{
    report = ChainReport();
    if (!m_open) {
        return false;
    }
    if (m_layout < 3) {
        ChainProblem none;
        none.kind = ChainProblem::Kind::NoChain;
        report.problems.push_back(none);
        return true;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The whole walk reads one moment of the archive, whatever is added meanwhile.
    if (!db.transaction()) {
        m_problem = db.lastError().text();
        return false;
    }
    const auto fail = [&](const QSqlQuery &query) {
        m_problem = query.lastError().text();
        db.rollback();
        return false;
    };
    QSqlQuery counting(db);
    if (!counting.exec(QStringLiteral(
            "SELECT (SELECT count(*) FROM records) + (SELECT count(*) FROM events)")) ||
        !counting.next()) {
        return fail(counting);
    }
    const qint64 all = counting.value(0).toLongLong();
    QSqlQuery records(db);
    QSqlQuery events(db);
    records.setForwardOnly(true);
    events.setForwardOnly(true);
    // Each link's bytes as recordLinkBytes() and eventLinkBytes() make them. SQLite makes a
    // record's own part (printf), so that a walk reads six values a row rather than fifteen; its
    // port and desk, a handful of names, are looked up here rather than joined for every row.
    // A link that names its desk (version 2) has the desk's name last.
    const bool desks = m_layout >= 4;
    QHash<qint64, QByteArray> sourceParts;
    QHash<qint64, QByteArray> deskParts;
    for (auto [table, parts] : {std::pair{QLatin1String("sources"), &sourceParts},
                                std::pair{QLatin1String("desks"), &deskParts}}) {
        if (parts == &deskParts && !desks) {
            continue;
        }
        QSqlQuery names(db);
        if (!names.exec(QStringLiteral("SELECT id, CAST(name AS BLOB) FROM %1").arg(table))) {
            return fail(names);
        }
        while (names.next()) {
            const QByteArray name = names.value(1).toByteArray();
            parts->insert(names.value(0).toLongLong(),
                          '|' + QByteArray::number(name.size()) + ':' + name);
        }
    }
    if (!records.exec(
            QStringLiteral(
                "SELECT id, ifnull(seq, 0), digest, CAST(printf('|%d|%d|%d|%d:%s|%d|%d:%s|%d|%d|"
                "%d|%d:%s|%s|%s', seq, block_date, first_reading, "
                "length(CAST(first_time AS BLOB)), first_time, second_reading, "
                "length(CAST(second_time AS BLOB)), second_time, difference, code_a, code_b, "
                "length(CAST(identifier AS BLOB)), identifier, hex(raw), ifnull(received_at, '')) "
                "AS BLOB), source_id, %1, " RECORD_TYPES_HOLD " FROM records ORDER BY id")
                .arg(desks ? QLatin1String("desk_id") : QLatin1String("NULL")))) {
        return fail(records);
    }
    if (!events.exec(QStringLiteral(
            "SELECT id, seq, digest, CAST(printf('ostra12 event 1|%d|%d|%d:%s|%d:%s|%d', seq, at, "
            "length(CAST(kind AS BLOB)), kind, length(CAST(detail AS BLOB)), detail, "
            "ifnull(record_id, 0)) AS BLOB), " EVENT_TYPES_HOLD " FROM events ORDER BY id"))) {
        return fail(events);
    }
    // Records and events each come in the order they were added; the walk takes them by link.
    struct Link
    {
        qint64 id = 0;
        qint64 seq = 0;
        QByteArray digest;
        QByteArray bytes; // a record's: its own part, without its port and desk
        qint64 source = 0;
        qint64 desk = -1; // none: a link of version 1
    };
    const auto read = [](QSqlQuery &query, std::optional<Link> &link, int typedColumn) {
        link.reset();
        if (query.next()) {
            link = Link{query.value(0).toLongLong(), query.value(1).toLongLong(),
                        query.value(2).toByteArray(), query.value(3).toByteArray()};
            // A value of another type than the one stored (a fraction in a reading, a number
            // where a text belongs) may print as the link was made; it is an edit all the same.
            if (query.value(typedColumn).toInt() != 1) {
                link->bytes += "|not as stored";
            }
        }
    };
    const auto readRecord = [&](std::optional<Link> &link) {
        read(records, link, 6);
        if (link) {
            link->source = records.value(4).toLongLong();
            const QVariant desk = records.value(5);
            link->desk = desk.isNull() ? -1 : desk.toLongLong();
        }
    };
    // A port or desk no longer in its table reads as an empty name, as a join would give it.
    static const QByteArray nameless = "|0:";
    QByteArray recordBytes; // one buffer for every record's link: no allocation a row
    const auto linkBytesOf = [&](const Link &link) -> const QByteArray & {
        recordBytes.resize(0);
        recordBytes += link.desk < 0 ? "ostra12 record 1" : "ostra12 record 2";
        recordBytes += link.bytes;
        recordBytes += sourceParts.value(link.source, nameless);
        if (link.desk >= 0) {
            recordBytes += deskParts.value(link.desk, nameless);
        }
        return recordBytes;
    };
    ChainWalk walk(seals);
    std::optional<Link> record;
    std::optional<Link> event;
    readRecord(record);
    read(events, event, 4);
    qint64 done = 0;
    while (record || event) {
        // A row without a link goes where it stands, and shows as put in.
        const bool takeRecord =
            record && (!event || record->seq <= 0 || (event->seq > 0 && record->seq < event->seq));
        if (takeRecord) {
            walk.recordLink(record->id, record->seq, record->digest,
                            record->seq > 0 ? linkBytesOf(*record) : QByteArray());
            readRecord(record);
        } else {
            walk.eventLink(event->id, event->seq, event->digest, event->bytes);
            read(events, event, 4);
        }
        if (++done % 4096 == 0 && progress && !progress(done, all)) {
            db.rollback();
            m_problem = QCoreApplication::translate("RecordArchive", "the check was stopped");
            return false;
        }
    }
    if (records.lastError().isValid()) {
        return fail(records);
    }
    if (events.lastError().isValid()) {
        return fail(events);
    }
    db.rollback();
    report = walk.finish();
    if (progress) {
        progress(all, all);
    }
    return true;
}

std::optional<QHash<qint64, QString>> RecordArchive::voided()
{
    if (!m_open) {
        return std::nullopt;
    }
    QHash<qint64, QString> reasons;
    if (m_layout < 3) {
        return reasons;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT record_id, detail FROM events WHERE kind = 'void' AND "
                                   "record_id IS NOT NULL"))) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    while (query.next()) {
        reasons.insert(query.value(0).toLongLong(), query.value(1).toString());
    }
    return reasons;
}

std::optional<bool> RecordArchive::linkHolds(const ArchiveEntry &entry)
{
    if (!m_open) {
        return std::nullopt;
    }
    if (entry.seq <= 0 || entry.digest.size() != kDigestBytes) {
        return false;
    }
    QByteArray previous; // before the first link: nothing
    if (entry.seq > 1) {
        // Links are numbered as rows are added, so the one before is the record before this
        // one or an event.
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.prepare(QStringLiteral(
            "SELECT digest FROM (SELECT seq, digest FROM records WHERE id < ? AND seq IS NOT NULL "
            "ORDER BY id DESC LIMIT 1) WHERE seq = ? "
            "UNION ALL SELECT digest FROM events WHERE seq = ?"));
        query.addBindValue(entry.id);
        query.addBindValue(entry.seq - 1);
        query.addBindValue(entry.seq - 1);
        if (!query.exec()) {
            m_problem = query.lastError().text();
            return std::nullopt;
        }
        if (!query.next()) {
            return false; // the link before is gone
        }
        previous = query.value(0).toByteArray();
    }
    return chainDigest(previous, recordLinkBytes(entry, entry.seq)) == entry.digest;
}

std::optional<QString> RecordArchive::identity()
{
    if (!m_open) {
        return std::nullopt;
    }
    if (m_layout < 5) {
        m_problem = QCoreApplication::translate(
            "RecordArchive",
            "the archive has no identity yet: open it once with the window or an import");
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT archive FROM identity ORDER BY rowid LIMIT 1"))) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    if (!query.next()) {
        m_problem =
            QCoreApplication::translate("RecordArchive", "the archive's identity is missing");
        return std::nullopt;
    }
    return query.value(0).toString();
}

std::optional<QString> RecordArchive::takeNewIdentity(const QString &why)
{
    const std::optional<QString> old = identity();
    if (!old) {
        return std::nullopt;
    }
    const QString made = newArchiveIdentity();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const bool done = inOneTransaction([&] {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE identity SET archive = ?, made = ?"));
        query.addBindValue(made);
        query.addBindValue(QDateTime::currentMSecsSinceEpoch());
        if (!query.exec()) {
            m_problem = query.lastError().text();
            return false;
        }
        ArchiveEvent event;
        event.kind = QStringLiteral("identity");
        event.detail = QStringLiteral("this archive took the identity %1 (it was %2): %3")
                           .arg(made, *old, why);
        return insertEvent(event).has_value();
    });
    if (!done) {
        return std::nullopt;
    }
    return made;
}

std::optional<ChainPoint> RecordArchive::chainPoint(qint64 seq)
{
    if (!m_open) {
        return std::nullopt;
    }
    ChainPoint point;
    if (m_layout < 3) {
        return point;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Links are numbered as rows are added: the last record at or before the link is found from
    // the newest backwards, which reads about as many rows as a push after it sends.
    query.prepare(QStringLiteral(
        "SELECT (SELECT id FROM records WHERE seq <= :seq ORDER BY id DESC LIMIT 1), "
        "(SELECT max(id) FROM events WHERE seq <= :seq), "
        "(SELECT digest FROM (SELECT seq, digest FROM records WHERE seq <= :seq ORDER BY id DESC "
        "LIMIT 1) WHERE seq = :seq), (SELECT digest FROM events WHERE seq = :seq), "
        "max((SELECT ifnull(max(seq), 0) FROM events), (SELECT ifnull(seq, 0) FROM records ORDER "
        "BY id DESC LIMIT 1))"));
    query.bindValue(QStringLiteral(":seq"), seq);
    if (!query.exec() || !query.next()) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    point.lastRecordId = query.value(0).toLongLong();
    point.lastEventId = query.value(1).toLongLong();
    point.digest =
        query.value(2).isNull() ? query.value(3).toByteArray() : query.value(2).toByteArray();
    point.headSeq = query.value(4).toLongLong();
    return point;
}

void RecordArchive::noteKeptAside()
{
    const QString why = m_keptAsideWhy;
    m_keptAsideWhy.clear();
    // The new chain names where the old one ended, when the old file can still be read.
    QString lastLink;
    {
        RecordArchive old(m_keptAside);
        ChainReport report;
        if (old.open(ArchiveAccess::Read)) {
            if (const std::optional<QString> identity = old.identity()) {
                lastLink = QStringLiteral("; its identity was %1").arg(*identity);
            }
        }
        if (!old.isOpen() || !old.verify({}, report) || report.head.isNull()) {
            lastLink += QStringLiteral("; its chain could not be read");
        } else if (report.ok()) {
            lastLink += QStringLiteral("; its last link, verified: %1").arg(report.head.text());
        } else {
            lastLink +=
                QStringLiteral("; its chain does not verify (%1 problems); its last link: %2")
                    .arg(report.problems.size())
                    .arg(report.head.text());
        }
    }
    ArchiveEvent event;
    event.kind = QStringLiteral("kept-aside");
    event.detail = QStringLiteral("a new archive was started; the one before (%1) was kept aside "
                                  "as %2%3")
                       .arg(why, QDir::toNativeSeparators(m_keptAside), lastLink);
    addEvent(event);
}

ArchiveEvent eventOfRow(const QSqlQuery &query)
{
    ArchiveEvent event;
    event.id = query.value(0).toLongLong();
    event.seq = query.value(1).toLongLong();
    event.atMs = query.value(2).toLongLong();
    event.kind = query.value(3).toString();
    event.detail = query.value(4).toString();
    event.recordId = query.value(5).toLongLong();
    event.digest = query.value(6).toByteArray();
    return event;
}

ArchiveEntry entryOfRow(const QSqlQuery &query)
{
    ArchiveEntry entry;
    entry.id = query.value(0).toLongLong();
    entry.blockDate = query.value(1).toLongLong();
    entry.firstReading = query.value(2).toInt();
    entry.firstTime = query.value(3).toString();
    entry.secondReading = query.value(4).toInt();
    entry.secondTime = query.value(5).toString();
    entry.difference = query.value(6).toInt();
    entry.codeA = query.value(7).toInt();
    entry.codeB = query.value(8).toInt();
    entry.identifier = query.value(9).toString();
    entry.raw = query.value(10).toByteArray();
    entry.receivedAtMs = query.value(11).isNull() ? -1 : query.value(11).toLongLong();
    entry.source = query.value(12).toString();
    entry.seq = query.value(13).toLongLong();
    entry.digest = query.value(14).toByteArray();
    return entry;
}

QString identifierSearchForm(const QString &text)
{
    QString form = latinDigits(text);
    for (const LetterForm &letter : kLetterForms) {
        form.replace(letter.written, letter.searched);
    }
    return form;
}

bool holdsLetterWithForms(const QString &searchForm)
{
    return std::any_of(
        std::begin(kLetterForms), std::end(kLetterForms),
        [&](const LetterForm &letter) { return searchForm.contains(letter.searched); });
}

QString filterWhereClause(const ArchiveFilter &filter, const QString &identifierClause,
                          const QString &idColumn, const QString &deskColumn)
{
    QStringList parts;
    if (filter.from) {
        parts << QStringLiteral("block_date >= :from");
    }
    if (filter.to) {
        parts << QStringLiteral("block_date <= :to");
    }
    if (!filter.identifierPart.isEmpty()) {
        parts << identifierClause;
    }
    if (filter.codeA) {
        parts << QStringLiteral("code_a = :codeA");
    }
    if (filter.codeB) {
        parts << QStringLiteral("code_b = :codeB");
    }
    if (filter.before) {
        parts << QStringLiteral("(block_date, %1) < (:beforeDate, :beforeId)").arg(idColumn);
    }
    if (filter.afterId) {
        parts << QStringLiteral("%1 > :afterId").arg(idColumn);
    }
    if (!filter.desk.isEmpty()) {
        parts << QStringLiteral("%1 = :desk").arg(deskColumn);
    }
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + parts.join(QLatin1String(" AND "));
}

QString orderClause(ArchiveOrder order, const QString &idColumn)
{
    switch (order) {
    case ArchiveOrder::OldestFirst:
        return QStringLiteral(" ORDER BY block_date, %1").arg(idColumn);
    case ArchiveOrder::NewestFirst:
        return QStringLiteral(" ORDER BY block_date DESC, %1 DESC").arg(idColumn);
    case ArchiveOrder::AsArchived:
        break;
    }
    return QStringLiteral(" ORDER BY %1").arg(idColumn);
}

void bindFilterValues(QSqlQuery &query, const ArchiveFilter &filter, const QString &part)
{
    if (filter.from) {
        query.bindValue(QStringLiteral(":from"), *filter.from);
    }
    if (filter.to) {
        query.bindValue(QStringLiteral(":to"), *filter.to);
    }
    if (!filter.identifierPart.isEmpty()) {
        query.bindValue(QStringLiteral(":part"), part);
    }
    if (filter.codeA) {
        query.bindValue(QStringLiteral(":codeA"), *filter.codeA);
    }
    if (filter.codeB) {
        query.bindValue(QStringLiteral(":codeB"), *filter.codeB);
    }
    if (filter.before) {
        query.bindValue(QStringLiteral(":beforeDate"), filter.before->first);
        query.bindValue(QStringLiteral(":beforeId"), filter.before->second);
    }
    if (filter.afterId) {
        query.bindValue(QStringLiteral(":afterId"), *filter.afterId);
    }
    if (!filter.desk.isEmpty()) {
        query.bindValue(QStringLiteral(":desk"), filter.desk);
    }
}

} // namespace ostra
