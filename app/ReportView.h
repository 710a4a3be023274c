#pragma once
// The report view. The report is plain lines, so a soft line break (Shift+Enter, or U+2028 typed,
// committed by an input method or pasted) becomes an ordinary one: every line on screen is a
// line that counts and is saved.

#include <QPlainTextEdit>

class ReportView : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
};
