#pragma once

#include <QString>

// The user-interface language the presets look names up by: the language part
// of the default locale's BCP-47 name ("en" when nothing is left). Start-up makes
// the user's chosen locale the default one before any preset is read.
QString presetUiLanguage();
