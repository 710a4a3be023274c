/*
 * Shows a failure to the operator in a modal critical box titled with the application's name;
 * showErrorBox() passes the message through errorBoxText() and returns once the box is dismissed.
 */
#include "ErrorBox.h"

#include <QMessageBox>

namespace ostra {

QString applicationTitle()
{
    return QStringLiteral("Ostra12");
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void showErrorBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(message),
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace ostra
