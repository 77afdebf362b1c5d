/*
 * Moves one number between a RAW record field, a spin box and a slider. A shown value goes into
 * the spin box first and is read back from it to place the slider, and writing reads the spin box
 * again. Both public constructors run the private one, which finds the field and sets up the
 * slider, before they add their spin box.
 */
#include "ui/panels/rawfieldbinding.h"

#include "ui/panels/sliderwrapper.h"

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

RawFieldBinding::RawFieldBinding(const char *fieldName, SliderWrapper *slider, QAbstractSpinBox *)
    : m_field(vekRawParamsField(fieldName)), m_slider(slider)
{
    // qFatal ends the program, so later uses of m_field need no null check.
    if (!m_field || !m_field->range.ranged)
        qFatal("RawFieldBinding: no ranged field \"%s\" in the RAW parameter table", fieldName);
    const VekRange &range = m_field->range;
    m_slider->setRange(int(std::lround(range.shownLo)), int(std::lround(range.shownHi)));
    m_slider->setDefaultValue(positionOf(m_field->number(*makeDefaultRawParams())));
}

// The cast selects the private constructor; without it the call would match this constructor again
// and delegate to itself.
RawFieldBinding::RawFieldBinding(const char *fieldName, SliderWrapper *slider, QSpinBox *spin)
    : RawFieldBinding(fieldName, slider, static_cast<QAbstractSpinBox *>(spin))
{
    m_intSpin = spin;
    m_intSpin->setRange(int(std::lround(m_field->range.lo)), int(std::lround(m_field->range.hi)));
}

RawFieldBinding::RawFieldBinding(const char *fieldName, SliderWrapper *slider, QDoubleSpinBox *spin)
    : RawFieldBinding(fieldName, slider, static_cast<QAbstractSpinBox *>(spin))
{
    m_doubleSpin = spin;
    m_doubleSpin->setRange(m_field->range.lo, m_field->range.hi);
}

void RawFieldBinding::show(double value) const
{
    // Each public constructor sets just one of the two spin box pointers, so a null m_intSpin
    // means m_doubleSpin is there.
    if (m_intSpin) {
        const QSignalBlocker blocker(m_intSpin);
        m_intSpin->setValue(int(std::lround(value)));
    } else {
        const QSignalBlocker blocker(m_doubleSpin);
        m_doubleSpin->setValue(value);
    }
    // From what the spin box kept (its decimals, its range), so the two agree.
    followSpin();
}

void RawFieldBinding::followSpin() const
{
    // SliderWrapper::setValue blocks the slider's signals, so following cannot step the spin box
    // back.
    m_slider->setValue(positionOf(value()));
}

void RawFieldBinding::write(VEKRAWParams &params) const
{
    m_field->setNumber(params, value());
}

double RawFieldBinding::value() const
{
    return m_intSpin ? double(m_intSpin->value()) : m_doubleSpin->value();
}
