#include "Application.h"

#include "ErrorBox.h"

namespace ostra {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Ostra12"));
    setOrganizationName(QStringLiteral("Velmo"));
    setApplicationDisplayName(applicationTitle());
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runGuarded(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace ostra
