#pragma once

#include <QDialog>

#include <memory>

class QDoubleValidator;

namespace Ui
{
class CropCustomAspectRatioDialog;
}

// Asks for a width-to-height ratio as two numbers; OK is enabled only for two
// positive numbers whose quotient lies in 0.01..999.9. The numbers are read in
// the validator's locale, so "1,5" in German is one and a half.
class CropCustomAspectRatioDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit CropCustomAspectRatioDialog(QWidget *parent = nullptr);
    ~CropCustomAspectRatioDialog() override;

    // Width over height; 1 when either field does not read as a number.
    double aspectRatio() const;

  private slots:
    void updateOkButton();

  private:
    bool readNumbers(double &width, double &height) const;

    std::unique_ptr<Ui::CropCustomAspectRatioDialog> ui;
    QDoubleValidator *m_validator = nullptr;
};
