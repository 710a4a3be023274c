/*
 * Shows a day report page by page and records whether the operator wants it printed or saved as
 * PDF. Turning a page only sets m_wanted; drawWanted() starts a thread for it unless one is busy,
 * and the thread posts its image back to drawn(), which shows it and calls drawWanted() again.
 * That cycle ends when m_shown equals m_wanted. Closing goes through letGoOfDrawing(), which stops
 * a late answer from reaching a dialog that is gone.
 */
#include "DayReportPreview.h"

#include "ArchivePrint.h"
#include "CentralArchive.h"
#include "Language.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QThread>
#include <QVBoxLayout>

namespace {

// A page on a screen: A4 at 96 dots per inch reads as on paper at its size.
constexpr int kScreenDotsPerInch = 96;

} // namespace

// Held by shared_ptr from both sides, so the flag outlives whichever of the dialog and the drawing
// thread ends first. `closed` is read and written only under the mutex.
struct DayReportPreview::Listening
{
    QMutex mutex;
    bool closed = false;
};

DayReportPreview::DayReportPreview(QString archiveName, QString desk, ostra::ArchiveFilter filter,
                                   QWidget *parent)
    : QDialog(parent), m_archiveName(std::move(archiveName)), m_desk(std::move(desk)),
      m_filter(std::move(filter)), m_listening(std::make_shared<Listening>())
{
    setWindowTitle(tr("Day report"));
    previousButton = new QPushButton(tr("&Previous page"), this);
    nextButton = new QPushButton(tr("&Next page"), this);
    pageLabel = new QLabel(tr("Drawing the first page…"), this);
    pageLabel->setAlignment(Qt::AlignCenter);
    pageView = new QLabel(this);
    pageView->setAlignment(Qt::AlignCenter);
    pageView->setBackgroundRole(QPalette::Dark);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(pageView);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    printButton = new QPushButton(tr("P&rint…"), this);
    savePdfButton = new QPushButton(tr("&Save PDF…"), this);
    printButton->setDefault(true); // Return prints, as in a print preview
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Both buttons have the accept role, so the box's accepted signal could not tell them apart.
    // It is left unconnected, and each button's own click records its choice.
    buttons->addButton(printButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(savePdfButton, QDialogButtonBox::AcceptRole);

    auto *turning = new QHBoxLayout;
    turning->addWidget(previousButton);
    turning->addWidget(pageLabel, 1);
    turning->addWidget(nextButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(turning);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(buttons);
    resize(880, 900);

    connect(previousButton, &QPushButton::clicked, this, [this] { showPage(m_wanted - 1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { showPage(m_wanted + 1); });
    for (const auto &[key, step] :
         {std::pair{QKeySequence(Qt::Key_PageDown), 1}, {QKeySequence(Qt::Key_PageUp), -1}}) {
        // A lambda cannot capture a structured binding before C++20, hence the plain copy.
        const int by = step;
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                [this, by] { showPage(m_wanted + by); });
    }
    connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, this,
            [this] { choose(Choice::Print); });
    connect(printButton, &QPushButton::clicked, this, [this] { choose(Choice::Print); });
    connect(savePdfButton, &QPushButton::clicked, this, [this] { choose(Choice::SavePdf); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    previousButton->setEnabled(false);
    nextButton->setEnabled(false);
    // m_wanted starts at 1 and m_shown at 0, so this starts the first page. Its answer is queued
    // and comes in once the event loop runs.
    drawWanted();
}

DayReportPreview::~DayReportPreview()
{
    // Null when the caller has already taken the thread or when none is running; otherwise the
    // thread must end before its QThread is deleted.
    if (std::unique_ptr<QThread> drawing = letGoOfDrawing()) {
        drawing->wait();
    }
}

std::unique_ptr<QThread> DayReportPreview::letGoOfDrawing()
{
    {
        // The thread holds this mutex while it both tests the flag and posts its answer. After
        // this block, the answer is either already in the queue, where Qt drops it if the dialog
        // is destroyed, or is never posted.
        const QMutexLocker lock(&m_listening->mutex);
        m_listening->closed = true;
    }
    if (m_drawing && m_drawing->isFinished()) {
        m_drawing.reset();
    }
    // The move leaves m_drawing null, so the destructor finds nothing to wait for and the caller
    // owns the running thread.
    return std::move(m_drawing);
}

void DayReportPreview::choose(Choice choice)
{
    m_choice = choice;
    accept();
}

// Out-of-range pages are clamped: with 5 pages, asking for 6 gives 5, and nothing is drawn if 5 is
// already shown. Until the page count is known, only page 1 can be asked for.
void DayReportPreview::showPage(qint64 page)
{
    const qint64 last = m_pages > 0 ? m_pages : 1;
    m_wanted = std::clamp<qint64>(page, 1, last);
    drawWanted();
}

void DayReportPreview::drawWanted()
{
    // Requests made while busy overwrite one another. With page 2 being drawn, two more turns set
    // m_wanted to 4; once 2 is shown, 4 is drawn and 3 is skipped.
    if (m_busy || m_wanted == m_shown) {
        return; // the page asked for last is drawn when the one being drawn is in
    }
    if (m_drawing) {
        // A thread posts its answer just before it ends, so it may still be finishing here, and
        // reset() below must not delete a running QThread.
        m_drawing->wait(); // it has answered: it is at its end
    }
    m_busy = true;
    const qint64 page = m_wanted;
    // The thread works on copies of the name, desk and filter, because the dialog may be gone
    // before it ends. `this` is used only under the lock, once `closed` has been seen to be false.
    m_drawing.reset(QThread::create([this, page, name = m_archiveName, desk = m_desk,
                                     filter = m_filter, listening = m_listening] {
        QImage image;
        qint64 pages = 0;
        QString problem;
        const std::unique_ptr<ostra::ArchiveStore> archive = ostra::makeArchiveStore(name);
        archive->setDesk(desk);
        if (!archive->open(ostra::ArchiveAccess::Read)) {
            problem = archive->problem();
        } else {
            const ostra::Outcome<qint64> drawn =
                ostra::drawDayReportPage(*archive, filter, page, image, kScreenDotsPerInch);
            pages = drawn.value.value_or(0);
            problem = drawn.problem;
        }
        const QMutexLocker lock(&listening->mutex);
        if (!listening->closed) {
            QMetaObject::invokeMethod(
                this, [this, page, pages, image, problem] { drawn(page, pages, image, problem); },
                Qt::QueuedConnection);
        }
    }));
    m_drawing->start();
}

void DayReportPreview::drawn(qint64 page, qint64 pages, const QImage &image, const QString &problem)
{
    m_busy = false;
    // After a failure m_shown keeps its old value and no redraw is started, so a lasting error
    // does not repeat by itself; turning to a page that is not shown tries again.
    if (!problem.isEmpty()) {
        pageLabel->setText(tr("The day report cannot be drawn: %1").arg(problem));
        printButton->setEnabled(false);
        savePdfButton->setEnabled(false);
        return;
    }
    m_pages = pages;
    m_shown = std::min(page, pages);
    pageView->setPixmap(QPixmap::fromImage(image));
    pageLabel->setText(ostra::digitsForPeople(tr("page %1 of %2").arg(m_shown).arg(m_pages)));
    previousButton->setEnabled(m_shown > 1);
    nextButton->setEnabled(m_shown < m_pages);
    // The report can have fewer pages than when the page was asked for. If 5 was wanted and 3 are
    // left, both m_shown and m_wanted become 3; otherwise drawWanted() would ask for page 5 again
    // and again.
    if (m_wanted > m_pages) {
        m_wanted = m_pages;
    }
    drawWanted(); // the operator may have turned on meanwhile
}
