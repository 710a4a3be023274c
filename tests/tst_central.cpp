// The central archive on a real PostgreSQL server of the test's own: desks push their archives
// to it (twice, two desks at once, while it is stopped and started again), and what the office
// reads from it is what the desks hold.

#include "CentralArchive.h"
#include "PostgresServer.h"
#include "RecordArchive.h"
#include "RecordKeeper.h"
#include "SerialTestSupport.h"
#include "TestFiles.h"
#include "ToolRuns.h"
#include "TransferMaker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ostra;
using namespace ostra::test;

namespace {

// A desk's archive of the captures made from `seeds`, each of `transfers` transfers.
void makeDesk(const QString &archive, const QString &folder, const QList<unsigned> &seeds)
{
    for (unsigned seed : seeds) {
        const QString captured = folder + QString("/capture-%1.bin").arg(seed);
        writeFile(captured, capture(seed, 4));
        const Run made = archiveTool(archive, {"import", captured});
        QVERIFY2(made.exitCode == 0, made.err.constData());
    }
}

QString pdfText(const QString &path)
{
    QProcess process;
    process.start("pdftotext", {"-layout", path, "-"});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

qint64 centralCount(PostgresServer &server)
{
    return server.psql("SELECT count(*) FROM records").second.trimmed().toLongLong();
}

// A read of one generated transfer kept by `keeper`, as the window keeps it; its lines go to
// `shown`, as the view's.
void keepATransfer(RecordKeeper &keeper, TransferMaker &maker, std::vector<std::string> &shown)
{
    ReceivedRecords received;
    received.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    received.port = "Com1";
    const std::string transfer = maker.transfer(15);
    const std::string block = transfer.substr(5, transfer.size() - 8);
    decodeRecords(reinterpret_cast<const std::uint8_t *>(block.data()), block.size(),
                  received.records);
    const QMetaObject::Connection showing = QObject::connect(
        &keeper, &RecordKeeper::linesKept, [&](const std::vector<std::string> &lines) {
            shown.insert(shown.end(), lines.begin(), lines.end());
        });
    keeper.keep(received);
    keeper.settle();
    QObject::disconnect(showing);
}

// A TCP forwarder to the server that can stall (tests/stall_proxy.py): it keeps its connections
// and passes nothing on while stalled, as a stuck router or proxy does. Ends with the object.
class StallingProxy
{
public:
    explicit StallingProxy(int serverPort)
    {
        m_process.start("python3", {OSTRA12_SOURCE_DIR "/tests/stall_proxy.py",
                                    QString::number(serverPort), "150"});
        if (m_process.waitForReadyRead(10000)) {
            m_port = QString::fromLatin1(m_process.readLine().trimmed());
        }
    }
    ~StallingProxy()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString port() const { return m_port; } // empty: it did not start
    bool stall() { return signal("-USR1"); }
    bool goOn() { return signal("-USR2"); }

private:
    bool signal(const QString &which)
    {
        return QProcess::execute("kill", {which, QString::number(m_process.processId())}) == 0;
    }
    QProcess m_process;
    QString m_port;
};

} // namespace

class TestCentral : public QObject
{
    Q_OBJECT

    PostgresServer m_server;

private slots:
    void initTestCase()
    {
        const QString why = m_server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const Run made = archiveTool(m_server.keyValues(), {"central", "init"});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        // Twice is the same as once.
        QCOMPARE(archiveTool(m_server.uri(), {"central", "init"}).exitCode, 0);
    }

    void init()
    {
        QCOMPARE(
            m_server.psql("TRUNCATE printed, links, events, records, sources, desks, centre_events")
                .first,
            0);
    }

    // A desk pushes its archive: once, then again (nothing added); the office's CSV and totals
    // from the centre are, byte for byte, the desk's own.
    void pushTwiceReadTheSame()
    {
        QTemporaryDir dir;
        const QString desk = dir.filePath("desk.sqlite");
        makeDesk(desk, dir.path(), {3, 4});
        QCOMPARE(archiveTool(desk, {"void", "5", "--reason", "scale fault"}).exitCode, 0);
        QCOMPARE(m_server.psql("SELECT setval('records_id_seq', 1, false)").first, 0);
        // (as the desk the settings name: the one its own CSV says)
        const Run first = archiveTool(desk, {"central", "push", m_server.uri()});
        QVERIFY2(first.exitCode == 0, first.err.constData());
        QVERIFY2(first.out.contains("120 records sent, 120 new, 0 already there"),
                 first.out.constData());
        const Run again = archiveTool(desk, {"central", "push", m_server.uri()});
        QVERIFY2(again.out.contains("0 records sent"), again.out.constData());
        QCOMPARE(centralCount(m_server), qint64(120));
    }

    // One table of what the program asks, two stores: a desk's file and the centre it pushed
    // to answer each the same, byte for byte.
    void sameAnswersFromBothStores_data()
    {
        QTest::addColumn<QStringList>("query");
        const QString desk = QSysInfo::machineHostName();
        QTest::newRow("CSV") << QStringList{"export", "--csv", "-"};
        QTest::newRow("saved report") << QStringList{"export", "--report", "-"};
        QTest::newRow("CSV, a part of the identifier")
            << QStringList{"export", "--identifier", "12", "--csv", "-"};
        QTest::newRow("CSV, a part in Persian digits")
            << QStringList{"export", "--identifier", "\u06F1\u06F2", "--csv", "-"};
        QTest::newRow("CSV, code A") << QStringList{"export", "--code-a", "7", "--csv", "-"};
        QTest::newRow("CSV, code B") << QStringList{"export", "--code-b", "12", "--csv", "-"};
        QTest::newRow("CSV, this desk") << QStringList{"export", "--desk", desk, "--csv", "-"};
        QTest::newRow("CSV, another desk")
            << QStringList{"export", "--desk", "elsewhere", "--csv", "-"};
        QTest::newRow("totals by day") << QStringList{"totals", "--by", "day"};
        QTest::newRow("totals by identifier, CSV")
            << QStringList{"totals", "--by", "identifier", "--csv", "-"};
        QTest::newRow("totals by code A") << QStringList{"totals", "--by", "code-a"};
        QTest::newRow("totals by code B, a part of the identifier")
            << QStringList{"totals", "--by", "code-b", "--identifier", "3"};
        QTest::newRow("totals by desk") << QStringList{"totals", "--by", "desk"};
        QTest::newRow("a record as the archive holds it") << QStringList{"show", "5"};
    }
    void sameAnswersFromBothStores()
    {
        QFETCH(QStringList, query);
        QTemporaryDir dir;
        const QString desk = dir.filePath("desk.sqlite");
        makeDesk(desk, dir.path(), {3, 4});
        QCOMPARE(archiveTool(desk, {"void", "5", "--reason", "scale fault"}).exitCode, 0);
        QCOMPARE(m_server.psql("SELECT setval('records_id_seq', 1, false)").first, 0);
        QCOMPARE(archiveTool(desk, {"central", "push", m_server.uri()}).exitCode, 0);
        const Run local = archiveTool(desk, query);
        const Run central = archiveTool(m_server.keyValues(), query);
        QVERIFY2(local.exitCode == 0, local.err.constData());
        QVERIFY2(central.exitCode == 0, central.err.constData());
        QVERIFY(!local.out.isEmpty());
        QCOMPARE(central.out, local.out);
    }

    // Two desks that both hold the same weighings (a capture imported at both) push at once:
    // the centre holds each weighing once, and every record of either desk.
    void twoDesksAtOnce()
    {
        QTemporaryDir dir;
        makeDesk(dir.filePath("a.sqlite"), dir.path(), {11, 12, 13});
        makeDesk(dir.filePath("b.sqlite"), dir.path(), {13, 14});
        QProcess a;
        QProcess b;
        a.start(OSTRA12_ARCHIVE_TOOL, {"--archive", dir.filePath("a.sqlite"), "central", "push",
                                       m_server.uri(), "--desk", "a"});
        b.start(OSTRA12_ARCHIVE_TOOL, {"--archive", dir.filePath("b.sqlite"), "central", "push",
                                       m_server.keyValues(), "--desk", "b"});
        QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
        QVERIFY2(a.exitCode() == 0, a.readAllStandardError().constData());
        QVERIFY2(b.exitCode() == 0, b.readAllStandardError().constData());
        QCOMPARE(centralCount(m_server), qint64(4 * 60));
        QCOMPARE(m_server.psql("SELECT count(DISTINCT desk) FROM records").second.trimmed(),
                 QString("2"));
    }

    // The server stopped as by a crash: the push fails with the reason and exit status 1 (it
    // does not hang); once the server is back the next push sends what is missing, once.
    void serverStoppedAndBack()
    {
        QTemporaryDir dir;
        const QString desk = dir.filePath("desk.sqlite");
        makeDesk(desk, dir.path(), {21});
        QCOMPARE(archiveTool(desk, {"central", "push", m_server.uri()}).exitCode, 0);
        makeDesk(desk, dir.path(), {22});
        m_server.stop("immediate");
        const Run refused = archiveTool(desk, {"central", "push", m_server.uri()});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("cannot reach the central archive"), refused.err.constData());
        QVERIFY2(m_server.startServer().isEmpty(), qPrintable(m_server.log()));
        const Run resumed = archiveTool(desk, {"central", "push", m_server.uri()});
        QVERIFY2(resumed.exitCode == 0, resumed.err.constData());
        QVERIFY2(resumed.out.contains("60 records sent, 60 new"), resumed.out.constData());
        QCOMPARE(centralCount(m_server), qint64(120));
    }

    // A desk that receives while the centre goes down and comes back: records keep being
    // journalled and archived at the desk, the status line says since when the centre is
    // unreachable and how many records wait, and they reach it by themselves once it is back.
    void deskKeepsWorkingOffline()
    {
        QTemporaryDir dir;
        TransferMaker maker(41);
        std::vector<std::string> shown;
        RecordKeeper keeper({[&] { return qint64(shown.size()); }, [] { return QByteArray(); }},
                            dir.filePath("state"));
        QVERIFY(keeper.openJournal());
        keeper.startArchive(dir.filePath("archive.sqlite"), "scale-1");
        keeper.startCentral(m_server.uri(), "scale-1");
        const auto aRead = [&] { keepATransfer(keeper, maker, shown); };
        aRead();
        QTRY_COMPARE_WITH_TIMEOUT(centralCount(m_server), qint64(15), 15000);

        m_server.stop("immediate");
        aRead();
        aRead();
        QTRY_VERIFY_WITH_TIMEOUT(
            keeper.archiveStatus().contains("Central archive unreachable since") &&
                keeper.archiveStatus().contains("30 records waiting"),
            20000);
        QVERIFY(!keeper.centralProblem().isEmpty());
        QVERIFY2(m_server.startServer().isEmpty(), qPrintable(m_server.log()));
        QTRY_VERIFY_WITH_TIMEOUT(keeper.archiveStatus().isEmpty(), 20000);
        QCOMPARE(centralCount(m_server), qint64(45));
        QCOMPARE(m_server.psql("SELECT DISTINCT desk FROM records").second.trimmed(),
                 QString("scale-1"));
        // The outage is in the desk's chain: when the centre went and when it came back.
        const QString events =
            QString::fromUtf8(archiveTool(dir.filePath("archive.sqlite"), {"events"}).out);
        const qsizetype feeding =
            events.indexOf("feeding the central archive " + m_server.uri() + " as desk scale-1");
        const qsizetype lost = events.indexOf("central     unreachable: ");
        const qsizetype back = events.indexOf("central     reachable again");
        QVERIFY2(feeding >= 0 && lost > feeding && back > lost, qPrintable(events));
        // The reason is said in words: not empty, not Qt's "() QPSQL: …".
        const QString reason = events.mid(lost + 25, events.indexOf('\n', lost) - lost - 25);
        QVERIFY2(reason.trimmed().size() > 10 && !reason.contains("QPSQL") &&
                     !reason.startsWith("()"),
                 qPrintable(reason));
        // The desk's chain came whole, events and all, across the outage: the centre holds it
        // to the seal the desk's own verify printed (the verify's own event, after that seal,
        // may go there too, as the sender still runs).
        const Run local = archiveTool(dir.filePath("archive.sqlite"), {"verify"});
        QCOMPARE(local.exitCode, 0);
        const QByteArray seal = local.out.mid(local.out.indexOf("seal ") + 5).trimmed();
        // (the last event, that the centre is back, goes there within moments)
        QTRY_VERIFY_WITH_TIMEOUT(
            archiveTool(m_server.uri(), {"verify", "--desk", "scale-1", "--seal", seal})
                .out.startsWith("desk scale-1: ok: "),
            10000);
    }

    // A centre that stops answering while a batch is on its way (every process of the server
    // stopped, as a network that drops every packet): the operator's change of centre is taken
    // at once, not when the server answers again; nothing is lost, and nothing counts twice,
    // once a new link sends what the old one had not.
    void changeOfCentreDoesNotWaitForAStalledOne()
    {
        QTemporaryDir dir;
        TransferMaker maker(43);
        std::vector<std::string> shown;
        RecordKeeper keeper({[&] { return qint64(shown.size()); }, [] { return QByteArray(); }},
                            dir.filePath("state"));
        QVERIFY(keeper.openJournal());
        keeper.startArchive(dir.filePath("archive.sqlite"), "scale-2");
        keeper.startCentral(m_server.uri(), "scale-2");
        QSignalSpy archived(&keeper, &RecordKeeper::recordsArchived);
        const auto aRead = [&] { keepATransfer(keeper, maker, shown); };
        aRead();
        QTRY_COMPARE_WITH_TIMEOUT(centralCount(m_server), qint64(15), 15000);

        QVERIFY(m_server.stopAnsweringFor(3));
        QElapsedTimer clock;
        clock.start();
        // Archived at the desk, so the sender is on its way to the stalled centre with them.
        archived.clear();
        aRead();
        QTRY_COMPARE_WITH_TIMEOUT(archived.size(), 1, 2000);
        keeper.stopCentral();
        const qint64 stopping = clock.elapsed();
        QVERIFY2(stopping < 1500, qPrintable(QString::number(stopping)));
        QVERIFY(keeper.central() == nullptr);
        aRead();

        // The server answers again; fed anew, the centre gets every record once.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.psql("SELECT 1").first == 0, 20000);
        keeper.startCentral(m_server.uri(), "scale-2");
        QTRY_COMPARE_WITH_TIMEOUT(centralCount(m_server), qint64(45), 20000);
        QCOMPARE(m_server.psql("SELECT count(*) FROM links WHERE desk = 'scale-2'")
                     .second.trimmed()
                     .toLongLong(),
                 qint64(45));
        QTRY_VERIFY_WITH_TIMEOUT(archiveTool(m_server.uri(), {"verify", "--desk", "scale-2"})
                                     .out.startsWith("desk scale-2: ok: "),
                                 10000);
    }

    // A link that stalls (a proxy keeps the connection and passes nothing on, which keepalives
    // do not see): within half a minute the desk says the centre is unreachable since the push
    // began, and once the link passes again its records arrive by themselves.
    void aStalledLinkIsSeenAndLeft()
    {
        QTemporaryDir dir;
        StallingProxy proxy(m_server.port());
        const QString port = proxy.port();
        QVERIFY(!port.isEmpty());
        TransferMaker maker(47);
        std::vector<std::string> shown;
        RecordKeeper keeper({[&] { return qint64(shown.size()); }, [] { return QByteArray(); }},
                            dir.filePath("state"));
        QVERIFY(keeper.openJournal());
        keeper.startArchive(dir.filePath("archive.sqlite"), "stalled");
        keeper.startCentral(
            QString("postgresql://ostra12@127.0.0.1:%1/ostra12?sslmode=disable").arg(port),
            "stalled");
        keepATransfer(keeper, maker, shown);
        QTRY_COMPARE_WITH_TIMEOUT(centralCount(m_server), qint64(15), 15000);

        QVERIFY(proxy.stall());
        QElapsedTimer clock;
        clock.start();
        keepATransfer(keeper, maker, shown);
        QTRY_VERIFY_WITH_TIMEOUT(!keeper.central()->state().reachable, 40000);
        QVERIFY2(clock.elapsed() < 35000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(keeper.archiveStatus().contains("Central archive unreachable since"),
                 qPrintable(keeper.archiveStatus()));
        const qint64 since = keeper.central()->state().unreachableSinceMs;
        QVERIFY(since > 0 && since <= QDateTime::currentMSecsSinceEpoch() - 15000);

        QVERIFY(proxy.goOn());
        QTRY_COMPARE_WITH_TIMEOUT(centralCount(m_server), qint64(30), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(keeper.central()->state().reachable, 10000);
        keeper.settle();
        const Run events = archiveTool(dir.filePath("archive.sqlite"), {"events"});
        QVERIFY2(events.out.contains("unreachable: ") && events.out.contains("reachable again"),
                 events.out.constData());
    }

    // ostra12-listen --central ends when its transfers are done even while its link to the
    // centre stalls, and says what it could not send.
    void listenerEndsDespiteAStalledLink()
    {
        QTemporaryDir dir;
        PrivateSettingsFolder settings;
        StallingProxy proxy(m_server.port());
        const QString port = proxy.port();
        QVERIFY(!port.isEmpty());
        std::unique_ptr<QProcess> sim(
            startSimulator({"--link", "6", "--transfers", "20", "--records", "15", "--seed", "12",
                            "--baud", "9600"}));
        QProcess listener;
        listener.start(
            QStringLiteral(OSTRA12_DECODE_TOOL),
            {"--com", "6", "--transfers", "20", "--archive", dir.filePath("archive.sqlite"),
             "--desk", "listening", "--central",
             QString("postgresql://ostra12@127.0.0.1:%1/ostra12?sslmode=disable").arg(port)});
        // Once the centre holds the first records, the link stalls.
        QTRY_VERIFY_WITH_TIMEOUT(centralCount(m_server) > 0, 30000);
        QVERIFY(proxy.stall());
        QElapsedTimer clock;
        clock.start();
        if (!listener.waitForFinished(60000)) {
            const QByteArray out = listener.readAllStandardOutput();
            QFAIL(qPrintable("the listener hangs on the stalled link, after " +
                             QString::number(out.count("\r\n")) + " lines; it said: " +
                             QString::fromUtf8(listener.readAllStandardError())));
        }
        QVERIFY2(clock.elapsed() < 45000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(QString::fromLatin1(listener.readAllStandardOutput()).count("\r\n"), 300);
        const QString said = QString::fromUtf8(listener.readAllStandardError());
        QVERIFY2(said.contains("Central archive unreachable since"), qPrintable(said));
        sim->kill();
        sim->waitForFinished();
    }

    // What cannot be used is refused with its reason: a closed port (within the connection's
    // timeout), a password written in the address, a database of a newer layout (unchanged).
    void refusedWithTheirReasons()
    {
        QTemporaryDir dir;
        const QString desk = dir.filePath("desk.sqlite");
        makeDesk(desk, dir.path(), {31});
        const Run closed =
            archiveTool(desk, {"central", "push", "postgresql://ostra12@127.0.0.1:1/ostra12"});
        QCOMPARE(closed.exitCode, 1);
        QVERIFY2(closed.err.contains("cannot reach the central archive"), closed.err.constData());
        const Run password = archiveTool(
            desk, {"central", "push", "postgresql://ostra12:secret@127.0.0.1:1/ostra12"});
        QCOMPARE(password.exitCode, 1);
        QVERIFY2(password.err.contains("password file"), password.err.constData());

        QCOMPARE(m_server.psql("UPDATE ostra12_layout SET version = 99").first, 0);
        const Run newer = archiveTool(m_server.uri(), {"totals", "--by", "day"});
        QCOMPARE(newer.exitCode, 1);
        QVERIFY2(newer.err.contains("newer Ostra12 (layout 99)"), newer.err.constData());
        QCOMPARE(archiveTool(m_server.uri(), {"central", "init"}).exitCode, 1);
        QCOMPARE(m_server.psql("SELECT version FROM ostra12_layout").second.trimmed(),
                 QString("99"));
        // An older layout is not written to until init brings it up to date.
        QCOMPARE(m_server.psql("UPDATE ostra12_layout SET version = 1").first, 0);
        const Run older = archiveTool(desk, {"central", "push", m_server.uri()});
        QCOMPARE(older.exitCode, 1);
        QVERIFY2(older.err.contains("older layout (1)"), older.err.constData());
        QCOMPARE(centralCount(m_server), qint64(0));
        QCOMPARE(archiveTool(m_server.uri(), {"central", "init"}).exitCode, 0);
        QCOMPARE(m_server.psql("SELECT version FROM ostra12_layout").second.trimmed(),
                 QString::number(CentralArchive::kSchemaVersion));
    }

    // A chain longer than a batch, with events between the batches, goes over whole and in its
    // order while the next batch is read ahead: the centre holds what the desk holds.
    void aLongChainGoesInBatches()
    {
        QTemporaryDir dir;
        const QString desk = dir.filePath("long.sqlite");
        for (unsigned seed : {71, 72, 73}) {
            const QString captured = dir.filePath(QString("capture-%1.bin").arg(seed));
            writeFile(captured, capture(seed, 270)); // 4,050 records and an import event
            QCOMPARE(archiveTool(desk, {"import", captured}).exitCode, 0);
        }
        const Run pushed = archiveTool(desk, {"central", "push", m_server.uri(), "--desk", "long"});
        QVERIFY2(pushed.exitCode == 0, pushed.err.constData());
        QVERIFY2(pushed.out.contains("12150 records sent, 12150 new, 0 already there, 3 events"),
                 pushed.out.constData());
        const QByteArray local = archiveTool(desk, {"verify"}).out.trimmed();
        const Run central = archiveTool(m_server.uri(), {"verify", "--desk", "long"});
        QCOMPARE(central.exitCode, 0);
        QCOMPARE(central.out.trimmed(), "desk long: " + local);
    }

    // Each desk's chain comes to the centre with its records and events, also where two desks
    // hold the same weighings (kept once): verify at the centre says of every desk what verify
    // at the desk says, and a seal printed at a desk holds there.
    void everyDesksChainHolds()
    {
        QTemporaryDir dir;
        const QString one = dir.filePath("one.sqlite");
        const QString two = dir.filePath("two.sqlite");
        makeDesk(one, dir.path(), {51, 52});
        makeDesk(two, dir.path(), {52, 53});
        QCOMPARE(archiveTool(one, {"void", "7", "--reason", "weighed twice"}).exitCode, 0);
        // Pushed in two steps, with more links made at the desk between them.
        QCOMPARE(archiveTool(one, {"central", "push", m_server.uri(), "--desk", "one"}).exitCode,
                 0);
        makeDesk(one, dir.path(), {54});
        for (const auto &[archive, desk] : {std::pair{one, "one"}, std::pair{two, "two"}}) {
            const Run pushed =
                archiveTool(archive, {"central", "push", m_server.uri(), "--desk", desk});
            QVERIFY2(pushed.exitCode == 0, pushed.err.constData());
        }
        QCOMPARE(centralCount(m_server), qint64(4 * 60));
        const Run central = archiveTool(m_server.uri(), {"verify"});
        QVERIFY2(central.exitCode == 0, (central.out + central.err).constData());
        for (const auto &[archive, desk] : {std::pair{one, "one"}, std::pair{two, "two"}}) {
            const Run local = archiveTool(archive, {"verify"});
            QCOMPARE(local.exitCode, 0);
            const QByteArray last = local.out.trimmed().split('\n').last();
            QVERIFY2(central.out.contains("desk " + QByteArray(desk) + ": " + last),
                     central.out.constData());
            // The seal as the desk's verify printed it, checked at the centre.
            const QString seal = QString::fromUtf8(last.mid(last.indexOf("seal ") + 5));
            const Run sealed =
                archiveTool(m_server.uri(), {"verify", "--desk", desk, "--seal", seal});
            QVERIFY2(sealed.exitCode == 0, sealed.out.constData());
        }
        // Each weighing says the desk that sent it first; totals and filters by desk.
        const Run byDesk = archiveTool(m_server.uri(), {"totals", "--by", "desk", "--csv", "-"});
        const QList<QByteArray> rows = byDesk.out.split('\n');
        // (Desk one voided one of its 180: it does not count, and is counted apart.)
        QVERIFY2(rows.size() == 5 && rows[1].startsWith("one,179,") &&
                     rows[1].split(',').value(5) == "1" && rows[2].startsWith("two,60,") &&
                     rows[2].trimmed().endsWith(",0,0") && rows[3].startsWith("total,239,"),
                 byDesk.out.constData());
        const Run ofTwo = archiveTool(m_server.uri(), {"export", "--desk", "two", "--csv", "-"});
        QCOMPARE(ofTwo.out.count("\n"), 61);
        QCOMPARE(ofTwo.out.count(",two\r\n"), 60);
        const Run local = archiveTool(one, {"totals", "--by", "desk", "--desk", "two"});
        QVERIFY2(local.exitCode == 0 && !local.out.contains("180"), local.out.constData());
        // Tickets and day reports from the centre: a record's seal in its desk's chain, "Copy"
        // the second time, VOID for the record desk one voided.
        const QString voidedId =
            m_server.psql("SELECT record_id FROM links WHERE desk = 'one' AND desk_record_id = 7")
                .second.trimmed();
        const QString ticket = dir.filePath("ticket.pdf");
        const Run printed = archiveTool(m_server.uri(), {"ticket", voidedId, "--pdf", ticket});
        QVERIFY2(printed.exitCode == 0, printed.err.constData());
        QString text = pdfText(ticket);
        QVERIFY2(text.contains("VOID: weighed twice") && text.contains("Seal ") &&
                     !text.contains("NOT VERIFIED") && !text.contains("Copy"),
                 qPrintable(text));
        QCOMPARE(archiveTool(m_server.uri(), {"ticket", voidedId, "--pdf", ticket}).exitCode, 0);
        QVERIFY(pdfText(ticket).contains("Copy"));
        QCOMPARE(m_server
                     .psql("UPDATE records SET second_reading = second_reading + 1 WHERE id "
                           "= " +
                           voidedId)
                     .first,
                 0);
        QCOMPARE(archiveTool(m_server.uri(), {"ticket", voidedId, "--pdf", ticket}).exitCode, 0);
        QVERIFY(pdfText(ticket).contains("NOT VERIFIED"));
        const QString report = dir.filePath("day.pdf");
        const Run day =
            archiveTool(m_server.uri(), {"day-report", "--desk", "two", "--pdf", report});
        QVERIFY2(day.exitCode == 0, day.err.constData());
        QVERIFY2(pdfText(report).contains("60 records") && pdfText(report).contains("desk two"),
                 qPrintable(pdfText(report)));
        // The void came with desk one's events and shows at the centre.
        const Run voided = archiveTool(m_server.uri(), {"export", "--csv", "-"});
        QCOMPARE(voided.out.count("weighed twice"), 1);
        QVERIFY(archiveTool(m_server.uri(), {"events"}).out.contains("one  "));
    }

    // A centre reached over TLS, as a network's should be: with sslmode=verify-full and the CA
    // file as the settings keep it apart, the server is checked; a wrong CA, a name the
    // certificate does not carry and an unencrypted connection are each refused with a plain
    // message, and nothing is sent.
    void tlsVerifiedOrRefused()
    {
        QTemporaryDir dir;
        const auto openssl = [&](const QStringList &arguments) {
            QProcess process;
            process.setWorkingDirectory(dir.path());
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start("openssl", arguments);
            process.waitForFinished(60000);
            QVERIFY2(process.exitCode() == 0, process.readAll().constData());
        };
        // The office's CA, the server's certificate for "localhost" signed by it, and another
        // CA that signed nothing of the server's.
        for (const char *name : {"ca", "other-ca"}) {
            const QString ca = QString::fromLatin1(name);
            openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                     "/CN=Ostra12 test " + ca, "-keyout", ca + ".key", "-out", ca + ".crt"});
        }
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                 "server.key", "-out", "server.csr"});
        writeFile(dir.filePath("names.ext"), "subjectAltName=DNS:localhost\n");
        openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "2", "-extfile", "names.ext", "-out", "server.crt"});
        PostgresServer server;
        QVERIFY2(server.start().isEmpty(), qPrintable(server.log()));
        QVERIFY2(
            server.requireTls(dir.filePath("server.crt"), dir.filePath("server.key")).isEmpty(),
            qPrintable(server.log()));
        QCOMPARE(archiveTool(server.keyValues(), {"central", "init"}).exitCode, 0);
        const QString desk = dir.filePath("desk.sqlite");
        makeDesk(desk, dir.path(), {71});
        // The CA in a folder whose name needs quoting in either form of the connection.
        QVERIFY(QDir(dir.path()).mkpath("office & co"));
        QVERIFY(QFile::copy(dir.filePath("ca.crt"), dir.filePath("office & co/ca.crt")));
        const QString port = server.uri().section(':', 2).section('/', 0, 0);
        const QString address =
            QString("postgresql://ostra12@localhost:%1/ostra12?sslmode=verify-full").arg(port);
        for (const QString &connection :
             {centralConnection(address, dir.filePath("office & co/ca.crt")),
              centralConnection(QString("host=localhost port=%1 dbname=ostra12 user=ostra12 "
                                        "sslmode=verify-full")
                                    .arg(port),
                                dir.filePath("office & co/ca.crt"))}) {
            const Run pushed = archiveTool(desk, {"central", "push", connection});
            QVERIFY2(pushed.exitCode == 0, pushed.err.constData());
        }
        QCOMPARE(server.psql("SELECT count(*) FROM records").second.trimmed(), QString("60"));

        const struct
        {
            QString connection;
            QByteArray said;
        } refused[] = {
            {centralConnection(address, dir.filePath("other-ca.crt")),
             "the central archive's certificate is not trusted: "},
            {centralConnection(QString("postgresql://ostra12@127.0.0.1:%1/ostra12?sslmode=verify-"
                                       "full")
                                   .arg(port),
                               dir.filePath("ca.crt")),
             "the central archive's certificate is not trusted: "},
            {QString("postgresql://ostra12@localhost:%1/ostra12?sslmode=disable").arg(port),
             "cannot reach the central archive: "},
        };
        makeDesk(desk, dir.path(), {72});
        for (const auto &[connection, said] : refused) {
            const Run pushed = archiveTool(desk, {"central", "push", connection});
            QCOMPARE(pushed.exitCode, 1);
            QVERIFY2(pushed.err.contains(said), pushed.err.constData());
        }
        QCOMPARE(server.psql("SELECT count(*) FROM records").second.trimmed(), QString("60"));
    }

    // Roles with passwords, as a site has them: the password comes from libpq's password file
    // only. The right one lets a desk's role push (its grants suffice); a wrong one is refused
    // with the server's reason; the office's role may read but not add; nothing else is sent.
    void passwordsAndRoles()
    {
        QTemporaryDir dir;
        const QString desk = dir.filePath("desk.sqlite");
        makeDesk(desk, dir.path(), {75});
        for (const QString &role : {QString("desk_pw IN ROLE ostra12_desk"),
                                    QString("office_pw IN ROLE ostra12_office")}) {
            m_server.psql("DROP ROLE IF EXISTS " + role.section(' ', 0, 0));
            QCOMPARE(m_server
                         .psql("CREATE ROLE " + role.section(' ', 0, 0) +
                               " LOGIN PASSWORD 'right horse' " + role.section(' ', 1))
                         .first,
                     0);
        }
        for (const char *role : {"desk_pw", "office_pw"}) {
            const QString why = m_server.authenticateFirst(
                QString("host all %1 127.0.0.1/32 scram-sha-256").arg(role));
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        const QString passwords = dir.filePath("pgpass");
        const auto passwordsSay = [&](const QString &password) {
            writeFile(passwords, QString("127.0.0.1:%1:ostra12:desk_pw:%2\n127.0.0.1:%1:ostra12:"
                                         "office_pw:%2\n")
                                     .arg(m_server.port())
                                     .arg(password)
                                     .toUtf8());
            QFile::setPermissions(passwords, QFile::ReadOwner | QFile::WriteOwner);
        };
        qputenv("PGPASSFILE", passwords.toUtf8());
        const auto as = [&](const QString &role) {
            return QString("postgresql://%1@127.0.0.1:%2/ostra12?sslmode=disable")
                .arg(role)
                .arg(m_server.port());
        };
        writeFile(passwords, QByteArray());
        const Run none = archiveTool(desk, {"central", "push", as("desk_pw")});
        passwordsSay("wrong horse");
        const Run wrong = archiveTool(desk, {"central", "push", as("desk_pw")});
        passwordsSay("right horse");
        const Run office = archiveTool(desk, {"central", "push", as("office_pw")});
        const Run reads = archiveTool(as("office_pw"), {"totals", "--by", "desk"});
        const Run right = archiveTool(desk, {"central", "push", as("desk_pw")});
        qunsetenv("PGPASSFILE");
        QCOMPARE(wrong.exitCode, 1);
        QVERIFY2(none.err.contains("the central archive asks for the password of the login "
                                   "desk_pw, and libpq's password file (pgpass) has none for it"),
                 none.err.constData());
        // The server answered: not "cannot reach", but which login's password it refused.
        QVERIFY2(wrong.err.contains("the central archive refused the password of the login "
                                    "desk_pw: put the right one in libpq's password file"),
                 wrong.err.constData());
        QCOMPARE(office.exitCode, 1);
        QVERIFY2(office.err.contains("permission denied"), office.err.constData());
        QVERIFY2(reads.exitCode == 0, reads.err.constData());
        QVERIFY2(right.exitCode == 0, right.err.constData());
        QCOMPARE(centralCount(m_server), qint64(60));
    }

    void editsAtTheCentreAreFound_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::addColumn<QString>("found");
        QTest::newRow("reading changed")
            << "UPDATE records SET first_reading = first_reading + 10 WHERE id = (SELECT "
               "record_id FROM links WHERE desk = 'one' AND desk_record_id = 20)"
            << "desk one: link 2[0-9] \\(record 20\\): its contents no longer match";
        QTest::newRow("link deleted") << "DELETE FROM links WHERE desk = 'two' AND seq = 12"
                                      << "desk two: link 12 is missing: it was deleted";
        QTest::newRow("link pointed at another weighing")
            << "UPDATE links SET record_id = (SELECT record_id FROM links WHERE desk = 'two' AND "
               "seq = 30) WHERE desk = 'two' AND seq = 31"
            << "desk two: link 31 \\(record [0-9]+\\): its contents no longer match";
        QTest::newRow("bytes as received changed")
            << "UPDATE links SET raw = '\\x00' WHERE desk = 'one' AND seq = 40"
            << "desk one: link 40 .*edited";
        // Nothing holds a link's port to the ports the centre knows but the link's digest.
        QTest::newRow("port of a link changed to one the centre does not know")
            << "UPDATE links SET source_id = 999999 WHERE desk = 'two' AND seq = 7"
            << "desk two: link 7 (\\(record [0-9]+\\): its contents no longer match|is "
               "missing)";
        QTest::newRow("port of a link changed to another port")
            << "INSERT INTO sources(name) VALUES ('Com9'); UPDATE links SET source_id = "
               "(SELECT id FROM sources WHERE name = 'Com9') WHERE desk = 'one' AND seq = 8"
            << "desk one: link 8 \\(record [0-9]+\\): its contents no longer match";
        QTest::newRow("desk named in a link changed")
            << "UPDATE links SET link_desk = 'two' WHERE desk = 'one' AND seq = 5"
            << "desk one: link 5 \\(record [0-9]+\\): its contents no longer match";
        QTest::newRow("records before the last event deleted")
            << "DELETE FROM links WHERE desk = 'one' AND seq > (SELECT max(seq) - 5 FROM links "
               "WHERE desk = 'one')"
            << "desk one: links [0-9]+ to [0-9]+ are missing: they were deleted";
        // What is shown of a record beside its readings is checked against the link that
        // brought it, and a record must have come with one.
        QTest::newRow("weighing put in with no link")
            << "INSERT INTO records(desk, desk_record_id, block_date, first_reading, first_time, "
               "second_reading, second_time, difference, code_a, code_b, identifier, source_id) "
               "SELECT 'one', 1, block_date, 999999, first_time, 0, second_time, 999999, 1, 1, "
               "'99x999', source_id FROM records LIMIT 1"
            << "desk one: record [0-9]+ has no link: it was put in afterwards";
        // (Desk two holds the same weighing at the same link: it may be shown under either.)
        QTest::newRow("weighing passed off as a third desk's")
            << "UPDATE records SET desk = 'three' WHERE id = (SELECT record_id FROM links WHERE "
               "desk = 'one' AND desk_record_id = 20)"
            << "desk three: record [0-9]+ has no link: it was put in afterwards";
        QTest::newRow("weighing's port changed")
            << "INSERT INTO sources(name) VALUES ('COM9 (changed)'); UPDATE records SET "
               "source_id = (SELECT id FROM sources WHERE name = 'COM9 (changed)') WHERE id = "
               "(SELECT record_id FROM links WHERE desk = 'one' AND desk_record_id = 21)"
            << "desk one: record [0-9]+: its desk, port or bytes as received are not those";
        // The void is desk one's last link: only the seal printed after it shows it gone.
        QTest::newRow("void taken back, with a seal")
            << "DELETE FROM events WHERE kind = 'void'"
            << "desk one: the chain ends at link [0-9]+ but a seal names link";
    }

    // Edits made to the central tables behind the desks' backs are found by verify there.
    void editsAtTheCentreAreFound()
    {
        QFETCH(QString, attack);
        QFETCH(QString, found);
        QTemporaryDir dir;
        const QString one = dir.filePath("one.sqlite");
        const QString two = dir.filePath("two.sqlite");
        makeDesk(one, dir.path(), {61});
        makeDesk(two, dir.path(), {61, 62});
        QCOMPARE(archiveTool(one, {"void", "3", "--reason", "test"}).exitCode, 0);
        for (const auto &[archive, desk] : {std::pair{one, "one"}, std::pair{two, "two"}}) {
            QCOMPARE(
                archiveTool(archive, {"central", "push", m_server.uri(), "--desk", desk}).exitCode,
                0);
        }
        const QByteArray before = archiveTool(one, {"verify"}).out.trimmed().split('\n').last();
        const QString seal = QString::fromUtf8(before.mid(before.indexOf("seal ") + 5));
        QCOMPARE(archiveTool(m_server.uri(), {"verify"}).exitCode, 0);

        const auto [status, said] = m_server.psql(attack);
        QVERIFY2(status == 0, qPrintable(said));
        const Run checked =
            found.contains("seal names")
                ? archiveTool(m_server.uri(), {"verify", "--desk", "one", "--seal", seal})
                : archiveTool(m_server.uri(), {"verify"});
        QCOMPARE(checked.exitCode, 1);
        QVERIFY2(QString::fromUtf8(checked.out).contains(QRegularExpression(found)),
                 checked.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestCentral)
#include "tst_central.moc"
