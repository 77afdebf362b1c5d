/*
 * Turns two typed numbers into one aspect ratio and keeps OK in step with them. Each text change
 * runs the same check, which tests both texts with the shared validator and then the range of
 * their quotient. The caller gets that quotient from aspectRatio(), which parses the fields
 * afresh.
 */
#include "ui/display/cropcustomaspectratiodialog.h"

#include "base/sharedconstants.h"

#include "ui_cropcustomaspectratiodialog.h"

#include <QDoubleValidator>
#include <QPushButton>

CropCustomAspectRatioDialog::CropCustomAspectRatioDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::CropCustomAspectRatioDialog>())
{
    ui->setupUi(this);
    m_validator = new QDoubleValidator(0.00001, SharedConstants::kAspectRatioUpperBound, 5, this);
    ui->aspectRatioWidthLineEdit->setValidator(m_validator);
    ui->aspectRatioHeightLineEdit->setValidator(m_validator);
    connect(ui->aspectRatioWidthLineEdit, &QLineEdit::textChanged, this,
            &CropCustomAspectRatioDialog::updateOkButton);
    connect(ui->aspectRatioHeightLineEdit, &QLineEdit::textChanged, this,
            &CropCustomAspectRatioDialog::updateOkButton);
    // textChanged has not fired for the initial texts, so the button needs this first check.
    updateOkButton();
}

CropCustomAspectRatioDialog::~CropCustomAspectRatioDialog() = default;

bool CropCustomAspectRatioDialog::readNumbers(double &width, double &height) const
{
    // The validator judged the texts in its locale; they are read in it too.
    const QLocale locale = m_validator->locale();
    bool widthOk = false, heightOk = false;
    width = locale.toDouble(ui->aspectRatioWidthLineEdit->text(), &widthOk);
    height = locale.toDouble(ui->aspectRatioHeightLineEdit->text(), &heightOk);
    // Refusing a zero height here protects both divisions that follow a successful read.
    return widthOk && heightOk && height != 0.0;
}

double CropCustomAspectRatioDialog::aspectRatio() const
{
    double width = 0.0, height = 0.0;
    return readNumbers(width, height) ? width / height : 1.0;
}

void CropCustomAspectRatioDialog::updateOkButton()
{
    QString widthText = ui->aspectRatioWidthLineEdit->text();
    QString heightText = ui->aspectRatioHeightLineEdit->text();
    int pos = 0;
    bool valid = m_validator->validate(widthText, pos) == QValidator::Acceptable &&
                 m_validator->validate(heightText, pos) == QValidator::Acceptable;
    double width = 0.0, height = 0.0;
    if (valid && readNumbers(width, height)) {
        const double ratio = width / height;
        // The quotient has its own limits: 0.001 over 1 gives 0.001 and leaves OK disabled, even
        // when the validator accepts both numbers.
        valid = ratio >= 0.01 && ratio <= 999.9;
    } else {
        valid = false;
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(valid);
}
