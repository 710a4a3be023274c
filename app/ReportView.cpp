#include "ReportView.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextLayout>

namespace {

QString withPlainLineBreaks(QString text)
{
    return text.replace(QChar::LineSeparator, QLatin1Char('\n')); // U+2029 makes a new line
}

} // namespace

void ReportView::appendAtEnd(const std::function<void()> &append)
{
    // After an edit of more than one line the document's layout asks for the whole view to be
    // painted again, and painting shapes every line in sight: most of the window's work at a
    // real line's pace. Here the lines in sight scroll up as pixels, and only the changed ones
    // are painted.
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    QScrollBar *scroll = verticalScrollBar();
    // The end was in sight: the view was scrolled to it, or the operator's last line (typed at
    // the bottom) shows there in part.
    const bool atEnd = scroll->value() == scroll->maximum() ||
                       blockGeometry(document()->lastBlock()).top() < viewport()->height();
    const int firstChanged = document()->blockCount() - 1; // the new lines' break ends it
    {
        const QSignalBlocker quiet(layout);
        append();
    }
    // The new lines in sight are laid out at once and painted right after: their shaping is
    // kept for the painting instead of being done twice.
    const int linesInSight = viewport()->height() / fontMetrics().lineSpacing() + 2;
    int kept = 0;
    for (QTextBlock block = document()->lastBlock();
         block.isValid() && kept < linesInSight && block.blockNumber() >= firstChanged;
         block = block.previous(), ++kept) {
        block.layout()->setCacheEnabled(true);
    }
    emit layout->documentSizeChanged(layout->documentSize()); // the scroll bar's range
    if (atEnd) {
        scroll->setValue(scroll->maximum());
    }
    const QRectF changed = blockGeometry(document()->findBlockByNumber(firstChanged));
    if (changed.top() < viewport()->height()) {
        const int top = qMax(0, int(changed.top()));
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
    }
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
