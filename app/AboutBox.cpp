/*
 * Builds a message box from programIdentity() and the path of the running executable, and returns
 * once the user has closed it.
 */
#include "AboutBox.h"

#include "Language.h"
#include "ProgramIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace ostra {

void showAboutBox(QWidget *parent)
{
    const ProgramIdentity &identity = programIdentity();
    QMessageBox box(QMessageBox::Information,
                    QCoreApplication::translate("AboutBox", "About Ostra12"),
                    QCoreApplication::translate("AboutBox", "Ostra12 %1").arg(identity.version),
                    QMessageBox::Ok, parent);
    // Hex digits and the path read left to right in either language.
    const auto isolated = [](const QString &text) { return QChar(0x2066) + text + QChar(0x2069); };
    // An empty digest means there is no hash to show: the box says so and still gives the build
    // date and path. One arg() call fills all three places in one pass, so a "%1" inside a path
    // stays as it is.
    box.setInformativeText(
        QCoreApplication::translate("AboutBox", "Built %1.\nSHA-256 of this program: %2\n%3")
            .arg(isolated(identity.buildDate),
                 identity.digest.isEmpty()
                     ? QCoreApplication::translate("AboutBox", "cannot be read")
                     : isolated(identity.shortDigest()),
                 isolated(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()))));
    if (!identity.digest.isEmpty()) {
        // The full digest goes without the isolating marks, so text copied from here holds none of
        // them.
        box.setDetailedText(
            QCoreApplication::translate("AboutBox", "SHA-256 of %1:\n%2\n\nQt %3")
                .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                     identity.digest.toUpper(), QString::fromLatin1(qVersion())));
    }
    box.exec();
}

} // namespace ostra
