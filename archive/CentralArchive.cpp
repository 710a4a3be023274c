#include "CentralArchive.h"

#include "ArchiveChain.h"
#include "ArchiveFilterSql.h"
#include "Language.h"
#include "RecordArchive.h"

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

#include <algorithm>
#include <atomic>
#include <limits>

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
#ifdef Q_OS_WIN
    // Qt's driver passes the options to libpq in the ANSI code page there: only ASCII survives.
    if (std::any_of(options.cbegin(), options.cend(), [](QChar c) { return c.unicode() > 0x7F; })) {
        why = QCoreApplication::translate(
            "CentralArchive",
            "on Windows the central archive's address, user, database and file names must be "
            "ASCII (a limit of Qt's PostgreSQL driver)");
        return std::nullopt;
    }
#endif
    // An unreachable server is given up after a few seconds, not the minutes of TCP.
    if (!options.contains(QLatin1String("connect_timeout"))) {
        options += QStringLiteral(" connect_timeout=5");
    }
    return options;
}

// Why a connection failed, for people: a server whose certificate does not check out is said
// plainly (libpq then never falls back to an unencrypted connection), anything else as libpq
// says it.
QString connectionProblem(const QString &said)
{
    if (said.contains(QLatin1String("certificate"), Qt::CaseInsensitive) ||
        said.contains(QLatin1String("SSL error"), Qt::CaseInsensitive)) {
        return QCoreApplication::translate("CentralArchive",
                                           "the central archive's certificate is not trusted: %1")
            .arg(said);
    }
    return QCoreApplication::translate("CentralArchive", "cannot reach the central archive: %1")
        .arg(said);
}

// The columns of a batch as PostgreSQL array literals ("{1,2}", "{\"08:15\",NULL}"), one text
// a column, bound as one value each: the server unnests them into rows.
class ArrayLiterals
{
public:
    static constexpr int kColumns = 16;
    explicit ArrayLiterals(size_t rows)
    {
        for (QByteArray &column : m_columns) {
            column.reserve(qsizetype(rows) * 12 + 2);
            column += '{';
        }
    }
    void number(int column, qint64 value)
    {
        separate(column);
        m_columns[column] += QByteArray::number(value);
    }
    void numberOrNull(int column, qint64 value, bool present)
    {
        if (present) {
            number(column, value);
        } else {
            separate(column);
            m_columns[column] += "NULL";
        }
    }
    void textOrNull(int column, const std::optional<QString> &value)
    {
        if (value) {
            text(column, *value);
        } else {
            separate(column);
            m_columns[column] += "NULL";
        }
    }
    void text(int column, const QString &value)
    {
        separate(column);
        QByteArray &out = m_columns[column];
        out += '"';
        for (const char c : value.toUtf8()) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        out += '"';
    }
    // Empty bytes are NULL; others as bytea's hex form, its backslash escaped for the array.
    void bytes(int column, const QByteArray &value)
    {
        separate(column);
        if (value.isEmpty()) {
            m_columns[column] += "NULL";
            return;
        }
        m_columns[column] += "\"\\\\x";
        m_columns[column] += value.toHex();
        m_columns[column] += '"';
    }
    QString literal(int column) const
    {
        return QString::fromUtf8(m_columns[column]) + QLatin1Char('}');
    }

private:
    void separate(int column)
    {
        if (m_columns[column].size() > 1) {
            m_columns[column] += ',';
        }
    }
    QByteArray m_columns[kColumns];
};

// The SQL of a filter over the central records: the
// same letter forms as the search a desk makes, as a LIKE pattern that the trigram index serves.
QString whereClause(const ArchiveFilter &filter, const QString &idColumn = QStringLiteral("id"))
{
    static const QString inSearchForm = [] {
        QString written;
        QString searched;
        for (const LetterForm &letter : kLetterForms) {
            written += letter.written;
            searched += letter.searched;
        }
        return QStringLiteral("translate(identifier, '%1', '%2') LIKE :part")
            .arg(written, searched);
    }();
    return filterWhereClause(filter, inSearchForm, idColumn);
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
    "code_a, code_b, identifier, raw, received_at, s.name, desk_seq, digest, desk";

} // namespace

bool namesCentralArchive(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(QLatin1String("postgresql://")) ||
           trimmed.startsWith(QLatin1String("postgres://")) ||
           trimmed.contains(QRegularExpression(
               QStringLiteral("^(host|hostaddr|dbname|service|user|port)\\s*=")));
}

QString centralConnection(const QString &connection, const QString &caFile)
{
    const QString trimmed = connection.trimmed();
    if (caFile.trimmed().isEmpty() || trimmed.isEmpty()) {
        return trimmed;
    }
    if (trimmed.startsWith(QLatin1String("postgresql://")) ||
        trimmed.startsWith(QLatin1String("postgres://"))) {
        QUrl url(trimmed, QUrl::StrictMode);
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("sslrootcert"));
        query.addQueryItem(QStringLiteral("sslrootcert"),
                           QString::fromLatin1(QUrl::toPercentEncoding(caFile.trimmed())));
        url.setQuery(query);
        return url.toString(QUrl::FullyEncoded);
    }
    return trimmed + QStringLiteral(" sslrootcert=") + quotedValue(caFile.trimmed());
}

std::unique_ptr<ArchiveStore> makeArchiveStore(const QString &name)
{
    if (namesCentralArchive(name)) {
        return std::make_unique<CentralArchive>(name);
    }
    return std::make_unique<RecordArchive>(name);
}

QString CentralArchive::schemaScript()
{
    // The identity of a weighing is its report line without the number: a UNIQUE key over those
    // columns, so that an insert that meets it does nothing, whichever desk sent it first.
    return QStringLiteral(
        // Only what goes wrong is said ("does not exist, skipping" is what is meant).
        "SET LOCAL client_min_messages = warning;\n"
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
        // Block-date order, then arrival, as pages and exports read; the readings ride along in
        // the index so that a month's totals read the index alone, not rows all over the table.
        "DROP INDEX IF EXISTS records_date;\n"
        "CREATE INDEX IF NOT EXISTS records_date_sums ON records(block_date, id)\n"
        "    INCLUDE (first_reading, second_reading, difference);\n"
        "CREATE INDEX IF NOT EXISTS records_desk ON records(desk, desk_record_id);\n"
        "CREATE EXTENSION IF NOT EXISTS pg_trgm;\n"
        "CREATE INDEX IF NOT EXISTS records_identifier ON records USING gin\n"
        "    (translate(identifier, '\u06CC\u0649\u06A9\u0629', '\u064A\u064A\u0643\u0647') "
        "gin_trgm_ops);\n"
        "CREATE TABLE IF NOT EXISTS printed(record_id bigint PRIMARY KEY REFERENCES records(id),\n"
        "    times integer NOT NULL);\n"
        // Every desk's chain, link by link: a record's link names the weighing it holds (kept
        // once, whichever desk sent it first) and keeps what is the desk's own of it (the bytes
        // as its line brought them, when and on which port); an event is the desk's alone.
        "CREATE TABLE IF NOT EXISTS links(\n"
        "    desk text NOT NULL, seq bigint NOT NULL, desk_record_id bigint NOT NULL,\n"
        "    record_id bigint NOT NULL REFERENCES records(id),\n"
        "    raw bytea, received_at bigint,\n"
        // The link's port is not checked against sources for every row: it is one of the
        // link's bytes, so a port that is not the one archived fails the desk's chain at its
        // link, and sources are never deleted. The check cost a fifth of a push.
        "    source_id bigint NOT NULL,\n"
        "    digest bytea NOT NULL,\n"
        "    PRIMARY KEY (desk, seq));\n"
        "ALTER TABLE links DROP CONSTRAINT IF EXISTS links_source_id_fkey;\n"
        // The desk's name as the link names it (NULL in links made before links named their
        // desk): the name it had when it archived the record, which a chain filed under a desk's
        // present name may differ from.
        "ALTER TABLE links ADD COLUMN IF NOT EXISTS link_desk text;\n"
        "CREATE INDEX IF NOT EXISTS links_desk_record ON links(desk, desk_record_id);\n"
        "CREATE TABLE IF NOT EXISTS events(\n"
        "    desk text NOT NULL, seq bigint NOT NULL, desk_event_id bigint NOT NULL,\n"
        "    at bigint NOT NULL, kind text NOT NULL, detail text NOT NULL,\n"
        "    desk_record_id bigint NOT NULL, digest bytea NOT NULL,\n"
        "    PRIMARY KEY (desk, seq));\n"
        "CREATE INDEX IF NOT EXISTS events_at ON events(at);\n"
        // The records a desk sent before its links were kept: their links, as they came.
        "INSERT INTO links(desk, seq, desk_record_id, record_id, raw, received_at, source_id, "
        "digest)\n"
        "    SELECT desk, desk_seq, desk_record_id, id, raw, received_at, source_id, digest\n"
        "    FROM records WHERE desk_seq IS NOT NULL AND digest IS NOT NULL\n"
        "    ON CONFLICT DO NOTHING;\n"
        "DO $$ BEGIN\n"
        "    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostra12_desk') THEN\n"
        "        CREATE ROLE ostra12_desk NOLOGIN; END IF;\n"
        "    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostra12_office') THEN\n"
        "        CREATE ROLE ostra12_office NOLOGIN; END IF;\n"
        "END $$;\n"
        "REVOKE ALL ON ostra12_layout, sources, records, printed, links, events FROM PUBLIC;\n"
        "GRANT SELECT ON ostra12_layout, sources, records, printed, links, events TO "
        "ostra12_desk, ostra12_office;\n"
        "GRANT INSERT ON sources, records, links, events TO ostra12_desk;\n"
        "GRANT UPDATE (name) ON sources TO ostra12_desk;\n"
        "GRANT INSERT, UPDATE ON printed TO ostra12_desk;\n"
        "GRANT USAGE ON SEQUENCE sources_id_seq, records_id_seq TO ostra12_desk;\n"
        "INSERT INTO ostra12_layout(version) SELECT 3 WHERE NOT EXISTS (SELECT 1 FROM "
        "ostra12_layout);\n"
        "UPDATE ostra12_layout SET version = 3 WHERE version < 3;\n");
}

CentralArchive::CentralArchive(QString connection) : m_connection(std::move(connection))
{
    static std::atomic<int> made{0};
    m_name = QStringLiteral("ostra12-central-%1").arg(++made);
}

CentralArchive::~CentralArchive()
{
    m_addBatch.reset(); // before its connection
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

bool CentralArchive::open(ArchiveAccess)
{
    m_open = false;
    m_addBatch.reset();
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
        return fail(connectionProblem(db.lastError().databaseText().trimmed()));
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
    if (version < kSchemaVersion) {
        db.close();
        return fail(QCoreApplication::translate(
                        "CentralArchive",
                        "the central archive has an older layout (%1): bring it up to date with "
                        "ostra12-archive --archive … central init")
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
        return fail(connectionProblem(db.lastError().databaseText().trimmed()));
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
    // The identifier's index finds a part of it by its letters' trigrams; where the database's
    // character type knows no Persian letters, they split the identifier instead and a search
    // reads many more rows.
    m_advice.clear();
    if (query.exec(QStringLiteral("SELECT datctype FROM pg_database WHERE datname = "
                                  "current_database()")) &&
        query.next() &&
        (query.value(0).toString() == QLatin1String("C") ||
         query.value(0).toString() == QLatin1String("POSIX"))) {
        m_advice =
            QCoreApplication::translate(
                "CentralArchive",
                "the database's character type is %1, to which Persian letters are no letters: a "
                "search by a part of an identifier will read far more rows than it finds. Make the "
                "database with createdb --template=template0 --lc-ctype=C.UTF-8 (or another UTF-8 "
                "locale) and run central init again")
                .arg(query.value(0).toString());
    }
    return true;
}

std::optional<int> CentralArchive::add(const std::vector<ArchiveEntry> &entries)
{
    return addFromDesk(entries, {});
}

std::optional<DeskProgress> CentralArchive::deskProgress()
{
    if (!m_open) {
        return std::nullopt;
    }
    // The chain arrives in its order, so the desk's last link of each kind says how far.
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral(
        "SELECT coalesce((SELECT desk_record_id FROM links WHERE desk = ? ORDER BY seq DESC "
        "LIMIT 1), 0), coalesce((SELECT desk_event_id FROM events WHERE desk = ? ORDER BY "
        "seq DESC LIMIT 1), 0)"));
    query.addBindValue(m_desk);
    query.addBindValue(m_desk);
    if (!query.exec() || !query.next()) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    return DeskProgress{query.value(0).toLongLong(), query.value(1).toLongLong()};
}

std::optional<int> CentralArchive::addFromDesk(const std::vector<ArchiveEntry> &entries,
                                               const std::vector<ArchiveEvent> &events)
{
    if (!m_open) {
        return std::nullopt;
    }
    // A weighing another desk is adding at this very moment is neither seen nor added by this
    // statement; its link then lacks the record and the batch is tried again, when it is there.
    for (int attempt = 1;; ++attempt) {
        QString nativeCode;
        const std::optional<int> there = addOnce(entries, events, nativeCode);
        if (there || attempt == 3 || nativeCode != QLatin1String("23502")) {
            return there;
        }
    }
}

std::optional<int> CentralArchive::addOnce(const std::vector<ArchiveEntry> &entries,
                                           const std::vector<ArchiveEvent> &events,
                                           QString &nativeCode)
{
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
        nativeCode = query.lastError().nativeErrorCode();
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
    // The whole batch in one statement, each column bound as one array and unnested by the
    // server: a statement's parse and round trip are then paid once for thousands of rows.
    // The weighings go in once; every entry's link goes in beside the weighing, new or already
    // there (the statement's snapshot shows those already there, the insert's RETURNING those
    // it added).
    static const QString kIdentity = QStringLiteral(
        "block_date, first_reading, first_time, second_reading, second_time, difference, "
        "code_a, code_b, identifier");
    static const QString kStatement =
        QStringLiteral(
            "WITH v AS (SELECT * FROM unnest(?::bigint[], ?::integer[], ?::text[], "
            "?::integer[], ?::text[], ?::integer[], ?::integer[], ?::integer[], ?::text[], "
            "?::bytea[], ?::bigint[], ?::bigint[], ?::bigint[], ?::bigint[], ?::bytea[], "
            "?::text[]) AS v(%1, raw, received_at, source_id, desk_record_id, seq, digest, "
            "link_desk)), "
            "added AS (INSERT INTO records(desk, desk_record_id, %1, raw, received_at, "
            "source_id, desk_seq, digest) SELECT ?, desk_record_id, %1, raw, received_at, "
            "source_id, seq, digest FROM v ON CONFLICT DO NOTHING RETURNING id, "
            "desk_record_id), "
            "linked AS (INSERT INTO links(desk, seq, desk_record_id, record_id, raw, "
            "received_at, source_id, digest, link_desk) SELECT ?, v.seq, v.desk_record_id, "
            "coalesce(added.id, r.id), v.raw, v.received_at, v.source_id, v.digest, "
            "v.link_desk FROM v "
            "LEFT JOIN added ON added.desk_record_id = v.desk_record_id LEFT JOIN records r ON "
            "added.id IS NULL AND (r.%2) = (v.%3) WHERE v.seq IS NOT NULL ON CONFLICT DO "
            "NOTHING RETURNING 1) "
            "SELECT (SELECT count(*) FROM added), (SELECT count(*) FROM linked)")
            .arg(kIdentity, QString(kIdentity).replace(QLatin1String(", "), QLatin1String(", r.")),
                 QString(kIdentity).replace(QLatin1String(", "), QLatin1String(", v.")));
    int added = 0;
    if (!entries.empty()) {
        ArrayLiterals columns(entries.size());
        for (const ArchiveEntry &entry : entries) {
            columns.number(0, entry.blockDate);
            columns.number(1, entry.firstReading);
            columns.text(2, entry.firstTime);
            columns.number(3, entry.secondReading);
            columns.text(4, entry.secondTime);
            columns.number(5, entry.difference);
            columns.number(6, entry.codeA);
            columns.number(7, entry.codeB);
            columns.text(8, entry.identifier);
            columns.bytes(9, entry.raw);
            columns.numberOrNull(10, entry.receivedAtMs, entry.receivedAtMs >= 0);
            columns.number(11, sourceIds.value(entry.source));
            columns.number(12, entry.id);
            columns.numberOrNull(13, entry.seq, entry.seq > 0);
            columns.bytes(14, entry.digest);
            columns.textOrNull(15, entry.linkDesk);
        }
        if (!m_addBatch) {
            m_addBatch = std::make_unique<QSqlQuery>(db);
            m_addBatch->setForwardOnly(true);
            if (!m_addBatch->prepare(kStatement)) {
                QSqlQuery failing = std::move(*m_addBatch);
                m_addBatch.reset();
                return failed(failing);
            }
        }
        QSqlQuery &insert = *m_addBatch;
        for (int column = 0; column < ArrayLiterals::kColumns; ++column) {
            insert.bindValue(column, columns.literal(column));
        }
        insert.bindValue(ArrayLiterals::kColumns, m_desk);
        insert.bindValue(ArrayLiterals::kColumns + 1, m_desk);
        if (!insert.exec() || !insert.next()) {
            QSqlQuery failing = std::move(insert);
            m_addBatch.reset(); // prepared again on the next connection
            return failed(failing);
        }
        added = insert.value(0).toInt();
        insert.finish();
    }
    QSqlQuery insert(db);
    if (!events.empty()) {
        QStringList rows;
        for (size_t e = 0; e < events.size(); ++e) {
            rows << QStringLiteral("(?,?,?,?,?,?,?,?)");
        }
        if (!insert.prepare(QStringLiteral("INSERT INTO events(desk, seq, desk_event_id, at, kind, "
                                           "detail, desk_record_id, digest) VALUES %1 ON "
                                           "CONFLICT DO NOTHING")
                                .arg(rows.join(QLatin1Char(','))))) {
            return failed(insert);
        }
        for (const ArchiveEvent &event : events) {
            insert.addBindValue(m_desk);
            insert.addBindValue(event.seq);
            insert.addBindValue(event.id);
            insert.addBindValue(event.atMs);
            insert.addBindValue(event.kind);
            insert.addBindValue(event.detail);
            insert.addBindValue(event.recordId);
            insert.addBindValue(event.digest);
        }
        if (!insert.exec()) {
            return failed(insert);
        }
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
    const QString where = whereClause(filter, QStringLiteral("r.id"));
    if (!query.prepare(QStringLiteral("SELECT %1 FROM records r JOIN sources s ON s.id = "
                                      "r.source_id%2%3%4")
                           .arg(QLatin1String(kColumns), where,
                                orderClause(order, QStringLiteral("r.id")),
                                limit >= 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString()))) {
        return fail(query.lastError().text());
    }
    bindFilter(query, filter);
    if (!query.exec()) {
        return fail(query.lastError().databaseText().trimmed());
    }
    while (query.next()) {
        ArchiveEntry entry = entryOfRow(query);
        entry.desk = query.value(15).toString();
        visit(entry);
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
                                      "identifier, desk FROM records%1 ORDER BY block_date, id")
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
        const QByteArray desk = query.value(6).toString().toUtf8();
        row.id = query.value(0).toLongLong();
        row.blockDate = query.value(1).toLongLong();
        row.receivedAtMs = query.value(2).toLongLong();
        row.sourceId = query.value(3).toLongLong();
        row.readings = readings;
        row.identifier = identifier;
        row.desk = desk;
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
    // The first record archived from this id on: the record itself, when there is one.
    std::optional<ArchiveEntry> found;
    ArchiveFilter filter;
    filter.afterId = id - 1;
    if (!forEach(
            filter,
            [&](const ArchiveEntry &entry) {
                if (entry.id == id) {
                    found = entry;
                }
            },
            1, ArchiveOrder::AsArchived)) {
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
                          : by == TotalsBy::CodeB      ? QStringLiteral("code_b")
                                                       : QStringLiteral("desk");
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    // Texts in the order of their code points, as a desk's archive sorts them, whatever the
    // server's collation.
    const bool text = by == TotalsBy::Identifier || by == TotalsBy::Desk;
    if (!query.prepare(QStringLiteral("SELECT %1, count(*), sum(first_reading), "
                                      "sum(second_reading), sum(difference) FROM records%2 GROUP "
                                      "BY %1 ORDER BY %1%3")
                           .arg(group, whereClause(filter),
                                text ? QStringLiteral(" COLLATE \"C\"") : QString()))) {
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
    // Events happen at a desk and come here in its chain.
    m_problem = QCoreApplication::translate(
        "CentralArchive", "events are kept at the desks and come to the central archive in "
                          "their chains");
    return std::nullopt;
}

bool CentralArchive::forEachEvent(std::optional<qint64> fromMs, std::optional<qint64> toMs,
                                  const std::function<void(const ArchiveEvent &)> &visit)
{
    if (!m_open) {
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT desk_event_id, seq, at, kind, detail, desk_record_id, "
                                 "digest, desk FROM events WHERE at >= ? AND at <= ? ORDER BY "
                                 "at, desk, seq"));
    query.addBindValue(fromMs.value_or(std::numeric_limits<qint64>::min()));
    query.addBindValue(toMs.value_or(std::numeric_limits<qint64>::max()));
    if (!query.exec()) {
        return fail(query.lastError().databaseText().trimmed());
    }
    while (query.next()) {
        ArchiveEvent event = eventOfRow(query);
        event.desk = query.value(7).toString();
        visit(event);
    }
    return true;
}

std::optional<Seal> CentralArchive::head()
{
    // Every desk has its chain; a seal names a point of one of them, and a desk prints its own.
    return Seal();
}

std::optional<QStringList> CentralArchive::desks()
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(QStringLiteral("SELECT desk FROM (SELECT desk FROM records UNION SELECT desk "
                                   "FROM links UNION SELECT desk FROM events) all_desks ORDER BY "
                                   "desk COLLATE \"C\""))) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    QStringList names;
    while (query.next()) {
        names << query.value(0).toString();
    }
    return names;
}

bool CentralArchive::verifyDesk(const QString &desk, const std::vector<Seal> &seals,
                                ChainReport &report,
                                const std::function<bool(qint64 done, qint64 all)> &progress)
{
    if (!m_open) {
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT (SELECT count(*) FROM links WHERE desk = ?) + (SELECT "
                                 "count(*) FROM events WHERE desk = ?)"));
    query.addBindValue(desk);
    query.addBindValue(desk);
    if (!query.exec() || !query.next()) {
        return fail(query.lastError().databaseText().trimmed());
    }
    const qint64 all = query.value(0).toLongLong();
    query.finish();
    // The desk's links in its chain's order: a record's link made of the weighing as it is kept
    // here and what the desk kept of it, as the desk made it.
    query.setForwardOnly(true);
    // A record's row in entryOfRow()'s columns, then the desk its link names and 0; an event's
    // in the same places: its id first, its number and digest where a link's are, its time,
    // kind, detail and record in columns of their types, and 1 last.
    query.prepare(QStringLiteral(
        "SELECT l.desk_record_id, r.block_date, r.first_reading, r.first_time, r.second_reading, "
        "r.second_time, r.difference, r.code_a, r.code_b, r.identifier, l.raw, l.received_at, "
        "s.name, l.seq, l.digest, l.link_desk, 0 FROM links l JOIN records r ON r.id = "
        "l.record_id JOIN sources s ON s.id = l.source_id WHERE l.desk = ? "
        "UNION ALL SELECT desk_event_id, desk_record_id, 0, kind, 0, '', 0, 0, 0, detail, NULL, "
        "at, '', seq, digest, NULL, 1 FROM events WHERE desk = ? ORDER BY 14"));
    query.addBindValue(desk);
    query.addBindValue(desk);
    if (!query.exec()) {
        return fail(query.lastError().databaseText().trimmed());
    }
    ChainWalk walk(seals);
    qint64 done = 0;
    while (query.next()) {
        if (query.value(16).toInt() == 0) {
            ArchiveEntry entry = entryOfRow(query);
            if (!query.value(15).isNull()) {
                entry.linkDesk = query.value(15).toString();
            }
            walk.record(entry);
        } else {
            ArchiveEvent event;
            event.id = query.value(0).toLongLong();
            event.recordId = query.value(1).toLongLong();
            event.kind = query.value(3).toString();
            event.detail = query.value(9).toString();
            event.atMs = query.value(11).toLongLong();
            event.seq = query.value(13).toLongLong();
            event.digest = query.value(14).toByteArray();
            walk.event(event);
        }
        if (progress && ++done % 10000 == 0 && !progress(done, all)) {
            return fail(QCoreApplication::translate("CentralArchive", "the check was stopped"));
        }
    }
    if (query.lastError().isValid()) {
        return fail(query.lastError().databaseText().trimmed());
    }
    report = walk.finish();
    return true;
}

bool CentralArchive::verify(const std::vector<Seal> &seals, ChainReport &report,
                            const std::function<bool(qint64, qint64)> &progress)
{
    const std::optional<QStringList> names = desks();
    if (!names) {
        return false;
    }
    if (!seals.empty() && names->size() != 1) {
        return fail(QCoreApplication::translate(
            "CentralArchive", "a seal belongs to one desk's chain: say which desk printed it"));
    }
    // All the desks' chains as one report; each desk's problems are its own.
    report = ChainReport();
    for (const QString &desk : *names) {
        ChainReport one;
        if (!verifyDesk(desk, seals, one, progress)) {
            return false;
        }
        report.records += one.records;
        report.events += one.events;
        report.head = one.head;
        report.problems.insert(report.problems.end(), one.problems.begin(), one.problems.end());
    }
    return true;
}

std::optional<QHash<qint64, QString>> CentralArchive::voided()
{
    if (!m_open) {
        return std::nullopt;
    }
    // A desk voids the record it holds; here that is the weighing its link names.
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(QStringLiteral("SELECT l.record_id, e.detail FROM events e JOIN links l ON "
                                   "l.desk = e.desk AND l.desk_record_id = e.desk_record_id WHERE "
                                   "e.kind = 'void' ORDER BY e.at"))) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    QHash<qint64, QString> reasons;
    while (query.next()) {
        reasons.insert(query.value(0).toLongLong(), query.value(1).toString());
    }
    return reasons;
}

std::optional<bool> CentralArchive::linkHolds(const ArchiveEntry &entry)
{
    if (!m_open) {
        return std::nullopt;
    }
    if (entry.seq <= 0 || entry.desk.isEmpty()) {
        return false;
    }
    // Its link in the chain of the desk that sent it first (the desk's name as the link names
    // it), and the link before.
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral(
        "SELECT (SELECT link_desk FROM links WHERE desk = ? AND seq = ?), (SELECT digest FROM "
        "(SELECT seq, digest FROM links WHERE desk = ? AND seq < ? UNION ALL SELECT seq, digest "
        "FROM events WHERE desk = ? AND seq < ?) before ORDER BY seq DESC LIMIT 1)"));
    for (int pair = 0; pair < 3; ++pair) {
        query.addBindValue(entry.desk);
        query.addBindValue(entry.seq);
    }
    if (!query.exec() || !query.next()) {
        m_problem = query.lastError().databaseText().trimmed();
        return std::nullopt;
    }
    std::optional<QString> linkDesk;
    if (!query.value(0).isNull()) {
        linkDesk = query.value(0).toString();
    }
    const QByteArray previous = query.value(1).toByteArray();
    return chainDigest(previous, recordLinkBytes(entry, entry.seq, linkDesk)) == entry.digest;
}

} // namespace ostra
