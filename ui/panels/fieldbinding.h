#pragma once

#include "model/params/vekparams.h"

class QSpinBox;
class QWidget;
class SliderWrapper;
class SpinBoxWrapper;

// A panel row's slider and spin box bound to one field of the parameter block
// by its name in the field table: the table gives the controls their range,
// the slider its double-click default (from the default block) and the row's
// label its text; show and write convert between the stored value and what
// the controls show. A name the table does not know stops the program at
// construction: it is a mistake in the panel, not in any photo.
class FieldBinding
{
  public:
    FieldBinding(const char *fieldName, SliderWrapper *slider, SpinBoxWrapper *spin,
                 QWidget *label = nullptr);

    const VekFieldInfo &field() const { return *m_field; }

    // The stored value as the controls show it.
    int shownValue(const VEKParams &params) const;
    // Sets slider and spin box quietly.
    void show(int shown) const;
    void show(const VEKParams &params) const { show(shownValue(params)); }
    // Writes the spin box's value back in the field's own units.
    void write(VEKParams &params) const;
    int value() const;
    // The shown value of the field in the default block.
    int defaultShown() const;

  private:
    const VekFieldInfo *m_field;
    SliderWrapper *m_slider;
    SpinBoxWrapper *m_spin;
};
