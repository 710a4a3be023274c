#pragma once
// A window placed where it was designed to be, as long as that is on its screen: on a small
// screen, or at a large scale factor, it is moved and shrunk into the screen's available area
// (the desktop less its panels) rather than left running off it.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

inline void fitOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // The frame's share, as far as it is known before the window is shown.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    QSize size = window->size().boundedTo(available.size() - frame);
    size = size.expandedTo(window->minimumSize());
    window->resize(size);
    QPoint at = window->pos();
    const QSize outer = size + frame;
    at.setX(qMax(available.left(), qMin(at.x(), available.right() + 1 - outer.width())));
    at.setY(qMax(available.top(), qMin(at.y(), available.bottom() + 1 - outer.height())));
    window->move(at);
}
