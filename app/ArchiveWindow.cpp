/*
 * Shows the records of an archive and filters, totals, verifies, voids, exports, imports and
 * prints them. Rows and the chain's state are read by a PageReader, totals by a TotalsReader, each
 * with its own store on its own thread; answers are posted back to the main thread, where a
 * generation or request number drops those overtaken by a newer question. Longer work goes through
 * runJob(), whose callers open a further store inside the job. m_shown tells whether the desk's
 * own archive or the central one is on view, and when it changes both readers must be given the
 * new archive before the filter is applied again.
 */
#include "ArchiveWindow.h"

#include "AboutBox.h"

#include "ArchiveImport.h"
#include "CentralArchiveDialog.h"
#include "DayReportPreview.h"

#include "ScreenFit.h"
#include "WindowSettings.h"

#include "Language.h"

#include "ArchiveExport.h"
#include "ArchivePrint.h"
#include "ErrorBox.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendar>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>

namespace {

// Both the limit of a read and the test for its end: a page with fewer rows than this is taken for
// the last one, so reload() and fetchMore() must ask with the same number.
constexpr int kPage = 200; // rows read at a time

QString todayInPersian()
{
    return ostra::digitsForPeople(QDate::currentDate().toString(
        QStringLiteral("yyyy/MM/dd"), QCalendar(QCalendar::System::Jalali)));
}

QString receivedText(const ostra::ArchiveEntry &entry)
{
    // A negative moment stands for none: the cell stays empty instead of showing a date before
    // 1970.
    if (entry.receivedAtMs < 0) {
        return QString();
    }
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(entry.receivedAtMs).toLocalTime();
    // In Persian the Persian calendar, as everywhere the interface shows a date.
    return ostra::persianInterface() ? ostra::momentForPeople(moment)
                                     : moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A reader's store opens when it is first read, as the window's own connection opens it (Use):
// an archive the archive's thread is still making is then read at its finished layout, not at
// the empty one it had at that moment; one that is not there yet is tried again next time.
bool openForReading(ostra::ArchiveStore &store)
{
    return store.isOpen() || store.open(ostra::ArchiveAccess::Use);
}

} // namespace

PageReader::PageReader(const QString &archiveName) : m_archive(ostra::makeArchiveStore(archiveName))
{}

void PageReader::setArchive(const QString &name)
{
    // The new store is only made here, not opened; openForReading() opens it at the next read. The
    // old one goes with the assignment, so this must run on the reader's thread, between reads.
    m_archive = ostra::makeArchiveStore(name);
}

// Runs on the reader's thread and calls `answer` once on either path. A problem travels inside the
// page, since nobody waits for a return value here.
void PageReader::read(const ostra::ArchiveFilter &filter, qint64 limit, ostra::ArchiveOrder order,
                      const std::function<void(Page)> &answer)
{
    Page page;
    if (!openForReading(*m_archive)) {
        page.problem = m_archive->problem();
        answer(std::move(page));
        return;
    }
    // The newest record before the rows: one archived meanwhile is found by the next look.
    page.lastId = m_archive->lastId().value_or(0);
    if (!m_archive->forEach(
            filter, [&](const ostra::ArchiveEntry &entry) { page.rows.push_back(entry); }, limit,
            order)) {
        // Rows gathered before the failure stay in the page, but ask() hands on no page that
        // carries a problem, so half a page is never taken for a short last one.
        page.problem = m_archive->problem();
    }
    answer(std::move(page));
}

// Voids and seal are read each time, events only when asked for, as that walks the whole list.
// What could not be read stays unset, and showChainRead() then leaves the marks or the events
// table as they were.
void PageReader::readChain(bool withEvents, const std::function<void(Chain)> &answer)
{
    Chain chain;
    if (!openForReading(*m_archive)) {
        chain.problem = m_archive->problem();
        answer(std::move(chain));
        return;
    }
    chain.voided = m_archive->voided();
    chain.head = m_archive->head();
    if (withEvents) {
        // Collected aside first: a walk that breaks off leaves chain.events unset instead of
        // handing over a list cut short.
        std::vector<ostra::ArchiveEvent> all;
        if (m_archive->forEachEvent(
                {}, {}, [&](const ostra::ArchiveEvent &event) { all.push_back(event); })) {
            chain.events = std::move(all);
        }
    }
    chain.problem = m_archive->problem();
    answer(std::move(chain));
}

ArchiveTableModel::ArchiveTableModel(const QString &archiveName, QObject *parent)
    : QAbstractTableModel(parent), m_thread(new QThread(this)),
      m_reader(new PageReader(archiveName))
{
    m_thread->setObjectName(QStringLiteral("archive pages"));
    // An object with a parent cannot be moved to another thread, so the reader is made without
    // one; the finished() connection below takes the parent's place in deleting it.
    m_reader->moveToThread(m_thread);
    // The reader and its connection go on its own thread, after what it was reading, as the
    // thread ends (a deletion asked for just before quit() could be left undone).
    connect(m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread->start();
}

ArchiveTableModel::~ArchiveTableModel()
{
    ++m_generation;
    // quit() takes effect only after the read in hand returns, and wait() must follow, because
    // destroying a QThread that still runs ends the program. Answers already posted find the
    // QPointer empty.
    m_thread->quit();
    m_thread->wait();
}

void ArchiveTableModel::setArchive(const QString &name)
{
    // The pointer is copied so that the queued call does not touch the model from the other
    // thread. Calls to the reader run in the order they were queued: reads asked for before this
    // one still use the old archive, later ones the new. The rows on show stay until the next
    // reload().
    PageReader *reader = m_reader;
    QMetaObject::invokeMethod(reader, [reader, name] { reader->setArchive(name); });
}

// Asks the reader for rows and gives them to `take` on the main thread. A negative limit means all
// that match, oldest first, as addArrived() needs them; otherwise at most `limit` rows, newest
// first. Callers check m_reading or raise m_generation beforehand, so that one read at most counts
// as under way.
void ArchiveTableModel::ask(const ostra::ArchiveFilter &filter, qint64 limit,
                            const std::function<void(PageReader::Page &)> &take)
{
    m_reading = true;
    const int generation = m_generation;
    QPointer<ArchiveTableModel> model(this);
    // Called on the reader's thread, so it does nothing but post the page to qApp. The model is
    // looked at only on the main thread, where it cannot be destroyed between the test and its
    // use.
    const auto answer = [model, generation, take](PageReader::Page page) {
        QMetaObject::invokeMethod(qApp,
                                  [model, generation, take, page = std::move(page)]() mutable {
                                      // An overtaken answer must leave m_reading alone as well:
                                      // the flag now belongs to the read that reload() started.
                                      if (!model || generation != model->m_generation) {
                                          return; // read for rows that are gone
                                      }
                                      model->m_reading = false;
                                      model->m_problem = page.problem;
                                      // After a failure `take` is not called. The state then stays
                                      // as it was before the question: m_lastId has not moved, so
                                      // the next addArrived() looks for the same records again.
                                      if (page.problem.isEmpty()) {
                                          take(page);
                                      }
                                      emit model->read();
                                      // Tested again because inserting rows, or a slot on read(),
                                      // may already have started the next read; that one's answer
                                      // then looks for the arrivals.
                                      if (model->m_arrivedAsked && !model->m_reading) {
                                          model->addArrived();
                                      }
                                  });
    };
    PageReader *reader = m_reader;
    const ostra::ArchiveOrder order =
        limit < 0 ? ostra::ArchiveOrder::OldestFirst : ostra::ArchiveOrder::NewestFirst;
    QMetaObject::invokeMethod(reader, [reader, filter, limit, order, answer] {
        reader->read(filter, limit, order, answer);
    });
}

void ArchiveTableModel::readChain(bool withEvents,
                                  const std::function<void(const PageReader::Chain &)> &take)
{
    // Counted apart from m_generation: typing in a filter does not outdate the chain's state, only
    // a newer question about the chain does.
    const int request = ++m_chainRequest;
    QPointer<ArchiveTableModel> model(this);
    const auto answer = [model, request, take](PageReader::Chain chain) {
        QMetaObject::invokeMethod(qApp, [model, request, take, chain = std::move(chain)] {
            if (model && request == model->m_chainRequest) {
                take(chain);
            }
        });
    };
    PageReader *reader = m_reader;
    QMetaObject::invokeMethod(
        reader, [reader, withEvents, answer] { reader->readChain(withEvents, answer); });
}

void ArchiveTableModel::setFilter(const ostra::ArchiveFilter &filter)
{
    m_filter = filter;
    reload();
}

void ArchiveTableModel::reload()
{
    // Outdates each read still under way, whose rows belong to the former filter or archive. A
    // pending look for arrivals is dropped too, since the fresh first page is read after them.
    ++m_generation;
    m_arrivedAsked = false;
    beginResetModel();
    m_rows.clear();
    // While this is true canFetchMore() says no, so the view does not ask for a second page of a
    // table whose first one is still being read.
    m_allRead = true; // until the first page says otherwise
    endResetModel();
    ask(m_filter, kPage, [this](PageReader::Page &page) {
        // The newest id of the archive, whether or not that record matches the filter. It is taken
        // over even when no row came, so that addArrived() starts from there and not from the
        // beginning.
        m_lastId = page.lastId;
        m_allRead = page.rows.size() < size_t(kPage);
        if (page.rows.empty()) {
            return;
        }
        // beginInsertRows() needs a last row no smaller than the first, which is why an empty page
        // returned above.
        beginInsertRows(QModelIndex(), 0, int(page.rows.size()) - 1);
        m_rows = std::move(page.rows);
        endInsertRows();
    });
}

void ArchiveTableModel::addArrived()
{
    // Only one read counts at a time. However many arrivals are announced meanwhile, one look
    // afterwards finds them all, since it asks for everything past m_lastId.
    if (m_reading) {
        m_arrivedAsked = true; // looked for once the read under way is in
        return;
    }
    m_arrivedAsked = false;
    ostra::ArchiveFilter since = m_filter;
    // The filter in force stays and only the lower bound on the id is added, so arrivals that do
    // not match are left out by the archive itself.
    since.afterId = m_lastId;
    ask(since, -1, [this](PageReader::Page &page) { insertArrived(std::move(page.rows)); });
}

// Puts each arrival where the order of the table wants it, one row at a time, so that selection
// and scroll position survive. With record 7 of day 3 above record 9 of day 2, a new record 10 of
// day 2 goes to row 1, between them.
void ArchiveTableModel::insertArrived(std::vector<ostra::ArchiveEntry> arrived)
{
    // Newest first: a later block date first, and within a day the later arrival.
    const auto newer = [](const ostra::ArchiveEntry &a, const ostra::ArchiveEntry &b) {
        // This must be the order in which the archive returns NewestFirst: lower_bound() needs
        // m_rows sorted this way, and fetchMore() uses the same pair of date and id as its key.
        return a.blockDate != b.blockDate ? a.blockDate > b.blockDate : a.id > b.id;
    };
    for (const ostra::ArchiveEntry &entry : arrived) {
        // Moved on before the row may be skipped below, so a record left for a later page is not
        // looked for again with each arrival.
        m_lastId = std::max(m_lastId, entry.id);
        const auto place = std::lower_bound(m_rows.begin(), m_rows.end(), entry, newer);
        // The end of m_rows is the true end only when all pages are in. With rows read down to day
        // 10, a late record for day 2 would otherwise stand right below day 10 and become the key
        // from which the next page is read.
        if (place == m_rows.end() && !m_allRead) {
            continue; // past the rows read so far: it comes with the next page
        }
        const int row = int(place - m_rows.begin());
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(place, entry);
        endInsertRows();
    }
}

int ArchiveTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below a row: a valid parent gets 0, here and in columnCount().
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ArchiveTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool ArchiveTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_allRead;
}

void ArchiveTableModel::fetchMore(const QModelIndex &parent)
{
    // Returning without rows does no harm while a read is under way: m_allRead stays false, so the
    // view may ask again later.
    if (parent.isValid() || m_reading) {
        return;
    }
    // The page after the last row read, found by its key: rows that arrived meanwhile move
    // no page boundary, and the last page costs what the first does.
    ostra::ArchiveFilter next = m_filter;
    if (!m_rows.empty()) {
        // With 200 rows read, the last of them record 812 of day 5, the next page starts behind
        // (day 5, 812). An offset of 200 would repeat a row for each record that had arrived on
        // top.
        next.before = std::make_pair(m_rows.back().blockDate, m_rows.back().id);
    }
    ask(next, kPage, [this](PageReader::Page &page) {
        // When the matches fill their pages exactly, say 400 of them, a third read comes back
        // empty, and only that one sets m_allRead.
        m_allRead = page.rows.size() < size_t(kPage);
        if (page.rows.empty()) {
            return;
        }
        beginInsertRows(QModelIndex(), int(m_rows.size()),
                        int(m_rows.size() + page.rows.size()) - 1);
        m_rows.insert(m_rows.end(), page.rows.begin(), page.rows.end());
        endInsertRows();
    });
}

// Each role is answered in turn and the rest falls through to the display text. Marks are looked
// up by record id, not by row, so they stay with their record when arrivals push it down.
QVariant ArchiveTableModel::data(const QModelIndex &index, int role) const
{
    // Covers an index kept from before a reset, when m_rows may have become shorter.
    if (!index.isValid() || size_t(index.row()) >= m_rows.size()) {
        return QVariant();
    }
    const ostra::ArchiveEntry &e = m_rows[size_t(index.row())];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        const bool number = column == First || column == Second || column == Difference ||
                            column == CodeA || column == CodeB;
        return QVariant::fromValue(number ? Qt::AlignRight | Qt::AlignVCenter
                                          : Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::FontRole && m_voided.contains(e.id)) {
        // A void record struck through as well: it counts in no total.
        QFont struck;
        struck.setStrikeOut(true);
        return struck;
    }
    if (role == Qt::BackgroundRole || role == Qt::ToolTipRole) {
        // A void record greyed, one the check found changed in red, in every column.
        const bool isVoid = m_voided.contains(e.id);
        // Suspect goes before void, here and in the State column: a record that is both is shown
        // red with the chain's warning, not grey.
        const bool suspect = m_suspect.contains(e.id);
        if (role == Qt::ToolTipRole) {
            return suspect  ? tr("This record no longer matches the archive's chain.")
                   : isVoid ? tr("Void: %1").arg(m_voided.value(e.id))
                            : QVariant();
        }
        return suspect  ? QVariant(QColor(0xf4, 0xc7, 0xc3))
               : isVoid ? QVariant(QColor(0xdd, 0xdd, 0xdd))
                        : QVariant();
    }
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    // Persian digits in a Persian interface; the file a record came from is shown as it is named.
    const QVariant shown = displayed(e, column);
    // Turning the digits makes a string of each cell, numbers included. That costs no alignment,
    // because the alignment role goes by the column and not by the type of the value.
    return ostra::persianInterface() && column != Source
               ? QVariant(ostra::digitsForPeople(shown.toString()))
               : shown;
}

QVariant ArchiveTableModel::displayed(const ostra::ArchiveEntry &e, int column) const
{
    // A weighing without a time shows five dashes, so that it cannot be mistaken for a cell still
    // to be filled.
    const auto time = [](const QString &t) { return t.isEmpty() ? QStringLiteral("-----") : t; };
    switch (column) {
    case Date:
        return e.blockDateText();
    case Gregorian:
        return e.gregorianDate();
    case First:
        return e.firstReading;
    case FirstTime:
        return time(e.firstTime);
    case Second:
        return e.secondReading;
    case SecondTime:
        return time(e.secondTime);
    case Difference:
        return e.difference;
    case CodeA:
        return e.codeA;
    case CodeB:
        return e.codeB;
    case Identifier:
        return ostra::identifierForDisplay(e.identifier);
    case Received:
        return receivedText(e);
    case Source:
        // From the central archive: the desk that sent it first, then its port or file.
        return e.desk.isEmpty() ? e.source : tr("%1 · %2").arg(e.desk, e.source);
    case State:
        if (m_suspect.contains(e.id)) {
            return tr("not verified");
        }
        return m_voided.contains(e.id) ? tr("void: %1").arg(m_voided.value(e.id)) : QString();
    default:
        return QVariant();
    }
}

// Replaces both sets of marks whole, so the caller passes all that hold now and not just the new
// ones. They are kept apart from the rows and apply to pages read later too.
void ArchiveTableModel::setMarks(QHash<qint64, QString> voided, QSet<qint64> suspect)
{
    m_voided = std::move(voided);
    m_suspect = std::move(suspect);
    if (!m_rows.empty()) {
        // Sent without a list of roles, which means all of them: a mark changes font, colour, tool
        // tip and State at once. With no rows there would be no valid index to name, hence the
        // test.
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
    }
}

QVariant ArchiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // In the order of the column constants that displayed() switches on; a column added there
    // needs its name at the same place here. The texts are only marked for translation and are
    // translated when asked for.
    static const char *const names[ColumnCount] = {
        QT_TR_NOOP("Date"),       QT_TR_NOOP("Gregorian"), QT_TR_NOOP("First"),
        QT_TR_NOOP("Time"),       QT_TR_NOOP("Second"),    QT_TR_NOOP("Time"),
        QT_TR_NOOP("Difference"), QT_TR_NOOP("Code A"),    QT_TR_NOOP("Code B"),
        QT_TR_NOOP("Identifier"), QT_TR_NOOP("Received"),  QT_TR_NOOP("Source"),
        QT_TR_NOOP("State")};
    return section >= 0 && section < ColumnCount ? tr(names[section]) : QVariant();
}

// The order matters: the model must exist before buildWindow() gives it to the table, and the
// fields must exist before applyFilter() reads them. showChain() comes last and is queued behind
// the first page, on the same reader.
ArchiveWindow::ArchiveWindow(const QString &archivePath, QWidget *parent,
                             ostra::PortSettingsStore settings)
    : QWidget(parent, Qt::Window), m_settings(std::move(settings)), m_archive(archivePath)
{
    setWindowTitle(tr("Ostra12 Archive"));
    // Its CSV names the desk as the desk's settings do.
    m_archive.setDesk(m_settings.read().deskName());
    // The window archives received records; this one reads them and marks printed tickets, and
    // makes or moves no file.
    m_archive.open(ostra::ArchiveAccess::Use);
    m_model = new ArchiveTableModel(archivePath, this);
    m_totalsDue = new QTimer(this);
    m_totalsDue->setSingleShot(true);
    // With an interval of 0 the timer fires on the next turn of the event loop, and starting it
    // again before that only restarts it. Several reasons to count again within one turn so cost
    // one reading of the totals.
    m_totalsDue->setInterval(0);
    connect(m_totalsDue, &QTimer::timeout, this, &ArchiveWindow::showTotals);
    m_totalsThread = new QThread(this);
    m_totalsThread->setObjectName(QStringLiteral("archive totals"));
    m_totalsReader = new TotalsReader(archivePath);
    m_totalsReader->moveToThread(m_totalsThread);
    // As the page reader: it goes on its own thread as the thread ends.
    connect(m_totalsThread, &QThread::finished, m_totalsReader, &QObject::deleteLater);
    m_totalsThread->start();
    buildWindow();
    applyFilter();
    showChain();
}

ArchiveWindow::~ArchiveWindow()
{
    // A number no waiting request carries: totals still queued on the reader's thread then return
    // at once instead of being summed for a window that is closing.
    m_totalsReader->newest = -1;
    m_totalsThread->quit();
    m_totalsThread->wait();
    // Drawings taken over from closed previews may still run, and a QThread must not be destroyed
    // before it has finished.
    for (const std::unique_ptr<QThread> &drawing : m_previewsDrawing) {
        drawing->wait();
    }
}

void ArchiveWindow::buildWindow()
{
    auto *filters = new QGridLayout;
    // Makes one filter field, caption above and edit below in the given grid column. The buddy
    // lets the caption's Alt key lead into the edit. Each change of the text applies the filter at
    // once, so there is no button for it.
    const auto field = [&](const QString &label, int column, const QString &text,
                           const QString &hint) {
        auto *edit = new QLineEdit(text, this);
        edit->setPlaceholderText(hint);
        auto *caption = new QLabel(label, this);
        caption->setBuddy(edit);
        filters->addWidget(caption, 0, column);
        filters->addWidget(edit, 1, column);
        connect(edit, &QLineEdit::textChanged, this, &ArchiveWindow::applyFilter);
        // Enter: the filter is typed, on to what it found.
        connect(edit, &QLineEdit::returnPressed, this, [this] { records->setFocus(); });
        return edit;
    };
    // Empty dates take every day: the window opens on the newest records, whatever their block
    // date (a day's filter could hide what just arrived).
    fromDate = field(tr("&From"), 0, QString(), todayInPersian());
    toDate = field(tr("&To"), 1, QString(), todayInPersian());
    identifier = field(tr("&Identifier"), 2, QString(), tr("part of it"));
    codeA = field(tr("Code &A"), 3, QString(), ostra::digitsForPeople(QStringLiteral("0-255")));
    codeB = field(tr("Code &B"), 4, QString(), ostra::digitsForPeople(QStringLiteral("0-255")));
    deskFilter = field(tr("Des&k"), 5, QString(), tr("its name"));
    deskFilter->setEnabled(false); // one desk's archive holds that desk's records only
    // Whose records: this desk's own archive, or every desk's in the central archive.
    shownArchive = new QComboBox(this);
    shownArchive->addItem(tr("This desk"));
    shownArchive->addItem(tr("All desks"));
    shownArchive->setToolTip(tr("All desks: the central archive, which every desk feeds"));
    auto *shownCaption = new QLabel(tr("&Whose records"), this);
    shownCaption->setBuddy(shownArchive);
    filters->addWidget(shownCaption, 0, 6);
    filters->addWidget(shownArchive, 1, 6);
    // activated() comes only from the user's choice, not from setCurrentIndex(), so showAllDesks()
    // can set the box without being called again.
    connect(shownArchive, &QComboBox::activated, this, [this](int index) {
        // When the central archive could not be shown the box already says "All desks"; it is put
        // back to what m_shown still points at.
        if (!showAllDesks(index == 1)) {
            const QSignalBlocker quiet(shownArchive);
            shownArchive->setCurrentIndex(m_shown == &m_archive ? 0 : 1);
        }
    });

    records = new QTableView(this);
    records->setModel(m_model);
    // Rows come later than the focus may: the read() signal gives the table a second chance to
    // choose its first row.
    connect(m_model, &ArchiveTableModel::read, this, &ArchiveWindow::chooseTheNewestInTheTable);
    records->setSelectionBehavior(QAbstractItemView::SelectRows);
    records->setSelectionMode(QAbstractItemView::SingleSelection);
    records->verticalHeader()->hide();
    records->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    records->setLayoutDirection(Qt::LeftToRight); // columns of figures read left to right
    // Arrows move in the table; Tab leaves it.
    records->setTabKeyNavigation(false);
    // The table is a plain QTableView, so its focus events are caught from outside, in
    // eventFilter().
    records->installEventFilter(this);
    days = new QTableWidget(0, 5, this);
    days->setHorizontalHeaderLabels(
        {tr("Day"), tr("Records"), tr("First readings"), tr("Second readings"), tr("Differences")});
    days->verticalHeader()->hide();
    days->setEditTriggers(QAbstractItemView::NoEditTriggers);
    days->setLayoutDirection(Qt::LeftToRight);
    days->setTabKeyNavigation(false);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(records, tr("Records"));
    m_tabs->addTab(days, tr("Totals by day"));
    desks = new QTableWidget(0, 5, this);
    desks->setHorizontalHeaderLabels({tr("Desk"), tr("Records"), tr("First readings"),
                                      tr("Second readings"), tr("Differences")});
    desks->verticalHeader()->hide();
    desks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    desks->setLayoutDirection(Qt::LeftToRight);
    desks->setTabKeyNavigation(false);
    desks->hide(); // a tab only while every desk's records are shown
    events = new QTableWidget(0, 4, this);
    events->setHorizontalHeaderLabels({tr("When"), tr("Link"), tr("What"), tr("Detail")});
    events->verticalHeader()->hide();
    events->setEditTriggers(QAbstractItemView::NoEditTriggers);
    events->horizontalHeader()->setStretchLastSection(true);
    events->setTabKeyNavigation(false);
    m_tabs->addTab(events, tr("Events"));
    // Events are read only while their tab is in front, so coming to the tab has to ask for them.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int) {
        if (m_tabs->currentWidget() == events) {
            showChain();
        }
    });

    totals = new QLabel(this);
    totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    news = new QLabel(this);
    news->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sealLine = new QLabel(this);
    sealLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sealLine->setToolTip(tr("Write it down or print a day report: a seal kept off this PC shows "
                            "later whether the archive was changed"));

    exportCsvButton = new QPushButton(tr("Export &CSV…"), this);
    exportReportButton = new QPushButton(tr("Export &report…"), this);
    importButton = new QPushButton(tr("I&mport…"), this);
    importButton->setToolTip(tr("Captures of the line and saved reports, years of them at once: "
                                "each record is archived once"));
    ticketPaper = new QComboBox(this);
    // The enum value rides along as the item's data, and printTicket() reads it back from there.
    // The visible text may be translated or reordered freely.
    ticketPaper->addItem(tr("A6"), int(ostra::TicketPaper::A6));
    ticketPaper->addItem(tr("80 mm roll"), int(ostra::TicketPaper::Roll80mm));
    printTicketButton = new QPushButton(tr("&Print ticket…"), this);
    printDayReportButton = new QPushButton(tr("Print &day report…"), this);
    verifyButton = new QPushButton(tr("&Verify…"), this);
    verifyButton->setToolTip(tr("Check that no record or event was changed, deleted or put in "
                                "since it was archived"));
    voidButton = new QPushButton(tr("V&oid…"), this);
    voidButton->setToolTip(tr("Mark the chosen record void, with a reason; it stays in the "
                              "archive"));
    centralButton = new QPushButton(tr("Ce&ntral archive…"), this);
    centralButton->setToolTip(tr("The central archive this desk feeds, and the desk's name"));
    connect(centralButton, &QPushButton::clicked, this, &ArchiveWindow::editCentralSettings);
    aboutButton = new QPushButton(tr("Abo&ut…"), this);
    aboutButton->setToolTip(tr("The program's version and the SHA-256 of its file (F1)"));
    connect(aboutButton, &QPushButton::clicked, this, [this] { ostra::showAboutBox(this); });
    // The shortcut presses the button instead of calling the box itself, so both ways do the same.
    auto *about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, aboutButton, &QPushButton::click);
    // The buttons go through lambdas where the method takes an argument: without one it asks the
    // user, with one it goes ahead without that question.
    connect(verifyButton, &QPushButton::clicked, this, [this] { verifyArchive(); });
    connect(voidButton, &QPushButton::clicked, this, [this] { voidRecord(); });
    connect(exportCsvButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(exportReportButton, &QPushButton::clicked, this, [this] { exportReport(); });
    connect(importButton, &QPushButton::clicked, this, [this] { importFiles(); });
    connect(printTicketButton, &QPushButton::clicked, this, &ArchiveWindow::printTicket);
    connect(printDayReportButton, &QPushButton::clicked, this, &ArchiveWindow::printDayReport);
    auto *print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, &ArchiveWindow::printTicket);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(exportCsvButton);
    buttons->addWidget(exportReportButton);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    buttons->addWidget(ticketPaper);
    buttons->addWidget(printTicketButton);
    buttons->addWidget(printDayReportButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(totals);
    layout->addWidget(news);
    // The chain's row: its seal, and what checks and corrects it.
    auto *chain = new QHBoxLayout;
    chain->addWidget(sealLine, 1);
    chain->addWidget(verifyButton);
    chain->addWidget(voidButton);
    chain->addWidget(centralButton);
    chain->addWidget(aboutButton);
    layout->addLayout(chain);
    layout->addLayout(buttons);
    resize(900, 560);
    fitOnScreen(this);
}

// Only watches: the event is passed on in each case, or the table would not learn that it has the
// focus.
bool ArchiveWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == records && event->type() == QEvent::FocusIn) {
        chooseTheNewestInTheTable();
    }
    return QWidget::eventFilter(watched, event);
}

// Called when the table gets the focus and when a read is in. A selection that exists is left
// alone, so a page arriving later does not move the user's choice back to the top.
void ArchiveWindow::chooseTheNewestInTheTable()
{
    // Coming into the table, the newest record is the one chosen: the first Down then goes to
    // the next one, not past it. Rows still being read are chosen when they come.
    if (records->hasFocus() && !records->selectionModel()->hasSelection() &&
        m_model->rowCount() > 0) {
        records->setCurrentIndex(m_model->index(0, 0));
        records->selectRow(0);
    }
}

// Gives the preview keys for printing. It finds the action by its place among the dialog's
// children, so it needs a preview that is already constructed. If there are no groups it adds no
// keys and the dialog works with the mouse as before.
void ArchiveWindow::printFromTheKeyboard(QPrintPreviewDialog &preview)
{
    // The preview's own Print action is the first of the last group of actions it makes (its
    // toolbar: navigation, fit, zoom, orientation, mode, then print and page setup).
    const QList<QActionGroup *> groups = preview.findChildren<QActionGroup *>();
    if (groups.isEmpty() || groups.last()->actions().isEmpty()) {
        return;
    }
    QAction *print = groups.last()->actions().constFirst();
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Print), QKeySequence(Qt::Key_Return),
                                    QKeySequence(Qt::Key_Enter)}) {
        // The preview is the parent, so the shortcuts act in that window and go with it.
        auto *shortcut = new QShortcut(key, &preview);
        connect(shortcut, &QShortcut::activated, print, &QAction::trigger);
    }
}

// Builds the filter from the fields as they stand now. Text that cannot be read leaves its part
// unset, which takes in everything rather than nothing. It touches widgets, so jobs get a copy
// made beforehand on the main thread.
ostra::ArchiveFilter ArchiveWindow::filter() const
{
    ostra::ArchiveFilter filter;
    filter.from = ostra::parseBlockDate(fromDate->text().trimmed());
    filter.to = ostra::parseBlockDate(toDate->text().trimmed());
    filter.identifierPart = identifier->text().trimmed();
    // The desk's own archive is asked without a desk name, even if text from an earlier look at
    // all desks is still in the disabled field.
    if (m_shown != &m_archive) {
        filter.desk = deskFilter->text().trimmed();
    }
    for (const auto &[edit, code] :
         {std::pair{codeA, &filter.codeA}, std::pair{codeB, &filter.codeB}}) {
        bool number = false;
        // Digits of either script are accepted. "17" sets the code, while "256", "-1" and "12a"
        // leave it unset and are marked by applyFilter().
        const int value = ostra::latinDigits(edit->text().trimmed()).toInt(&number);
        if (number && value >= 0 && value <= 255) {
            *code = value;
        }
    }
    return filter;
}

void ArchiveWindow::applyFilter()
{
    // A field that cannot be read is shown so, and takes no part until it can.
    const auto mark = [](QLineEdit *edit, bool readable) {
        // Empty is not an error, since it means no limit; only text that did not parse turns red.
        edit->setStyleSheet(readable || edit->text().trimmed().isEmpty()
                                ? QString()
                                : QStringLiteral("QLineEdit { color: #b00000; }"));
    };
    const ostra::ArchiveFilter current = filter();
    mark(fromDate, current.from.has_value());
    mark(toDate, current.to.has_value());
    mark(codeA, current.codeA.has_value());
    mark(codeB, current.codeB.has_value());
    // The rows are asked for right away, the totals through the timer. showTotals() builds its
    // filter anew when it fires, so it sees the same fields or later ones.
    m_model->setFilter(current);
    m_totalsDue->start();
}

// Brings rows, totals and seal up to date after something was archived. It may be called more
// often than needed: addArrived() finds nothing new then, and overtaken answers are dropped.
void ArchiveWindow::recordsArrived()
{
    m_model->addArrived();
    m_totalsDue->start();
    showChain();
}

void ArchiveWindow::showEvent(QShowEvent *event)
{
    if (!m_fittedWithFrame) {
        m_fittedWithFrame = true;
        // The frame is not measured until the window is on the screen, so the fit made in
        // buildWindow() is repeated once, on the next turn of the event loop after the first
        // showing.
        QTimer::singleShot(0, this, [this] { fitOnScreen(this); });
    }
    QWidget::showEvent(event);
    // Records archived while it was closed show when it opens again.
    if (m_shownBefore) {
        recordsArrived();
    }
    m_shownBefore = true;
}

TotalsReader::TotalsReader(const QString &archiveName)
    : m_archive(ostra::makeArchiveStore(archiveName))
{}

// Must run on the reader's thread, as with the page reader. byDesk goes along with the name, so no
// read can combine one archive with the other's setting.
void TotalsReader::setArchive(const QString &name, bool byDesk)
{
    m_archive = ostra::makeArchiveStore(name);
    m_byDesk = byDesk;
}

void TotalsReader::read(int request, const ostra::ArchiveFilter &filter,
                        const std::function<void(Read)> &answer)
{
    // `newest` is raised on the main thread while requests wait here. With three letters typed
    // quickly only the last request is summed; the earlier ones return without an answer.
    if (request != newest.load()) {
        return; // a newer filter was typed meanwhile
    }
    Read read;
    if (!openForReading(*m_archive)) {
        read.problem = m_archive->problem();
        answer(std::move(read));
        return;
    }
    read.byDay = m_archive->totals(ostra::TotalsBy::Day, filter);
    // The second sum is made only if the first one came through; otherwise the problem reported
    // would be that of a later call.
    if (read.byDay && m_byDesk) {
        read.byDesk = m_archive->totals(ostra::TotalsBy::Desk, filter);
    }
    read.problem = m_archive->problem();
    answer(std::move(read));
}

void ArchiveWindow::showTotals()
{
    // Asked of the reader's thread; the newest answer is shown when it comes.
    const int request = ++m_totalsReader->newest;
    QPointer<ArchiveWindow> window(this);
    const auto answer = [window, request](TotalsReader::Read read) {
        QMetaObject::invokeMethod(qApp, [window, request, read = std::move(read)] {
            // Checked a second time, because a newer request may have been made while this one was
            // being summed.
            if (window && request == window->m_totalsReader->newest.load()) {
                window->showTotalsRead(read);
            }
        });
    };
    TotalsReader *reader = m_totalsReader;
    // The capture calls filter() here, on the main thread; the reader receives the finished value
    // and never touches a widget.
    QMetaObject::invokeMethod(reader, [reader, request, filter = filter(), answer] {
        reader->read(request, filter, answer);
    });
}

void ArchiveWindow::showTotalsRead(const TotalsReader::Read &read)
{
    const std::optional<std::vector<ostra::ArchiveTotals>> &byDay = read.byDay;
    // The last group is the total over all, so even an archive without records is expected to give
    // one. No group at all is treated like a failed reading, and back() below relies on this test.
    if (!byDay || byDay->empty()) {
        totals->setText(tr("The archive cannot be read: %1").arg(read.problem));
        return;
    }
    const ostra::ArchiveTotals &all = byDay->back();
    QString line = tr("%n records; first readings %1, second readings %2, differences %3", nullptr,
                      int(all.records))
                       .arg(all.firstReadings)
                       .arg(all.secondReadings)
                       .arg(all.differences);
    // Voided weighings do not count; they are said beside the figures that leave them out.
    if (all.voidRecords > 0) {
        line += QLatin1String("; ") +
                tr("not counted: %n void record(s), differences %1", nullptr, int(all.voidRecords))
                    .arg(all.voidDifferences);
    }
    totals->setText(ostra::digitsForPeople(line));
    const auto fill = [this](QTableWidget *table, const std::vector<ostra::ArchiveTotals> &rows) {
        // Sets the row count first, so rows of a longer earlier list disappear; setItem() deletes
        // the item it replaces.
        table->setRowCount(int(rows.size()));
        for (int row = 0; row < int(rows.size()); ++row) {
            const ostra::ArchiveTotals &group = rows[size_t(row)];
            const QStringList cells = {
                group.group.isEmpty() ? tr("Total") : group.group, QString::number(group.records),
                QString::number(group.firstReadings), QString::number(group.secondReadings),
                QString::number(group.differences)};
            for (int column = 0; column < cells.size(); ++column) {
                // A desk's name is shown as it is written; figures in the interface's digits.
                auto *item = new QTableWidgetItem(column == 0 && table == desks
                                                      ? cells[column]
                                                      : ostra::digitsForPeople(cells[column]));
                if (column > 0) {
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                table->setItem(row, column, item);
            }
        }
    };
    fill(days, *byDay);
    // Absent for a desk's own archive. The desks table then keeps its old content, out of sight,
    // as its tab is taken away in showAllDesks().
    if (read.byDesk) {
        fill(desks, *read.byDesk);
    }
}

void ArchiveWindow::showChain()
{
    // Read on the table's reader thread: the central archive's answer may be slow to come.
    QPointer<ArchiveWindow> window(this);
    // The tab is looked at when the question is asked. A question without events overtakes an
    // earlier one with them, which is right, as the user has left the tab by then.
    m_model->readChain(m_tabs->currentWidget() == events, [window](const PageReader::Chain &chain) {
        if (window) {
            window->showChainRead(chain);
        }
    });
}

// Spreads one answer of the reader over marks, seal line and events table. Each part is optional
// and is handled by itself, so a failure in one does not clear the others.
void ArchiveWindow::showChainRead(const PageReader::Chain &chain)
{
    if (chain.voided) {
        // A void changes what counts: the totals are read again when the voids did change.
        if (!m_knownVoids || *m_knownVoids != *chain.voided) {
            // The first voids to arrive start no second count, because the constructor has already
            // asked for the totals through applyFilter().
            if (m_knownVoids) {
                m_totalsDue->start();
            }
            m_knownVoids = *chain.voided;
        }
        // m_suspect is passed along unchanged. This is also the way the result of verifyArchive()
        // reaches the table.
        m_model->setMarks(*chain.voided, m_suspect);
    }
    const std::optional<ostra::Seal> &seal = chain.head;
    // The cases are tested in this order because a seal belongs to one desk's chain: with all
    // desks on view there is no single one to show. A seal that could not be read is told apart
    // from the null seal of an empty archive.
    sealLine->setText(
        m_shown != &m_archive ? tr("Every desk has a seal of its own; Verify… checks each desk's "
                                   "chain.")
        : !seal               ? tr("The archive's seal cannot be read: %1").arg(chain.problem)
        : seal->isNull()      ? tr("The archive is empty: it has no seal yet.")
                         // Latin digits in either language: it is typed into a check as it is.
                         : tr("The archive's seal now: %1")
                               .arg(tr("Seal %1").arg(ostra::isolated(seal->text()))));
    // Unset means not asked for or not read; the table keeps its rows. An empty list, by contrast,
    // goes on and clears it.
    if (!chain.events) {
        return;
    }
    const std::vector<ostra::ArchiveEvent> &all = *chain.events;
    events->setRowCount(int(all.size()));
    // The newest first, as the records.
    for (int row = 0; row < int(all.size()); ++row) {
        // The archive gives the oldest first, so the list is read from its end: of three events,
        // row 0 shows all[2] and row 2 shows all[0].
        const ostra::ArchiveEvent &event = all[all.size() - 1 - size_t(row)];
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(event.atMs).toLocalTime();
        QString detail = event.detail;
        // The detail is built from the inside out: reason, then record, then desk, which gives
        // "desk: record 41: reason". An event about no record has the id 0 and skips the middle
        // part.
        if (event.recordId > 0) {
            detail = tr("record %1: %2").arg(event.recordId).arg(detail);
        }
        if (!event.desk.isEmpty()) {
            detail = tr("%1: %2").arg(event.desk, detail); // the central archive's: whose
        }
        const QStringList cells = {
            ostra::persianInterface() ? ostra::momentForPeople(moment)
                                      : moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            ostra::digitsForPeople(ostra::groupedNumber(event.seq)), event.kind, detail};
        for (int column = 0; column < cells.size(); ++column) {
            events->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    events->resizeColumnsToContents();
}

void ArchiveWindow::editCentralSettings()
{
    CentralArchiveDialog dialog(m_settings, m_archive.path(), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The dialog may have changed the desk's name, and exports and prints take it from m_archive.
    m_archive.setDesk(m_settings.read().deskName());
    if (m_shown != &m_archive) {
        // Going back to this desk closes the connection made with the former settings. Nothing is
        // reconnected here; the user chooses all desks again.
        showAllDesks(false); // the next look at all desks uses the new connection
    }
    emit centralSettingsChanged();
}

// The name from which a job or reader makes its own store for the archive on view. m_central must
// be set whenever m_shown is not the own archive, and showAllDesks() keeps it so.
QString ArchiveWindow::shownName() const
{
    return m_shown == &m_archive ? m_archive.path() : m_central->path();
}

// Switches the window between the two archives. False means nothing was changed, so the caller can
// put its own display back; the switch itself starts only after each step that can fail.
bool ArchiveWindow::showAllDesks(bool all)
{
    if (all == (m_shown != &m_archive)) {
        return true;
    }
    if (all) {
        const ostra::PortSettingsStore::Values values = m_settings.read();
        const QString connection =
            ostra::centralConnection(values.central.toString(), values.centralCa.toString());
        if (connection.isEmpty()) {
            QMessageBox::information(this, ostra::applicationTitle(),
                                     tr("No central archive is set for this desk: name it in "
                                        "Central archive…"));
            return false;
        }
        // Reached first from a thread of its own: a server that does not answer keeps the
        // window waiting for no more than a progress bar's time.
        QString problem;
        // The probe lives and dies inside the job. Only when it got through is a second connection
        // opened below, on the window's thread, for m_central to keep.
        runJob(tr("Connecting to the central archive…"), [&](JobProgress &) {
            ostra::CentralArchive probe(connection);
            if (!probe.open(ostra::ArchiveAccess::Read)) {
                problem = probe.problem();
            }
        });
        auto central = std::make_unique<ostra::CentralArchive>(connection);
        if (problem.isEmpty() && !central->open(ostra::ArchiveAccess::Read)) {
            problem = central->problem();
        }
        if (!problem.isEmpty()) {
            QMessageBox::warning(this, ostra::applicationTitle(),
                                 tr("The central archive cannot be shown: %1").arg(problem));
            return false;
        }
        central->setDesk(m_archive.desk());
        // m_central is filled before m_shown points into it, and below m_shown has left it before
        // it is reset; shownName() can be called at each moment in between.
        m_central = std::move(central);
        m_shown = m_central.get();
    } else {
        m_shown = &m_archive;
    }
    // Suspects are kept by record id, and the same id in the other archive is a different record.
    m_suspect.clear();
    m_model->setArchive(shownName());
    TotalsReader *reader = m_totalsReader;
    // Queued before applyFilter() asks for anything, so the next totals come from the new archive.
    // The name is captured as a value, since m_central may be gone when the call runs.
    QMetaObject::invokeMethod(reader,
                              [reader, name = shownName(), all] { reader->setArchive(name, all); });
    if (!all) {
        m_central.reset();
    }
    deskFilter->setEnabled(all);
    // What is done at a desk stays with the desk: importing and voiding.
    importButton->setEnabled(!all);
    voidButton->setEnabled(!all);
    // indexOf() gives -1 while the tab is not there. It goes in at 2, between the totals by day
    // and the events; removeTab() does not delete the widget, so it is kept and hidden.
    const int desksTab = m_tabs->indexOf(desks);
    if (all && desksTab < 0) {
        m_tabs->insertTab(2, desks, tr("Totals by desk"));
    } else if (!all && desksTab >= 0) {
        m_tabs->removeTab(desksTab);
        desks->hide();
    }
    {
        // Needed when the switch did not come from the box itself, as in editCentralSettings().
        const QSignalBlocker quiet(shownArchive);
        shownArchive->setCurrentIndex(all ? 1 : 0);
    }
    applyFilter();
    showChain();
    return true;
}

// Adds an event to the desk's chain. Events about no record go through the sink if one is set;
// those with a record id are written here directly, so that the caller's next look at the archive
// finds them.
void ArchiveWindow::note(const QString &kind, const QString &detail, qint64 recordId)
{
    ostra::ArchiveEvent event;
    event.kind = kind;
    event.detail = detail;
    event.recordId = recordId;
    if (m_eventSink && recordId == 0) {
        m_eventSink(event); // the seal moves on when it is in (recordsArrived)
        return;
    }
    if (!m_archive.addEvent(event)) {
        news->setText(
            tr("The archive could not note this in its events: %1").arg(m_archive.problem()));
    }
    showChain();
}

// Without a value the user is asked for seals; an empty list means verify without any. The walk
// itself runs as a job with its own store, and the results are used only after runJob() has
// returned.
void ArchiveWindow::verifyArchive(std::optional<std::vector<ostra::Seal>> seals)
{
    if (!seals) {
        bool given = false;
        const QString typed =
            QInputDialog::getText(this, tr("Verify the archive"),
                                  tr("Seals kept off this PC (from printed day reports or "
                                     "tickets), separated by \";\", or "
                                     "none:"),
                                  QLineEdit::Normal, QString(), &given);
        if (!given) {
            return;
        }
        seals.emplace();
        for (const QString &line :
             typed.split(QRegularExpression(QStringLiteral("[\\n;]")), Qt::SkipEmptyParts)) {
            // A line ending in "; " leaves a piece of blanks, which SkipEmptyParts does not drop.
            if (line.trimmed().isEmpty()) {
                continue;
            }
            const std::optional<ostra::Seal> seal = ostra::parseSeal(line);
            // One unreadable seal ends the whole check: leaving it out silently would report a
            // result the user believes was compared with it.
            if (!seal) {
                QMessageBox::warning(this, ostra::applicationTitle(),
                                     tr("\"%1\" is not a seal: write it as printed (Seal 41 873 "
                                        "· 3F9A 07C2 11B8 E4D0) or as 41873:3F9A07C211B8E4D0.")
                                         .arg(line.trimmed()));
                return;
            }
            seals->push_back(*seal);
        }
    }
    const QString archiveName = shownName();
    ostra::ChainReport report;
    QString problem;
    bool walked = false;
    runJob(tr("Verifying the archive…"), [&](JobProgress &job) {
        const std::unique_ptr<ostra::ArchiveStore> store = ostra::makeArchiveStore(archiveName);
        ostra::ArchiveStore &archive = *store;
        if (!archive.open(ostra::ArchiveAccess::Read)) {
            problem = archive.problem();
            return;
        }
        // `walked` says that the check ran to its end, not that it found the chain in order; that
        // is report.ok(). The callback returns false once Cancel was pressed.
        walked = archive.verify(*seals, report, [&](qint64 done, qint64 all) {
            job.done = done;
            job.all = all;
            return !job.stop;
        });
        if (!walked) {
            problem = archive.problem();
        }
    });
    // A check that was stopped or failed has said nothing, so the suspects of the last complete
    // one stay marked.
    if (!walked) {
        news->setText(tr("The archive was not verified: %1").arg(problem));
        return;
    }
    // Replaces the earlier suspects, so a clean result clears the red rows. The table gets them at
    // the next showChainRead().
    m_suspect = QSet<qint64>(report.suspectRecords.begin(), report.suspectRecords.end());
    const QStringList lines = ostra::chainReportLines(report);
    // The last line of the report serves as its summary, both here and in the event.
    news->setText(lines.constLast());
    QStringList sealArguments;
    for (const ostra::Seal &seal : *seals) {
        sealArguments << seal.argument();
    }
    // The detail names the central archive when that was checked, as the event carries no other
    // sign of which one was on view.
    note(QStringLiteral("verify"),
         QStringLiteral("%1%2%3").arg(
             m_shown == &m_archive ? QString() : QStringLiteral("the central archive: "),
             lines.constLast(),
             sealArguments.isEmpty()
                 ? QString()
                 : QStringLiteral(" (seals %1)").arg(sealArguments.join(QLatin1Char(' ')))));
    QMessageBox box(report.ok() ? QMessageBox::Information : QMessageBox::Warning,
                    ostra::applicationTitle(),
                    report.ok() ? tr("The archive is as it was archived.")
                                : tr("The archive was changed after it was archived."),
                    QMessageBox::Ok, this);
    box.setInformativeText(lines.mid(0, 20).join(QLatin1Char('\n')));
    // The box shows the first 20 lines. With 35 of them the whole list, those 20 included, is also
    // put under the details.
    if (lines.size() > 20) {
        box.setDetailedText(lines.join(QLatin1Char('\n')));
    }
    box.exec();
}

void ArchiveWindow::voidRecord(QString reason)
{
    const QModelIndexList selected = records->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        QMessageBox::information(this, ostra::applicationTitle(), tr("Choose the record to void."));
        return;
    }
    // A copy, not a row number: dialogs keep the event loop turning, and rows arriving meanwhile
    // would make the number mean another record.
    const ostra::ArchiveEntry entry = m_model->entryAt(selected.constFirst().row());
    // Asked of the archive itself: the marks shown may not have come in yet.
    const QString voidedBefore = m_archive.voided()
                                     .value_or(QHash<qint64, QString>())
                                     .value(entry.id, m_model->voidReason(entry.id));
    // Void is recognised by a reason that is not empty. This is why a void without a reason is
    // refused further down: it could not be told from no void.
    if (!voidedBefore.isEmpty()) {
        QMessageBox::information(
            this, ostra::applicationTitle(),
            tr("Record %1 is void already: %2").arg(entry.id).arg(voidedBefore));
        return;
    }
    if (reason.trimmed().isEmpty()) {
        bool given = false;
        reason = QInputDialog::getText(
            this, tr("Void a record"),
            tr("Why is record %1 (%2) void? It stays in the archive, marked void.")
                .arg(entry.id)
                .arg(ostra::identifierForDisplay(entry.identifier)),
            QLineEdit::Normal, QString(), &given);
        if (!given) {
            return;
        }
    }
    if (reason.trimmed().isEmpty()) {
        QMessageBox::information(this, ostra::applicationTitle(),
                                 tr("A record is voided with a reason; nothing was changed."));
        return;
    }
    // The event is the void: nothing in the record is rewritten. It carries the record's id, so
    // note() writes it at once and asks for the chain again, which brings the new mark and new
    // totals.
    note(QStringLiteral("void"), reason.trimmed(), entry.id);
}

// With a path the dialog is skipped. An empty target after it means the user cancelled, and
// nothing happens.
void ArchiveWindow::exportCsv(const QString &path)
{
    const QString target =
        !path.isEmpty()
            ? path
            : chooseExportTarget(tr("Export CSV"), tr("CSV file (*.csv)"), QStringLiteral("csv"));
    if (!target.isEmpty()) {
        runExport(tr("Exporting CSV…"), target, &ostra::exportCsv);
    }
}

void ArchiveWindow::exportReport(const QString &path)
{
    const QString target = !path.isEmpty()
                               ? path
                               : chooseExportTarget(tr("Export report"), tr("Text file (*.txt)"),
                                                    QStringLiteral("txt"));
    if (!target.isEmpty()) {
        runExport(tr("Exporting the report…"), target, &ostra::exportReport);
    }
}

// Returns the chosen file or an empty string on Cancel. CSV, text and PDF exports share one
// remembered folder, which is updated only when a file was chosen.
QString ArchiveWindow::chooseExportTarget(const QString &title, const QString &nameFilter,
                                          const QString &suffix, const QString &name)
{
    QFileDialog dialog(this, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter);
    dialog.setDefaultSuffix(suffix); // a name typed without one gets it, as Save does
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    startInRememberedFolder(dialog, QStringLiteral("ExportFolder"));
    // Proposes a name with today's date: "day-report" and "pdf" give day-report-, the date, then
    // .pdf.
    dialog.selectFile(
        QStringLiteral("%1-%2.%3").arg(name, ostra::persianDateForFileName(), suffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    const QString target = dialog.selectedFiles().constFirst();
    rememberFolderOf(QStringLiteral("ExportFolder"), target);
    return target;
}

// Returns only when the work has ended, so callers may let it write to their local variables by
// reference and read them afterwards. The work runs off the main thread and must touch no widget,
// and it must look at job.stop itself, since Cancel does no more than set it.
void ArchiveWindow::runJob(const QString &what, const std::function<void(JobProgress &)> &work)
{
    // The job runs with a connection of its own on a thread of its own, so that the window
    // goes on being drawn; a bar says how far it has come, and Cancel asks it to stop.
    JobProgress job;
    std::unique_ptr<QThread> thread(QThread::create([&] { work(job); }));
    QProgressDialog progress(what, tr("Cancel"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    // Work that is done within half a second shows no bar at all.
    progress.setMinimumDuration(500);
    connect(&progress, &QProgressDialog::canceled, this, [&] { job.stop = true; });
    QEventLoop waiting;
    // finished() is sent from the other thread and so arrives as a queued event. Even if the job
    // ends before exec() is reached, the quit waits in the queue and the loop still ends.
    connect(thread.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    QTimer follow;
    connect(&follow, &QTimer::timeout, this, [&] {
        // Out of 1000, whatever the unit: a bar's range is an int.
        const qint64 all = job.all.load();
        // A maximum of 0 makes the bar a busy sign until the job knows its total. After that, 250
        // of 4000 gives 62 of 1000; the min() keeps a count past the total at the full mark.
        progress.setMaximum(all > 0 ? 1000 : 0);
        progress.setValue(all > 0 ? int(std::min<qint64>(job.done.load(), all) * 1000 / all) : 0);
    });
    follow.start(100);
    thread->start();
    waiting.exec();
    // finished() is sent shortly before the thread is really over, and the QThread may be deleted
    // only after that.
    thread->wait();
    progress.reset();
}

// Both exports go through here and differ only in `write`. Filter, archive name and desk are taken
// before the job starts, as the job may not read them from the window.
void ArchiveWindow::runExport(const QString &what, const QString &target, ExportFunction write)
{
    // Cancel leaves nothing written (a file of that name stays as it was).
    const ostra::ArchiveFilter current = filter();
    const QString archiveName = shownName();
    const QString desk = m_archive.desk();
    ostra::ExportOutcome outcome;
    runJob(what, [&](JobProgress &job) {
        const std::unique_ptr<ostra::ArchiveStore> store = ostra::makeArchiveStore(archiveName);
        ostra::ArchiveStore &archive = *store;
        // The job's store is a new one and does not know the desk's name, which the CSV carries.
        archive.setDesk(desk);
        if (!archive.open(ostra::ArchiveAccess::Read)) {
            outcome.problem = archive.problem();
            return;
        }
        // The count serves only the bar: if it fails, 0 leaves a busy sign and the export goes on.
        job.all = archive.count(current).value_or(0); // counted here, not on the window's thread
        outcome = write(archive, current, target, [&](qint64 records) {
            job.done = records;
            return !job.stop;
        });
    });
    const QString shownTarget = QDir::toNativeSeparators(target);
    // Cancelled is asked first, so that stopping is not reported as an error with a warning box.
    // An event is noted only when the file was written.
    if (outcome.cancelled) {
        news->setText(tr("The export was stopped; nothing was written to %1.").arg(shownTarget));
    } else if (!outcome.problem.isEmpty()) {
        news->setText(tr("Nothing was written to %1: %2").arg(shownTarget, outcome.problem));
        QMessageBox::warning(this, ostra::applicationTitle(), outcome.problem);
    } else {
        news->setText(outcome.records == 1
                          ? tr("1 record written to %1.").arg(shownTarget)
                          : tr("%1 records written to %2.")
                                .arg(ostra::countForPeople(outcome.records), shownTarget));
        note(QStringLiteral("export"),
             QStringLiteral("%1: %2 records (%3) to %4")
                 .arg(write == &ostra::exportCsv ? QStringLiteral("CSV") : QStringLiteral("report"))
                 .arg(outcome.records)
                 .arg(ostra::describeFilter(current), shownTarget));
    }
}

void ArchiveWindow::importFiles(QStringList paths)
{
    if (paths.isEmpty()) {
        QFileDialog dialog(this, tr("Import captures and saved reports"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(
            {tr("Saved reports and captures (*.txt *.bin *.cap)"), tr("All files (*)")});
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        startInRememberedFolder(dialog, QStringLiteral("ImportFolder"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return;
        }
        paths = dialog.selectedFiles();
        rememberFolderOf(QStringLiteral("ImportFolder"), paths.constFirst());
    }
    // Years of saved reports: the bar counts their bytes. Each batch is archived whole, so a
    // stopped import keeps what it archived (importing the file again adds the rest, once).
    const QString archivePath = m_archive.path();
    qint64 records = 0;
    qint64 alreadyThere = 0;
    int files = 0;
    QStringList problems;
    bool stopped = false;
    runJob(tr("Importing…"), [&](JobProgress &job) {
        for (const QString &path : paths) {
            // All sizes are added up before the first file is read; otherwise the bar would fall
            // back with each new file.
            job.all += QFileInfo(path).size();
        }
        // Always the desk's own archive, even by type: nothing is imported into the central one,
        // and the button is disabled while that is shown.
        ostra::RecordArchive archive(archivePath);
        archive.keepTemporariesInMemory(); // it only adds
        archive.setBusyTimeout(60000);     // the main window's adds are brief
        if (!archive.open(ostra::ArchiveAccess::Use)) {
            problems << archive.problem();
            return;
        }
        qint64 before = 0;
        for (const QString &path : paths) {
            const ostra::ImportOutcome outcome =
                ostra::importFile(archive, path, [&](qint64 read, qint64, qint64) {
                    // `before` holds the bytes of the files already dealt with. Two megabytes into
                    // the second file, after a first one of three, the bar counts five.
                    job.done = before + read;
                    return !job.stop;
                });
            // The full size is added even if the file failed early, so the next one starts at its
            // proper place on the bar.
            before += QFileInfo(path).size();
            // Added before the failure is looked at: a file that was stopped or broke off may have
            // archived batches, and the closing message counts them.
            records += outcome.records;
            alreadyThere += outcome.alreadyThere;
            using Failure = ostra::ImportOutcome::Failure;
            if (outcome.failure == Failure::Stopped) {
                stopped = true;
                return;
            }
            if (outcome.failure == Failure::None) {
                ++files;
            } else if (outcome.failure == Failure::NoRecords) {
                problems << tr("%1: no records; it is neither a capture nor a saved report")
                                .arg(QDir::toNativeSeparators(path));
            } else {
                problems << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                         outcome.problem);
                // A bad file does not keep the others from being read, but an archive that cannot
                // take records would fail for each of them, so the loop ends.
                if (outcome.failure == Failure::ArchiveFailed) {
                    return;
                }
            }
        }
    });
    // Of 500 records read with 120 there before, 380 are new.
    const QString counts =
        tr("%1 records, %2 new, %3 already archived")
            .arg(ostra::countForPeople(records), ostra::countForPeople(records - alreadyThere),
                 ostra::countForPeople(alreadyThere));
    if (stopped) {
        news->setText(tr("The import was stopped; what it had read is archived: %1.").arg(counts));
    } else {
        news->setText(
            tr("Imported %1 of %2 files: %3.")
                .arg(ostra::countForPeople(files), ostra::countForPeople(paths.size()), counts));
    }
    if (!problems.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, ostra::applicationTitle(),
                        tr("Some files were not imported."), QMessageBox::Ok, this);
        box.setInformativeText(problems.join(QLatin1Char('\n')));
        box.exec();
    }
    // Called after a stop or a failure too, since batches may have been archived by then.
    recordsArrived();
}

// Goes in four steps: ask the archive, preview, print, note the print. A failure in one ends the
// method before the next, so the archive counts no ticket that the printer refused.
void ArchiveWindow::printTicket()
{
    const QModelIndexList selected = records->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        QMessageBox::information(this, ostra::applicationTitle(),
                                 tr("Choose the record whose ticket to print."));
        return;
    }
    const ostra::ArchiveEntry entry = m_model->entryAt(selected.constFirst().row());
    // Whether it was printed before and whether its link holds, read with a connection of its
    // own on a thread of its own (the central archive answers over the network). A ticket the
    // archive cannot speak for is not printed: it could call a copy the original.
    const QString archiveName = shownName();
    const QString desk = m_archive.desk();
    // The window's own access: a desk's archive is written, the central one only read.
    const ostra::ArchiveAccess access =
        m_shown == &m_archive ? ostra::ArchiveAccess::Use : ostra::ArchiveAccess::Read;
    std::optional<int> printedBefore;
    std::optional<bool> holds;
    QString problem;
    runJob(tr("Reading the record…"), [&](JobProgress &) {
        const std::unique_ptr<ostra::ArchiveStore> archive = ostra::makeArchiveStore(archiveName);
        archive->setDesk(desk);
        if (!archive->open(ostra::ArchiveAccess::Read)) {
            problem = archive->problem();
            return;
        }
        printedBefore = archive->timesPrinted(entry.id);
        // The link is checked only when the count could be read. An unset `holds` means it could
        // not be checked, which stops the print; false means it was checked and does not hold,
        // which prints with a warning.
        holds = printedBefore ? archive->linkHolds(entry) : std::nullopt;
        if (!holds) {
            problem = archive->problem();
        }
    });
    if (!printedBefore || !holds) {
        QMessageBox::warning(
            this, ostra::applicationTitle(),
            tr("The ticket was not printed: the archive cannot be read: %1").arg(problem));
        return;
    }
    // Any earlier print makes this one a copy.
    const bool copy = *printedBefore > 0;
    const auto paper = ostra::TicketPaper(ticketPaper->currentData().toInt());
    // A void record, or one whose link no longer holds, says so on its face.
    QStringList warnings;
    if (!m_model->voidReason(entry.id).isEmpty()) {
        warnings << ostra::ticketVoidWarning(m_model->voidReason(entry.id));
    }
    // Either source is enough: the mark from the last full check, or the link just read for this
    // record.
    if (m_model->isSuspect(entry.id) || !*holds) {
        warnings << ostra::ticketUnverifiedWarning();
    }
    const QString warning = warnings.join(QLatin1Char('\n'));
    QPrinter printer;
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for painting each time it draws and again for the printer, so the function
    // must give the same page every time. Everything it uses was fixed before.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&](QPrinter *target) { ostra::printTicket(entry, copy, paper, *target, warning); });
    printFromTheKeyboard(preview);
    // Closing the preview without printing ends here, before anything is counted.
    if (preview.exec() != QDialog::Accepted) {
        return;
    }
    // Counted only once the printer took it: a print that failed is no original.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        QMessageBox::warning(this, ostra::applicationTitle(),
                             tr("The ticket was not printed; it is not counted as printed."));
        return;
    }
    // Noted as a job too: another program may hold the archive for a while.
    bool noted = false;
    runJob(tr("Noting the print…"), [&](JobProgress &) {
        // A fresh store, as the one that read the count went with its job while the preview was
        // open.
        const std::unique_ptr<ostra::ArchiveStore> archive = ostra::makeArchiveStore(archiveName);
        archive->setDesk(desk);
        noted = archive->open(access) && archive->notePrinted(entry.id);
        problem = archive->problem();
    });
    if (!noted) {
        QMessageBox::warning(
            this, ostra::applicationTitle(),
            tr("The ticket was printed, but the archive could not note it: %1").arg(problem));
        return;
    }
    // A first print is "original". With two prints before, this one is noted as "copy 2", so the
    // number counts the copies and not all prints.
    note(QStringLiteral("print"),
         QStringLiteral("ticket (%1), %2%3")
             .arg(ticketPaper->currentText(),
                  copy ? QStringLiteral("copy %1").arg(*printedBefore) : QStringLiteral("original"),
                  warning.isEmpty() ? QString() : QStringLiteral(", marked: %1").arg(warning)),
         entry.id);
}

void ArchiveWindow::printDayReport()
{
    // The preview draws the pages it shows on a thread of its own; the whole report is then
    // drawn as a job, onto the printer or into a PDF, so that the window goes on meanwhile.
    const ostra::ArchiveFilter current = filter();
    DayReportPreview preview(shownName(), m_archive.desk(), current, this);
    const int answer = preview.exec();
    // A page still being drawn ends by itself; the window waits for it only as it closes.
    m_previewsDrawing.erase(std::remove_if(m_previewsDrawing.begin(), m_previewsDrawing.end(),
                                           [](const std::unique_ptr<QThread> &drawing) {
                                               return drawing->isFinished();
                                           }),
                            m_previewsDrawing.end());
    // Must come before the returns below: the preview is destroyed with this method, and a drawing
    // still running then has to belong to the window.
    if (std::unique_ptr<QThread> drawing = preview.letGoOfDrawing()) {
        m_previewsDrawing.push_back(std::move(drawing));
    }
    if (answer != QDialog::Accepted) {
        return;
    }
    if (preview.choice() == DayReportPreview::Choice::SavePdf) {
        const QString target =
            chooseExportTarget(tr("Save the day report"), tr("PDF file (*.pdf)"),
                               QStringLiteral("pdf"), QStringLiteral("day-report"));
        if (!target.isEmpty()) {
            runDayReport(current, target, nullptr);
        }
        return;
    }
    // The dialog fills in this printer, which has to outlive the job; runDayReport() waits for its
    // end, so a local one will do.
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    runDayReport(current, QString(), &printer);
}

// Draws the whole report, to the printer if one is given and otherwise into the file `pdf`.
// Exactly one of the two is in use, and each message is chosen by whether `printer` is null.
void ArchiveWindow::runDayReport(const ostra::ArchiveFilter &current, const QString &pdf,
                                 QPrinter *printer)
{
    const QString archiveName = shownName();
    const QString desk = m_archive.desk();
    ostra::Outcome<void> outcome;
    std::optional<ostra::Seal> seal;
    bool stopped = false;
    runJob(printer ? tr("Printing the day report…") : tr("Writing the day report…"),
           [&](JobProgress &job) {
               const std::unique_ptr<ostra::ArchiveStore> archive =
                   ostra::makeArchiveStore(archiveName);
               archive->setDesk(desk);
               if (!archive->open(ostra::ArchiveAccess::Read)) {
                   outcome = ostra::Outcome<void>::failed(archive->problem());
                   return;
               }
               // Read before the pages are drawn and from the same store, so that the event can
               // name it.
               seal = archive->head(); // the seal the report prints
               const auto progress = [&](qint64 done, qint64 all) {
                   job.all = all;
                   job.done = done;
                   return !job.stop;
               };
               outcome = printer ? ostra::printDayReport(*archive, current, *printer, progress)
                                 : ostra::dayReportPdf(*archive, current, pdf, progress);
               // The progress object ends with runJob(), so its flag is copied out while the job
               // still has it.
               stopped = job.stop;
               if (printer && !outcome) {
                   // Has to happen inside the job, before the printer is closed or destroyed and
                   // sends what it holds.
                   printer->abort(); // nothing half-drawn goes to the printer
               }
           });
    const QString shownTarget = QDir::toNativeSeparators(pdf);
    if (stopped) {
        news->setText(
            printer
                ? tr("The day report was stopped; it was not printed.")
                : tr("The day report was stopped; nothing was written to %1.").arg(shownTarget));
        return;
    }
    // Counted only once the printer took it, as a ticket is.
    if (!outcome || (printer && (printer->printerState() == QPrinter::Error ||
                                 printer->printerState() == QPrinter::Aborted))) {
        // The drawing can succeed and the printer still be in error; outcome.problem has nothing
        // to say then, so a reason is given here.
        const QString why = outcome ? tr("the printer did not take it") : outcome.problem;
        const QString failed = printer ? tr("The day report was not printed: %1").arg(why)
                                       : tr("Nothing was written to %1: %2").arg(shownTarget, why);
        news->setText(failed);
        QMessageBox::warning(this, ostra::applicationTitle(), failed);
        return;
    }
    news->setText(printer ? tr("The day report was printed.")
                          : tr("The day report was written to %1.").arg(shownTarget));
    // The event keeps the filter and the seal. If the seal was unreadable or null, the report is
    // noted without one.
    note(QStringLiteral("print"),
         QStringLiteral("day report (%1)%2%3")
             .arg(ostra::describeFilter(current),
                  printer ? QString() : QStringLiteral(" to %1").arg(shownTarget),
                  seal && !seal->isNull() ? QStringLiteral(", seal %1").arg(seal->text())
                                          : QString()));
}
