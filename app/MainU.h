#pragma once
// The main window. It only wires events to the parts that do the work:
//
//   serial line -> LineSession's CommControl (Com) -> OnComm, one per byte -> ComComm -> the
//   session's framing -> on "END" DecodeBlock -> the session decodes -> at the end of the read
//   the session's RecordKeeper numbers and journals them and hands them to the archive's own
//   thread (keepReceived); then they are shown (showReceived) in the report view (Memo1) through
//   ReportLog
//
// Port settings come from the store at start-up (FormCreate) and on "Set Port" through the
// session; "Save" and "Clear" go through ReportFile and ReportLog. Every handler runs in a guard
// that shows what it lets through in the application's error box.

#include "LineSession.h"
#include "PortSettingsStore.h"
#include "RecordKeeper.h"
#include "ReportLog.h"
#include "ReportView.h"

#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ArchiveWindow;
class QComboBox;
class QFileDialog;
class QPushButton;
class QTimer;
class StatusLabel;

namespace ostra {
class CommControl;
}

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window and runs FormCreate. `store` is where the port settings are remembered.
    explicit TForm1(ostra::PortSettingsStore store = ostra::PortSettingsStore(),
                    QWidget *parent = nullptr);
    ~TForm1() override;

    // The window's components. The save dialog is made when it is first needed.
    ostra::CommControl *Com = nullptr;
    ReportView *Memo1 = nullptr;
    QPushButton *btnSave = nullptr;
    QFileDialog *SaveDialog = nullptr;
    QComboBox *cboCom = nullptr;
    QComboBox *cboBaud = nullptr;
    QPushButton *btnSetPort = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *btnArchive = nullptr; // opens the archive window (Ctrl+F)
    ArchiveWindow *archiveWindow() const { return m_archiveWindow; }

    // The status line's parts: the port in force, the counters, the last transfer, and what
    // there is to say of the journal of unsaved lines.
    StatusLabel *portStatus() const { return m_portStatus; }
    StatusLabel *counterStatus() const { return m_counterStatus; }
    StatusLabel *transferStatus() const { return m_transferStatus; }
    StatusLabel *journalStatus() const { return m_journalStatus; }
    StatusLabel *archiveStatus() const { return m_archiveStatus; }

    ostra::ReportLog &reportLog() { return m_reportLog; }
    const ostra::ReceiveCounters &counters() const { return m_session->counters(); }
    ostra::LineSession &session() { return *m_session; }
    ostra::RecordKeeper &keeper() { return *m_keeper; }

    // Handlers, named after their component and event.
    void FormCreate(QObject *Sender);
    void ComComm(QObject *Sender);
    void btnSaveClick(QObject *Sender);
    void btnSetPortClick(QObject *Sender);
    void Button1Click(QObject *Sender);
    void btnArchiveClick(QObject *Sender);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DecodeBlock();
    // What the transfers of one read of the port brought: kept by the keeper, then shown.
    void keepReceived(const ostra::ReceivedRecords &received);
    void showReceived(const std::vector<std::string> &lines);
    void LoadPortSettings();
    void StoreSettingsAndOpenPort();

    void buildWindow();
    QWidget *buildClientArea();
    void buildReportView(QWidget *client);
    void buildControls(QWidget *client);
    void buildStatusLine();
    // The journal's lines from a run that stopped before they were saved: asked about first.
    enum class LeftoverAnswer
    {
        None,
        PutBack,
        SetAside
    };
    LeftoverAnswer askAboutLeftover();
    void actOnLeftover(LeftoverAnswer answer);
    void showJournalStatus(const QString &text);
    void showArchiveStatus(const QString &text);
    // Feeds the central archive the settings name (or stops feeding one no longer named).
    void feedCentralArchive();
    void wireKeeper();
    // The archive took a read's records: the status line says how many it had before.
    void recordsArchived(int alreadyThere);
    void onReportEdited();
    // Clear and Discard take away only the lines the operator saw when asked.
    void dropSeenLines(qint64 seen);
    void followClientSize();
    void wireEvents();
    QFileDialog *saveDialog();

    template <typename Handler> void guarded(Handler &&handler);
    // The lists show the port and rate in force, whatever was typed.
    void showChoiceInForce();
    int chosenPort() const;
    void showPortStatus();
    // What is behind each Com port, as the list's tooltips: when the list is opened.
    void describePorts();
    void showCounters();
    bool saveReport(); // true when the report was written

    StatusLabel *m_portStatus = nullptr;
    StatusLabel *m_counterStatus = nullptr;
    StatusLabel *m_transferStatus = nullptr;
    StatusLabel *m_journalStatus = nullptr;
    StatusLabel *m_archiveStatus = nullptr;
    bool m_centralLinkVerified = true; // the central archive's link checks its server
    QTimer *m_counterRefresh = nullptr;

    ostra::PortSettingsStore m_settings; // the central archive's and the desk's too
    ostra::LineSession *m_session = nullptr;
    ostra::ReportLog m_reportLog;
    ostra::RecordKeeper *m_keeper = nullptr;
    ArchiveWindow *m_archiveWindow = nullptr; // made when first opened
    bool m_changingReport = false;            // the window itself changes the report: not an edit
    QString m_startFailure;                   // why the port did not open at start, until said
    qint64 m_linesSaved = 0;                  // the report's lines at its last save
    bool m_fittedWithFrame = false;           // placed on its screen with its frame, once shown
    QString m_shownNews;                      // the last transfer's news as shown
    QString m_receivedNews;                   // what became of the last transfer
};
