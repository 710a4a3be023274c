#pragma once
// The report view. The report is plain lines, so a soft line break (Shift+Enter, or U+2028 typed,
// committed by an input method or pasted) becomes an ordinary one: every line on screen is a
// line that counts and is saved.

#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <functional>

class QTimer;

class ReportView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ReportView(QWidget *parent = nullptr);

    // Runs `append`, which adds lines at the end of the document, and repaints only what it
    // changed, keeping the newest line in sight when the end of the report was in sight. The
    // document has the lines at once; the view shows them at once too unless it showed others
    // less than a refresh interval ago, and then when that interval ends.
    void appendAtEnd(const std::function<void()> &append);

    // The least time between two showings of appended lines; 0 shows each append at once.
    void setRefreshInterval(int milliseconds) { m_refreshInterval = milliseconds; }
    bool refreshPending() const { return m_refresh.pending; }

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
    // Shows the lines appended since the last showing: the scroll bar, the scrolling and the
    // painting of the changed lines.
    void showAppended();

    // Lets go of the layouts of lines well out of sight, a slice at a time.
    void forgetLayoutsOutOfSight();

    // Lines before this one hold no layout, but the ones near sight and the cursor's (painting,
    // a cursor or an edit lays lines out again, and moves this back).
    int m_withoutLayoutBelow = 0;

    // Lines are appended faster than anyone reads them when a device sends back to back: the
    // view then shows them a few times a second, and lines that scroll past in between are
    // never laid out or painted.
    int m_refreshInterval = 250; // as the status line's counters
    QElapsedTimer m_sinceShown;  // since appended lines were last shown
    QTimer *m_refreshTimer;
    struct PendingRefresh
    {
        bool pending = false;
        bool atEnd = false;   // the end of the report was in sight before the first append
        int scrolledTo = 0;   // where the scroll bar was then: the operator may scroll since
        int firstChanged = 0; // the first line the appends (or other edits since) changed
    } m_refresh;
};
