/*
 * Lets the operator edit, try out and keep the link to a central archive, and give the local
 * archive a new identity. The constructor fills the fields from the settings store; only accept()
 * writes them back. testConnection() and takeNewIdentity() do their archive work on a worker
 * thread while a nested event loop keeps the window drawn, then report in the outcome label.
 * testConnection() and accept() first build one connection string from the address and CA fields
 * and put it through the same check, so both refuse the same input.
 */
#include "CentralArchiveDialog.h"

#include "CentralArchive.h"
#include "Error.h"
#include "Language.h"
#include "RecordArchive.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

// The store is held by reference, so it must outlive the dialog. The local archive is held by name
// only and is not opened until takeNewIdentity() needs it.
CentralArchiveDialog::CentralArchiveDialog(ostra::PortSettingsStore &settings, QString localArchive,
                                           QWidget *parent)
    : QDialog(parent), m_settings(settings), m_localArchive(std::move(localArchive))
{
    setWindowTitle(tr("Central archive"));
    const ostra::PortSettingsStore::Values values = m_settings.read();
    connection = new QLineEdit(values.central.toString(), this);
    connection->setPlaceholderText(
        QStringLiteral("postgresql://desk1@office-server/ostra12?sslmode=verify-full"));
    connection->setLayoutDirection(Qt::LeftToRight); // an address reads left to right
    connection->setMinimumWidth(420);
    caFile = new QLineEdit(values.centralCa.toString(), this);
    caFile->setPlaceholderText(tr("none: the system's, or none with sslmode=disable"));
    caFile->setLayoutDirection(Qt::LeftToRight);
    browseButton = new QPushButton(tr("&Browse…"), this);
    desk = new QLineEdit(values.desk.toString(), this);
    // The host name is only a placeholder: a field left blank still reads as empty text, and
    // accept() passes it on as such.
    desk->setPlaceholderText(QSysInfo::machineHostName());
    testButton = new QPushButton(tr("&Test connection"), this);
    identityButton = new QPushButton(tr("New &identity…"), this);
    identityButton->setToolTip(
        tr("Only for a copy of another desk's archive (the central archive says so): this "
           "archive then feeds the central archive as a desk of its own, under the name above."));
    outcome = new QLabel(this);
    outcome->setWordWrap(true);
    outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *ca = new QHBoxLayout;
    ca->addWidget(caFile, 1);
    ca->addWidget(browseButton);
    auto *form = new QFormLayout;
    form->addRow(tr("&Connection:"), connection);
    auto *caCaption = new QLabel(tr("C&A file:"), this);
    caCaption->setBuddy(caFile); // the field is in a row with its Browse button
    form->addRow(caCaption, ca);
    form->addRow(tr("&Desk's name:"), desk);
    auto *hint = new QLabel(tr("Leave the connection empty to feed no central archive. "
                               "Passwords are not kept here: put them in libpq's password file "
                               "(pgpass)."),
                            this);
    hint->setWordWrap(true);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *test = new QHBoxLayout;
    test->addWidget(testButton);
    test->addStretch(1);
    test->addWidget(identityButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(test);
    layout->addWidget(outcome);
    layout->addWidget(buttons);

    connect(browseButton, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, tr("The certificate authority's file"), caFile->text(),
            tr("Certificates (*.crt *.pem *.cer);;All files (*)"));
        // A cancelled file dialog returns an empty string, which must not wipe the path already
        // typed.
        if (!chosen.isEmpty()) {
            caFile->setText(QDir::toNativeSeparators(chosen));
        }
    });
    connect(testButton, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(identityButton, &QPushButton::clicked, this, [this] { takeNewIdentity(); });
    // Goes to the override below, so OK closes the dialog only when the values pass the check and
    // are written.
    connect(buttons, &QDialogButtonBox::accepted, this, &CentralArchiveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CentralArchiveDialog::reject);
}

// Returns only when the attempt is over, yet the window stays alive, because the wait is a nested
// event loop. The connection string is taken once at the start, so typing during the attempt does
// not change what is tested.
bool CentralArchiveDialog::testConnection()
{
    const QString name = ostra::centralConnection(connection->text(), caFile->text());
    if (name.isEmpty()) {
        outcome->setText(tr("No connection is named."));
        return false;
    }
    if (const QString refused = ostra::checkCentralConnection(name); !refused.isEmpty()) {
        outcome->setText(tr("Not connected: %1").arg(refused));
        return false;
    }
    outcome->setText(tr("Connecting…"));
    // The nested event loop below still delivers clicks. With these disabled, a click can neither
    // start a second test nor press OK while this one runs.
    testButton->setEnabled(false);
    buttons->setEnabled(false);
    // On a thread of its own, with a connection of its own: the dialog is drawn meanwhile.
    QString problem;
    qint64 records = 0;
    int desks = 0;
    // The lambda captures this function's locals by reference. That holds because the function
    // does not read them or return before wait() has seen the thread end. The widgets are left
    // alone in here, since Qt allows them on the GUI thread only.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        ostra::CentralArchive central(name);
        if (!central.open(ostra::ArchiveAccess::Use)) {
            problem = central.problem();
            return;
        }
        const std::optional<qint64> counted = central.count({});
        const std::optional<QStringList> named = central.desks();
        // Tests for a missing value, not for zero: an archive with 0 records and no desks is still
        // a good connection.
        if (!counted || !named) {
            problem = central.problem();
            return;
        }
        records = *counted;
        desks = int(named->size());
    }));
    QEventLoop waiting;
    // The loop object lives in the GUI thread while finished is emitted from the worker, so quit()
    // is queued. Even a thread that ends before exec() starts therefore still ends the loop.
    connect(thread.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    thread->start();
    waiting.exec();
    // finished is emitted shortly before the thread has really ended. Waiting here makes the
    // results safe to read and lets the unique_ptr delete a QThread that no longer runs.
    thread->wait();
    testButton->setEnabled(true);
    buttons->setEnabled(true);
    // An empty problem is what counts as success, so each failing path in the worker has to fill
    // it.
    if (!problem.isEmpty()) {
        outcome->setText(tr("Not connected: %1").arg(problem));
        return false;
    }
    // The plural count in tr() is an int, so larger totals are capped: 3,000,000,000 records would
    // be shown as 2147483647. The number of desks goes in separately through arg().
    QString connected =
        ostra::digitsForPeople(tr("Connected: the central archive holds %n record(s); desks: %1.",
                                  nullptr, int(std::min<qint64>(records, INT_MAX)))
                                   .arg(desks));
    // An unverified link adds a warning to the text but does not fail the test; the result is
    // still true.
    if (!ostra::centralLinkVerified(name)) {
        connected += QLatin1Char(' ') +
                     tr("The link is not verified: its sslmode does not check the server's "
                        "certificate and name, so whoever is on the network between could read "
                        "or change what is sent.");
    }
    outcome->setText(connected);
    return true;
}

// Runs in three steps: the name is checked, the operator is asked unless `confirmed`, then the
// archive is changed on a worker thread with the same waiting pattern as testConnection().
bool CentralArchiveDialog::takeNewIdentity(bool confirmed)
{
    const QString newName = desk->text().trimmed();
    // The typed name is compared with the one the store gives, not with what the field showed
    // earlier. If the store gives "desk1", typing " desk1 " is trimmed to the same name and
    // refused.
    if (newName.isEmpty() || newName == m_settings.read().deskName()) {
        outcome->setText(tr("Type the new desk's name first: a copy feeds the central archive "
                            "under a name of its own."));
        desk->setFocus();
        return false;
    }
    // No is the default button, so pressing Return by habit changes nothing; any answer but Yes
    // leaves the archive as it is.
    if (!confirmed &&
        QMessageBox::question(
            this, windowTitle(),
            tr("Give this desk's archive a new identity, to feed the central archive as desk "
               "%1?\n\nDo this only when this archive is a copy of another desk's (the central "
               "archive refuses it as one). Its records stay here and go to the central archive "
               "under the new name.")
                .arg(newName),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        return false;
    }
    identityButton->setEnabled(false);
    buttons->setEnabled(false);
    QString problem;
    QString made;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        ostra::RecordArchive archive(m_localArchive);
        if (!archive.open(ostra::ArchiveAccess::Use)) {
            problem = archive.problem();
            return;
        }
        // This note is a plain literal outside tr(), so it reads the same whatever language the
        // interface is in.
        const std::optional<QString> identity = archive.takeNewIdentity(
            QStringLiteral("a copy of an archive that feeds the central archive; it feeds it as "
                           "desk %1 from now on")
                .arg(newName));
        if (!identity) {
            problem = archive.problem();
            return;
        }
        made = *identity;
    }));
    QEventLoop waiting;
    connect(thread.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    thread->start();
    waiting.exec();
    thread->wait();
    identityButton->setEnabled(true);
    buttons->setEnabled(true);
    if (!problem.isEmpty()) {
        outcome->setText(tr("No new identity: %1").arg(problem));
        return false;
    }
    // The archive has its new identity at this point, but the new name is still only in the field.
    // accept() is what stores it, which is why the message points to OK.
    outcome->setText(tr("This archive's identity is now %1. OK keeps the desk's new name %2; "
                        "its records then go to the central archive under it.")
                         .arg(made, newName));
    return true;
}

// The base class's accept() comes last, so a dialog that ends as accepted has had its values
// written. Each earlier return leaves it open with the typed text intact.
void CentralArchiveDialog::accept()
{
    // What Test refuses is not kept either: a password, above all, never reaches the settings.
    const QString name = ostra::centralConnection(connection->text(), caFile->text());
    // An empty string skips the check, so that clearing the connection can be kept as the way to
    // feed no central archive.
    if (!name.isEmpty()) {
        if (const QString refused = ostra::checkCentralConnection(name); !refused.isEmpty()) {
            outcome->setText(tr("Not kept: %1").arg(refused));
            return;
        }
    }
    // The store reports a failed write by throwing. It is caught here so that it does not pass
    // through Qt's signal delivery, and the operator can try again.
    try {
        m_settings.writeCentral(desk->text().trimmed(), connection->text().trimmed(),
                                caFile->text().trimmed());
    } catch (const ostra::Error &e) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
        return;
    }
    QDialog::accept();
}
