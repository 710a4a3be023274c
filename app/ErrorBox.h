#pragma once
// The application's one error box: whatever a handler lets through ends up here.

#include <QString>

#include <exception>

class QWidget;

namespace ostra {

// The application title, the error box's caption.
QString applicationTitle();

// The message as the box shows it: a full stop is added when the last character sorts after ".".
QString errorBoxText(const QString &message);

// A modal box with an error icon, the application title and the message.
void showErrorBox(QWidget *parent, const QString &message);

// Runs a handler; an exception it lets through goes to the error box, and the program goes on.
// This is the layer that is expected to catch: the window runs every handler in it.
// Application::notify is only the last resort, for an exception from some code outside a
// handler, so that it never unwinds through Qt's event loop.
template <typename Handler> void runGuarded(QWidget *parent, Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        showErrorBox(parent, QString::fromStdString(e.what()));
    } catch (...) {
        showErrorBox(parent, QStringLiteral("Unexpected error"));
    }
}

} // namespace ostra
