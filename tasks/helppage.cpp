/*
 * Answers a request for help by trying the browser, then the shipped guide, then a message box.
 * The first of these that works ends the attempt, so a false result means that only a message was
 * shown. The mapping from site pages to guide pages is pure string work and does not check that
 * the file exists.
 */
#include "tasks/helppage.h"

#include "base/environment.h"
#include "tasks/helpwindow.h"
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

bool open(QWidget *parent, const QString &address, const QString &guidePage)
{
    const bool usable = !address.isEmpty() && !Environment::isPlaceholderAddress(address);
    if (usable && QDesktopServices::openUrl(QUrl(address)))
        return true;
    // Reached for an unusable address as well as after a failed browser start. A name the guide
    // lacks still returns true, because HelpWindow then shows its contents page.
    if (!guidePage.isEmpty()) {
        HelpWindow::showPage(parent, guidePage);
        return true;
    }
    if (!usable) {
        tell(parent, notConfiguredText());
        return false;
    }
    tell(parent, QCoreApplication::translate("HelpPage",
                                             "The help page %1 could not be opened: no web browser answered.")
                     .arg(address));
    return false;
}

QString guidePageFor(const QString &sitePage)
{
    QString name = sitePage;
    if (name.startsWith(QLatin1String("v3-help-")))
        name.remove(0, 8);
    // The longer ending goes first because it also ends in ".html": "v3-help-group.html" becomes
    // "group.html", loses all ten characters and gives index.html.
    if (name.endsWith(QLatin1String("group.html")))
        name.chop(10);
    else if (name.endsWith(QLatin1String(".html")))
        name.chop(5);
    return name.isEmpty() ? QStringLiteral("index.html") : name + QStringLiteral(".html");
}

} // namespace HelpPage
