#pragma once

#include <QDialog>
#include <QString>

#include <memory>

struct LaunchOptions;

namespace Ui
{
class AboutDialog;
}

// The modal "About" box: the product logo, the application's name and
// version, the tagline and the credit for the face-retouching technology. A
// fixed 700 x 500, without a context-help button; the partner-branded look when
// the launch options ask for it.
class AboutDialog : public QDialog
{
    Q_OBJECT

  public:
    AboutDialog(QString applicationName, QString version, LaunchOptions *options, QWidget *parent = nullptr);
    ~AboutDialog() override;

  private:
    void applyPartnerBranding(const QString &applicationName, const QString &version);

    std::unique_ptr<Ui::AboutDialog> ui;
};
