#pragma once

#include <QApplication>

namespace ostra {

// The last line of defence: an exception that escapes a handler's own guard is shown in the error
// box here instead of unwinding through Qt's event loop.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ostra
