#include "CentralArchive.h"

#include "ArchiveChain.h"
#include "ArchiveFilterSql.h"
#include "Language.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <atomic>

namespace ostra {
namespace {

// A value for libpq's key=value form, quoted.
QString quotedValue(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The connection as Qt's PostgreSQL driver takes it: key=value pairs as its connect options
// (it puts a space for every ';', so that no value may hold one). Nothing, with `why`, when the
// connection cannot be given so.
std::optional<QString> connectOptionsOf(const QString &connection, QString &why)
{
    QStringList pairs;
    const QString trimmed = connection.trimmed();
    if (trimmed.startsWith(QLatin1String("postgresql://")) ||
        trimmed.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid()) {
            why = QCoreApplication::translate(
                      "CentralArchive", "the central archive's address is not a valid URI: %1")
                      .arg(url.errorString());
            return std::nullopt;
        }
        if (!url.password().isEmpty()) {
            why = QCoreApplication::translate(
                "CentralArchive",
                "a password is never written in the central archive's address: put it in "
                "libpq's password file (pgpass) instead");
            return std::nullopt;
        }
        if (!url.host().isEmpty()) {
            pairs << QStringLiteral("host=") + quotedValue(url.host());
        }
        if (url.port() > 0) {
            pairs << QStringLiteral("port=%1").arg(url.port());
        }
        if (!url.userName().isEmpty()) {
            pairs << QStringLiteral("user=") + quotedValue(url.userName());
        }
        const QString database = url.path().mid(1);
        if (!database.isEmpty()) {
            pairs << QStringLiteral("dbname=") + quotedValue(database);
        }
        const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        for (const auto &[key, value] : items) {
            if (key == QLatin1String("password")) {
                why = QCoreApplication::translate(
                    "CentralArchive",
                    "a password is never written in the central archive's address: put it "
                    "in libpq's password file (pgpass) instead");
                return std::nullopt;
            }
            pairs << key + QLatin1Char('=') + quotedValue(value);
        }
    } else {
        if (trimmed.contains(QRegularExpression(QStringLiteral("(^|\\s)password\\s*=")))) {
            why = QCoreApplication::translate(
                "CentralArchive",
                "a password is never written in the central archive's address: put it in "
                "libpq's password file (pgpass) instead");
            return std::nullopt;
        }
        pairs << trimmed;
    }
    QString options = pairs.join(QLatin1Char(' '));
    if (options.contains(QLatin1Char(';'))) {
        why = QCoreApplication::translate(
            "CentralArchive",
            "the central archive's address may not hold ';' (a limit of Qt's PostgreSQL "
            "driver): name the database, user and files without it");
        return std::nullopt;
    }
    // An unreachable server is given up after a few seconds, not the minutes of TCP.
    if (!options.contains(QLatin1String("connect_timeout"))) {
        options += QStringLiteral(" connect_timeout=5");
    }
    return options;
}

// The SQL of a filter over the central records: the same letter forms as the search a desk
// makes, as a LIKE pattern that the trigram index serves.
QString whereClause(const ArchiveFilter &filter, const QString &idColumn = QStringLiteral("id"))
{
    return filterWhereClause(filter,
                             QStringLiteral("translate(identifier, '\u06CC\u0649\u06A9\u0629', "
                                            "'\u064A\u064A\u0643\u0647') LIKE :part"),
                             idColumn);
}

void bindFilter(QSqlQuery &query, const ArchiveFilter &filter)
{
    QString part = identifierSearchForm(filter.identifierPart);
    part.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    part.replace(QLatin1Char('%'), QLatin1String("\\%"));
    part.replace(QLatin1Char('_'), QLatin1String("\\_"));
    bindFilterValues(query, filter, QLatin1Char('%') + part + QLatin1Char('%'));
}

constexpr char kColumns[] =
    "r.id, block_date, first_reading, first_time, second_reading, second_time, difference, "
    "code_a, code_b, identifier, raw, received_at, s.name, desk_seq, digest";

} // namespace

bool namesCentralArchive(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(QLatin1String("postgresql://")) ||
           trimmed.startsWith(QLatin1String("postgres://")) ||
           trimmed.contains(QRegularExpression(
               QStringLiteral("^(host|hostaddr|dbname|service|user|port)\\s*=")));
}

QString CentralArchive::schemaScript()
{
    // The identity of a weighing is its report line without the number: a UNIQUE key over those
    // columns, so that an insert that meets it does nothing, whichever desk sent it first.
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ostra12_layout(version integer NOT NULL);\n"
        "CREATE TABLE IF NOT EXISTS sources(id bigserial PRIMARY KEY, name text NOT NULL UNIQUE);\n"
        "CREATE TABLE IF NOT EXISTS records(\n"
        "    id bigserial PRIMARY KEY,\n"
        "    desk text NOT NULL,\n"
        "    desk_record_id bigint NOT NULL,\n"
        "    block_date bigint NOT NULL,\n"
        "    first_reading integer NOT NULL, first_time text NOT NULL,\n"
        "    second_reading integer NOT NULL, second_time text NOT NULL,\n"
        "    difference integer NOT NULL, code_a integer NOT NULL, code_b integer NOT NULL,\n"
        "    identifier text NOT NULL,\n"
        "    raw bytea, received_at bigint,\n"
        "    source_id bigint NOT NULL REFERENCES sources(id),\n"
        "    desk_seq bigint, digest bytea,\n"
        "    UNIQUE (block_date, first_reading, first_time, second_reading, second_time,\n"
        "            difference, code_a, code_b, identifier));\n"
        "CREATE INDEX IF NOT EXISTS records_date ON records(block_date, id);\n"
        "CREATE INDEX IF NOT EXISTS records_desk ON records(desk, desk_record_id);\n"
        "CREATE EXTENSION IF NOT EXISTS pg_trgm;\n"
        "CREATE INDEX IF NOT EXISTS records_identifier ON records USING gin\n"
        "    (translate(identifier, '\u06CC\u0649\u06A9\u0629', '\u064A\u064A\u0643\u0647') "
        "gin_trgm_ops);\n"
        "CREATE TABLE IF NOT EXISTS printed(record_id bigint PRIMARY KEY REFERENCES records(id),\n"
        "    times integer NOT NULL);\n"
        "DO $$ BEGIN\n"
        "    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostra12_desk') THEN\n"
        "        CREATE ROLE ostra12_desk NOLOGIN; END IF;\n"
        "    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostra12_office') THEN\n"
        "        CREATE ROLE ostra12_office NOLOGIN; END IF;\n"
        "END $$;\n"
        "REVOKE ALL ON ostra12_layout, sources, records, printed FROM PUBLIC;\n"
        "GRANT SELECT ON ostra12_layout, sources, records, printed TO ostra12_desk, "
        "ostra12_office;\n"
        "GRANT INSERT ON sources, records TO ostra12_desk;\n"
        "GRANT UPDATE (name) ON sources TO ostra12_desk;\n"
        "GRANT INSERT, UPDATE ON printed TO ostra12_desk;\n"
        "GRANT USAGE ON SEQUENCE sources_id_seq, records_id_seq TO ostra12_desk;\n"
        "INSERT INTO ostra12_layout(version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM "
        "ostra12_layout);\n");
}

CentralArchive::CentralArchive(QString connection) : m_connection(std::move(connection))
{
    static std::atomic<int> made{0};
    m_name = QStringLiteral("ostra12-central-%1").arg(++made);
    m_desk = QSysInfo::machineHostName();
}

CentralArchive::~CentralArchive()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool CentralArchive::fail(const QString &why)
{
    m_problem = why;
    return false;
}

template <typename T> std::optional<T> CentralArchive::notHereYet()
{
    m_problem = QCoreApplication::translate(
        "CentralArchive", "the central archive keeps no tickets' chain or events yet");
    return std::nullopt;
}

bool CentralArchive::open(ArchiveAccess)
{
    m_open = false;
    QString why;
    const std::optional<QString> options = connectOptionsOf(m_connection, why);
    if (!options) {
        return fail(why);
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        return fail(QCoreApplication::translate("CentralArchive",
                                                "Qt's PostgreSQL driver (QPSQL) is not installed"));
    }
    if (!QSqlDatabase::contains(m_name)) {
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.setConnectOptions(*options);
    if (!db.open()) {
        return fail(
            QCoreApplication::translate("CentralArchive", "cannot reach the central archive: %1")
                .arg(db.lastError().databaseText().trimmed()));
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT version FROM ostra12_layout")) || !query.next()) {
        db.close();
        return fail(QCoreApplication::translate(
            "CentralArchive",
            "the database is not an Ostra12 central archive (no layout): make it with "
            "ostra12-archive --archive … central init"));
    }
    const int version = query.value(0).toInt();
    if (version > kSchemaVersion) {
        db.close();
        return fail(QCoreApplication::translate(
                        "CentralArchive",
                        "the central archive was made by a newer Ostra12 (layout %1); it was left "
                        "as it is")
                        .arg(version));
    }
    m_open = true;
    m_problem.clear();
    return true;
}

bool CentralArchive::init()
{
    QString why;
    const std::optional<QString> options = connectOptionsOf(m_connection, why);
    if (!options) {
        return fail(why);
    }
    if (!QSqlDatabase::contains(m_name)) {
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.setConnectOptions(*options);
    if (!db.isOpen() && !db.open()) {
        return fail(
            QCoreApplication::translate("CentralArchive", "cannot reach the central archive: %1")
                .arg(db.lastError().databaseText().trimmed()));
    }
    QSqlQuery query(db);
    // A newer layout is left as it is.
    if (query.exec(QStringLiteral("SELECT version FROM ostra12_layout")) && query.next() &&
        query.value(0).toInt() > kSchemaVersion) {
        return fail(QCoreApplication::translate(
                        "CentralArchive",
                        "the central archive was made by a newer Ostra12 (layout %1); it was left "
                        "as it is")
                        .arg(query.value(0).toInt()));
    }
    query.finish();
    if (!db.transaction()) {
        return fail(db.lastError().text());
    }
    if (!query.exec(schemaScript())) {
        const QString error = query.lastError().databaseText().trimmed();
        db.rollback();
        return fail(error);
    }
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        return fail(error);
    }
    return true;
}

std::optional<int> CentralArchive::add(const std::vector<ArchiveEntry> &entries)
{
    std::vector<qint64> localIds;
    localIds.reserve(entries.size());
    for (const ArchiveEntry &entry : entries) {
        localIds.push_back(entry.id);
    }
    return addFromDesk(entries, localIds);
}

std::optional<qint64> CentralArchive::lastLocalIdOfDesk()
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("SELECT coalesce(max(desk_record_id), 0) FROM records WHERE "
                                 "desk = :desk"));
    query.bindValue(QStringLiteral(":desk"), m_desk);
    if (!query.exec() || !query.next()) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<int> CentralArchive::addFromDesk(const std::vector<ArchiveEntry> &entries,
                                               const std::vector<qint64> &localIds)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.transaction()) {
        m_problem = db.lastError().text();
        return std::nullopt;
    }
    const auto failed = [&](const QSqlQuery &query) {
        m_problem = query.lastError().databaseText().trimmed();
        if (m_problem.isEmpty()) {
            m_problem = query.lastError().text();
        }
        db.rollback();
        return std::nullopt;
    };
    QHash<QString, qint64> sourceIds;
    QSqlQuery source(db);
    source.prepare(QStringLiteral("INSERT INTO sources(name) VALUES(?) ON CONFLICT(name) DO "
                                  "UPDATE SET name = excluded.name RETURNING id"));
    for (const ArchiveEntry &entry : entries) {
        if (sourceIds.contains(entry.source)) {
            continue;
        }
        source.addBindValue(entry.source);
        if (!source.exec() || !source.next()) {
            return failed(source);
        }
        sourceIds.insert(entry.source, source.value(0).toLongLong());
    }
    // A few hundred rows a statement, every value bound.
    constexpr size_t kRows = 500;
    static const QString kRow = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    int added = 0;
    QSqlQuery insert(db);
    for (size_t first = 0; first < entries.size(); first += kRows) {
        const size_t end = std::min(entries.size(), first + kRows);
        QStringList rows;
        for (size_t e = first; e < end; ++e) {
            rows << kRow;
        }
        if (!insert.prepare(
                QStringLiteral("INSERT INTO records(desk, desk_record_id, block_date, "
                               "first_reading, first_time, second_reading, second_time, "
                               "difference, code_a, code_b, identifier, raw, received_at, "
                               "source_id, desk_seq, digest) VALUES ") +
                rows.join(QLatin1Char(',')) + QStringLiteral(" ON CONFLICT DO NOTHING"))) {
            return failed(insert);
        }
        for (size_t e = first; e < end; ++e) {
            const ArchiveEntry &entry = entries[e];
            insert.addBindValue(m_desk);
            insert.addBindValue(localIds[e]);
            insert.addBindValue(entry.blockDate);
            insert.addBindValue(entry.firstReading);
            insert.addBindValue(entry.firstTime);
            insert.addBindValue(entry.secondReading);
            insert.addBindValue(entry.secondTime);
            insert.addBindValue(entry.difference);
            insert.addBindValue(entry.codeA);
            insert.addBindValue(entry.codeB);
            insert.addBindValue(entry.identifier);
            insert.addBindValue(entry.raw.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                    : QVariant(entry.raw));
            insert.addBindValue(entry.receivedAtMs < 0 ? QVariant(QMetaType(QMetaType::LongLong))
                                                       : QVariant(entry.receivedAtMs));
            insert.addBindValue(sourceIds.value(entry.source));
            insert.addBindValue(entry.seq > 0 ? QVariant(entry.seq)
                                              : QVariant(QMetaType(QMetaType::LongLong)));
            insert.addBindValue(entry.digest.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                       : QVariant(entry.digest));
        }
        if (!insert.exec()) {
            return failed(insert);
        }
        added += insert.numRowsAffected();
    }
    if (!db.commit()) {
        m_problem = db.lastError().text();
        db.rollback();
        return std::nullopt;
    }
    m_problem.clear();
    return int(entries.size()) - added;
}

bool CentralArchive::forEach(const ArchiveFilter &filter,
                             const std::function<void(const ArchiveEntry &)> &visit, qint64 limit,
                             ArchiveOrder order)
{
    if (!m_open) {
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    const QString sorted = order == ArchiveOrder::OldestFirst ? QStringLiteral("block_date, r.id")
                           : order == ArchiveOrder::NewestFirst
                               ? QStringLiteral("block_date DESC, r.id DESC")
                               : QStringLiteral("r.id");
    const QString where = whereClause(filter, QStringLiteral("r.id"));
    if (!query.prepare(QStringLiteral("SELECT %1 FROM records r JOIN sources s ON s.id = "
                                      "r.source_id%2 ORDER BY %3%4")
                           .arg(QLatin1String(kColumns), where, sorted,
                                limit >= 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString()))) {
        return fail(query.lastError().text());
    }
    bindFilter(query, filter);
    if (!query.exec()) {
        return fail(query.lastError().databaseText().trimmed());
    }
    while (query.next()) {
        visit(entryOfRow(query));
    }
    return true;
}

bool CentralArchive::forEachExportRow(const ArchiveFilter &filter,
                                      const std::function<void(const ExportRow &)> &visit)
{
    if (!m_open) {
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    // The readings' columns as the local archive writes them: numbers in decimal, times as
    // stored, between commas.
    if (!query.prepare(QStringLiteral("SELECT id, block_date, coalesce(received_at, -1), "
                                      "source_id, concat_ws(',', first_reading, first_time, "
                                      "second_reading, second_time, difference, code_a, code_b), "
                                      "identifier FROM records%1 ORDER BY block_date, id")
                           .arg(whereClause(filter)))) {
        return fail(query.lastError().text());
    }
    bindFilter(query, filter);
    if (!query.exec()) {
        return fail(query.lastError().databaseText().trimmed());
    }
    ExportRow row;
    while (query.next()) {
        const QByteArray readings = query.value(4).toString().toUtf8();
        const QByteArray identifier = query.value(5).toString().toUtf8();
        row.id = query.value(0).toLongLong();
        row.blockDate = query.value(1).toLongLong();
        row.receivedAtMs = query.value(2).toLongLong();
        row.sourceId = query.value(3).toLongLong();
        row.readings = readings;
        row.identifier = identifier;
        visit(row);
    }
    return true;
}

std::optional<QHash<qint64, QString>> CentralArchive::sourceNames()
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(QStringLiteral("SELECT id, name FROM sources"))) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    QHash<qint64, QString> names;
    while (query.next()) {
        names.insert(query.value(0).toLongLong(), query.value(1).toString());
    }
    return names;
}

std::optional<qint64> CentralArchive::lastId()
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(QStringLiteral("SELECT coalesce(max(id), 0) FROM records")) || !query.next()) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<ArchiveEntry> CentralArchive::entry(qint64 id)
{
    std::optional<ArchiveEntry> found;
    ArchiveFilter filter;
    filter.afterId = id - 1;
    if (!forEach(filter, [&](const ArchiveEntry &entry) {
            if (entry.id == id) {
                found = entry;
            }
        })) {
        return std::nullopt;
    }
    if (!found) {
        m_problem = QCoreApplication::translate("CentralArchive", "there is no record %1").arg(id);
    }
    return found;
}

std::optional<int> CentralArchive::timesPrinted(qint64 id)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("SELECT times FROM printed WHERE record_id = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

std::optional<int> CentralArchive::notePrinted(qint64 id)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("INSERT INTO printed(record_id, times) VALUES(?, 1) ON CONFLICT "
                                 "(record_id) DO UPDATE SET times = printed.times + 1 RETURNING "
                                 "times"));
    query.addBindValue(id);
    if (!query.exec() || !query.next()) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    return query.value(0).toInt() - 1;
}

std::optional<std::vector<ArchiveTotals>> CentralArchive::totals(TotalsBy by,
                                                                 const ArchiveFilter &filter)
{
    if (!m_open) {
        return std::nullopt;
    }
    const QString group = by == TotalsBy::Day          ? QStringLiteral("block_date")
                          : by == TotalsBy::Identifier ? QStringLiteral("identifier")
                          : by == TotalsBy::CodeA      ? QStringLiteral("code_a")
                                                       : QStringLiteral("code_b");
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1, count(*), sum(first_reading), "
                                      "sum(second_reading), sum(difference) FROM records%2 GROUP "
                                      "BY %1 ORDER BY %1")
                           .arg(group, whereClause(filter)))) {
        m_problem = query.lastError().text();
        return std::nullopt;
    }
    bindFilter(query, filter);
    if (!query.exec()) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    std::vector<ArchiveTotals> rows;
    ArchiveTotals all;
    while (query.next()) {
        ArchiveTotals row;
        if (by == TotalsBy::Day) {
            ArchiveEntry day;
            day.blockDate = query.value(0).toLongLong();
            row.group = day.blockDateText();
        } else {
            row.group = query.value(0).toString();
        }
        row.records = query.value(1).toLongLong();
        row.firstReadings = query.value(2).toLongLong();
        row.secondReadings = query.value(3).toLongLong();
        row.differences = query.value(4).toLongLong();
        all.records += row.records;
        all.firstReadings += row.firstReadings;
        all.secondReadings += row.secondReadings;
        all.differences += row.differences;
        rows.push_back(row);
    }
    rows.push_back(all);
    return rows;
}

std::optional<qint64> CentralArchive::count(const ArchiveFilter &filter)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("SELECT count(*) FROM records%1").arg(whereClause(filter)));
    bindFilter(query, filter);
    if (!query.exec() || !query.next()) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<qint64> CentralArchive::addEvent(const ArchiveEvent &)
{
    return notHereYet<qint64>();
}

bool CentralArchive::forEachEvent(std::optional<qint64>, std::optional<qint64>,
                                  const std::function<void(const ArchiveEvent &)> &)
{
    return true; // no desk's events are kept here yet
}

std::optional<Seal> CentralArchive::head()
{
    return Seal(); // the desks' chains stay with their desks for now
}

bool CentralArchive::verify(const std::vector<Seal> &, ChainReport &,
                            const std::function<bool(qint64, qint64)> &)
{
    m_problem = QCoreApplication::translate(
        "CentralArchive", "the central archive keeps no tickets' chain or events yet");
    return false;
}

std::optional<QHash<qint64, QString>> CentralArchive::voided()
{
    return QHash<qint64, QString>(); // voids stay with their desks for now
}

std::optional<bool> CentralArchive::linkHolds(const ArchiveEntry &)
{
    return notHereYet<bool>();
}

} // namespace ostra
