#include "MainU.h"

#include "AboutBox.h"

#include "ArchiveWindow.h"
#include "CommControl.h"
#include "ErrorBox.h"
#include "Language.h"
#include "PortNames.h"
#include "ReportFile.h"
#include "ReportLines.h"
#include "ReportView.h"
#include "ScreenFit.h"
#include "StandardFolders.h"
#include "StatusLabel.h"
#include "WindowSettings.h"
#include "Windows1256.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// The designed client area: the report view at the left, the controls in a column at its right.
constexpr int kMemoWidth = 553;
constexpr int kClientWidth = 688;  // a 696-pixel window less its frame
constexpr int kClientHeight = 446; // the report view's height at the designed size
// Small enough for a small screen, large enough that Save, Set Port and Clear stay in sight.
constexpr int kMinClientWidth = 400;
constexpr int kMinClientHeight = 360;

// "اطلاعات پاک شود؟": should the information be cleared?
constexpr char kClearQuestion[] =
    "\xC7\xD8\xE1\xC7\xDA\xC7\xCA\x20\x81\xC7\x98\x20\xD4\xE6\xCF\xBF";

QFont reportFont()
{
    // The designed face where there is one; otherwise a fixed-pitch face that exists. (Under
    // Wine, without Courier New, the system's fixed font fell back to a proportional face.)
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QStringList families = QFontDatabase::families();
    bool found = false;
    for (const char *preferred : {"Courier New", "DejaVu Sans Mono", "Liberation Mono", "Consolas",
                                  "Lucida Console", "Courier"}) {
        if (families.contains(QLatin1String(preferred))) {
            font = QFont(QString::fromLatin1(preferred));
            found = true;
            break;
        }
    }
    if (!found && !QFontInfo(font).fixedPitch()) {
        for (const QString &family : families) {
            if (QFontDatabase::isFixedPitch(family)) {
                font = QFont(family);
                break;
            }
        }
    }
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(11);
    // Its own list of families, so that the window's (sans-serif faces, set on the whole window)
    // is not what typed text is drawn in: text typed into the view takes its format from the
    // widget's font with that list.
    font.setFamilies({font.family()});
    // Digits, letters and spaces need no shaping: the one Arabic letter of a line still is.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QPushButton *makeButton(QWidget *parent, const QString &caption, int left, int top)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(left, top, 75, 25);
    return button;
}

// An editable drop-down list whose items carry their number: "Com3" carries 3, "9600" 9600.
// A drop-down list that is told before its items are shown: what is behind each Com port is
// looked up then, not at start-up (the system's port list takes a while to read).
class PortList : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup) {
            beforePopup();
        }
        QComboBox::showPopup();
    }
};

QComboBox *makeList(QWidget *parent, const QList<QPair<QString, int>> &items, int left, int top,
                    QComboBox *list = nullptr)
{
    if (list == nullptr) {
        list = new QComboBox(parent);
    }
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert); // typed text is a choice, not a new entry
    for (const auto &[text, value] : items) {
        list->addItem(text, value);
    }
    list->setCurrentIndex(-1);
    list->setGeometry(left, top, 89, 21);
    return list;
}

// The item that carries `value` is selected; a value no item carries is shown as text, so that
// the list always shows what is in force.
void showInList(QComboBox *list, int value, const QString &text)
{
    const int index = list->findData(value);
    list->setCurrentIndex(index);
    if (index < 0) {
        list->setEditText(text);
    }
}

} // namespace

TForm1::TForm1(ostra::PortSettingsStore store, QWidget *parent)
    : QMainWindow(parent), Memo1(new ReportView), m_settings(store),
      m_session(new ostra::LineSession(std::move(store),
                                       ostra::LineSession::WhenDeviceLost::WaitAndReopen, this)),
      m_reportLog(Memo1->document()),
      m_keeper(new ostra::RecordKeeper(
          {[this] { return m_reportLog.lineCount(); }, [this] { return m_reportLog.toJournal(); }},
          ostra::ReportJournal::defaultFolder(), this))
{
    buildWindow();
    wireEvents();
    wireKeeper();
    LeftoverAnswer leftover = LeftoverAnswer::None;
    guarded([&] { leftover = askAboutLeftover(); });
    // What FormCreate could not do (the port would not open) is said once the window is up, in
    // a box over it: a box alone before any window leaves the operator without a program to
    // look at.
    try {
        FormCreate(this);
    } catch (const std::exception &e) {
        m_startFailure = QString::fromStdString(e.what());
    } catch (...) {
        m_startFailure = QStringLiteral("Unexpected error"); // as the error box says it
    }
    guarded([&] { actOnLeftover(leftover); });
    // The archive opens on its own thread: the window does not wait for its driver or its
    // schema.
    guarded([this] {
        m_keeper->startArchive(ostra::RecordArchive::defaultPath(), m_settings.read().deskName());
    });
    // Then the central archive, when one is set: it is fed from the desk's archive.
    guarded([this] { feedCentralArchive(); });
    // From here on, what the operator types is part of the report the journal keeps.
    connect(Memo1->document(), &QTextDocument::contentsChanged, this, &TForm1::onReportEdited);
}

TForm1::~TForm1()
{
    // What was handed to the archive's thread is done before the window's parts go.
    delete m_keeper;
}

void TForm1::buildWindow()
{
    setWindowTitle(tr("Ostra12 Database"));
    // "MS Sans Serif" is a bitmap font that Qt may not draw; the sans-serif faces after it stand
    // in, in that order, where it is missing (Wine and Linux have none of the first two).
    QFont windowFont;
    windowFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                            QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPixelSize(11);
    setFont(windowFont);

    QWidget *client = buildClientArea();
    Com = &m_session->port();
    buildReportView(client);
    buildControls(client);
    buildStatusLine();

    move(192, 114);
    resize(kClientWidth, kClientHeight + statusBar()->sizeHint().height());
    fitOnScreen(this);
}

QWidget *TForm1::buildClientArea()
{
    auto *client = new QWidget(this);
    client->setBackgroundRole(QPalette::Button);
    client->setAutoFillBackground(true);
    client->setMinimumSize(kMinClientWidth, kMinClientHeight);
    client->installEventFilter(this); // the view and the controls follow its size
    setCentralWidget(client);
    return client;
}

void TForm1::buildReportView(QWidget *client)
{
    Memo1->setParent(client);
    Memo1->setGeometry(0, 0, kMemoWidth, kClientHeight);
    Memo1->setFont(reportFont());
    Memo1->setTabChangesFocus(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The letter inside a line is Arabic; the line itself is a row of columns and must read left
    // to right, not be turned around by the first strong character it holds.
    Memo1->setLayoutDirection(Qt::LeftToRight);
    QTextOption option = Memo1->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    Memo1->document()->setDefaultTextOption(option);
    Memo1->setPlainText(QStringLiteral("Memo1"));
    Memo1->document()->setModified(false);
}

void TForm1::buildControls(QWidget *client)
{
    btnSave = makeButton(client, tr("&Save"), 583, 208);
    QList<QPair<QString, int>> ports;
    for (int port = 1; port <= 8; ++port) {
        ports.append({ostra::portLabel(port), port});
    }
    QList<QPair<QString, int>> rates;
    for (const int rate : {1200, 2400, 4800, 9600, 19200, 38400}) {
        rates.append({ostra::digitsForPeople(QString::number(rate)), rate});
    }
    auto *portList = new PortList(client);
    portList->beforePopup = [this] { describePorts(); };
    cboCom = makeList(client, ports, 576, 24, portList);
    cboBaud = makeList(client, rates, 576, 56);
    btnSetPort = makeButton(client, tr("Set &Port"), 583, 88);
    Button1 = makeButton(client, tr("&Clear"), 584, 266);
    btnArchive = makeButton(client, tr("&Archive"), 584, 324);
    // Ctrl+F as a shortcut of its own: a button's setShortcut() would take the place of its
    // caption's Alt mnemonic.
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, btnArchive, &QPushButton::click);
    // F1: which program this is, its version and the SHA-256 of its file.
    auto *about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, this, [this] { ostra::showAboutBox(this); });
    auto *save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, btnSave, &QPushButton::click);
    btnArchive->setToolTip(
        tr("Every record received, to search, total, export and print (Ctrl+F)"));

    setTabOrder(Memo1, btnSave);
    setTabOrder(btnSave, cboCom);
    setTabOrder(cboCom, cboBaud);
    setTabOrder(cboBaud, btnSetPort);
    setTabOrder(btnSetPort, Button1);
    setTabOrder(Button1, btnArchive);
}

void TForm1::buildStatusLine()
{
    // Two rows: the port in force; then the counters and what became of the last transfer.
    auto *status = new QWidget(this);
    auto *rows = new QGridLayout(status);
    rows->setContentsMargins(2, 0, 2, 0);
    rows->setVerticalSpacing(0);
    m_portStatus = new StatusLabel(status);
    // What is behind the port, from the system's port list: read when the tooltip is asked for.
    m_portStatus->setToolTipMore([this] { return ostra::describePortDevice(Com->CommPort()); });
    m_counterStatus = new StatusLabel(status);
    m_transferStatus = new StatusLabel(status);
    m_journalStatus = new StatusLabel(status);
    m_journalStatus->hide(); // a third row only when there is something to say
    m_archiveStatus = new StatusLabel(status);
    // Why the central archive cannot be reached, in libpq's words, and whether its link checks
    // the server at all.
    m_archiveStatus->setToolTipMore([this] {
        QString more = m_keeper->centralProblem();
        if (m_keeper->central() != nullptr && !m_centralLinkVerified) {
            more += (more.isEmpty() ? QString() : QStringLiteral("\n")) +
                    tr("The link to the central archive is not verified: its sslmode does not "
                       "check the server's certificate and name.");
        }
        return more;
    });
    m_archiveStatus->hide();
    rows->addWidget(m_portStatus, 0, 0, 1, 2);
    rows->addWidget(m_counterStatus, 1, 0);
    rows->addWidget(m_transferStatus, 1, 1);
    rows->addWidget(m_journalStatus, 2, 0, 1, 2);
    rows->addWidget(m_archiveStatus, 3, 0, 1, 2);
    rows->setColumnStretch(0, 2); // the counters need about twice the room of the last transfer
    rows->setColumnStretch(1, 1);
    statusBar()->addWidget(status, 1);
    statusBar()->setSizeGripEnabled(true);

    // Counters change with every byte; the label follows a few times a second at most.
    m_counterRefresh = new QTimer(this);
    m_counterRefresh->setSingleShot(true);
    m_counterRefresh->setInterval(250);
    showCounters();
}

TForm1::LeftoverAnswer TForm1::askAboutLeftover()
{
    if (!m_keeper->openJournal()) {
        return LeftoverAnswer::None;
    }
    const ostra::ReportJournal::Leftover &left = m_keeper->leftover();
    if (!left.hasUnsavedLines()) {
        return LeftoverAnswer::None;
    }
    const qint64 count = left.unsavedLines;
    const QString first = ostra::momentForPeople(left.first);
    const QString last = ostra::momentForPeople(left.last);
    const QString question =
        count == 1 ? tr("1 line received between %1 and %2 was not saved when Ostra12 last "
                        "stopped. Put it back in the report?")
                         .arg(first, last)
                   : tr("%1 lines received between %2 and %3 were not saved when Ostra12 last "
                        "stopped. Put them back in the report?")
                         .arg(ostra::digitsForPeople(QString::number(count)))
                         .arg(first, last);
    QMessageBox box(QMessageBox::Question, ostra::applicationTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, isVisible() ? this : nullptr);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape, or closing the box, must not drop the lines where the operator does not see them.
    box.setEscapeButton(QMessageBox::Yes);
    QStringList more;
    if (left.lines > count) {
        more << tr("The %1 saved lines before them come back with them, as the report stood, so "
                   "that numbering goes on where it stopped.")
                    .arg(ostra::digitsForPeople(QString::number(left.lines - count)));
    }
    if (left.lastLineCut) {
        // Quoted in part: a damaged line could be of any length.
        constexpr qsizetype kQuoted = 100;
        QString cut = ostra::fromWindows1256(std::string_view(
            left.lastLine.constData(), size_t(qMin(left.lastLine.size(), kQuoted))));
        if (left.lastLine.size() > kQuoted) {
            cut += QChar(0x2026);
        }
        more << tr("The last line was cut short when Ostra12 stopped; it is put back as it is: "
                   "\u201C%1\u201D")
                    .arg(cut);
    }
    box.setInformativeText(more.join(QLatin1Char('\n')));
    return box.exec() == QMessageBox::Yes ? LeftoverAnswer::PutBack : LeftoverAnswer::SetAside;
}

void TForm1::actOnLeftover(LeftoverAnswer answer)
{
    if (answer == LeftoverAnswer::PutBack) {
        // The report as it stood, unsaved again so that closing asks; numbering goes on after it.
        m_changingReport = true;
        m_reportLog.restore(m_keeper->leftover().report);
        m_changingReport = false;
        m_keeper->leftoverPutBack();
    } else if (answer == LeftoverAnswer::SetAside) {
        m_keeper->setLeftoverAside();
    }
}

void TForm1::onReportEdited()
{
    if (m_changingReport) {
        return;
    }
    m_keeper->reportEdited();
}

void TForm1::dropSeenLines(qint64 seen)
{
    m_keeper->settle(); // lines still on their way to the disk were not seen either
    m_changingReport = true;
    if (m_reportLog.lineCount() > seen) {
        // Lines came while the question was open: they were not seen, so they stay.
        m_reportLog.removeFirstLines(seen);
        m_changingReport = false;
        m_keeper->linesDropped(m_reportLog.lineCount());
        return;
    }
    m_reportLog.clear();
    m_changingReport = false;
    m_keeper->nothingUnsaved();
}

void TForm1::showJournalStatus(const QString &text)
{
    m_journalStatus->showText(text);
    m_journalStatus->setVisible(!text.isEmpty());
}

QFileDialog *TForm1::saveDialog()
{
    if (SaveDialog == nullptr) {
        SaveDialog = new QFileDialog(this);
        SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog->setFileMode(QFileDialog::AnyFile);
        SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
        SaveDialog->setNameFilter(tr("Text file(*.txt)"));
        SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
        SaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
        SaveDialog->setSizeGripEnabled(true);
    }
    return SaveDialog;
}

template <typename Handler> void TForm1::guarded(Handler &&handler)
{
    ostra::runGuarded(isVisible() ? this : nullptr, std::forward<Handler>(handler));
}

void TForm1::wireEvents()
{
    connect(Com, &ostra::CommControl::OnComm, this, [this] { guarded([this] { ComComm(Com); }); });
    m_session->setKeeper([this](const ostra::ReceivedRecords &received) {
        guarded([&] { keepReceived(received); });
    });
    connect(m_session, &ostra::LineSession::statusChanged, this, &TForm1::showPortStatus);
    connect(btnSave, &QPushButton::clicked, this,
            [this] { guarded([this] { btnSaveClick(btnSave); }); });
    connect(btnSetPort, &QPushButton::clicked, this,
            [this] { guarded([this] { btnSetPortClick(btnSetPort); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { guarded([this] { Button1Click(Button1); }); });
    connect(btnArchive, &QPushButton::clicked, this,
            [this] { guarded([this] { btnArchiveClick(btnArchive); }); });
    connect(m_counterRefresh, &QTimer::timeout, this, &TForm1::showCounters);
}

void TForm1::wireKeeper()
{
    connect(
        m_keeper, &ostra::RecordKeeper::linesKept, this,
        [this](const std::vector<std::string> &lines) { guarded([&] { showReceived(lines); }); });
    connect(m_keeper, &ostra::RecordKeeper::journalStatusChanged, this, &TForm1::showJournalStatus);
    connect(m_keeper, &ostra::RecordKeeper::archiveStatusChanged, this, &TForm1::showArchiveStatus);
    connect(m_keeper, &ostra::RecordKeeper::recordsArchived, this, &TForm1::recordsArchived);
    connect(m_keeper, &ostra::RecordKeeper::archiveKeptAside, this, [this](const QString &path) {
        QMessageBox box(QMessageBox::Warning, ostra::applicationTitle(),
                        tr("The archive of received records was damaged. It was kept aside as %1, "
                           "and a new archive was started.")
                            .arg(QDir::toNativeSeparators(path)),
                        QMessageBox::Ok, isVisible() ? this : nullptr);
        box.exec();
    });
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        followClientSize();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::followClientSize()
{
    // The report view takes the room the window gives; the controls keep their places as seen
    // from its right edge (at the designed size, exactly where they were designed).
    const QSize client = centralWidget()->size();
    const int shift = client.width() - kClientWidth;
    // Right to left, the window is the mirror image: the report at the right, the controls in a
    // column at its left.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const auto place = [&](QWidget *widget, int left, int top) {
        const int x = left + shift;
        widget->move(mirrored ? client.width() - x - widget->width() : x, top);
    };
    Memo1->resize(kMemoWidth + shift, client.height());
    place(Memo1, -shift, 0);
    place(btnSave, 583, 208);
    place(cboCom, 576, 24);
    place(cboBaud, 576, 56);
    place(btnSetPort, 583, 88);
    place(Button1, 584, 266);
    place(btnArchive, 584, 324);
}

void TForm1::FormCreate(QObject *)
{
    // A port that does not open is the usual first run (no device yet, or no right to it). The
    // error box tells it, but the window still comes up whole: the lists show the choice in
    // force and the report starts empty, so that its first line is 00001.
    std::exception_ptr portFailure;
    try {
        LoadPortSettings();
    } catch (...) {
        portFailure = std::current_exception();
    }
    showChoiceInForce();
    m_changingReport = true;
    m_reportLog.clear();
    m_changingReport = false;
    if (portFailure) {
        std::rethrow_exception(portFailure);
    }
}

void TForm1::showChoiceInForce()
{
    showInList(cboCom, Com->CommPort(), ostra::portLabel(Com->CommPort()));
    const qint32 rate = Com->lineSettings().baudRate;
    showInList(cboBaud, rate, ostra::digitsForPeople(QString::number(rate)));
}

void TForm1::LoadPortSettings()
{
    m_session->loadSettingsAndOpen();
}

void TForm1::StoreSettingsAndOpenPort()
{
    m_session->storeSettingsAndOpen();
}

int TForm1::chosenPort() const
{
    // A picked item carries its port; typed text ("COM12") names one, or none.
    const int index = cboCom->currentIndex();
    if (index >= 0 && cboCom->itemText(index) == cboCom->currentText()) {
        return cboCom->currentData().toInt();
    }
    return ostra::portOfLabel(ostra::latinDigits(cboCom->currentText().trimmed()));
}

void TForm1::btnSetPortClick(QObject *)
{
    const ostra::PortStatus before = m_session->status();
    const auto changed = [this, before] {
        const ostra::PortStatus after = m_session->status();
        if (after.port != before.port || after.settings != before.settings) {
            m_keeper->note(QStringLiteral("port"),
                           QStringLiteral("from %1 %2 to %3 %4")
                               .arg(before.port, before.settings, after.port, after.settings));
        }
    };
    // Noted whether or not the port then opens: the choice is in force either way.
    const auto noteChange = qScopeGuard(changed);
    m_session->choose(chosenPort(), cboCom->currentText(),
                      ostra::latinDigits(cboBaud->currentText().trimmed()));
    // Whatever was typed, the lists now show the choice in force, as the status line does.
    showChoiceInForce();
    StoreSettingsAndOpenPort();
}

void TForm1::ComComm(QObject *)
{
    const ostra::CommEventResult result = m_session->receiveEvent();
    if (!result.lineError.isEmpty()) {
        m_transferStatus->showText(result.lineError);
    }
    if (result.blockEnded) {
        DecodeBlock();
    }
    if (!m_counterRefresh->isActive()) {
        m_counterRefresh->start();
    }
}

void TForm1::DecodeBlock()
{
    // The transfer's records wait for the end of the port's read: all the transfers of one read
    // go to the journal together (keepReceived), and to the view and the archive once the
    // journal has them on the disk (showReceived).
    const ostra::TransferOutcome outcome = m_session->decodeEndedBlock();
    if (outcome.verdict == ostra::BlockVerdict::Decoded) {
        m_receivedNews = tr("last transfer: %1 bytes decoded")
                             .arg(ostra::digitsForPeople(QString::number(outcome.length)));
    } else {
        m_receivedNews = tr("last transfer rejected: %1")
                             .arg(ostra::verdictForPeople(outcome.verdict, outcome.length));
    }
    if (!m_session->recordsWaiting()) {
        m_transferStatus->showText(m_receivedNews); // no lines to wait for
    }
}

void TForm1::keepReceived(const ostra::ReceivedRecords &received)
{
    m_keeper->keep(received);
}

void TForm1::showReceived(const std::vector<std::string> &lines)
{
    if (lines.empty()) {
        return;
    }
    m_changingReport = true;
    Memo1->appendAtEnd([&] { m_reportLog.appendLines(lines); });
    m_changingReport = false;

    m_shownNews = m_receivedNews;
    m_transferStatus->showText(m_shownNews);
}

void TForm1::recordsArchived(int alreadyThere)
{
    if (alreadyThere > 0 && !m_shownNews.isEmpty()) {
        m_transferStatus->showText(m_shownNews +
                                   ostra::digitsForPeople(tr("; %n of its records already archived",
                                                             nullptr, alreadyThere)));
    }
    if (m_archiveWindow != nullptr && m_archiveWindow->isVisible()) {
        m_archiveWindow->recordsArrived();
    }
}

void TForm1::feedCentralArchive()
{
    const ostra::PortSettingsStore::Values values = m_settings.read();
    const QString connection =
        ostra::centralConnection(values.central.toString(), values.centralCa.toString());
    if (connection.isEmpty()) {
        if (m_keeper->central() != nullptr) {
            m_keeper->stopCentral();
        }
        return;
    }
    m_centralLinkVerified = ostra::centralLinkVerified(connection);
    m_keeper->startCentral(connection, values.deskName());
}

void TForm1::showArchiveStatus(const QString &text)
{
    m_archiveStatus->showText(text);
    m_archiveStatus->setVisible(!text.isEmpty());
}

void TForm1::describePorts()
{
    for (int i = 0; i < cboCom->count(); ++i) {
        cboCom->setItemData(i, ostra::describePortDevice(cboCom->itemData(i).toInt()),
                            Qt::ToolTipRole);
    }
}

void TForm1::showPortStatus()
{
    m_portStatus->showText(m_session->status().text());
}

void TForm1::showCounters()
{
    m_counterStatus->showText(ostra::countersForPeople(m_session->counters()));
}

bool TForm1::saveReport()
{
    QFileDialog *dialog = saveDialog();
    // The folder of the last save, across runs, and a name of today's Persian date.
    startInRememberedFolder(*dialog, QStringLiteral("SaveFolder"));
    dialog->selectFile(QStringLiteral("report-%1.txt").arg(ostra::persianDateForFileName()));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return false;
    }
    const QString path = dialog->selectedFiles().constFirst();
    rememberFolderOf(QStringLiteral("SaveFolder"), path);
    QMessageBox box(QMessageBox::Information, ostra::applicationTitle(), QString(), QMessageBox::Ok,
                    this);
    bool saved = false;
    try {
        // The journal's own files are never a report's place: a save there would be emptied or
        // overwritten by the journal itself.
        const QFileInfo target(ostra::saveTarget(path));
        const QFileInfo journal(m_keeper->journalPath());
        const QString targetFolder = QFileInfo(target.absolutePath()).canonicalFilePath();
        if (target.absolutePath() == journal.absolutePath() ||
            (!targetFolder.isEmpty() &&
             targetFolder == QFileInfo(journal.absolutePath()).canonicalFilePath())) {
            if (target.fileName().startsWith(QLatin1String("journal."))) {
                throw ostra::Error(
                    tr("Cannot save %1: it is the journal of unsaved lines; choose another name")
                        .arg(QDir::toNativeSeparators(path)));
            }
        }
        m_keeper->settle(); // what was received until now is saved with the rest
        ostra::saveReportFile(m_reportLog.windows1256Pieces(), path);
        Memo1->document()->setModified(false);
        m_keeper->reportSaved();
        m_linesSaved = m_reportLog.lineCount();
        m_keeper->note(QStringLiteral("save"),
                       QStringLiteral("%1: %2 lines")
                           .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
                           .arg(m_linesSaved));
        box.setText(tr("File Saved Successfully."));
        saved = true;
    } catch (const ostra::Error &e) {
        // A detail is what the operator can mend (a character with no byte): said in the box.
        box.setText(tr("File Save Failed."));
        box.setInformativeText(e.detail());
        box.setDetailedText(e.message());
    } catch (const std::exception &e) {
        box.setText(tr("File Save Failed."));
        box.setDetailedText(QString::fromStdString(e.what()));
    }
    box.exec();
    return saved;
}

void TForm1::btnSaveClick(QObject *)
{
    saveReport();
}

void TForm1::Button1Click(QObject *)
{
    QMessageBox box(QMessageBox::Question, ostra::applicationTitle(),
                    ostra::fromWindows1256(kClearQuestion), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    // The question is the program's own Persian sentence; whoever does not read Persian reads
    // it here.
    if (!ostra::persianInterface()) {
        box.setInformativeText(tr("Clear the report? Lines not saved are lost."));
    }
    const qint64 seen = m_reportLog.lineCount();
    if (box.exec() == QMessageBox::Ok) {
        // Lines past the last save were never saved (all of them after an edit).
        const qint64 unsaved = !Memo1->document()->isModified() ? 0
                               : m_linesSaved > 0 ? std::max<qint64>(0, seen - m_linesSaved)
                                                  : seen;
        dropSeenLines(seen);
        m_linesSaved = 0;
        m_keeper->note(
            QStringLiteral("clear"),
            QStringLiteral("%1 lines discarded, %2 of them not saved").arg(seen).arg(unsaved));
        QTimer::singleShot(0, this, [] { ostra::releaseFreedMemory(); });
    }
}

void TForm1::btnArchiveClick(QObject *)
{
    if (m_archiveWindow == nullptr) {
        const ostra::ArchiveLink *archive = m_keeper->archive();
        m_archiveWindow = new ArchiveWindow(archive ? archive->archivePath()
                                                    : ostra::RecordArchive::defaultPath(),
                                            this, m_settings);
        connect(m_archiveWindow, &ArchiveWindow::centralSettingsChanged, this,
                [this] { guarded([this] { feedCentralArchive(); }); });
        // What the operator does there goes into the chain by the archive's own thread, as
        // what is received does: the window never waits for another program's hold on it.
        if (ostra::ArchiveLink *link = m_keeper->archive()) {
            m_archiveWindow->setEventSink(
                [link](const ostra::ArchiveEvent &event) { link->note(event); });
            connect(link, &ostra::ArchiveLink::noted, m_archiveWindow,
                    &ArchiveWindow::recordsArrived);
        }
    }
    m_archiveWindow->show();
    m_archiveWindow->raise();
    m_archiveWindow->activateWindow();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_fittedWithFrame) {
        // Once shown, its frame is known: it goes inside the screen with its frame.
        m_fittedWithFrame = true;
        QTimer::singleShot(0, this, [this] { fitOnScreen(this); });
    }
    if (!m_startFailure.isEmpty()) {
        QTimer::singleShot(0, this, [this, failure = std::exchange(m_startFailure, QString())] {
            ostra::showErrorBox(this, failure);
        });
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    m_keeper->settle(); // lines on their way count as unsaved ones
    if (!Memo1->document()->isModified() || Memo1->document()->isEmpty()) {
        m_keeper->nothingUnsaved();
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, ostra::applicationTitle(),
                    tr("The report has changes that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setInformativeText(tr("Save the report before closing?"));
    box.setDefaultButton(QMessageBox::Save);
    const qint64 seen = m_reportLog.lineCount();
    switch (box.exec()) {
    case QMessageBox::Discard:
        // The operator drops what was seen; lines that came meanwhile stay in the journal and
        // are offered at the next start.
        dropSeenLines(seen);
        event->accept();
        break;
    case QMessageBox::Save: {
        bool saved = false;
        guarded([&] { saved = saveReport(); });
        saved ? event->accept() : event->ignore();
        break;
    }
    default:
        event->ignore();
        break;
    }
}
