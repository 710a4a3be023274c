#include "Application.h"

#include "ErrorBox.h"

namespace ostra {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Ostra12"));
    setOrganizationName(QStringLiteral("Velmo"));
    // No display name: Qt would add it to every window title, and the title is exactly
    // "Ostra12 Database".
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runGuarded(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace ostra
