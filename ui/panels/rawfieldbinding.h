#pragma once

#include "model/params/vekrawparams.h"

class QAbstractSpinBox;
class QDoubleSpinBox;
class QSpinBox;
class SliderWrapper;

// A RAW editor row's slider and spin box bound to one field of the RAW
// development record by its name in the field table: the table gives the spin
// box its range in the field's own units, the slider its range in steps
// (hundredths of EV for exposure) and its double-click default from the
// application's default record. The spin box is the source of every number
// written; the slider follows it. A name the table does not know, or a field
// without a range, stops the program at construction: it is a mistake in the
// panel, not in any photo.
class RawFieldBinding
{
  public:
    RawFieldBinding(const char *fieldName, SliderWrapper *slider, QSpinBox *spin);
    RawFieldBinding(const char *fieldName, SliderWrapper *slider, QDoubleSpinBox *spin);

    // The spin box's value for a slider position, and the slider position for
    // a value (rounded to the nearest step).
    double valueAt(int position) const { return m_field->range.storedValue(position); }
    int positionOf(double value) const { return m_field->range.shownValue(value); }

    // Shows a value in both controls without a signal of either; the slider
    // stands where the spin box's rounded value puts it.
    void show(double value) const;
    void show(const VEKRAWParams &params) const { show(m_field->number(params)); }
    // Sets the slider without a signal to where the spin box stands.
    void followSpin() const;
    // Writes the spin box's value into the field.
    void write(VEKRAWParams &params) const;
    double value() const;

  private:
    RawFieldBinding(const char *fieldName, SliderWrapper *slider, QAbstractSpinBox *spin);

    const VekRawFieldInfo *m_field;
    SliderWrapper *m_slider;
    QSpinBox *m_intSpin = nullptr;
    QDoubleSpinBox *m_doubleSpin = nullptr;
};
