#pragma once

#include <QString>

// The user-interface language presets look their names up by. Start-up sets it
// once from the user's chosen locale (setPresetUiLanguage) before any preset is
// read; until then it is the language of the default locale ("en" when that
// has none).
QString presetUiLanguage();
void setPresetUiLanguage(const QString &language);
