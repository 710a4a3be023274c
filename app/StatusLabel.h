#pragma once
// A part of the status line: one line of text that is cut short with "…" where the window is too
// narrow for it, and shows the whole of it as its tooltip.

#include <QLabel>

#include <functional>

class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // The text, whole in text() and the tooltip, cut short on screen when it must be.
    void showText(const QString &text);
    // More for the tooltip, below the text, looked up only when the tooltip is asked for.
    void setToolTipMore(std::function<QString()> more) { m_toolTipMore = std::move(more); }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QString()> m_toolTipMore;
};
