/*
 * Finds the check box, slider and spin box of each finishing adjustment in a form by object name
 * and binds them to their parameter fields. The table below drives the search and sets the order
 * of the rows returned; the form must be set up before it is searched.
 */
#include "ui/panels/finishingtonerows.h"

#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QCheckBox>

namespace
{

struct RowName {
    const char *stem;
    const char *field;
    bool VEKParams::*onField;
};

// The stem follows the form's object names and may differ from the field's: colorVibrance goes
// with iFinishVibrancy.
const RowName kRows[] = {
    {"colorTemp", "iFinishTemp", &VEKParams::bFinishTemp},
    {"tint", "iFinishTint", &VEKParams::bFinishTint},
    {"exposure", "iFinishExposure", &VEKParams::bFinishExposure},
    {"contrast", "iFinishContrast", &VEKParams::bFinishContrast},
    {"highlights", "iFinishHighlights", &VEKParams::bFinishHighlights},
    {"shadows", "iFinishShadows", &VEKParams::bFinishShadows},
    {"whites", "iFinishWhites", &VEKParams::bFinishWhites},
    {"blacks", "iFinishBlacks", &VEKParams::bFinishBlacks},
    {"colorVibrance", "iFinishVibrancy", &VEKParams::bFinishVibrancy},
    {"saturation", "iFinishSaturation", &VEKParams::bFinishSaturation},
};

// The type must match as well as the name: a plain slider called tintSlider is not found as a
// SliderWrapper, and the program stops.
template <class T> T *child(QWidget *form, const char *stem, const char *suffix)
{
    T *found = form->findChild<T *>(QLatin1String(stem) + QLatin1String(suffix));
    if (!found)
        qFatal("the form has no %s%s", stem, suffix);
    return found;
}

} // namespace

std::vector<FinishingToneRow> finishingToneRows(QWidget *form)
{
    std::vector<FinishingToneRow> rows;
    for (const RowName &name : kRows) {
        auto *check = child<QCheckBox>(form, name.stem, "Checkbox");
        // The check box also serves as the binding's label, so it takes its text from the field
        // table when that has one.
        rows.push_back({check,
                        {name.field, child<SliderWrapper>(form, name.stem, "Slider"),
                         child<SpinBoxWrapper>(form, name.stem, "SpinBox"), check},
                        name.onField});
    }
    return rows;
}
