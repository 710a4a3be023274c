#pragma once
// "Central archive…": the central archive this desk feeds (a PostgreSQL connection as libpq
// takes it, and the file of the certificate authority its server's certificate is checked
// against) and the desk's name there, kept with the port settings. "Test connection" says
// exactly what failed, from a thread of its own so that the dialog never hangs on a server
// that does not answer. No password is kept here: libpq's password file is the place.

#include "PortSettingsStore.h"

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CentralArchiveDialog : public QDialog
{
    Q_OBJECT

public:
    // `localArchive`: the desk's own archive, which "New identity…" gives a new identity.
    CentralArchiveDialog(ostra::PortSettingsStore &settings, QString localArchive,
                         QWidget *parent = nullptr);

    QLineEdit *connection = nullptr;
    QLineEdit *caFile = nullptr;
    QLineEdit *desk = nullptr;
    QPushButton *browseButton = nullptr;
    QPushButton *testButton = nullptr;
    QPushButton *identityButton = nullptr; // "New identity…", for a copy of another desk's archive
    QLabel *outcome = nullptr;             // what the last test found
    QDialogButtonBox *buttons = nullptr;

    // Tries the connection as typed; says what it found under the fields. True when it holds.
    bool testConnection();
    // Gives the desk's archive a new identity, to feed the centre under the new name typed in
    // the desk's field (asked first, unless `confirmed`). True when it did.
    bool takeNewIdentity(bool confirmed = false);

    void accept() override;

private:
    ostra::PortSettingsStore &m_settings;
    QString m_localArchive;
};
