#pragma once

#include "platform/imaging/saveimageoptions.h"

#include <QString>

// The output settings handed unchanged to the platform's save: resize switch,
// resize mode, JPEG quality, colour space. One record with the platform's.
using SaveOutputSettings = SaveImageOptions;

// The save dialog's choices: where corrected photos go, how they are named,
// their file type and colour space, what happens when a file of that name
// exists, and the output settings.
struct SaveDialogOptions {
    int saveLocationOption = 0;   // 0 each source's folder, 1 customSaveLocation
    bool subFolder = false;       // into subfolderName inside the location
    int presetFileNameOption = 0; // 0 <Filename>_Lumetta, 1 <Custom><counter>, 2 <Filename><Custom>
    int overwriteMode = 0;        // 0 replace, 1 keep both, 2 ask (the collision dialog)
    int saveTypeOption = 0; // 0 JPEG, 1 TIFF 8, 2 TIFF 16, 3 RAW to TIFF 8, 4 RAW to TIFF 16 (others JPEG)
    int saveColorSpaceOption = 0; // 0 sRGB, 1 ProPhoto, 2 Adobe RGB, 3..5 the source's, else those
    QString customSaveLocation;
    QString subfolderName;
    QString customName;
    // Colour space 0 like saveColorSpaceOption; the quality the dialog always sets.
    SaveOutputSettings outputSettings = {0, 0, 0.93f, SaveImageOptions::Srgb};
};
