/*
 * Moves one number between a parameter block and a row's slider and spin box, converting between
 * stored and shown units by the field's table entry. The constructor sets up the controls from
 * that entry; afterwards shownValue and show carry a value to them, and value and write carry it
 * back.
 */
#include "ui/panels/fieldbinding.h"

#include "model/params/staticdefaults.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <cmath>

FieldBinding::FieldBinding(const char *fieldName, SliderWrapper *slider, SpinBoxWrapper *spin, QWidget *label,
                           int shownOffset)
    : m_field(vekParamsField(fieldName)), m_slider(slider), m_spin(spin), m_shownOffset(shownOffset)
{
    if (!m_field || !m_field->range.ranged)
        qFatal("FieldBinding: no ranged field \"%s\" in the parameter table", fieldName);
    // Rounded, not just cast: a limit held as 99.9999 would otherwise become 99.
    const int lo = static_cast<int>(std::lround(m_field->range.shownLo));
    const int hi = static_cast<int>(std::lround(m_field->range.shownHi));
    if (m_slider) {
        m_slider->setRange(lo, hi);
        m_slider->setDefaultValue(defaultShown());
    }
    if (m_spin)
        m_spin->setRange(lo, hi);
    if (label && m_field->label) {
        const QString text = QCoreApplication::translate("VEKParams", m_field->label);
        if (auto *button = qobject_cast<QAbstractButton *>(label))
            button->setText(text);
        else if (auto *textLabel = qobject_cast<QLabel *>(label))
            textLabel->setText(text);
    }
}

int FieldBinding::shownValue(const VEKParams &params) const
{
    return vekShownValue(*m_field, vekFieldNumber(params, *m_field)) + m_shownOffset;
}

void FieldBinding::show(int shown) const
{
    if (m_slider)
        m_slider->setValue(shown);
    if (m_spin)
        m_spin->setValue(shown);
}

void FieldBinding::write(VEKParams &params) const
{
    // Takes the offset off before converting, the mirror of shownValue: with an offset of 1, a
    // control showing 5 is converted back from 4.
    setVekFieldNumber(params, *m_field, vekStoredValue(*m_field, value() - m_shownOffset));
}

int FieldBinding::value() const
{
    // The spin box wins where both exist; without one the slider is read unchecked, so a binding
    // needs at least one of them.
    return m_spin ? m_spin->value() : m_slider->value();
}

int FieldBinding::defaultShown() const
{
    return shownValue(defaultCorrectionParams());
}
