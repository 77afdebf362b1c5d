/*
 * Makes embedded preset data reachable through Qt resource paths.
 */
#include "resources/presetresources.h"

#include <QtGlobal>

void registerPresetResources()
{
    Q_INIT_RESOURCE(presets);
    Q_INIT_RESOURCE(preseticons);
}
