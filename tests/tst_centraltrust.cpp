// The centre trusts no desk: on a real PostgreSQL server with TLS and scram-sha-256 logins, as a
// site runs it, desk logins try in psql what a hostile desk would, and archives that were copied,
// renamed or made anew push as an office's careless day would have them. Whatever is refused is
// refused with its reason, nothing of another desk changes, and every record of every archive
// reaches the centre once it is told apart.

#include "CentralArchive.h"
#include "PostgresServer.h"
#include "TestFiles.h"
#include "ToolRuns.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ostra;
using namespace ostra::test;

namespace {

// The empty arrays of a push call's record columns, then the event columns given.
QString pushCall(const QString &archive, const QString &desk, const QString &events)
{
    return QString("SELECT * FROM ostra12_push(%1, '%2', '{}', '{}', '{}', '{}', '{}', '{}', "
                   "'{}', '{}', '{}', '{}', '{}', '{}', '{}', '{}', '{}', '{}', %3)")
        .arg(archive, desk, events);
}

} // namespace

class TestCentralTrust : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;                   // the certificates and the password file
    std::unique_ptr<QTemporaryDir> m_work; // each test's desks and captures
    PostgresServer m_server;
    QString m_ca;

    // The address a desk login uses: TLS checked against the office's CA by default, as the
    // dialog's CA field gives it (no sslmode written).
    QString address(const QString &login) const
    {
        return centralConnection(
            QString("postgresql://%1@localhost:%2/ostra12").arg(login).arg(m_server.port()), m_ca);
    }

    // psql as `login`, over TLS with its password from the password file.
    std::pair<int, QString> psqlAs(const QString &login, const QString &sql)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(PostgresServer::binary("psql"),
                      {"-d",
                       QString("host=localhost port=%1 dbname=ostra12 user=%2 sslmode=verify-full "
                               "sslrootcert=%3")
                           .arg(m_server.port())
                           .arg(login, m_ca),
                       "-At", "-v", "ON_ERROR_STOP=1", "-c", sql});
        process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    // A desk's archive of the captures made from `seeds`.
    QString makeDesk(const QString &name, const QList<unsigned> &seeds)
    {
        const QString archive = m_work->filePath(name + ".sqlite");
        for (unsigned seed : seeds) {
            const QString captured = m_work->filePath(QString("capture-%1.bin").arg(seed));
            writeFile(captured, capture(seed, 2));
            const Run made = archiveTool(archive, {"import", captured});
            if (made.exitCode != 0) {
                qWarning("%s", made.err.constData());
            }
        }
        return archive;
    }

    Run push(const QString &archive, const QString &login, const QString &desk)
    {
        return archiveTool(archive, {"central", "push", address(login), "--desk", desk});
    }

    qint64 centralCount(const QString &where = QString())
    {
        return m_server.psql("SELECT count(*) FROM records" + where).second.trimmed().toLongLong();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const auto openssl = [&](const QStringList &arguments) {
            QProcess process;
            process.setWorkingDirectory(m_dir.path());
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start("openssl", arguments);
            process.waitForFinished(60000);
            QVERIFY2(process.exitCode() == 0, process.readAll().constData());
        };
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/CN=Ostra12 trust test CA", "-keyout", "ca.key", "-out", "ca.crt"});
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                 "server.key", "-out", "server.csr"});
        writeFile(m_dir.filePath("names.ext"), "subjectAltName=DNS:localhost\n");
        openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "2", "-extfile", "names.ext", "-out", "server.crt"});
        m_ca = m_dir.filePath("ca.crt");
        QVERIFY2(m_server.start().isEmpty(), qPrintable(m_server.log()));
        QVERIFY2(m_server.requireTls(m_dir.filePath("server.crt"), m_dir.filePath("server.key"))
                     .isEmpty(),
                 qPrintable(m_server.log()));
        const Run made = archiveTool(m_server.keyValues(), {"central", "init"});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        QString passwords;
        for (const QString &role :
             {QString("desk1 IN ROLE ostra12_desk"), QString("desk2 IN ROLE ostra12_desk"),
              QString("office IN ROLE ostra12_office")}) {
            const QString login = role.section(' ', 0, 0);
            const auto [status, said] =
                m_server.psql(QString("CREATE ROLE %1 LOGIN PASSWORD 'horse %1' %2")
                                  .arg(login, role.section(' ', 1)));
            QVERIFY2(status == 0, qPrintable(said));
            passwords +=
                QString("localhost:%1:ostra12:%2:horse %2\n").arg(m_server.port()).arg(login);
        }
        const QString why =
            m_server.authenticateFirst("hostssl all desk1,desk2,office 127.0.0.1/32 scram-sha-256");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString file = m_dir.filePath("pgpass");
        writeFile(file, passwords.toUtf8());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", file.toUtf8());
    }

    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        QCOMPARE(m_server
                     .psql("TRUNCATE printed, links, events, records, sources, desks, "
                           "centre_events")
                     .first,
                 0);
    }

    // What a desk login tries in psql against another desk, or against its own chain, is
    // refused with the reason; the other desk's chain still verifies, shows what it did, and
    // takes that desk's next records.
    void hostileDeskIsRefused_data()
    {
        QTest::addColumn<QString>("sql"); // as desk2, which feeds scale-2
        QTest::addColumn<QString>("refused");
        const QString one = "(SELECT archive FROM desks WHERE name = 'scale-1')";
        const QString two = "(SELECT archive FROM desks WHERE name = 'scale-2')";
        QTest::newRow("forged event in another desk's chain")
            << "INSERT INTO events(desk, seq, desk_event_id, at, kind, detail, desk_record_id, "
               "digest) SELECT 'scale-1', max(seq) + 1, 99, 0, 'void', 'forged by desk2', 5, "
               "'\\x00' FROM links WHERE desk = 'scale-1'"
            << "permission denied for table events";
        QTest::newRow("forged top link with a far record id")
            << "INSERT INTO links(desk, seq, desk_record_id, record_id, source_id, digest) "
               "SELECT 'scale-1', max(seq) + 1, 999999999, min(record_id), 1, '\\x00' FROM links "
               "WHERE desk = 'scale-1'"
            << "permission denied for table links";
        QTest::newRow("weighing that no link names")
            << "INSERT INTO records(desk, desk_record_id, block_date, first_reading, first_time, "
               "second_reading, second_time, difference, code_a, code_b, identifier, source_id) "
               "VALUES ('scale-1', 1, 1391005012, 999999, '08:00', 0, '09:00', 999999, 1, 1, "
               "'12x345', 1)"
            << "permission denied for table records";
        QTest::newRow("another desk's port renamed")
            << "UPDATE sources SET name = 'COM9 (forged by desk2)'"
            << "permission denied for table sources";
        QTest::newRow("tickets made originals again") << "UPDATE printed SET times = 0"
                                                      << "permission denied for table printed";
        QTest::newRow("weighings deleted") << "DELETE FROM records"
                                           << "permission denied for table records";
        QTest::newRow("another desk's progress asked as that desk")
            << "SELECT * FROM ostra12_progress(" + one + ", 'scale-1')"
            << "desk scale-1 is fed by the login desk1, not by desk2";
        QTest::newRow("another desk's chain continued through the push")
            << pushCall(one, "scale-1",
                        "'{7}', (SELECT ARRAY[max(seq) + 1] FROM links WHERE desk = 'scale-1'), "
                        "'{0}', '{void}', '{forged}', '{5}', '{\"\\\\x00\"}'")
            << "desk scale-1 is fed by the login desk1, not by desk2";
        QTest::newRow("the desks table shadowed by a temporary one")
            << "CREATE TEMP TABLE desks(name text, archive text, login name, first_seen bigint, "
               "retired boolean); INSERT INTO pg_temp.desks SELECT name, archive, 'desk2', 0, "
               "false FROM public.desks; SELECT * FROM ostra12_progress((SELECT archive FROM "
               "public.desks WHERE name = 'scale-1'), 'scale-1')"
            << "desk scale-1 is fed by the login desk1, not by desk2";
        QTest::newRow("own chain: a link that skips numbers")
            << pushCall(two, "scale-2",
                        "'{7}', (SELECT ARRAY[max(seq) + 5] FROM links WHERE desk = 'scale-2'), "
                        "'{0}', '{void}', '{skipped}', '{5}', '{\"\\\\x00\"}'")
            << "does not continue the chain of desk scale-2";
        QTest::newRow("own chain: a link whose digest is not its bytes'")
            << pushCall(two, "scale-2",
                        "'{7}', (SELECT ARRAY[max(seq) + 1] FROM (SELECT seq FROM links WHERE "
                        "desk = 'scale-2' UNION ALL SELECT seq FROM events WHERE desk = "
                        "'scale-2') s), '{0}', '{void}', '{made up}', '{5}', '{\"\\\\x00\"}'")
            << "does not hold: its digest is not that of its contents";
        QTest::newRow("a desk name of two lines")
            << "SELECT * FROM ostra12_progress(md5('x'), E'scale-1\\nscale-2')"
            << "is one line of 1 to 100 characters";
    }
    void hostileDeskIsRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refused);
        const QString one = makeDesk("one", {11});
        const QString two = makeDesk("two", {12});
        QCOMPARE(archiveTool(one, {"void", "3", "--reason", "scale fault"}).exitCode, 0);
        QCOMPARE(archiveTool(one, {"ticket", "4", "--pdf", m_work->filePath("t.pdf")}).exitCode, 0);
        for (const auto &[archive, login, desk] :
             {std::tuple{one, "desk1", "scale-1"}, std::tuple{two, "desk2", "scale-2"}}) {
            const Run pushed = push(archive, login, desk);
            QVERIFY2(pushed.exitCode == 0, pushed.err.constData());
        }
        const QString before = m_server
                                   .psql("SELECT count(*), sum(first_reading), "
                                         "string_agg(name, ',') FROM records r JOIN sources "
                                         "s ON s.id = r.source_id")
                                   .second;

        const auto [status, said] = psqlAs("desk2", sql);
        QVERIFY2(status != 0, qPrintable(said));
        QVERIFY2(said.contains(refused), qPrintable(said));

        // Nothing of either desk changed, both chains verify, and scale-1 goes on.
        QCOMPARE(m_server
                     .psql("SELECT count(*), sum(first_reading), string_agg(name, ',') FROM "
                           "records r JOIN sources s ON s.id = r.source_id")
                     .second,
                 before);
        const Run verified = archiveTool(address("office"), {"verify"});
        QVERIFY2(verified.exitCode == 0, verified.out.constData());
        const QString more = m_work->filePath("capture-13.bin");
        writeFile(more, capture(13, 1));
        QCOMPARE(archiveTool(one, {"import", more}).exitCode, 0);
        const Run next = push(one, "desk1", "scale-1");
        QVERIFY2(next.exitCode == 0, next.err.constData());
        QVERIFY2(next.out.contains("15 records sent, 15 new, 0 already there, 1 events"),
                 next.out.constData());
        const Run csv =
            archiveTool(address("office"), {"export", "--desk", "scale-1", "--csv", "-"});
        QCOMPARE(csv.out.count("scale fault"), 1);
        QVERIFY(!csv.out.contains("forged"));
    }

    // Two archives under one name, as offices make them: the push says what happened and what
    // to do, sends nothing of the other branch, and after the fix every record arrives.
    void copiesAndNamesAreExplained_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("said");
        QTest::newRow("archive copied to a second PC")
            << "copy"
            << "this archive is a copy of one that already feeds the central archive "
               "as desk scale-3: the two went on apart";
        QTest::newRow("an older backup of the archive restored")
            << "backup"
            << "this archive is a copy of one that already feeds the central "
               "archive as desk scale-3, or an older backup of it";
        QTest::newRow("a new PC named as an existing desk")
            << "new"
            << "the desk name scale-3 belongs to another archive, first seen ";
    }
    void copiesAndNamesAreExplained()
    {
        QFETCH(QString, how);
        QFETCH(QString, said);
        const QString first = makeDesk("first", {21});
        QString second = m_work->filePath("second.sqlite");
        if (how == "new") {
            second = makeDesk("second", {22});
        } else {
            QVERIFY(QFile::copy(first, second));
        }
        const QString more = m_work->filePath("capture-23.bin");
        writeFile(more, capture(23, 1));
        QCOMPARE(archiveTool(first, {"import", more}).exitCode, 0);
        if (how == "copy") {
            const QString other = m_work->filePath("capture-24.bin");
            writeFile(other, capture(24, 1));
            QCOMPARE(archiveTool(second, {"import", other}).exitCode, 0);
        }
        QCOMPARE(push(first, "desk1", "scale-3").exitCode, 0);
        const qint64 held = centralCount();

        const Run refused = push(second, "desk1", "scale-3");
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(said.toUtf8()), refused.err.constData());
        QCOMPARE(centralCount(), held);
        QCOMPARE(archiveTool(address("office"), {"verify", "--desk", "scale-3"}).exitCode, 0);

        // The fix the message names: a copy takes an identity of its own; then, under a name of
        // its own, everything it holds arrives.
        if (how != "new") {
            const Run renewed =
                archiveTool(second, {"central", "new-identity", "--desk", "scale-4"});
            QVERIFY2(renewed.exitCode == 0, renewed.err.constData());
        }
        const Run fixed = push(second, "desk1", "scale-4");
        QVERIFY2(fixed.exitCode == 0, fixed.err.constData());
        const qint64 local = archiveTool(second, {"export", "--csv", "-"}).out.count('\n') - 1;
        QCOMPARE(m_server.psql("SELECT count(DISTINCT record_id) FROM links WHERE desk = 'scale-4'")
                     .second.trimmed()
                     .toLongLong(),
                 local);
        for (const char *desk : {"scale-3", "scale-4"}) {
            const Run verified = archiveTool(address("office"), {"verify", "--desk", desk});
            QVERIFY2(verified.exitCode == 0, verified.out.constData());
        }
    }

    // A desk login binds a free name at its first push; a name kept for a login by the
    // administrator takes no other, and a retired desk nothing more.
    void administratorBindsAndRetires()
    {
        const QString one = makeDesk("kept", {31});
        const Run kept = archiveTool(m_server.keyValues(), {"central", "bind", "scale-9", "desk2"});
        QVERIFY2(kept.exitCode == 0, kept.err.constData());
        const Run other = push(one, "desk1", "scale-9");
        QCOMPARE(other.exitCode, 1);
        QVERIFY2(other.err.contains("desk scale-9 is fed by the login desk2, not by desk1"),
                 other.err.constData());
        QVERIFY2(push(one, "desk2", "scale-9").exitCode == 0, "the login it was kept for");
        QCOMPARE(m_server.psql("SELECT login FROM desks WHERE name = 'scale-9'").second.trimmed(),
                 QString("desk2"));
        QCOMPARE(archiveTool(m_server.keyValues(), {"central", "retire", "scale-9"}).exitCode, 0);
        const QString more = m_work->filePath("capture-32.bin");
        writeFile(more, capture(32, 1));
        QCOMPARE(archiveTool(one, {"import", more}).exitCode, 0);
        const Run retired = push(one, "desk2", "scale-9");
        QCOMPARE(retired.exitCode, 1);
        QVERIFY2(retired.err.contains("desk scale-9 was retired"), retired.err.constData());
        QCOMPARE(m_server.psql("SELECT string_agg(kind, ',' ORDER BY id) FROM centre_events")
                     .second.trimmed(),
                 QString("bind,bound,retire"));
        // The office counts its prints through the centre; no login resets them.
        const QString first = m_server.psql("SELECT min(id) FROM records").second.trimmed();
        const Run ticket = archiveTool(address("office"),
                                       {"ticket", first, "--pdf", m_work->filePath("office.pdf")});
        QVERIFY2(ticket.exitCode == 0, ticket.err.constData());
        QCOMPARE(m_server.psql("SELECT times FROM printed").second.trimmed(), QString("1"));
    }

    // A centre of the layout before desks were archives: init says what it changed, and the
    // desk that fed it goes on where it was, its archive now bound to its name.
    void anOlderCentreIsBroughtUpToDate()
    {
        const QString old = makeDesk("old", {41});
        QVERIFY(push(old, "desk1", "scale-5").exitCode == 0);
        const auto [status, said] = m_server.psql(
            "DROP TABLE desks, centre_events; UPDATE ostra12_layout SET version = 3; GRANT "
            "INSERT ON records, links, events TO ostra12_desk");
        QVERIFY2(status == 0, qPrintable(said));
        const Run upgraded = archiveTool(m_server.keyValues(), {"central", "init"});
        QVERIFY2(upgraded.exitCode == 0, upgraded.err.constData());
        QVERIFY2(upgraded.out.contains("brought the layout from 3 to 4") &&
                     upgraded.out.contains("desks may no longer insert or update rows") &&
                     upgraded.out.contains("1 desk that fed the centre before is bound to no "
                                           "archive or login yet"),
                 upgraded.out.constData());
        QVERIFY(psqlAs("desk1", "INSERT INTO events SELECT * FROM events LIMIT 1")
                    .second.contains("permission denied for table events"));
        const QString more = m_work->filePath("capture-42.bin");
        writeFile(more, capture(42, 1));
        QCOMPARE(archiveTool(old, {"import", more}).exitCode, 0);
        const Run next = push(old, "desk1", "scale-5");
        QVERIFY2(next.exitCode == 0, next.err.constData());
        QVERIFY2(next.out.contains("15 records sent"), next.out.constData());
        QCOMPARE(m_server
                     .psql("SELECT login FROM desks WHERE name = 'scale-5' AND archive IS NOT "
                           "NULL")
                     .second.trimmed(),
                 QString("desk1"));
        const Run other = push(makeDesk("other", {43}), "desk1", "scale-5");
        QCOMPARE(other.exitCode, 1);
        QVERIFY2(other.err.contains("belongs to another archive"), other.err.constData());
        QCOMPARE(archiveTool(address("office"), {"verify"}).exitCode, 0);
    }

    // An address is read as libpq reads it, and nothing in it reaches libpq as something else;
    // what is shown of it carries no secret.
    void addressesAreReadWhole_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("refused"); // empty: taken
        QTest::addColumn<bool>("verified");
        QTest::newRow("over a network, no sslmode")
            << "postgresql://desk1@office.example/ostra12" << QString() << true;
        QTest::newRow("a CA file and no sslmode")
            << "host=office.example dbname=ostra12 sslrootcert='/etc/ca.crt'" << QString() << true;
        QTest::newRow("an explicit weaker sslmode")
            << "postgresql://desk1@office.example/ostra12?sslmode=require" << QString() << false;
        QTest::newRow("this machine's socket")
            << "host=/run/postgresql dbname=ostra12" << QString() << true;
        QTest::newRow("several hosts")
            << "postgresql://desk1@db1:5432,db2:5433/ostra12?target_session_attrs=read-write"
            << QString() << true;
        QTest::newRow("a key smuggled in an encoded value")
            << "postgresql://desk1@h/ostra12?sslmode=verify-full&application_name%3Dx%20sslmode="
               "disable"
            << "\"application_name=x sslmode\", which is not one of libpq's connection keys"
            << false;
        QTest::newRow("an unknown key") << "host=h dbname=ostra12 sslmod=disable"
                                        << "\"sslmod\", which is not one of libpq's" << false;
        QTest::newRow("a password in the user part") << "postgresql://desk1:secret@h/ostra12"
                                                     << "a password is never written" << false;
        QTest::newRow("a password key") << "host=h password = 'secret' dbname=ostra12"
                                        << "a password is never written" << false;
        QTest::newRow("an unclosed quote") << "host='h dbname=ostra12"
                                           << "no closing quote" << false;
    }
    void addressesAreReadWhole()
    {
        QFETCH(QString, address);
        QFETCH(QString, refused);
        QFETCH(bool, verified);
        const QString why = checkCentralConnection(address);
        if (refused.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            QCOMPARE(centralLinkVerified(address), verified);
        } else {
            QVERIFY2(why.contains(refused), qPrintable(why));
        }
        QVERIFY2(!shownConnection(address).contains("secret"),
                 qPrintable(shownConnection(address)));
    }
};

QTEST_GUILESS_MAIN(TestCentralTrust)
#include "tst_centraltrust.moc"
