/*
 * Passes values down to the two strength boxes of the form and their changes up as its own
 * signals, keeping no copy of either value.
 */
#include "ui/mainwindow/floatingwidget.h"

#include "ui_floatingwidget.h"

namespace
{
constexpr int kRowHeight = 44;
}

FloatingWidget::FloatingWidget(QWidget *parent) : QWidget(parent), ui(new Ui::FloatingWidget)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FloatingWidget"));
    ui->setupUi(this);
    connect(ui->uberStrength, &StrengthWidget::valueChanged, this, &FloatingWidget::uberChanged);
    connect(ui->looksStrength, &StrengthWidget::valueChanged, this, &FloatingWidget::looksChanged);
    ui->looksStrength->setCaptionText(QStringLiteral("LOOKs"));
    // The looks row starts hidden and appears only through showLooks(true).
    ui->looksStrength->hide();
}

// Needs the complete form class, which only this source file includes.
FloatingWidget::~FloatingWidget() = default;

void FloatingWidget::setUberValue(int value)
{
    ui->uberStrength->setValue(value);
}

void FloatingWidget::setLooksValue(int value)
{
    ui->looksStrength->setValue(value);
}

void FloatingWidget::setLooksDefaultValue(int value)
{
    ui->looksStrength->setDefaultValue(value);
}

void FloatingWidget::showLooks(bool show)
{
    ui->looksStrength->setVisible(show);
    // Hiding the box does not by itself give the widget the one-row height, so it is set here.
    resize(width(), show ? 2 * kRowHeight : kRowHeight);
}
