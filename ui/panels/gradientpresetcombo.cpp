/*
 * Fills the graduated filter's preset list and translates between its names and the parameters by
 * way of the built-in presets. Entries of gradient kind 1 come first, then a separator, then kind
 * 2; other kinds are left out. Three radial and two linear entries put the separator in row 3 and
 * the linear ones in rows 4 and 5.
 */
#include "ui/panels/gradientpresetcombo.h"

#include "model/presets/vignettepreset.h"
#include "ui/panels/separatorfixcomboboxdelegate.h"

#include <QComboBox>
#include <QListView>

void fillGradientPresetCombo(QComboBox *combo, QObject *delegateParent)
{
    QStringList radial, linear;
    for (const VignettePreset &preset : vignettePresets()) {
        const int kind = preset.gradientKind();
        if (kind == 1)
            radial.append(preset.name);
        else if (kind == 2)
            linear.append(preset.name);
    }
    combo->setItemDelegate(new SeparatorFixComboBoxDelegate(delegateParent, combo));
    if (auto *list = qobject_cast<QListView *>(combo->view()))
        list->setSpacing(1);
    combo->addItems(radial);
    combo->insertSeparator(combo->count());
    combo->addItems(linear);
    // Filling an empty combo selects its first row, which would name a preset nobody chose.
    combo->setCurrentIndex(-1);
}

void selectMatchingGradientPreset(QComboBox *combo, const QVEKParams &params)
{
    const VignettePreset *match = findVignettePreset(vignettePresets(), params);
    // findText gives -1 for a match that is not listed, so the selection is cleared then too.
    combo->setCurrentIndex(match ? combo->findText(match->name, Qt::MatchExactly | Qt::MatchCaseSensitive)
                                 : -1);
}

bool applyGradientPreset(QVEKParams &params, const QString &name)
{
    return applyVignettePreset(vignettePresets(), params, name);
}
