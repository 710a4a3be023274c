// The windows with a central archive on a real PostgreSQL server of the test's own: the main
// window feeds it what it receives and says when it cannot; the archive window's "Central
// archive…" dialog tests and keeps the connection, and shows every desk's records from it.

#include "ArchiveWindow.h"
#include "CentralArchiveDialog.h"
#include "DayReportPreview.h"
#include "Language.h"
#include "MainU.h"
#include "ModalAnswerer.h"
#include "PostgresServer.h"
#include "SerialTestSupport.h"
#include "StatusLabel.h"
#include "TestFiles.h"
#include "ToolRuns.h"
#include "TransferMaker.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace ostra;
using namespace ostra::test;

namespace {

qint64 centralCount(PostgresServer &server, const QString &where = {})
{
    return server.psql("SELECT count(*) FROM records " + where).second.trimmed().toLongLong();
}

// A desk's archive of the captures made from `seeds`, pushed to the centre as `desk` (none: not
// pushed).
void makeDesk(const QString &archive, const QString &folder, const QList<unsigned> &seeds,
              const QString &central = {}, const QString &desk = {})
{
    for (unsigned seed : seeds) {
        const QString captured = folder + QString("/capture-%1.bin").arg(seed);
        writeFile(captured, capture(seed, 4));
        const Run made = archiveTool(archive, {"import", captured});
        QVERIFY2(made.exitCode == 0, made.err.constData());
    }
    if (!central.isEmpty()) {
        const Run pushed = archiveTool(archive, {"central", "push", central, "--desk", desk});
        QVERIFY2(pushed.exitCode == 0, pushed.err.constData());
    }
}

const QString kClosedPort = "postgresql://ostra12@127.0.0.1:1/ostra12";

} // namespace

class TestCentralWindow : public QObject
{
    Q_OBJECT

    PostgresServer m_server;

private slots:
    void initTestCase()
    {
        applyLanguage(InterfaceLanguage::English);
        const QString why = m_server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const Run made = archiveTool(m_server.uri(), {"central", "init"});
        QVERIFY2(made.exitCode == 0, made.err.constData());
    }

    void init()
    {
        QCOMPARE(
            m_server.psql("TRUNCATE printed, links, events, records, sources, desks, centre_events")
                .first,
            0);
    }

    // The window receives from its port and the records reach the centre as the settings'
    // desk; with the server down it goes on receiving, the status line says since when and how
    // many records wait, and they go by themselves once the server is back.
    void windowFeedsTheCentre()
    {
        PrivateSettingsFolder folder;
        const auto line = linkedPseudoTerminal(1);
        PortSettingsStore store;
        store.write(1, "9600");
        store.writeCentral("scale-9", m_server.uri(), QString());
        ModalAnswerer answerer;
        TForm1 form;
        TransferMaker maker(71);
        const auto send = [&] {
            const std::string transfer = maker.transfer(15);
            line->write(transfer);
        };
        send();
        QTRY_COMPARE_WITH_TIMEOUT(centralCount(m_server, "WHERE desk = 'scale-9'"), qint64(15),
                                  20000);

        m_server.stop("immediate");
        send();
        QTRY_VERIFY_WITH_TIMEOUT(
            form.archiveStatus()->text().contains("Central archive unreachable since") &&
                form.archiveStatus()->text().contains("15 records waiting"),
            20000);
        QVERIFY2(m_server.startServer().isEmpty(), qPrintable(m_server.log()));
        QTRY_VERIFY_WITH_TIMEOUT(form.archiveStatus()->text().isEmpty(), 20000);
        QCOMPARE(centralCount(m_server, "WHERE desk = 'scale-9'"), qint64(30));
        // The desk's chain came with them: its start event and all.
        const Run verified = archiveTool(m_server.uri(), {"verify", "--desk", "scale-9"});
        QVERIFY2(verified.exitCode == 0 && verified.out.startsWith("desk scale-9: ok: "),
                 verified.out.constData());
        QVERIFY(answerer.boxes.isEmpty());
    }

    // "Central archive…": Test connection says what failed and what it found; OK keeps the
    // connection and the desk's name with the port settings, and the window says so.
    void dialogTestsAndKeeps()
    {
        QTemporaryDir dir;
        makeDesk(dir.filePath("one.sqlite"), dir.path(), {81}, m_server.uri(), "one");
        makeDesk(dir.filePath("two.sqlite"), dir.path(), {81, 82}, m_server.uri(), "two");
        PortSettingsStore store(dir.filePath("settings.reg"));
        ArchiveWindow window(dir.filePath("local.sqlite"), nullptr, store);
        window.show();
        QSignalSpy changed(&window, &ArchiveWindow::centralSettingsChanged);
        QStringList outcomes;
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = qobject_cast<CentralArchiveDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            // A check that fails below still closes the dialog: the test goes on to say so.
            const auto closed = qScopeGuard([dialog] {
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            });
            dialog->connection->setText(kClosedPort);
            QVERIFY(!dialog->testConnection());
            outcomes << dialog->outcome->text();
            // A password is refused by OK as by Test: the dialog stays, nothing is kept.
            dialog->connection->setText("postgresql://desk1:secret@127.0.0.1:1/ostra12");
            dialog->buttons->button(QDialogButtonBox::Ok)->click();
            QVERIFY(dialog->isVisible());
            outcomes << dialog->outcome->text();
            dialog->connection->setText(m_server.uri() + "&application_name=ostra12");
            QVERIFY(dialog->testConnection());
            outcomes << dialog->outcome->text();
            dialog->desk->setText("north");
            dialog->buttons->button(QDialogButtonBox::Ok)->click();
        });
        window.centralButton->click();
        QCOMPARE(outcomes.size(), 3);
        QVERIFY2(outcomes[0].startsWith("Not connected: cannot reach the central archive: "),
                 qPrintable(outcomes[0]));
        QVERIFY2(outcomes[1].startsWith("Not kept: a password is never written"),
                 qPrintable(outcomes[1]));
        // The test server speaks no TLS, which the address says: the link is said unverified.
        QVERIFY2(outcomes[2].startsWith("Connected: the central archive holds 120 records; desks: "
                                        "2. The link is not verified"),
                 qPrintable(outcomes[2]));
        QCOMPARE(changed.count(), 1);
        const PortSettingsStore::Values kept = store.read();
        QFile settings(dir.filePath("settings.reg"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray written = settings.readAll();
        QVERIFY(written.contains("application_name=ostra12"));
        QVERIFY(!written.contains("secret"));
        QCOMPARE(QFile::permissions(dir.filePath("settings.reg")) & 0x0077, QFile::Permissions());
        QCOMPARE(kept.central.toString(), m_server.uri() + "&application_name=ostra12");
        QCOMPARE(kept.deskName(), QString("north"));
        QVERIFY(!kept.centralCa.isValid());
    }

    // "New identity…" gives a copy of another desk's archive an identity of its own, noted in
    // its chain, once a new desk's name is typed; then its whole archive reaches the centre.
    void newIdentityForACopy()
    {
        QTemporaryDir dir;
        const QString original = dir.filePath("original.sqlite");
        makeDesk(original, dir.path(), {83}, m_server.uri(), "west");
        const QString copy = dir.filePath("copy.sqlite");
        QVERIFY(QFile::copy(original, copy));
        const Run same = archiveTool(copy, {"central", "push", m_server.uri(), "--desk", "west"});
        QVERIFY2(same.exitCode == 0, same.err.constData()); // the same chain: nothing new
        writeFile(dir.filePath("more.bin"), capture(84, 1));
        QCOMPARE(archiveTool(copy, {"import", dir.filePath("more.bin")}).exitCode, 0);
        QCOMPARE(archiveTool(copy, {"central", "push", m_server.uri(), "--desk", "west"}).exitCode,
                 0);
        QCOMPARE(archiveTool(original, {"import", dir.filePath("more.bin")}).exitCode, 0);
        const Run forked =
            archiveTool(original, {"central", "push", m_server.uri(), "--desk", "west"});
        QCOMPARE(forked.exitCode, 1);
        QVERIFY2(forked.err.contains("is a copy of one that already feeds"),
                 forked.err.constData());

        PortSettingsStore store(dir.filePath("settings.reg"));
        store.writeCentral("west", m_server.uri(), QString());
        CentralArchiveDialog dialog(store, original);
        QVERIFY(!dialog.takeNewIdentity(true)); // the same name: refused
        QVERIFY2(dialog.outcome->text().startsWith("Type the new desk's name first"),
                 qPrintable(dialog.outcome->text()));
        dialog.desk->setText("west-2");
        QVERIFY(dialog.takeNewIdentity(true));
        QVERIFY2(dialog.outcome->text().startsWith("This archive's identity is now "),
                 qPrintable(dialog.outcome->text()));
        QVERIFY(archiveTool(original, {"events"}).out.contains("took the identity"));
        const Run pushed =
            archiveTool(original, {"central", "push", m_server.uri(), "--desk", "west-2"});
        QVERIFY2(pushed.exitCode == 0, pushed.err.constData());
        QCOMPARE(archiveTool(m_server.uri(), {"verify"}).exitCode, 0);
    }

    // The day report's preview of the central archive, closed while the centre does not answer
    // (its page being drawn waits for it): the window goes on at once, and the page's thread
    // ends by itself once the centre answers again.
    void closingAPreviewWaitsForNoCentre()
    {
        QTemporaryDir dir;
        makeDesk(dir.filePath("one.sqlite"), dir.path(), {91}, m_server.uri(), "one");
        const QString local = dir.filePath("local.sqlite");
        makeDesk(local, dir.path(), {93});
        PortSettingsStore store(dir.filePath("settings.reg"));
        store.writeCentral("north", m_server.uri(), QString());
        ArchiveWindow window(local, nullptr, store);
        window.show();
        QVERIFY(window.showAllDesks(true));
        QTRY_VERIFY(!window.model()->isReading());
        QElapsedTimer closing;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *preview = qobject_cast<DayReportPreview *>(QApplication::activeModalWidget());
                preview != nullptr && !closing.isValid()) {
                closing.start();
                preview->reject();
            }
        });
        closer.start(20);
        QVERIFY(m_server.stopAnsweringFor(3));
        QElapsedTimer stopped;
        stopped.start();
        window.printDayReportButton->click();
        QVERIFY(closing.isValid());
        QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(stopped.elapsed() < 2500); // closed while the centre was still stopped
    }

    // "All desks" shows the central archive: its records, totals by desk, a desk's filter and
    // its export, byte for byte what ostra12-archive gives; "This desk" the desk's own again. A
    // centre that cannot be reached is said, and the window stays on this desk.
    void allDesks()
    {
        QTemporaryDir dir;
        makeDesk(dir.filePath("one.sqlite"), dir.path(), {91}, m_server.uri(), "one");
        makeDesk(dir.filePath("two.sqlite"), dir.path(), {91, 92}, m_server.uri(), "two");
        const QString local = dir.filePath("local.sqlite");
        makeDesk(local, dir.path(), {93});
        PortSettingsStore store(dir.filePath("settings.reg"));
        ArchiveWindow window(local, nullptr, store);
        window.show();
        {
            ModalAnswerer answerer;
            QVERIFY(!window.showAllDesks(true));
            QCOMPARE(answerer.boxes.size(), 1);
            QVERIFY(answerer.boxes[0].text.startsWith("No central archive is set"));
        }
        store.writeCentral("north", m_server.uri(), QString());
        QVERIFY(window.showAllDesks(true));
        QCOMPARE(window.shownArchive->currentIndex(), 1);
        QTRY_VERIFY2(window.totals->text().startsWith("120 records;"),
                     qPrintable(window.totals->text()));
        QVERIFY(!window.importButton->isEnabled() && !window.voidButton->isEnabled());
        QTRY_COMPARE(window.desks->rowCount(), 3);
        QCOMPARE(window.desks->item(0, 0)->text(), QString("one"));
        QCOMPARE(window.desks->item(0, 1)->text(), QString("60"));
        QCOMPARE(window.desks->item(1, 0)->text(), QString("two"));

        window.deskFilter->setText("two");
        QTRY_VERIFY2(window.totals->text().startsWith("60 records;"),
                     qPrintable(window.totals->text()));
        window.exportCsv(dir.filePath("two.csv"));
        const Run tool = archiveTool(m_server.uri(), {"export", "--desk", "two", "--csv", "-"});
        QCOMPARE(readAll(dir.filePath("two.csv")), tool.out);

        QVERIFY(window.showAllDesks(false));
        QTRY_VERIFY2(window.totals->text().startsWith("60 records;"),
                     qPrintable(window.totals->text()));
        QVERIFY(window.importButton->isEnabled());
        QCOMPARE(window.findChild<QTabWidget *>()->indexOf(window.desks), -1);

        // A centre that stops answering (every process of the server stopped, as a network
        // that drops every packet) holds up the table's reader, never the window: the filter is
        // taken at once, and the rows come when the server answers again.
        QVERIFY(window.showAllDesks(true));
        QTRY_VERIFY(!window.model()->isReading());
        QVERIFY(m_server.stopAnsweringFor(3));
        QElapsedTimer clock;
        clock.start();
        window.deskFilter->setText("one");
        QTest::keyClicks(window.identifier, "1");
        window.recordsArrived(); // as a transfer received meanwhile says: the table and the seal
        const qint64 typing = clock.elapsed();
        QVERIFY2(typing < 1000, qPrintable(QString::number(typing)));
        QVERIFY(window.model()->isReading());
        QTRY_VERIFY_WITH_TIMEOUT(!window.model()->isReading(), 20000);
        QVERIFY(clock.elapsed() >= 2500); // it was the stopped server the rows waited for
        const Run one = archiveTool(m_server.uri(),
                                    {"export", "--desk", "one", "--identifier", "1", "--csv", "-"});
        QCOMPARE(qint64(window.model()->rowCount()), qint64(one.out.count('\n') - 1));
        QVERIFY(window.showAllDesks(false));

        store.writeCentral("north", kClosedPort, QString());
        ModalAnswerer answerer;
        QVERIFY(!window.showAllDesks(true));
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY2(answerer.boxes[0].text.startsWith(
                     "The central archive cannot be shown: cannot reach the central archive"),
                 qPrintable(answerer.boxes[0].text));
        QCOMPARE(window.shownArchive->currentIndex(), 0);
    }
};

QTEST_MAIN(TestCentralWindow)
#include "tst_centralwindow.moc"
