#pragma once

// Helpers shared by the tests of the two RAW panels: finding a control by
// name, what a control shows as text, and comparing two RAW records field by
// field over the record's own field table.

#include "model/params/vekrawparams.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QWidget>

template <class T> T *rawChild(QWidget *panel, const char *name)
{
    T *found = panel->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// "name=text" for each control: a spin box's text, a slider's position, a
// combo box's entry, a label's or button's text.
inline QString shownBy(QWidget *panel, const QString &name)
{
    QWidget *widget = panel->findChild<QWidget *>(name);
    if (!widget)
        return QStringLiteral("<no %1>").arg(name);
    QString text;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
        text = spin->text();
    else if (auto *slider = qobject_cast<QSlider *>(widget))
        text = QString::number(slider->value());
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        text = combo->currentText();
    else
        text = widget->property("text").toString();
    return name + QLatin1Char('=') + text;
}

inline QStringList shownBy(QWidget *panel, const QStringList &expected)
{
    QStringList shown;
    for (const QString &entry : expected)
        shown << shownBy(panel, entry.section(QLatin1Char('='), 0, 0));
    return shown;
}

// The names of the fields whose values differ, every field compared exactly
// (unlike rawParamsEqual, which skips what a develop ignores).
inline QStringList rawFieldsDiffering(const VEKRAWParams &a, const VEKRAWParams &b)
{
    QStringList names;
#define RAW_FIELD_DIFFERS(name, type, appDefault, wrapperDefault, compare, range)                            \
    if (!(a.name == b.name))                                                                                 \
        names << QStringLiteral(#name);
    VEKRAWPARAMS_FIELDS(RAW_FIELD_DIFFERS)
#undef RAW_FIELD_DIFFERS
    return names;
}

// A record whose every field differs from both default sets, so a field that
// a panel writes by mistake shows.
inline VEKRAWParams unusualRawParams()
{
    VEKRAWParams p;
    p.valid = true;
    p.lensCorrection = false;
    p.blacks = 0.3;
    p.exposureOn = true;
    p.exposure = 0.8f;
    p.highlightsOn = true;
    p.highlights = 33;
    p.highlightRange = 40;
    p.fillLightOn = true;
    p.fillLight = 0.7;
    p.fillRange = 0.5;
    p.contrast = 7;
    p.sharpen = 5;
    p.whiteBalanceOn = true;
    p.whiteBalanceMode = VEKRAWParams::kTintAndTemperature;
    p.profile = 2;
    p.customWhiteBalance = {11, 22};
    p.tint = 12;
    p.temperature = 4800;
    p.outputDepth = 1;
    p.previewDevelop = true;
    return p;
}
