#pragma once

#include <QString>

class QComboBox;
class QObject;
class QVEKParams;

// The graduated filter's preset combo box: the built-in radial vignettes, a
// separator, the built-in linear gradients; no row selected.
void fillGradientPresetCombo(QComboBox *combo, QObject *delegateParent);

// Selects the row of the first built-in entry that reproduces params (the
// masks' blend aside), or no row.
void selectMatchingGradientPreset(QComboBox *combo, const QVEKParams &params);

// Applies the built-in entry of that name; false and params untouched when
// no entry has it.
bool applyGradientPreset(QVEKParams &params, const QString &name);
