#pragma once

// Registers the embedded built-in preset files (":/presets/") and preset icons
// (":/Style/preset_icons/"). They live in a static library, so start-up (and
// any test that reads them) must call this once before using those paths.
void registerPresetResources();
