// (Before anything that may bring windows.h, which would bring the older winsock.h.)
#ifdef _WIN32
#include <winsock2.h>
#endif

#include "CentralArchive.h"

#include "ArchiveChain.h"
#include "ArchiveFilterSql.h"
#include "CentralSchema.h"
#include "Language.h"
#include "RecordArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#ifndef _WIN32
#include <sys/socket.h>
#endif
#include <atomic>
#include <limits>

namespace ostra {
namespace {

// A value for libpq's key=value form, quoted.
QString quotedValue(const QString &value)
{
    // Backslashes are doubled before quotes are escaped. In the other order, the backslash put
    // before a quote would itself be doubled and the quote would end the value early. A value of
    // a'b\c comes out as 'a\'b\\c', which pairsOfKeyValues() reads back as a'b\c.
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// libpq's connection keywords (PostgreSQL 15); an address naming any other key is refused, so
// that nothing in it can reach libpq as something else.
const QSet<QString> &libpqKeywords()
{
    static const QSet<QString> keywords = {QStringLiteral("host"),
                                           QStringLiteral("hostaddr"),
                                           QStringLiteral("port"),
                                           QStringLiteral("dbname"),
                                           QStringLiteral("user"),
                                           QStringLiteral("passfile"),
                                           QStringLiteral("channel_binding"),
                                           QStringLiteral("connect_timeout"),
                                           QStringLiteral("client_encoding"),
                                           QStringLiteral("options"),
                                           QStringLiteral("application_name"),
                                           QStringLiteral("fallback_application_name"),
                                           QStringLiteral("keepalives"),
                                           QStringLiteral("keepalives_idle"),
                                           QStringLiteral("keepalives_interval"),
                                           QStringLiteral("keepalives_count"),
                                           QStringLiteral("tcp_user_timeout"),
                                           QStringLiteral("gssencmode"),
                                           QStringLiteral("sslmode"),
                                           QStringLiteral("requiressl"),
                                           QStringLiteral("sslcompression"),
                                           QStringLiteral("sslcert"),
                                           QStringLiteral("sslkey"),
                                           QStringLiteral("sslrootcert"),
                                           QStringLiteral("sslcrl"),
                                           QStringLiteral("sslcrldir"),
                                           QStringLiteral("sslsni"),
                                           QStringLiteral("requirepeer"),
                                           QStringLiteral("ssl_min_protocol_version"),
                                           QStringLiteral("ssl_max_protocol_version"),
                                           QStringLiteral("krbsrvname"),
                                           QStringLiteral("gsslib"),
                                           QStringLiteral("service"),
                                           QStringLiteral("target_session_attrs")};
    return keywords;
}

// These two keys are also absent from libpqKeywords(), so connectionPairs() would refuse them
// anyway. Asking here first lets the refusal point to the password file instead of calling the key
// unknown.
bool isSecretKey(const QString &key)
{
    return key == QLatin1String("password") || key == QLatin1String("sslpassword");
}

QString passwordRefused()
{
    return QCoreApplication::translate(
        "CentralArchive",
        "a password is never written in the central archive's address: put it in libpq's "
        "password file (pgpass) instead");
}

using ConnectionPairs = QList<QPair<QString, QString>>;

// key=value pairs as libpq reads them: a value is a word, or quoted with '…' (\' and \\ inside).
std::optional<ConnectionPairs> pairsOfKeyValues(const QString &text, QString &why)
{
    // A single cursor, `at`, moves through the text. Each turn of the loop reads one key, the
    // equals sign and one value, with spaces allowed around the sign. "host=db port = 5432" gives
    // (host, db) and (port, 5432). Keys are not judged here, and a key given twice stays twice in
    // the list.
    ConnectionPairs pairs;
    qsizetype at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && text.at(at).isSpace()) {
            ++at;
        }
    };
    for (;;) {
        skipSpace();
        if (at >= text.size()) {
            return pairs;
        }
        const qsizetype keyStart = at;
        while (at < text.size() && text.at(at) != QLatin1Char('=') && !text.at(at).isSpace()) {
            ++at;
        }
        const QString key = text.mid(keyStart, at - keyStart);
        skipSpace();
        // The key loop stops at a space as well as at "=", so the sign is looked for again after
        // the spaces. With "host db", the key is "host" and the next character is "d", so the
        // address is refused with "host" in the message.
        if (at >= text.size() || text.at(at) != QLatin1Char('=')) {
            why = QCoreApplication::translate("CentralArchive",
                                              "the central archive's address has \"%1\" without "
                                              "\"=\" and a value")
                      .arg(key);
            return std::nullopt;
        }
        ++at;
        // Spaces after the sign are skipped too, so a bare empty value swallows the next word:
        // "user= dbname=x" gives user the value "dbname=x". An empty value has to be written as
        // user=''.
        skipSpace();
        QString value;
        if (at < text.size() && text.at(at) == QLatin1Char('\'')) {
            ++at;
            bool closed = false;
            while (at < text.size()) {
                const QChar c = text.at(at++);
                // A backslash takes the next character as it is, so \' does not close the value. A
                // backslash that is the last character of the text has nothing to take and is kept
                // as a plain character.
                if (c == QLatin1Char('\\') && at < text.size()) {
                    value += text.at(at++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed) {
                why = QCoreApplication::translate(
                          "CentralArchive", "the value of \"%1\" in the central archive's address "
                                            "has no closing quote")
                          .arg(key);
                return std::nullopt;
            }
        } else {
            while (at < text.size() && !text.at(at).isSpace()) {
                const QChar c = text.at(at++);
                if (c == QLatin1Char('\\') && at < text.size()) {
                    value += text.at(at++);
                } else {
                    value += c;
                }
            }
        }
        pairs.append({key, value});
    }
}

// A URI as libpq reads one: postgresql://[user[:password]@][host[:port][,host[:port]…]]
// [/dbname][?key=value&…], every part percent-encoded; several hosts are tried in turn.
std::optional<ConnectionPairs> pairsOfUri(const QString &uri, QString &why)
{
    const auto decoded = [](const QString &part) {
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    QString rest = uri.mid(uri.indexOf(QLatin1String("://")) + 3);
    ConnectionPairs pairs;
    QString query;
    // The URI is cut from its right end inwards: first the query, then the database, then the
    // user, and what is left is the host list. The order matters, because a "/" or "@" in the
    // query would otherwise be taken for the start of the database or the end of the user.
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    QString database;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        database = decoded(rest.mid(slash + 1));
        rest.truncate(slash);
    }
    // The last "@" before the database separates user and hosts. A colon before it means that a
    // password was written, and the address is refused even if nothing follows the colon.
    if (const qsizetype atSign = rest.lastIndexOf(QLatin1Char('@')); atSign >= 0) {
        const QString userInfo = rest.left(atSign);
        rest = rest.mid(atSign + 1);
        if (userInfo.contains(QLatin1Char(':'))) {
            why = passwordRefused();
            return std::nullopt;
        }
        if (!userInfo.isEmpty()) {
            pairs.append({QStringLiteral("user"), decoded(userInfo)});
        }
    }
    QStringList hosts;
    QStringList ports;
    bool anyPort = false;
    if (!rest.isEmpty()) {
        for (const QString &one : rest.split(QLatin1Char(','))) {
            QString host = one;
            QString port;
            // A host in brackets is an IPv6 address, whose own colons must not be taken for the
            // port's. "[::1]:5433" has its bracket at index 4, so the rest is ":5433", the host is
            // the three characters "::1", and the port loses its colon to become "5433". After the
            // bracket, nothing but a colon may follow.
            if (host.startsWith(QLatin1Char('['))) {
                const qsizetype close = host.indexOf(QLatin1Char(']'));
                if (close < 0) {
                    why = QCoreApplication::translate(
                              "CentralArchive",
                              "the central archive's address has a host without its closing "
                              "\"]\": %1")
                              .arg(one);
                    return std::nullopt;
                }
                port = host.mid(close + 1);
                host = host.mid(1, close - 1);
                if (!port.isEmpty() && !port.startsWith(QLatin1Char(':'))) {
                    why = QCoreApplication::translate("CentralArchive",
                                                      "the central archive's address has a host it "
                                                      "cannot read: %1")
                              .arg(one);
                    return std::nullopt;
                }
                port = port.mid(1);
            } else if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0) {
                port = host.mid(colon + 1);
                host.truncate(colon);
            }
            // No port at all is allowed and stays an empty text. A written port must be a whole
            // number from 1 to 65535, so "0", "65536" and "54a" are refused here, with the host
            // named, rather than later by libpq.
            bool number = port.isEmpty();
            if (!port.isEmpty()) {
                const int value = port.toInt(&number);
                number = number && value > 0 && value < 65536;
            }
            if (!number) {
                why = QCoreApplication::translate(
                          "CentralArchive", "the central archive's address has a port that is "
                                            "not a number from 1 to 65535: %1")
                          .arg(one);
                return std::nullopt;
            }
            hosts << decoded(host);
            ports << port;
            // Hosts and ports are matched by position, so a host without a port still adds an
            // empty item. "a:5433,b" gives host "a,b" and port "5433,", where the empty second
            // item means the default port. If no host names a port, the key is left out
            // altogether.
            anyPort = anyPort || !port.isEmpty();
        }
        pairs.append({QStringLiteral("host"), hosts.join(QLatin1Char(','))});
        if (anyPort) {
            pairs.append({QStringLiteral("port"), ports.join(QLatin1Char(','))});
        }
    }
    if (!database.isEmpty()) {
        pairs.append({QStringLiteral("dbname"), database});
    }
    if (!query.isEmpty()) {
        for (const QString &item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            if (equals < 0) {
                why = QCoreApplication::translate("CentralArchive",
                                                  "the central archive's address has \"%1\" "
                                                  "without \"=\" and a value")
                          .arg(decoded(item));
                return std::nullopt;
            }
            pairs.append({decoded(item.left(equals)), decoded(item.mid(equals + 1))});
        }
    }
    return pairs;
}

bool isUri(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1String("postgresql://")) ||
           trimmed.startsWith(QLatin1String("postgres://"));
}

// Both ways of writing an address end here as one list of pairs, and both pass the same check of
// keys. The callers that need an address's meaning go through this, so a key refused here is
// refused for connecting, for checking and for the messages alike.
std::optional<ConnectionPairs> connectionPairs(const QString &connection, QString &why)
{
    const QString trimmed = connection.trimmed();
    std::optional<ConnectionPairs> pairs =
        isUri(trimmed) ? pairsOfUri(trimmed, why) : pairsOfKeyValues(trimmed, why);
    if (!pairs) {
        return std::nullopt;
    }
    for (const auto &[key, value] : *pairs) {
        if (isSecretKey(key)) {
            why = passwordRefused();
            return std::nullopt;
        }
        // Keys are compared exactly, letter case included, so "Host" is refused. A key that a
        // newer libpq knows must be added to libpqKeywords() before an address may use it.
        if (!libpqKeywords().contains(key)) {
            why = QCoreApplication::translate("CentralArchive",
                                              "the central archive's address names \"%1\", which "
                                              "is not one of libpq's connection keys")
                      .arg(key);
            return std::nullopt;
        }
    }
    return pairs;
}

QString valueOf(const ConnectionPairs &pairs, const QString &key)
{
    QString found;
    for (const auto &[name, value] : pairs) {
        if (name == key) {
            found = value; // the last one counts, as in libpq
        }
    }
    return found;
}

bool hasKey(const ConnectionPairs &pairs, const QString &key)
{
    return std::any_of(pairs.cbegin(), pairs.cend(),
                       [&](const QPair<QString, QString> &pair) { return pair.first == key; });
}

// Whether every host is a local socket (a folder, or none: libpq's default socket).
bool onlyLocalSockets(const ConnectionPairs &pairs)
{
    // With hostaddr, libpq connects to that network address whatever host says, so the link counts
    // as a network one even when no host is named.
    if (hasKey(pairs, QStringLiteral("hostaddr"))) {
        return false;
    }
    const QString hosts = valueOf(pairs, QStringLiteral("host"));
    if (hosts.isEmpty()) {
        return true;
    }
    const QStringList list = hosts.split(QLatin1Char(','));
    // One host off this machine is enough to make the answer false: "/tmp,db" may end up at db. A
    // name that starts with "@" is a socket in Linux's abstract namespace, which has no file.
    return std::all_of(list.cbegin(), list.cend(), [](const QString &host) {
        return host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'));
    });
}

// The connection as Qt's PostgreSQL driver takes it: key=value pairs as its connect options
// (it puts a space for every ';', so that no value may hold one), every value quoted. A link over
// a network checks the server's certificate and name unless the address says otherwise, and is
// watched, so that a dead or stalled peer is noticed. Nothing, with `why`, when the connection
// cannot be given so.
std::optional<QString> connectOptionsOf(const QString &connection, QString &why)
{
    // The steps build on each other: the address is parsed and checked, defaults are added for the
    // keys it does not name, every value is quoted, and the joined text is tested against what
    // Qt's driver can carry. open() and init() both take their options from here, so they connect
    // alike.
    std::optional<ConnectionPairs> pairs = connectionPairs(connection, why);
    if (!pairs) {
        return std::nullopt;
    }
    const auto byDefault = [&](const QString &key, const QString &value) {
        if (!hasKey(*pairs, key)) {
            pairs->append({key, value});
        }
    };
    // An unreachable server is given up after a few seconds, not the minutes of TCP.
    byDefault(QStringLiteral("connect_timeout"), QStringLiteral("5"));
    // A service's settings live in libpq's service file, which is not read here, so no mode is
    // forced over them. Otherwise the mode becomes verify-full when a root certificate is named or
    // when some host is not a local socket. An sslmode written in the address stays as it is.
    if (!hasKey(*pairs, QStringLiteral("service")) &&
        (hasKey(*pairs, QStringLiteral("sslrootcert")) || !onlyLocalSockets(*pairs))) {
        byDefault(QStringLiteral("sslmode"), QStringLiteral("verify-full"));
    }
    byDefault(QStringLiteral("keepalives"), QStringLiteral("1"));
    byDefault(QStringLiteral("keepalives_idle"), QStringLiteral("10"));
    byDefault(QStringLiteral("keepalives_interval"), QStringLiteral("5"));
    byDefault(QStringLiteral("keepalives_count"), QStringLiteral("3"));
    // The two ways of noticing a dead peer agree on 25 seconds. An idle link is probed after 10 s
    // and then 3 times, 5 s apart: 10 + 3 × 5 = 25. Data sent but not acknowledged is given up
    // after 25000 ms. Change one and the other should follow.
    byDefault(QStringLiteral("tcp_user_timeout"), QStringLiteral("25000"));
    QStringList quoted;
    for (const auto &[key, value] : *pairs) {
        quoted << key + QLatin1Char('=') + quotedValue(value);
    }
    const QString options = quoted.join(QLatin1Char(' '));
    // The whole joined text is tested, so keys, values and defaults are all covered. Quoting does
    // not help here, since the driver turns ';' into a space without looking at quotes, and a
    // database named "a;b" would silently become "a b".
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
    return options;
}

// A function of libpq, which is there already, loaded with Qt's driver: it is asked by name so
// that we link no copy of it. Null when it cannot be found.
template <typename Function> Function libpqFunction(const char *name)
{
#ifdef Q_OS_WIN
    QLibrary libpq(QStringLiteral("libpq"));
#else
    // Version 5 asks for the library by its versioned name, libpq.so.5 on Linux, which is there at
    // run time. The plain libpq.so usually comes only with development packages.
    QLibrary libpq(QStringLiteral("pq"), 5);
#endif
    // The QLibrary object ends here, but its destructor does not unload the library, so the
    // returned pointer stays good. `Function` must match the C signature exactly, because the cast
    // checks nothing.
    return reinterpret_cast<Function>(libpq.resolve(name));
}

// The socket of a PostgreSQL connection: libpq's PQsocket on the driver's handle.
qintptr socketOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The handle comes as an untyped QVariant, so its type's name is compared before its content
    // is used as a pointer. Both spellings are accepted because PGconn is a typedef of struct
    // pg_conn. Anything else gives -1, which cutSocket() ignores.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 &&
                              qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
        return -1;
    }
    static const auto pqSocket = libpqFunction<int (*)(const void *)>("PQsocket");
    if (pqSocket == nullptr) {
        return -1;
    }
    // constData() points at the variant's stored value, which is itself the connection pointer,
    // hence the extra dereference before PQsocket is called.
    return pqSocket(*static_cast<void *const *>(handle.constData()));
}

// Whether the server answered a connection that failed, and refused its login: asked of libpq
// itself, on a connection of its own (Qt's driver lets go of the one that failed, and says only
// libpq's words, in the server's language).
enum class LoginRefusal
{
    None,
    WrongPassword, // a password was given and refused
    NoPassword     // the server asks for one and none is there
};

LoginRefusal loginRefusal(const QString &options)
{
    // The signatures are written by hand, with void pointers for PGconn, because libpq's header is
    // not included. They are looked up once for the whole program. If even one is not found, the
    // question is given up as None and the caller reports the plain connection error.
    struct Libpq
    {
        void *(*connect)(const char *) = nullptr;
        int (*status)(const void *) = nullptr;
        int (*usedPassword)(const void *) = nullptr;
        int (*needsPassword)(const void *) = nullptr;
        void (*finish)(void *) = nullptr;
    };
    static const Libpq pq = {libpqFunction<void *(*)(const char *)>("PQconnectdb"),
                             libpqFunction<int (*)(const void *)>("PQstatus"),
                             libpqFunction<int (*)(const void *)>("PQconnectionUsedPassword"),
                             libpqFunction<int (*)(const void *)>("PQconnectionNeedsPassword"),
                             libpqFunction<void (*)(void *)>("PQfinish")};
    if (!pq.connect || !pq.status || !pq.usedPassword || !pq.needsPassword || !pq.finish) {
        return LoginRefusal::None;
    }
    // This is a second, complete connection attempt with the same options, and it blocks as the
    // first one did. openProblem() therefore asks for it only when the first attempt failed
    // quickly.
    void *connection = pq.connect(options.toLocal8Bit().constData());
    if (connection == nullptr) {
        return LoginRefusal::None;
    }
    constexpr int kConnectionOk = 0; // libpq's CONNECTION_OK
    LoginRefusal refusal = LoginRefusal::None;
    if (pq.status(connection) != kConnectionOk) {
        // The missing password is asked about first. NoPassword means that the server wanted one
        // and libpq had none to send; WrongPassword means that one was used and the login still
        // failed. Any other failure, such as an unknown database on a login without a password,
        // stays None.
        refusal = pq.needsPassword(connection) != 0  ? LoginRefusal::NoPassword
                  : pq.usedPassword(connection) != 0 ? LoginRefusal::WrongPassword
                                                     : LoginRefusal::None;
    }
    // A failed connection must be finished as well: PQconnectdb returns an object to free even
    // when it could not connect.
    pq.finish(connection);
    return refusal;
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

// What went wrong, for people: the server's own message when it gave one (without libpq's
// "ERROR:" and the code Qt adds), else what the driver says.
QString sqlProblem(const QSqlError &error)
{
    // Only the first line of the server's words is kept, without its lead and without the code at
    // its end. "ERROR:  no such desk" followed by a second line "(42501)" comes out as "no such
    // desk". When both stand on one line, the code and its two brackets are chopped off, which is
    // the 2 below.
    QString said = error.databaseText().trimmed();
    for (const QString &lead : {QStringLiteral("ERROR:"), QStringLiteral("FATAL:")}) {
        if (said.startsWith(lead)) {
            said = said.mid(lead.size()).trimmed();
        }
    }
    const qsizetype lineEnd = said.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0) {
        said.truncate(lineEnd);
    }
    const QString code = error.nativeErrorCode();
    if (!code.isEmpty() && said.endsWith(QLatin1Char('(') + code + QLatin1Char(')'))) {
        said.chop(code.size() + 2);
    }
    said = said.trimmed();
    if (said.isEmpty() || said == QLatin1String("()")) {
        // With no words from the server, the driver's own text is used without its prefix. If that
        // is empty too, the error is told as a lost connection, so a failure always has some text
        // to show.
        said = error.driverText().remove(QStringLiteral("QPSQL: ")).trimmed();
    }
    if (said.isEmpty()) {
        said = QCoreApplication::translate("CentralArchive", "the connection to it was lost");
    }
    return said;
}

// The columns of a batch as PostgreSQL array literals ("{1,2}", "{\"08:15\",NULL}"), one text
// a column, bound as one value each: the server unnests them into rows.
class ArrayLiterals
{
public:
    // Sixteen is the widest batch, that of the records. The events use the first 7 columns and the
    // list of ports uses 1; columns that are not used are never asked for with literal(). A new
    // record column needs this number raised along with the statement and the bind loop in
    // addOnce().
    static constexpr int kColumns = 16;
    explicit ArrayLiterals(size_t rows)
    {
        for (QByteArray &column : m_columns) {
            // Room for about 12 bytes a value and the two braces. It is a starting guess that
            // saves repeated growth; longer values make the column grow as usual.
            column.reserve(qsizetype(rows) * 12 + 2);
            column += '{';
        }
    }
    // Every batch row must add exactly one value to each column in use, a NULL where it has none.
    // The server unnests the arrays side by side, so one skipped value would shift that column
    // against the others from there on.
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
        // Texts are quoted in every case, so that an empty text, a comma, a brace or the word NULL
        // stays a text: the value NULL is written as "NULL" in quotes, while textOrNull() writes
        // it bare for an absent value.
        out += '"';
        // The loop goes byte by byte over UTF-8. That works because a quote or a backslash is a
        // single ASCII byte and cannot occur inside the bytes of a longer character, such as a
        // Persian letter.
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
        // In the literal this is a quote, two backslashes and an x. The array's reader makes one
        // backslash of the two, and bytea then sees \x and the hex digits. The bytes 01 AB are
        // written as "\\x01ab".
        m_columns[column] += "\"\\\\x";
        m_columns[column] += value.toHex();
        m_columns[column] += '"';
    }
    QString literal(int column) const
    {
        // The closing brace is added to a copy, so the column itself stays open and could take
        // more values. A column without rows gives "{}", an empty array, which is how a batch of
        // events without records is sent.
        return QString::fromUtf8(m_columns[column]) + QLatin1Char('}');
    }

private:
    void separate(int column)
    {
        // A size of 1 means that only the opening brace is there. Any value, even an empty text
        // with its two quotes, makes the column longer, so a comma is put before every value but
        // the first.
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
    // translate() replaces characters by position: the first of one list becomes the first of the
    // other. Both texts must therefore grow together, one form at a time. They are put inside an
    // SQL literal as they are, so a letter form may not be a single quote. The text is built once
    // and kept.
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
    // The part is brought to its search form first, to match the translated column. Then the
    // backslash, LIKE's escape character, is doubled before "%" and "_" get theirs. A search for
    // 5_ is bound as %5\_%, which finds a real underscore and not any character.
    QString part = identifierSearchForm(filter.identifierPart);
    part.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    part.replace(QLatin1Char('%'), QLatin1String("\\%"));
    part.replace(QLatin1Char('_'), QLatin1String("\\_"));
    bindFilterValues(query, filter, QLatin1Char('%') + part + QLatin1Char('%'));
}

// The order is a contract with entryOfRow(), which reads columns by position, and with forEach(),
// which reads the desk at 15. The id is written r.id because sources, joined in the same query,
// has an id as well.
constexpr char kColumns[] =
    "r.id, block_date, first_reading, first_time, second_reading, second_time, difference, "
    "code_a, code_b, identifier, raw, received_at, s.name, desk_seq, digest, desk";

} // namespace

bool namesCentralArchive(const QString &name)
{
    // An address in key=value form is known by its first key alone, so it has to begin with one of
    // these six. Everything that does not match goes to RecordArchive in makeArchiveStore() as a
    // file's path.
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(QLatin1String("postgresql://")) ||
           trimmed.startsWith(QLatin1String("postgres://")) ||
           trimmed.contains(QRegularExpression(
               QStringLiteral("^(host|hostaddr|dbname|service|user|port)\\s*=")));
}

QString centralConnection(const QString &connection, const QString &caFile)
{
    const QString trimmed = connection.trimmed();
    // Without a certificate file, or without an address to add it to, the address comes back
    // merely trimmed.
    if (caFile.trimmed().isEmpty() || trimmed.isEmpty()) {
        return trimmed;
    }
    if (isUri(trimmed)) {
        // Any sslrootcert the address had gives way to the file the dialog names.
        static const QRegularExpression rootCert(QStringLiteral("([?&])sslrootcert=[^&]*&?"));
        QString uri = trimmed;
        // The match takes the "&" after the old key along and leaves the separator before it. With
        // /ca.pem, "…/x?sslrootcert=a&sslmode=require" first becomes "…/x?sslmode=require" and
        // then gets "&sslrootcert=%2Fca.pem". A separator left at the end is chopped so that no
        // empty item stays behind.
        uri.replace(rootCert, QStringLiteral("\\1"));
        if (uri.endsWith(QLatin1Char('&')) || uri.endsWith(QLatin1Char('?'))) {
            uri.chop(1);
        }
        return uri + (uri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
               QStringLiteral("sslrootcert=") +
               QString::fromLatin1(QUrl::toPercentEncoding(caFile.trimmed()));
    }
    // In key=value form the old key need not be removed: the new one comes last, and the last one
    // counts. Quoting lets the path hold spaces.
    return trimmed + QStringLiteral(" sslrootcert=") + quotedValue(caFile.trimmed());
}

QString checkCentralConnection(const QString &connection)
{
    QString why;
    // Runs the same conversion that open() uses and throws its result away, so an address accepted
    // here is not refused for its form later. An empty text means no problem. No connection is
    // made.
    return connectOptionsOf(connection, why) ? QString() : why;
}

QString shownConnection(const QString &connection)
{
    QString shown = connection.trimmed();
    if (isUri(shown)) {
        // user:secret@ → user@, and no password among the keys
        static const QRegularExpression userPassword(
            QStringLiteral("^(postgres(?:ql)?://[^:@/?]*):[^@/?]*@"));
        static const QRegularExpression secretKey(QStringLiteral("([?&])(?:ssl)?password=[^&]*&?"));
        shown.replace(userPassword, QStringLiteral("\\1@"));
        shown.replace(secretKey, QStringLiteral("\\1"));
        if (shown.endsWith(QLatin1Char('?')) || shown.endsWith(QLatin1Char('&'))) {
            shown.chop(1);
        }
        return shown;
    }
    static const QRegularExpression secretPair(
        QStringLiteral("(^|\\s)(?:ssl)?password\\s*=\\s*(?:'(?:[^'\\\\]|\\\\.)*'?|\\S*)"));
    // The pattern takes a quoted value, with its escaped characters, or a bare word. The closing
    // quote is optional, so a value that is still unfinished is cut out as well.
    shown.replace(secretPair, QStringLiteral("\\1"));
    return shown.simplified();
}

// Judges the text of the address alone and connects to nothing. An address that connectionPairs()
// refuses gives false, and the reason is dropped here; checkCentralConnection() is the one that
// tells it.
bool centralLinkVerified(const QString &connection)
{
    QString why;
    const std::optional<ConnectionPairs> pairs = connectionPairs(connection, why);
    if (!pairs) {
        return false;
    }
    if (onlyLocalSockets(*pairs) && !hasKey(*pairs, QStringLiteral("sslmode"))) {
        return true; // this machine's own socket: nothing crosses a network
    }
    const QString mode = valueOf(*pairs, QStringLiteral("sslmode"));
    return mode.isEmpty() ? !hasKey(*pairs, QStringLiteral("service"))
                          : mode == QLatin1String("verify-full");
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
    return central::schemaScript();
}

CentralArchive::CentralArchive(QString connection) : m_connection(std::move(connection))
{
    // Qt keeps its connections in one register by name, so each object needs a name of its own.
    // The counter is atomic because archives may be made in different threads. The constructor
    // does not connect; open() or init() does.
    static std::atomic<int> made{0};
    m_name = QStringLiteral("ostra12-central-%1").arg(++made);
}

CentralArchive::~CentralArchive()
{
    m_addBatch.reset(); // before its connection
    if (QSqlDatabase::contains(m_name)) {
        {
            // The inner block ends the life of `db` before removeDatabase() is called. Qt warns of
            // a connection still in use if a QSqlDatabase copy or a query on it is alive then, and
            // for the same reason the prepared batch goes first.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QString CentralArchive::path() const
{
    return shownConnection(m_connection);
}

void CentralArchive::cutSocket(qintptr socket)
{
    // shutdown() ends the traffic both ways but leaves the descriptor open, so libpq, which owns
    // it, still closes it later. A call that is waiting on this socket then comes back with an
    // error instead of waiting on. A negative value means that socketOf() found no socket.
    if (socket < 0) {
        return;
    }
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(socket), SD_BOTH);
#else
    ::shutdown(int(socket), SHUT_RDWR);
#endif
}

QString CentralArchive::openProblem(const QString &said, const QString &options,
                                    qint64 tookMs) const
{
    // A server that answered at once may have refused the login: asked again to tell which (one
    // that did not answer is not asked twice).
    if (tookMs < 4000) {
        QString why;
        const std::optional<ConnectionPairs> pairs = connectionPairs(m_connection, why);
        QString user = pairs ? valueOf(*pairs, QStringLiteral("user")) : QString();
        // The name is only for the message. PGUSER is what libpq itself falls back on when the
        // address names no user; after that, USER is taken as the likely login.
        if (user.isEmpty()) {
            user = qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
        }
        switch (loginRefusal(options)) {
        case LoginRefusal::WrongPassword:
            return QCoreApplication::translate(
                       "CentralArchive",
                       "the central archive refused the password of the login %1: put the right "
                       "one in libpq's password file (pgpass) (%2)")
                .arg(user, said);
        case LoginRefusal::NoPassword:
            return QCoreApplication::translate(
                       "CentralArchive",
                       "the central archive asks for the password of the login %1, and libpq's "
                       "password file (pgpass) has none for it")
                .arg(user);
        case LoginRefusal::None:
            break;
        }
    }
    return connectionProblem(said);
}

// Returns false so that a caller can set the reason and leave in one statement. The code is
// cleared because this problem came from no SQL statement, and a code left from an earlier error
// would be read as belonging to it.
bool CentralArchive::fail(const QString &why)
{
    m_problem = why;
    m_problemCode.clear();
    return false;
}

bool CentralArchive::failOn(const QSqlError &error)
{
    // The text is for people, the code for decisions: addOnce() hands the same code to
    // addFromDesk(), which chooses by it whether to try again.
    m_problem = sqlProblem(error);
    m_problemCode = error.nativeErrorCode();
    return false;
}

bool CentralArchive::open(ArchiveAccess)
{
    // What belonged to the earlier connection goes first: the prepared statement lives in that
    // connection, and the known ports may belong to another database. m_open stays false on every
    // early return below and turns true only after the layout has been checked.
    m_open = false;
    m_addBatch.reset();
    m_knownSources.clear();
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
    QElapsedTimer connecting;
    connecting.start();
    if (!db.open()) {
        return fail(
            openProblem(db.lastError().databaseText().trimmed(), *options, connecting.elapsed()));
    }
    m_socket = socketOf(db);
    QSqlQuery query(db);
    // A missing table and a table without a row are treated alike: both mean that central init has
    // not been run on this database.
    if (!query.exec(QStringLiteral("SELECT version FROM ostra12_layout")) || !query.next()) {
        db.close();
        return fail(QCoreApplication::translate(
            "CentralArchive",
            "the database is not an Ostra12 central archive (no layout): make it with "
            "ostra12-archive --archive … central init"));
    }
    const int version = query.value(0).toInt();
    // Only the exact layout version is accepted. A newer one may hold things this program does not
    // know, and an older one lacks functions that it calls. In both cases the connection is closed
    // and nothing in the database is changed.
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
    QElapsedTimer connecting;
    connecting.start();
    // A connection that is already open is used again. init() does not set m_open, so an archive
    // that has just been made still has to be opened with open() before records can be read or
    // pushed.
    if (!db.isOpen() && !db.open()) {
        return fail(
            openProblem(db.lastError().databaseText().trimmed(), *options, connecting.elapsed()));
    }
    QSqlQuery query(db);
    // A newer layout is left as it is.
    int before = 0;
    // This is asked before the transaction starts. On a new database the table does not exist and
    // the statement fails; inside a transaction, PostgreSQL would then refuse every statement
    // after it. The failure is taken as version 0.
    if (query.exec(QStringLiteral("SELECT version FROM ostra12_layout")) && query.next()) {
        before = query.value(0).toInt();
    }
    if (before > kSchemaVersion) {
        return fail(QCoreApplication::translate(
                        "CentralArchive",
                        "the central archive was made by a newer Ostra12 (layout %1); it was left "
                        "as it is")
                        .arg(before));
    }
    query.finish();
    if (!db.transaction()) {
        return failOn(db.lastError());
    }
    // The script runs in one transaction, so a failure half way leaves the database as it was. The
    // error is copied before the rollback, which may replace what the query and the connection
    // report.
    if (!query.exec(schemaScript())) {
        const QSqlError error = query.lastError();
        db.rollback();
        return failOn(error);
    }
    // Counted inside the transaction, when the script has already brought the desks table to its
    // present form.
    qint64 unbound = 0;
    if (query.exec(QStringLiteral("SELECT count(*) FROM desks WHERE archive IS NULL AND login IS "
                                  "NULL AND NOT retired")) &&
        query.next()) {
        unbound = query.value(0).toLongLong();
    }
    query.finish();
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        return failOn(error);
    }
    // Advice and changes are filled only after the commit, so they tell of work that has been
    // kept. `before` decides the wording: 0 means made, a lower version means upgraded, and an
    // equal one means made anew.
    m_advice.clear();
    m_changes.clear();
    if (before == 0) {
        m_changes << QCoreApplication::translate("CentralArchive",
                                                 "made the central archive (layout %1)")
                         .arg(kSchemaVersion);
    } else if (before < kSchemaVersion) {
        m_changes << QCoreApplication::translate("CentralArchive",
                                                 "brought the layout from %1 to %2")
                         .arg(before)
                         .arg(kSchemaVersion);
    }
    if (before > 0 && before < 4) {
        m_changes << QCoreApplication::translate(
            "CentralArchive",
            "desks may no longer insert or update rows: they write through the centre's "
            "functions, which check every link (ostra12_push), and tickets are counted through "
            "ostra12_note_printed");
    }
    if (unbound > 0) {
        m_changes << QCoreApplication::translate(
            "CentralArchive",
            "%n desk(s) that fed the centre before are bound to no archive or login "
            "yet: the first archive to push under each name takes it, unless you "
            "bind the name to its login first (central bind NAME LOGIN)",
            nullptr, int(unbound));
    }
    if (before == kSchemaVersion) {
        m_changes << QCoreApplication::translate(
            "CentralArchive", "the layout was up to date; its grants and functions were made anew");
    }
    // The identifier's index finds a part of it by its letters' trigrams; where the database's
    // character type knows no Persian letters, they split the identifier instead and a search
    // reads many more rows.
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

std::optional<int> CentralArchive::add(const std::vector<ArchiveEntry> &)
{
    // This store takes records only through addFromDesk(), with their chain numbers and digests.
    // The plain add() of the shared interface always fails and gives the reason.
    fail(QCoreApplication::translate(
        "CentralArchive", "records come to the central archive in a desk's chain: add them at a "
                          "desk and push its archive"));
    return std::nullopt;
}

std::optional<CentralHead> CentralArchive::deskHead()
{
    // When the archive is not open, this and the other queries return without touching m_problem,
    // so the reason left by open() can still be shown.
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    // Tells how far the centre already has this desk's chain: the number and the digest of its
    // last link. The desk is named together with its archive's identity, the same pair that
    // addOnce() sends with every push.
    query.prepare(QStringLiteral("SELECT head_seq, head_digest FROM ostra12_progress(?, ?)"));
    query.addBindValue(m_archiveIdentity);
    query.addBindValue(m_desk);
    if (!query.exec() || !query.next()) {
        failOn(query.lastError());
        return std::nullopt;
    }
    return CentralHead{query.value(0).toLongLong(), query.value(1).toByteArray()};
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
        // 23502 is PostgreSQL's code for a NULL in a column that may not hold one, here the record
        // that the link lacks. The first and second such failures are tried again and the third is
        // returned. Any other error ends the loop at once, with its text in m_problem.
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
    const auto failed = [&](const QSqlError &error) {
        failOn(error);
        nativeCode = error.nativeErrorCode();
        return std::nullopt;
    };
    // The batch's ports first, committed on their own: a push then holds no row that another
    // desk's push needs.
    QStringList ports;
    // Each new port is listed once, however many records name it. m_knownSources spares the call
    // altogether for later batches from the same ports, and open() empties it for a new
    // connection.
    for (const ArchiveEntry &entry : entries) {
        if (!m_knownSources.contains(entry.source) && !ports.contains(entry.source)) {
            ports << entry.source;
        }
    }
    if (!ports.isEmpty()) {
        ArrayLiterals names(size_t(ports.size()));
        for (const QString &port : ports) {
            names.text(0, port);
        }
        QSqlQuery sources(db);
        sources.prepare(QStringLiteral("SELECT ostra12_add_sources(?::text[])"));
        // No transaction is opened, so this statement commits by itself when it ends. The ports
        // may be remembered straight away: they stay in the database even if the push below fails.
        sources.addBindValue(names.literal(0));
        if (!sources.exec()) {
            return failed(sources.lastError());
        }
        for (const QString &port : ports) {
            m_knownSources.insert(port);
        }
    }
    // The whole batch in one call, each column bound as one array and unnested by the server:
    // a statement's parse and round trip are then paid once for thousands of rows. The centre
    // checks every link before it keeps any (CentralSchema.h).
    static const QString kStatement = QStringLiteral(
        "SELECT records_added, links_added FROM ostra12_push(?, ?, ?::bigint[], ?::integer[], "
        "?::text[], ?::integer[], ?::text[], ?::integer[], ?::integer[], ?::integer[], ?::text[], "
        "?::bytea[], ?::bigint[], ?::text[], ?::bigint[], ?::bigint[], ?::bytea[], ?::text[], "
        "?::bigint[], ?::bigint[], ?::bigint[], ?::text[], ?::text[], ?::bigint[], ?::bytea[])");
    // The numbers given to the columns here are the positions of the arrays in kStatement, from
    // its third parameter on. Adding or moving a field means changing the statement, this loop and
    // the bind loop together.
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
        // A negative time stands for an unknown one and goes in as NULL; forEachExportRow() turns
        // it back into -1. In the same way, a chain number of 0 or less is sent as NULL, since a
        // link's number is above 0.
        columns.numberOrNull(10, entry.receivedAtMs, entry.receivedAtMs >= 0);
        columns.text(11, entry.source);
        columns.number(12, entry.id);
        columns.numberOrNull(13, entry.seq, entry.seq > 0);
        columns.bytes(14, entry.digest);
        columns.textOrNull(15, entry.linkDesk);
    }
    ArrayLiterals eventColumns(events.size());
    for (const ArchiveEvent &event : events) {
        eventColumns.number(0, event.id);
        eventColumns.number(1, event.seq);
        eventColumns.number(2, event.atMs);
        eventColumns.text(3, event.kind);
        eventColumns.text(4, event.detail);
        eventColumns.number(5, event.recordId);
        eventColumns.bytes(6, event.digest);
    }
    // Prepared once and kept for the following batches, so the server parses it only once a
    // connection. Any failure drops it, and the next call prepares it again.
    if (!m_addBatch) {
        m_addBatch = std::make_unique<QSqlQuery>(db);
        m_addBatch->setForwardOnly(true);
        if (!m_addBatch->prepare(kStatement)) {
            const QSqlError error = m_addBatch->lastError();
            m_addBatch.reset();
            return failed(error);
        }
    }
    QSqlQuery &push = *m_addBatch;
    push.bindValue(0, m_archiveIdentity);
    push.bindValue(1, m_desk);
    // The 25 parameters are the identity and the desk at 0 and 1, the 16 record columns at 2 to
    // 17, and the 7 event columns at 18 to 24.
    for (int column = 0; column < 16; ++column) {
        push.bindValue(2 + column, columns.literal(column));
    }
    for (int column = 0; column < 7; ++column) {
        push.bindValue(18 + column, eventColumns.literal(column));
    }
    if (!push.exec() || !push.next()) {
        const QSqlError error = push.lastError();
        m_addBatch.reset(); // prepared again on the next connection
        return failed(error);
    }
    const int added = push.value(0).toInt();
    push.finish();
    m_problem.clear();
    m_problemCode.clear();
    // The centre tells how many records were new, and the caller wants how many were there before:
    // of 5000 entries with 4990 added, the answer is 10.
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
    // Rows are fetched as they are read, so a large archive need not fit in memory. While a
    // forward-only result is being read, PostgreSQL's driver allows no other statement on the same
    // connection, so `visit` must not call back into this archive.
    query.setForwardOnly(true);
    const QString where = whereClause(filter, QStringLiteral("r.id"));
    if (!query.prepare(QStringLiteral("SELECT %1 FROM records r JOIN sources s ON s.id = "
                                      "r.source_id%2%3%4")
                           .arg(QLatin1String(kColumns), where,
                                orderClause(order, QStringLiteral("r.id")),
                                limit >= 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString()))) {
        return failOn(query.lastError());
    }
    bindFilter(query, filter);
    if (!query.exec()) {
        return failOn(query.lastError());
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
        return failOn(query.lastError());
    }
    bindFilter(query, filter);
    if (!query.exec()) {
        return failOn(query.lastError());
    }
    // One row object is filled again for every record, so a visitor that wants to keep something
    // must copy it before it returns. The source stays a number here; sourceNames() gives the
    // names for these ids.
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
        failOn(query.lastError());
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
    // max() over an empty table is NULL, which becomes 0, so an empty archive gives 0 and not a
    // failure.
    if (!query.exec(QStringLiteral("SELECT coalesce(max(id), 0) FROM records")) || !query.next()) {
        failOn(query.lastError());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<ArchiveEntry> CentralArchive::entry(qint64 id)
{
    // The first record archived from this id on: the record itself, when there is one.
    std::optional<ArchiveEntry> found;
    ArchiveFilter filter;
    // For id 42 the search starts after 41 and takes one row. If 42 is missing, that row may be
    // 43, which is why the id is compared before the entry is kept.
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
    // The query worked but the record is not there. The result is empty, as after a failure, and
    // m_problem tells the two apart for the user.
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
        failOn(query.lastError());
        return std::nullopt;
    }
    // A record that was never printed has no row, and that counts as 0.
    return query.next() ? query.value(0).toInt() : 0;
}

std::optional<int> CentralArchive::notePrinted(qint64 id)
{
    if (!m_open) {
        return std::nullopt;
    }
    // Counted by the centre's function: a desk or the office may count a print, never reset one.
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("SELECT ostra12_note_printed(?)"));
    query.addBindValue(id);
    if (!query.exec() || !query.next()) {
        failOn(query.lastError());
        return std::nullopt;
    }
    // One less than the centre's answer is returned: an answer of 1 gives 0, the same figure that
    // timesPrinted() gives for a record without a row.
    return query.value(0).toInt() - 1;
}

std::optional<std::vector<ArchiveTotals>> CentralArchive::totals(TotalsBy by,
                                                                 const ArchiveFilter &filter)
{
    if (!m_open) {
        return std::nullopt;
    }
    // The text goes straight into the SQL, which is possible because it comes from this fixed list
    // of column names and not from a user. Any value not named here groups by desk.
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
    // A voided weighing does not count: its figures are kept apart. A desk voids the record it
    // holds; here that is the weighing its link names.
    static const QString sums = voidAwareSums(QStringLiteral(
        "(id IN (SELECT l.record_id FROM events e JOIN links l ON l.desk = e.desk AND "
        "l.desk_record_id = e.desk_record_id WHERE e.kind = 'void'))"));
    // The grouping column is value 0 and the sums follow as values 1 to 6, in the order in which
    // the loop below reads them; voidAwareSums() must keep that order.
    if (!query.prepare(QStringLiteral("SELECT %1, %4 FROM records%2 GROUP BY %1 ORDER BY %1%3")
                           .arg(group, whereClause(filter),
                                text ? QStringLiteral(" COLLATE \"C\"") : QString(), sums))) {
        failOn(query.lastError());
        return std::nullopt;
    }
    bindFilter(query, filter);
    if (!query.exec()) {
        failOn(query.lastError());
        return std::nullopt;
    }
    std::vector<ArchiveTotals> rows;
    ArchiveTotals all;
    while (query.next()) {
        ArchiveTotals row;
        if (by == TotalsBy::Day) {
            // A temporary entry is used just to write the day with blockDateText(), so it looks
            // the same as in a record.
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
        row.voidRecords = query.value(5).toLongLong();
        row.voidDifferences = query.value(6).toLongLong();
        addTotals(all, row);
        rows.push_back(row);
    }
    // The last row is the sum of all the groups and is not given a group name here. It is added
    // even when the filter finds nothing, so the result has at least one row.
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
        failOn(query.lastError());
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
    // A bound that is not given becomes the smallest or the largest 64-bit number, so one
    // statement serves all four cases. Both bounds are included in the range.
    query.addBindValue(fromMs.value_or(std::numeric_limits<qint64>::min()));
    query.addBindValue(toMs.value_or(std::numeric_limits<qint64>::max()));
    if (!query.exec()) {
        return failOn(query.lastError());
    }
    while (query.next()) {
        ArchiveEvent event = eventOfRow(query);
        event.desk = query.value(7).toString();
        visit(event);
    }
    return true;
}

// The answer is an empty seal and not std::nullopt, which elsewhere in this class means a failure.
std::optional<Seal> CentralArchive::head()
{
    // Every desk has its chain; a seal names a point of one of them, and a desk prints its own.
    return Seal();
}

std::optional<QString> CentralArchive::bindDesk(const QString &name, const QString &login)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("SELECT ostra12_admin_bind(?, ?)"));
    // The name and the login go to the centre's own function, which does the work and may refuse
    // it; a refusal arrives as an SQL error and so in m_problem. The text it answers with is
    // handed on unchanged.
    query.addBindValue(name);
    query.addBindValue(login);
    if (!query.exec() || !query.next()) {
        failOn(query.lastError());
        return std::nullopt;
    }
    return query.value(0).toString();
}

std::optional<QString> CentralArchive::retireDesk(const QString &name)
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("SELECT ostra12_admin_retire(?)"));
    query.addBindValue(name);
    if (!query.exec() || !query.next()) {
        failOn(query.lastError());
        return std::nullopt;
    }
    return query.value(0).toString();
}

std::optional<QStringList> CentralArchive::desks()
{
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    // All three tables are asked, because a desk can have links without any record under its own
    // name: its weighings may have been sent first by another desk. UNION gives each name once.
    if (!query.exec(QStringLiteral("SELECT desk FROM (SELECT desk FROM records UNION SELECT desk "
                                   "FROM links UNION SELECT desk FROM events) all_desks ORDER BY "
                                   "desk COLLATE \"C\""))) {
        failOn(query.lastError());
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
        return failOn(query.lastError());
    }
    // Links and events share one chain, so their sum is the full length that progress is measured
    // against.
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
        return failOn(query.lastError());
    }
    ChainWalk walk(seals);
    qint64 done = 0;
    while (query.next()) {
        // Column 16 tells the two kinds of row apart, and ORDER BY 14, which counts from 1, is the
        // chain number at index 13. Links and events therefore reach the walk mixed, in the order
        // in which the desk chained them.
        if (query.value(16).toInt() == 0) {
            ArchiveEntry entry = entryOfRow(query);
            // A NULL must stay an absent desk name and not become an empty one: the name is part
            // of what a link is made of, and recordLinkBytes() takes it as optional.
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
        // The caller is asked after every 10000 links and can stop the check by returning false.
        // Stopping counts as a failure, and `report` is left untouched because it is filled only
        // after the walk.
        if (progress && ++done % 10000 == 0 && !progress(done, all)) {
            return fail(QCoreApplication::translate("CentralArchive", "the check was stopped"));
        }
    }
    // next() returns false both after the last row and when the rows break off. Without this test,
    // a chain that was only partly read would be judged as if it were whole.
    if (query.lastError().isValid()) {
        return failOn(query.lastError());
    }
    report = walk.finish();
    return checkRecordsAgainstLinks(desk, report);
}

bool CentralArchive::checkRecordsAgainstLinks(const QString &desk, ChainReport &report)
{
    // What the centre shows of a weighing beside its readings (the desk that sent it first, its
    // port, its bytes as received) is kept in the record's row for speed; it must be what the
    // link that brought it says, and every record must have come with a link.
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    // The LEFT JOIN keeps records that have no matching link; for these l.record_id is NULL, and
    // they are reported as Inserted. A record whose link exists but differs is NotAsLinked. Bytes
    // and time can be NULL, so they are compared with IS DISTINCT FROM: a plain <> with a NULL is
    // never true and would miss the difference.
    query.prepare(QStringLiteral(
        "SELECT r.id, l.record_id IS NULL FROM records r LEFT JOIN links l ON l.desk = r.desk AND "
        "l.seq = r.desk_seq AND l.record_id = r.id WHERE r.desk = ? AND (l.record_id IS NULL OR "
        "l.source_id <> r.source_id OR l.raw IS DISTINCT FROM r.raw OR l.received_at IS "
        "DISTINCT FROM r.received_at OR l.desk_record_id <> r.desk_record_id) ORDER BY r.id"));
    query.addBindValue(desk);
    if (!query.exec()) {
        return failOn(query.lastError());
    }
    while (query.next()) {
        ChainProblem problem;
        problem.recordId = query.value(0).toLongLong();
        problem.kind = query.value(1).toBool() ? ChainProblem::Kind::Inserted
                                               : ChainProblem::Kind::NotAsLinked;
        report.problems.push_back(problem);
        report.suspectRecords.push_back(problem.recordId);
    }
    if (query.lastError().isValid()) {
        return failOn(query.lastError());
    }
    std::sort(report.suspectRecords.begin(), report.suspectRecords.end());
    return true;
}

bool CentralArchive::verify(const std::vector<Seal> &seals, ChainReport &report,
                            const std::function<bool(qint64, qint64)> &progress)
{
    const std::optional<QStringList> names = desks();
    if (!names) {
        return false;
    }
    // With seals given, there must be exactly one desk in the archive; otherwise a seal would be
    // held against chains it does not belong to. For several desks, verifyDesk() is to be called
    // with the desk's name.
    if (!seals.empty() && names->size() != 1) {
        return fail(QCoreApplication::translate(
            "CentralArchive", "a seal belongs to one desk's chain: say which desk printed it"));
    }
    // All the desks' chains as one report; each desk's problems are its own.
    report = ChainReport();
    for (const QString &desk : *names) {
        // Each desk gets a fresh report, because verifyDesk() overwrites the one it is given. The
        // progress figures begin anew with each desk as well. A desk whose check cannot be carried
        // out ends the whole run.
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
        failOn(query.lastError());
        return std::nullopt;
    }
    QHash<qint64, QString> reasons;
    while (query.next()) {
        // The rows come oldest first and insert() replaces an earlier value, so a weighing that
        // was voided twice shows the reason given last.
        reasons.insert(query.value(0).toLongLong(), query.value(1).toString());
    }
    return reasons;
}

std::optional<bool> CentralArchive::linkHolds(const ArchiveEntry &entry)
{
    if (!m_open) {
        return std::nullopt;
    }
    // An entry without a chain number or a desk has no link to test. That is a plain "no" and not
    // a failure, so the result is false and not std::nullopt.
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
    // The statement holds the pair of desk and number three times: for the link itself, for the
    // links before it and for the events before it.
    for (int pair = 0; pair < 3; ++pair) {
        query.addBindValue(entry.desk);
        query.addBindValue(entry.seq);
    }
    if (!query.exec() || !query.next()) {
        failOn(query.lastError());
        return std::nullopt;
    }
    std::optional<QString> linkDesk;
    if (!query.value(0).isNull()) {
        linkDesk = query.value(0).toString();
    }
    // The link before is the one with the highest number below this one, whether record or event:
    // for number 7, an event at 6 comes before a record's link at 5. The first link of a chain has
    // none, and the digest before it is then empty.
    const QByteArray previous = query.value(1).toByteArray();
    // The digest is worked out again from the entry as it is now and the stored digest before it.
    // A true answer speaks for this one link; whether the earlier links hold is for verifyDesk()
    // to find out.
    return chainDigest(previous, recordLinkBytes(entry, entry.seq, linkDesk)) == entry.digest;
}

} // namespace ostra
