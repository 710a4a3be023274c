#pragma once
// The report view. The report is plain lines, so a soft line break (Shift+Enter, or U+2028 typed,
// committed by an input method or pasted) becomes an ordinary one: every line on screen is a
// line that counts and is saved.

#include <QPlainTextEdit>

#include <functional>

class ReportView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ReportView(QWidget *parent = nullptr);

    // Runs `append`, which adds lines at the end of the document, and repaints only what it
    // changed, keeping the newest line in sight when the end of the report was in sight.
    void appendAtEnd(const std::function<void()> &append);

    // Where `block` is in the view, in the viewport's coordinates.
    QRectF blockGeometry(const QTextBlock &block) const
    {
        return blockBoundingGeometry(block).translated(contentOffset());
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // Lets go of the layouts of lines well out of sight, a slice at a time.
    void forgetLayoutsOutOfSight();

    // Lines before this one hold no layout, but the ones near sight and the cursor's (painting,
    // a cursor or an edit lays lines out again, and moves this back).
    int m_withoutLayoutBelow = 0;
};
