#include "MainU.h"

#include "CommControl.h"
#include "CommReceiver.h"
#include "ErrorBox.h"
#include "PortNames.h"
#include "PortSetup.h"
#include "ReportFile.h"
#include "ReportView.h"
#include "Windows1256.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>

namespace {

constexpr int kMemoWidth = 553;
constexpr int kClientWidth = 688;  // a 696-pixel window less its frame
constexpr int kClientHeight = 446; // the report view's height at the designed size

// "اطلاعات پاک شود؟": should the information be cleared?
constexpr char kClearQuestion[] = "\xC7\xD8\xE1\xC7\xDA\xC7\xCA\x20\x81\xC7\x98\x20\xD4\xE6\xCF\xBF";

QFont reportFont()
{
    QFont font = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                     ? QFont(QStringLiteral("Courier New"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(11);
    return font;
}

QPushButton *makeButton(QWidget *parent, const QString &caption, int left, int top)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(left, top, 75, 25);
    return button;
}

// An editable drop-down list whose items carry their number: "Com3" carries 3, "9600" 9600.
QComboBox *makeList(QWidget *parent, const QList<QPair<QString, int>> &items, int left, int top)
{
    auto *list = new QComboBox(parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert); // typed text is a choice, not a new entry
    for (const auto &[text, value] : items) {
        list->addItem(text, value);
    }
    list->setCurrentIndex(-1);
    list->setGeometry(left, top, 89, 21);
    return list;
}

// Where the port's device really is: the target of a comN link, or the device itself.
QString shownDevice(const QString &device)
{
    const QFileInfo info(device);
    return info.isSymLink() ? info.symLinkTarget() : device;
}

} // namespace

TForm1::TForm1(ostra::PortSettingsStore store, QWidget *parent)
    : QMainWindow(parent),
      Memo1(new ReportView),
      m_settingsStore(std::move(store)),
      m_reportLog(Memo1->document())
{
    buildWindow();
    wireEvents();
    guarded([this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

void TForm1::buildWindow()
{
    setWindowTitle(QStringLiteral("Ostra12 Database"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);

    auto *client = new QWidget(this);
    client->setBackgroundRole(QPalette::Button);
    client->setAutoFillBackground(true);
    client->setMinimumSize(kClientWidth, 120);
    client->installEventFilter(this); // the report view follows the client height
    setCentralWidget(client);

    Com = new ostra::CommControl(this);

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

    btnSave = makeButton(client, QStringLiteral("Save"), 583, 208);
    QList<QPair<QString, int>> ports;
    for (int port = 1; port <= 8; ++port) {
        ports.append({ostra::portLabel(port), port});
    }
    QList<QPair<QString, int>> rates;
    for (const int rate : {1200, 2400, 4800, 9600, 19200, 38400}) {
        rates.append({QString::number(rate), rate});
    }
    cboCom = makeList(client, ports, 576, 24);
    cboBaud = makeList(client, rates, 576, 56);
    btnSetPort = makeButton(client, QStringLiteral("Set Port"), 583, 88);
    Button1 = makeButton(client, QStringLiteral("Clear"), 584, 266);

    setTabOrder(Memo1, btnSave);
    setTabOrder(btnSave, cboCom);
    setTabOrder(cboCom, cboBaud);
    setTabOrder(cboBaud, btnSetPort);
    setTabOrder(btnSetPort, Button1);

    SaveDialog = new QFileDialog(this);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog->setNameFilter(QStringLiteral("Text file(*.txt)"));
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    SaveDialog->setSizeGripEnabled(true);

    // Two rows: the port in force; then the counters and what became of the last transfer.
    auto *status = new QWidget(this);
    auto *rows = new QGridLayout(status);
    rows->setContentsMargins(2, 0, 2, 0);
    rows->setVerticalSpacing(0);
    m_portStatus = new QLabel(status);
    m_counterStatus = new QLabel(status);
    m_transferStatus = new QLabel(status);
    rows->addWidget(m_portStatus, 0, 0, 1, 2);
    rows->addWidget(m_counterStatus, 1, 0);
    rows->addWidget(m_transferStatus, 1, 1);
    rows->setColumnStretch(1, 1);
    statusBar()->addWidget(status, 1);
    statusBar()->setSizeGripEnabled(true);

    // Counters change with every byte; the label follows a few times a second at most.
    m_counterRefresh = new QTimer(this);
    m_counterRefresh->setSingleShot(true);
    m_counterRefresh->setInterval(100);

    move(192, 114);
    resize(kClientWidth, kClientHeight + statusBar()->sizeHint().height());
    showCounters();
}

template <typename Handler>
void TForm1::guarded(Handler &&handler)
{
    ostra::runGuarded(isVisible() ? this : nullptr, std::forward<Handler>(handler));
}

void TForm1::wireEvents()
{
    connect(Com, &ostra::CommControl::OnComm, this, [this] { guarded([this] { ComComm(Com); }); });
    connect(Com, &ostra::CommControl::deviceLost, this, &TForm1::onDeviceLost);
    connect(btnSave, &QPushButton::clicked, this,
            [this] { guarded([this] { btnSaveClick(btnSave); }); });
    connect(btnSetPort, &QPushButton::clicked, this,
            [this] { guarded([this] { btnSetPortClick(btnSetPort); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { guarded([this] { Button1Click(Button1); }); });
    connect(m_counterRefresh, &QTimer::timeout, this, &TForm1::showCounters);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        Memo1->resize(kMemoWidth, centralWidget()->height());
    }
    return QMainWindow::eventFilter(watched, event);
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
    cboCom->setCurrentIndex(Com->CommPort() >= 1 && Com->CommPort() <= cboCom->count()
                                ? Com->CommPort() - 1
                                : -1);
    cboBaud->setCurrentIndex(ostra::rateListIndex(Com->Settings(), cboBaud->count()));
    m_reportLog.clear();
    if (portFailure) {
        std::rethrow_exception(portFailure);
    }
}

template <typename Action>
void TForm1::trackingPortProblems(Action &&action)
{
    try {
        action();
        m_portProblem.clear();
    } catch (const std::exception &e) {
        m_portProblem = QString::fromStdString(e.what());
        showPortStatus();
        throw;
    }
    showPortStatus();
}

void TForm1::LoadPortSettings()
{
    trackingPortProblems(
        [this] { m_settingsProblem = ostra::loadPortSettings(*Com, m_settingsStore); });
}

void TForm1::StoreSettingsAndOpenPort()
{
    trackingPortProblems(
        [this] { m_settingsProblem = ostra::storeSettingsAndOpenPort(*Com, m_settingsStore); });
}

void TForm1::btnSetPortClick(QObject *)
{
    ostra::applyPortChoice(*Com, cboCom->currentIndex(), cboBaud->currentText());
    StoreSettingsAndOpenPort();
}

void TForm1::ComComm(QObject *)
{
    const ostra::CommEventResult result = ostra::receiveCommEvent(*Com, m_receivePath);
    if (!result.lineError.isEmpty()) {
        m_transferStatus->setText(result.lineError);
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
    // Keep the newest line in sight when the operator was watching the end of the report.
    QScrollBar *scroll = Memo1->verticalScrollBar();
    const bool atEnd = scroll->value() == scroll->maximum();

    const ostra::BlockVerdict verdict = m_receivePath.decodeEndedBlock(m_reportLog);
    const qint64 length = m_receivePath.lastBlockLength();
    if (verdict == ostra::BlockVerdict::Decoded) {
        m_transferStatus->setText(tr("   last transfer: %1 bytes decoded").arg(length));
    } else {
        m_transferStatus->setText(
            tr("   last transfer rejected: %1")
                .arg(QString::fromStdString(ostra::describeVerdict(verdict, length))));
    }
    if (atEnd) {
        scroll->setValue(scroll->maximum());
    }
}

void TForm1::onDeviceLost(const QString &)
{
    m_portProblem = tr("%1 → %2: the device went away; Set Port opens it again")
                        .arg(ostra::portLabel(Com->CommPort()), shownDevice(Com->devicePath()));
    showPortStatus();
}

void TForm1::showPortStatus()
{
    // Each port's device, as the links in the settings folder say now.
    for (int i = 0; i < cboCom->count(); ++i) {
        cboCom->setItemData(i, ostra::portDevice(cboCom->itemData(i).toInt()), Qt::ToolTipRole);
    }
    const QString port = ostra::portLabel(Com->CommPort());
    const QString device = shownDevice(Com->devicePath());
    if (Com->PortOpen()) {
        m_portStatus->setText(
            QStringLiteral("%1 → %2, %3, open").arg(port, device, Com->Settings()));
    } else if (!m_portProblem.isEmpty()) {
        m_portStatus->setText(m_portProblem);
    } else {
        m_portStatus->setText(
            QStringLiteral("%1 → %2, %3, closed").arg(port, device, Com->Settings()));
    }
    if (!m_settingsProblem.isEmpty()) {
        m_portStatus->setText(m_portStatus->text() +
                              tr("; this choice will not be remembered: %1").arg(m_settingsProblem));
    }
    m_portStatus->setToolTip(m_portStatus->text());
}

void TForm1::showCounters()
{
    m_counterStatus->setText(
        QString::fromStdString(ostra::describeCounters(m_receivePath.counters())));
    m_counterStatus->setToolTip(m_counterStatus->text());
}

bool TForm1::saveReport()
{
    if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty()) {
        return false;
    }
    const QString path = SaveDialog->selectedFiles().constFirst();
    QMessageBox box(QMessageBox::Information, ostra::applicationTitle(), QString(),
                    QMessageBox::Ok, this);
    bool saved = false;
    try {
        ostra::saveReportFile(m_reportLog.toWindows1256(), path);
        Memo1->document()->setModified(false);
        box.setText(QStringLiteral("File Saved Successfully."));
        saved = true;
    } catch (const ostra::UnrepresentableCharacterError &e) {
        // The operator can mend this one: say where it is.
        box.setText(QStringLiteral("File Save Failed."));
        box.setInformativeText(e.sentence());
        box.setDetailedText(QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        box.setText(QStringLiteral("File Save Failed."));
        box.setDetailedText(QString::fromStdString(e.what()));
    }
    box.exec();
    return saved;
}

void TForm1::btnSaveClick(QObject *) { saveReport(); }

void TForm1::Button1Click(QObject *)
{
    QMessageBox box(QMessageBox::Question, ostra::applicationTitle(),
                    ostra::fromWindows1256(kClearQuestion), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    if (box.exec() == QMessageBox::Ok) {
        m_reportLog.clear();
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!Memo1->document()->isModified() || Memo1->document()->isEmpty()) {
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, ostra::applicationTitle(),
                    tr("The report has changes that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setInformativeText(tr("Save the report before closing?"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Discard:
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
