#pragma once
// The archive window: every archived record, newest day first, narrowed by filters as the
// operator types; their totals, and totals by day; exported as CSV or as a saved report, and
// printed (a ticket for one record, a day report for all it shows). Rows are read from the
// archive as they are scrolled to, a page at a time by key, so that a million records open at
// once and the last page costs what the first does.

#include "ArchiveChain.h"
#include "ArchiveExport.h"
#include "CentralArchive.h"
#include "PortSettingsStore.h"
#include "RecordArchive.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <QHash>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QPrintPreviewDialog;
class QPrinter;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QThread;
class QTimer;

// Reads the table's pages on a thread of its own, with its own connection: a page of the
// central archive waits for the network, one of a desk's archive may wait for another program's
// hold on it, and the window goes on meanwhile.
class PageReader : public QObject
{
    Q_OBJECT

public:
    struct Page
    {
        std::vector<ostra::ArchiveEntry> rows;
        qint64 lastId = 0; // the newest record archived, read before the rows
        QString problem;   // why not, when the archive could not be read
    };

    // What the chain says: the void records with their reasons, the seal, the events.
    struct Chain
    {
        std::optional<QHash<qint64, QString>> voided;
        std::optional<ostra::Seal> head;
        std::optional<std::vector<ostra::ArchiveEvent>> events; // when asked for
        QString problem;
    };

    explicit PageReader(const QString &archiveName);
    // Reads the archive `name` names (a file or the central archive) from now on.
    void setArchive(const QString &name);
    // On the reader's thread: at most `limit` records (-1: all) the filter takes, in `order`.
    void read(const ostra::ArchiveFilter &filter, qint64 limit, ostra::ArchiveOrder order,
              const std::function<void(Page)> &answer);
    // On the reader's thread: the chain's marks and seal, and its events when `withEvents`.
    void readChain(bool withEvents, const std::function<void(Chain)> &answer);

private:
    std::unique_ptr<ostra::ArchiveStore> m_archive;
};

// The records a filter takes, read a page at a time as the view asks for more. Pages are read
// by a PageReader and come in as they are read; one read is under way at a time.
class ArchiveTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Date,
        Gregorian,
        First,
        FirstTime,
        Second,
        SecondTime,
        Difference,
        CodeA,
        CodeB,
        Identifier,
        Received,
        Source,
        State, // void, or not verified
        ColumnCount
    };

    // Reads the archive `archiveName` names (a file or the central archive).
    explicit ArchiveTableModel(const QString &archiveName, QObject *parent = nullptr);
    ~ArchiveTableModel() override;

    // Reads from another archive (this desk's or the central one) from now on; reload() follows.
    void setArchive(const QString &name);
    void setFilter(const ostra::ArchiveFilter &filter);
    // Reads again from the start.
    void reload();
    // Records archived since the last look take their places among the rows (inserted, so
    // that the operator's selection stays on its record).
    void addArrived();
    // A read is under way (the rows shown may not be all there are yet).
    bool isReading() const { return m_reading; }
    // Why the archive could not be read the last time; empty when it could.
    QString problem() const { return m_problem; }
    // Reads the chain's marks, seal and (when asked) events on the reader's thread; `take`
    // gets them on the window's thread unless a newer read was asked meanwhile.
    void readChain(bool withEvents, const std::function<void(const PageReader::Chain &)> &take);
    const ostra::ArchiveEntry &entryAt(int row) const { return m_rows.at(size_t(row)); }
    // The records voided (with their reasons) and those the last check found changed: marked in
    // every row that shows them.
    void setMarks(QHash<qint64, QString> voided, QSet<qint64> suspect);
    QString voidReason(qint64 id) const { return m_voided.value(id); }
    bool isSuspect(qint64 id) const { return m_suspect.contains(id); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A record's cell as the interface's language does not touch it.
    QVariant displayed(const ostra::ArchiveEntry &e, int column) const;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A page, or the records that arrived, came in (or the archive could not be read).
    void read();

private:
    // Asks the reader; `take` gets the page on the window's thread unless a reload came first.
    void ask(const ostra::ArchiveFilter &filter, qint64 limit,
             const std::function<void(PageReader::Page &)> &take);
    void insertArrived(std::vector<ostra::ArchiveEntry> arrived);

    QThread *m_thread = nullptr;
    PageReader *m_reader = nullptr;
    int m_generation = 0;        // a reload makes the reads asked before it void
    int m_chainRequest = 0;      // only the newest chain read is shown
    bool m_reading = false;      // one read at a time
    bool m_arrivedAsked = false; // records arrived while a read was under way
    QString m_problem;
    ostra::ArchiveFilter m_filter;
    std::vector<ostra::ArchiveEntry> m_rows;
    QHash<qint64, QString> m_voided;
    QSet<qint64> m_suspect;
    bool m_allRead = false; // the last page came short: there are no more
    qint64 m_lastId = 0;    // the newest record archived when the rows were last read
};

// Reads totals on a thread of its own, with its own connection: over all dates with a part of
// an identifier they take most of a second in a large archive, and the window goes on meanwhile.
// Only the newest request is read; those it overtook are skipped.
class TotalsReader : public QObject
{
    Q_OBJECT

public:
    // What one request read: by day (the grand total last), by desk when asked, or why not.
    struct Read
    {
        std::optional<std::vector<ostra::ArchiveTotals>> byDay;
        std::optional<std::vector<ostra::ArchiveTotals>> byDesk;
        QString problem;
    };

    explicit TotalsReader(const QString &archiveName);
    // Reads the archive `name` names (a file or the central archive) from now on; by desk too
    // when `byDesk`.
    void setArchive(const QString &name, bool byDesk);
    // On the reader's thread; `answer` runs on the window's thread with what was read.
    void read(int request, const ostra::ArchiveFilter &filter,
              const std::function<void(Read)> &answer);
    std::atomic<int> newest{0};

private:
    std::unique_ptr<ostra::ArchiveStore> m_archive;
    bool m_byDesk = false;
};

class ArchiveWindow : public QWidget
{
    Q_OBJECT

public:
    // `settings`: where the central archive's connection and the desk's name are kept.
    explicit ArchiveWindow(const QString &archivePath, QWidget *parent = nullptr,
                           ostra::PortSettingsStore settings = ostra::PortSettingsStore());
    ~ArchiveWindow() override;

    // Records were archived: they show without a refresh.
    void recordsArrived();
    // Where the events of what the operator does here go (exports, prints, checks) instead of
    // being written by this window: the archive's own thread, which keeps them when the archive
    // is held. A void is written here, as the operator asked it to be, or refused.
    void setEventSink(std::function<void(const ostra::ArchiveEvent &)> sink)
    {
        m_eventSink = std::move(sink);
    }
    // What the filter fields say; a field that says nothing sensible takes no part.
    ostra::ArchiveFilter filter() const;

    QLineEdit *fromDate = nullptr;
    QLineEdit *toDate = nullptr;
    QLineEdit *identifier = nullptr;
    QLineEdit *codeA = nullptr;
    QLineEdit *codeB = nullptr;
    QLineEdit *deskFilter = nullptr;   // with all desks shown
    QComboBox *shownArchive = nullptr; // this desk's archive, or all desks' (the central one)
    QPushButton *centralButton = nullptr;
    QTableView *records = nullptr;
    QTableWidget *days = nullptr;
    QTableWidget *desks = nullptr; // totals by desk, with all desks shown
    QLabel *totals = nullptr;
    QLabel *news = nullptr;     // what the last export wrote, or why it did not
    QLabel *sealLine = nullptr; // the archive's seal as it stands
    QTableWidget *events = nullptr;
    QPushButton *verifyButton = nullptr;
    QPushButton *voidButton = nullptr;
    QPushButton *aboutButton = nullptr;
    QPushButton *exportCsvButton = nullptr;
    QPushButton *exportReportButton = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *printTicketButton = nullptr;
    QPushButton *printDayReportButton = nullptr;
    QComboBox *ticketPaper = nullptr;
    ArchiveTableModel *model() const { return m_model; }

    // The actions behind the buttons, with the file or nothing for a dialog.
    void exportCsv(const QString &path = QString());
    void exportReport(const QString &path = QString());
    // Imports `paths` (none: chosen in a dialog) as a job; the line under the totals says what
    // became of them.
    void importFiles(QStringList paths = {});
    void printTicket();
    void printDayReport();
    // Walks the archive's chain as a job, against `seals` typed by the operator (none: asked
    // in a dialog), says what it found and marks the records it found changed.
    void verifyArchive(std::optional<std::vector<ostra::Seal>> seals = std::nullopt);
    // Voids the chosen record with `reason` (empty: asked).
    void voidRecord(QString reason = {});
    // Shows every desk's records from the central archive, or this desk's own again. False,
    // having said why, when the central archive cannot be had.
    bool showAllDesks(bool all);
    // The "Central archive…" dialog.
    void editCentralSettings();

signals:
    // The central archive's connection or the desk's name were changed and saved.
    void centralSettingsChanged();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using ExportFunction = ostra::ExportOutcome (*)(ostra::ArchiveStore &,
                                                    const ostra::ArchiveFilter &, const QString &,
                                                    const ostra::ExportProgress &);
    // Runs an export on a thread of its own with a progress bar and Cancel.
    void runExport(const QString &what, const QString &target, ExportFunction write);
    // How far a job has come, shared with its thread.
    struct JobProgress
    {
        std::atomic<qint64> done{0};
        std::atomic<qint64> all{0};
        std::atomic<bool> stop{false};
    };
    // Runs `work` on a thread of its own behind a progress bar with Cancel (which sets stop).
    void runJob(const QString &what, const std::function<void(JobProgress &)> &work);
    // Asks where an export goes: `name`, dated, with `suffix`, in the folder of the last export.
    QString chooseExportTarget(const QString &title, const QString &nameFilter,
                               const QString &suffix,
                               const QString &name = QStringLiteral("weighings"));
    // Draws the whole day report as a job, onto `printer` or (none) into the PDF `pdf`, and
    // notes it with the seal it printed.
    void runDayReport(const ostra::ArchiveFilter &current, const QString &pdf, QPrinter *printer);
    void buildWindow();
    // Ctrl+P and Enter print from a print preview, as its Print button does.
    void printFromTheKeyboard(QPrintPreviewDialog &preview);
    void applyFilter();
    void chooseTheNewestInTheTable();
    // Asks for the totals of what the filter takes, and by day; they show when read.
    void showTotals();
    void showTotalsRead(const TotalsReader::Read &read);
    // Reads the void records again, and shows the seal and the events.
    void showChain();
    void showChainRead(const PageReader::Chain &chain);
    // Notes what the operator did in the archive's chain; says so when it could not.
    void note(const QString &kind, const QString &detail, qint64 recordId = 0);

    // Where what is read from the desk's archive or the central one opens: the name a store is
    // made from (a file or a connection).
    QString shownName() const;

    std::function<void(const ostra::ArchiveEvent &)> m_eventSink;
    ostra::PortSettingsStore m_settings;
    ostra::RecordArchive m_archive; // this desk's: it keeps what the operator does here
    std::unique_ptr<ostra::CentralArchive> m_central;
    ostra::ArchiveStore *m_shown = &m_archive; // what the table, totals and exports read
    ArchiveTableModel *m_model = nullptr;
    QTabWidget *m_tabs = nullptr;
    // The totals follow the table: a filter narrows the table at once, and its totals (a pass
    // over every record it takes) come on the next turn of the event loop.
    QTimer *m_totalsDue = nullptr;
    std::optional<QHash<qint64, QString>> m_knownVoids; // as the totals last counted them
    QSet<qint64> m_suspect;                             // found changed by the last check
    QThread *m_totalsThread = nullptr;
    // Pages of closed day-report previews still being drawn.
    std::vector<std::unique_ptr<QThread>> m_previewsDrawing;
    TotalsReader *m_totalsReader = nullptr;
    bool m_shownBefore = false;
    bool m_fittedWithFrame = false; // placed on its screen with its frame, once shown
};
