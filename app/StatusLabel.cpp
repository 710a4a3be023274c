#include "StatusLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Painting its own background spares the status line and the window behind it a repaint
    // each time the text changes.
    setAutoFillBackground(true);
}

void StatusLabel::showText(const QString &text)
{
    setText(text);
    setToolTip(text);
}

bool StatusLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_toolTipMore) {
        setToolTip(text() + QLatin1Char('\n') + m_toolTipMore());
    }
    return QLabel::event(event);
}

QSize StatusLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void StatusLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
