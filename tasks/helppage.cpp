#include "tasks/helppage.h"

#include "base/environment.h"
#include "tasks/modalseam.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

namespace
{

void tell(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("HelpPage", "Help"), text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    ModalSeam::exec(&box);
}

} // namespace

namespace HelpPage
{

QString notConfiguredText()
{
    return QCoreApplication::translate("HelpPage",
                                       "No help address is configured, so this help page cannot be shown.\n"
                                       "To reach the help pages, set %1 to the help site's address in %2.")
        .arg(QLatin1String(Environment::kHelpAddressKey), QSettings().fileName());
}

bool open(QWidget *parent, const QString &address)
{
    if (address.isEmpty() || Environment::isPlaceholderAddress(address)) {
        tell(parent, notConfiguredText());
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl(address))) {
        tell(parent, QCoreApplication::translate(
                         "HelpPage", "The help page %1 could not be opened: no web browser answered.")
                         .arg(address));
        return false;
    }
    return true;
}

} // namespace HelpPage
