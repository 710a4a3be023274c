#pragma once
// A part of the status line: one line of text that is cut short with "…" where the window is too
// narrow for it, and shows the whole of it as its tooltip.

#include <QLabel>

class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // The text, whole in text() and the tooltip, cut short on screen when it must be.
    void showText(const QString &text);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
