/*
 * Waits for the event loop, asks for the folder's problems and, if there are any, lists them in
 * one warning box over the window.
 */
#include "ui/mainwindow/pluginnotice.h"

#include "platform/apply/pluginfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

void announcePluginProblems(QWidget *window, const QString &pluginFolder)
{
    // The window is the timer's context, so nothing runs if it is destroyed first. The folder is
    // captured by value because the caller's string may be gone by then.
    QTimer::singleShot(0, window, [window, pluginFolder] {
        const QStringList problems = PluginFolder::problems(pluginFolder);
        if (problems.isEmpty())
            return;
        const QString text =
            QCoreApplication::translate("PluginNotice",
                                        "Some of Lumetta's libraries cannot be used, so what they do is "
                                        "not available:") +
            QStringLiteral("\n\n") + problems.join(QLatin1Char('\n'));
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lumetta Tessaro"), text,
                                    QMessageBox::Ok, window);
        box->setObjectName(QStringLiteral("pluginProblemsBox"));
        box->setInformativeText(QCoreApplication::translate("PluginNotice",
                                                            "They belong in %1. Installing Lumetta again "
                                                            "restores them.")
                                    .arg(QDir::toNativeSeparators(pluginFolder)));
        // show returns at once, so no code here is left to delete the box; it deletes itself on
        // closing.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
}
