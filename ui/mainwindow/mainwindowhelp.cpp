// The ways out to information (About, the manual, support, learn more) and the
// button that serves the folder-watching batch product in companion mode.

#include "base/environment.h"
#include "base/sharedconstants.h"
#include "tasks/helppage.h"
#include "tasks/modalseam.h"
#include "ui/mainwindow/aboutdialog.h"
#include "ui/mainwindow/mainwindow.h"

#include "ui_mainwindow.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QProcess>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace
{

const char kBatchProduct[] = "Skeldir Processor";
// The batch product's information page; a setting, so a site can point it
// elsewhere; the help site's own page about it while the setting is unset.
const char kBatchProductPageKey[] = "SkeldirProcessorPage";

} // namespace

void MainWindow::on_aboutButton_clicked()
{
    qDebug() << "clicking about";
    auto *about = new AboutDialog(Environment::displayName(), QString::fromLatin1(SharedConstants::kVersion),
                                  m_launchOptions, this);
    about->setModal(true);
    ModalSeam::exec(about);
    delete about;
}

void MainWindow::on_actionAbout_triggered()
{
    on_aboutButton_clicked();
}

void MainWindow::on_actionUserManual_triggered()
{
    HelpPage::open(this, Environment::manualUrl(), QStringLiteral("index.html"));
}

void MainWindow::on_actionGetSupport_triggered()
{
    HelpPage::open(this, Environment::supportUrl(), QStringLiteral("support.html"));
}

void MainWindow::on_learnButton_clicked()
{
    HelpPage::open(this, Environment::learnMoreUrl(), QStringLiteral("workflow.html"));
}

int MainWindow::skeldirButtonWidth(int textWidth)
{
    return std::max(100, textWidth + 20);
}

void MainWindow::updateSkeldirButton()
{
    QPushButton *button = ui->skeldirButton;
    QString text = button->text();
    if (m_launchOptions->companionMode) {
        button->setProperty("greyBackground", true);
        if (m_launchOptions->companionInstalled) {
            text = tr("Open Skeldir Processor");
        } else {
            text = tr("About Skeldir Processing");
            button->setToolTip(tr("Click to Learn more about Skeldir Processing"));
        }
    }
    // Measured in the style sheet's font; the button's own font stays.
    QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/OpenSans-Regular.ttf"));
    const QFont font = QFontDatabase().font(QStringLiteral("Open Sans"), QStringLiteral("normal"), 13);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    button->setText(text);
    button->setVisible(m_launchOptions->companionMode);
    button->setFixedSize(skeldirButtonWidth(textWidth), 18);
}

void MainWindow::on_skeldirButton_clicked()
{
    if (!m_launchOptions->companionMode)
        return;
    if (!m_launchOptions->companionInstalled) {
        const QString site = Environment::helpAddress();
        HelpPage::open(this,
                       QSettings()
                           .value(QLatin1String(kBatchProductPageKey),
                                  site.isEmpty() ? QString() : site + QStringLiteral("/skeldir-processor"))
                           .toString());
        return;
    }
    const QString program = Environment::companionExecutablePath(QLatin1String(kBatchProduct)) +
                            QLatin1Char('/') + QLatin1String(kBatchProduct);
    const QFileInfo info(program);
    // Started directly, never through a shell, and only a program file.
    if (!info.isFile() || !info.isExecutable()) {
        qWarning().noquote() << "Not launching" << program << "(not an executable file)";
        return;
    }
    qDebug().noquote() << "launching" << program;
    // Detached: the batch product outlives the application.
    if (!QProcess::startDetached(program, {}))
        qWarning().noquote() << "Could not launch" << program;
}
