/*
 * Fills the generated form with the caller's name and version and then, if the options ask for it,
 * restyles the same widgets with the partner's look. The options are read only during construction
 * and may be null, which gives the standard look.
 */
#include "ui/mainwindow/aboutdialog.h"

#include "ui/mainwindow/launchoptions.h"
#include "ui_aboutdialog.h"

#include <QIcon>
#include <QPixmap>

AboutDialog::AboutDialog(QString applicationName, QString version, LaunchOptions *options, QWidget *parent)
    : QDialog(parent), ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("About ") + applicationName);
    ui->labelTitle->setText(applicationName);
    ui->labelVersion->setText(tr("Version ") + version);
    setWindowIcon(QIcon(QStringLiteral(":/images/tessaro-icon.png")));
    if (options && options->partnerBranding)
        applyPartnerBranding(applicationName, version);
}

// Defined here because the unique_ptr needs the complete form class to delete it, and the header
// only declares that class.
AboutDialog::~AboutDialog() = default;

// Runs last in the constructor, since it needs the widgets from setupUi and replaces the icon and
// title set before it.
void AboutDialog::applyPartnerBranding(const QString &applicationName, const QString &version)
{
    setWindowIcon(QIcon(QStringLiteral(":/images/Vantrel/icon-32.png")));
    // A sheet without a selector also reaches the child widgets, so the labels get the dark
    // background too; their own sheets add only font and colour.
    setStyleSheet(QStringLiteral("background-color: rgb(42,42,42);"));
    setWindowTitle(tr("About %1").arg(applicationName));
    const QString versionStyle = QStringLiteral("font-size: 14px;color:rgba(180,180,180,255);");
    ui->labelVersion->setStyleSheet(versionStyle);
    ui->labelVersion->move(20, 40);
    ui->labelVersion->setText(tr("Version ") + version);
    ui->labelTitle->setStyleSheet(QStringLiteral("font-size: 36px; color:rgba(102,178,199,255);"));
    ui->labelTitle->setText(applicationName);
    ui->label_4->setStyleSheet(QStringLiteral("font-size: 20px; color:rgba(102,178,199,255);"));
    ui->label->setStyleSheet(versionStyle);
    ui->label_3->setPixmap(QPixmap(QStringLiteral(":/images/Vantrel/logo-128.png")));
    ui->label_2->setPixmap(QPixmap(QStringLiteral(":/images/Vantrel/facekit-logo-whitetext.png")));
}
