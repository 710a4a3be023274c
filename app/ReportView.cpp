#include "ReportView.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <vector>

#include <private/qtextdocument_p.h>

namespace {

QString withPlainLineBreaks(QString text)
{
    return text.replace(QChar::LineSeparator, QLatin1Char('\n')); // U+2029 makes a new line
}

// The report's scroll bar is painted again only when what it shows changes. Every received line
// changes its range and then its value, but once the report is a few pages long the handle keeps
// its least length at the bottom: the picture stays the same, and painting the bar (a tall area,
// which Qt hands to its painting threads) was about a tenth of the window's work per transfer.
class ReportScrollBar : public QScrollBar
{
public:
    ReportScrollBar() : QScrollBar(Qt::Vertical)
    {
        setAttribute(Qt::WA_OpaquePaintEvent); // nothing behind it need be painted
    }

    // Runs `change`, which may move the bar's range and value several times, and paints the bar
    // once afterwards if it then looks different.
    template <typename Change> void changeQuietly(Change change)
    {
        {
            const QScopedValueRollback<bool> quiet(m_quiet, true);
            change();
        }
        if (look() != m_painted) {
            update();
        }
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderOrientationChange || (!m_quiet && look() != m_painted)) {
            QScrollBar::sliderChange(change);
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        m_painted = look();
        QScrollBar::paintEvent(event);
    }

private:
    // What a style draws from the slider's numbers: where the handle is and whether either end
    // is reached (an arrow may be drawn as unavailable there).
    struct Look
    {
        QRect bar;
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator!=(const Look &other) const
        {
            return bar != other.bar || handle != other.handle || atMinimum != other.atMinimum ||
                   atMaximum != other.atMaximum;
        }
    };

    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {rect(),
                style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                option.sliderPosition <= minimum(), option.sliderPosition >= maximum()};
    }

    Look m_painted; // none yet: the first change paints
    bool m_quiet = false;
};

} // namespace

ReportView::ReportView(QWidget *parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBar(new ReportScrollBar);
    // A click above or below the handle pages by whole lines; the view connects that only to
    // the bar it made itself.
    connect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this,
            SLOT(_q_verticalScrollbarActionTriggered(int)));
    // An edit lays out the lines it touches, and numbers the lines after it anew.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int) {
        const int line = document()->findBlock(position).blockNumber();
        m_withoutLayoutBelow = qMin(m_withoutLayoutBelow, line);
        m_refresh.firstChanged = qMin(m_refresh.firstChanged, line);
    });
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &ReportView::showAppended);
}

void ReportView::appendAtEnd(const std::function<void()> &append)
{
    // After an edit of more than one line the document's layout asks for the whole view to be
    // painted again, and painting shapes every line in sight: most of the window's work at a
    // real line's pace. Here the lines in sight scroll up as pixels, and only the changed ones
    // are painted.
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    QScrollBar *scroll = verticalScrollBar();
    if (!m_refresh.pending) {
        // The end was in sight: the view was scrolled to it, or the operator's last line (typed
        // at the bottom) shows there in part.
        m_refresh.atEnd = scroll->value() == scroll->maximum() ||
                          blockGeometry(document()->lastBlock()).top() < viewport()->height();
        m_refresh.scrolledTo = scroll->value();
        m_refresh.firstChanged = document()->blockCount() - 1; // the new lines' break ends it
        m_refresh.pending = true;
    }
    {
        const QSignalBlocker quiet(layout);
        append();
    }
    if (m_refreshTimer->isActive()) {
        return;
    }
    const qint64 since = m_sinceShown.isValid() ? m_sinceShown.elapsed() : m_refreshInterval;
    if (since < m_refreshInterval) {
        m_refreshTimer->start(int(m_refreshInterval - since));
        return;
    }
    showAppended();
}

void ReportView::showAppended()
{
    if (!m_refresh.pending) {
        return;
    }
    m_refreshTimer->stop();
    m_refresh.pending = false;
    m_sinceShown.start();
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    QScrollBar *scroll = verticalScrollBar();
    // Where the operator scrolled away meanwhile, the view stays where they put it.
    const bool atEnd = m_refresh.atEnd && scroll->value() == m_refresh.scrolledTo;
    // An edit since may have removed lines: what is left from there on is painted.
    const int firstChanged = qMin(m_refresh.firstChanged, document()->blockCount() - 1);
    if (!atEnd) {
        // The new lines are below what the operator is looking at: only the scroll bar moves.
        static_cast<ReportScrollBar *>(scroll)->changeQuietly(
            [&] { emit layout->documentSizeChanged(layout->documentSize()); });
        forgetLayoutsOutOfSight();
        return;
    }
    // The new lines in sight are laid out at once and painted right after: their shapes are
    // kept for the painting instead of being made twice, and let go once drawn (kept, they were
    // most of the memory a line held).
    const int linesInSight = viewport()->height() / fontMetrics().lineSpacing() + 2;
    std::vector<QTextLayout *> shown;
    for (QTextBlock block = document()->lastBlock();
         block.isValid() && int(shown.size()) < linesInSight && block.blockNumber() >= firstChanged;
         block = block.previous()) {
        shown.push_back(block.layout());
        shown.back()->setCacheEnabled(true);
    }
    static_cast<ReportScrollBar *>(scroll)->changeQuietly([&] {
        emit layout->documentSizeChanged(layout->documentSize()); // the scroll bar's range
        scroll->setValue(scroll->maximum());
    });
    const QRectF changed = blockGeometry(document()->findBlockByNumber(firstChanged));
    if (changed.top() < viewport()->height()) {
        const int top = qMax(0, int(changed.top()));
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
    }
    for (QTextLayout *line : shown) {
        line->setCacheEnabled(false); // drawing lets the shapes go
    }
    forgetLayoutsOutOfSight();
}

void ReportView::forgetLayoutsOutOfSight()
{
    // A line's layout stays with its line once it has been shown, hundreds of bytes each; the
    // plain text layout makes it again from the text when the line comes back into sight. Qt
    // has no public way to let it go: the document's own block data holds it.
    constexpr int kSlice = 20000; // lines looked at in one go, some hundred microseconds
    const int linesInSight = viewport()->height() / fontMetrics().lineSpacing() + 2;
    const int keepFrom = firstVisibleBlock().blockNumber() - linesInSight;
    if (m_withoutLayoutBelow >= keepFrom) {
        return;
    }
    const int cursorLine = textCursor().blockNumber();
    const int until = qMin(keepFrom, m_withoutLayoutBelow + kSlice);
    const QTextDocumentPrivate *blocks = QTextDocumentPrivate::get(document());
    QTextBlock block = document()->findBlockByNumber(m_withoutLayoutBelow);
    for (int line = m_withoutLayoutBelow; block.isValid() && line < until;
         block = block.next(), ++line) {
        const QTextBlockData *data = blocks->blockMap().fragment(block.fragmentIndex());
        if (data->layout != nullptr && line != cursorLine) {
            delete data->layout;
            data->layout = nullptr;
        }
    }
    m_withoutLayoutBelow = until;
}

void ReportView::paintEvent(QPaintEvent *event)
{
    m_withoutLayoutBelow = qMin(m_withoutLayoutBelow, firstVisibleBlock().blockNumber());
    QPlainTextEdit::paintEvent(event);
}

void ReportView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers().testFlag(Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    if (event->text().contains(QChar::LineSeparator) && !isReadOnly()) {
        // A keyboard layout or xdotool can type U+2028 itself.
        insertPlainText(withPlainLineBreaks(event->text()));
        ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ReportView::insertFromMimeData(const QMimeData *source)
{
    if (source == nullptr || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insertPlainText(withPlainLineBreaks(source->text()));
    ensureCursorVisible();
}

void ReportView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().contains(QChar::LineSeparator)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent plain(event->preeditString(), event->attributes());
    plain.setCommitString(withPlainLineBreaks(event->commitString()), event->replacementStart(),
                          event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&plain);
    event->setAccepted(plain.isAccepted());
}
