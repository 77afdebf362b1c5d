#pragma once

// Crops to look at of a real portrait without annotations, for
// bench_faceplacement: each eye feature and teeth whitening at 100 (teeth also
// at their default 50) on the first face the face kit finds.

#include <QString>

// The photo at `path` scaled so its longer side is `side` pixels (0: as it is),
// its faces found and analysed as a photo's opening does; before and after of
// both eyes and of the mouth, enlarged, into FOLDER/NAME-FEATURE.png.
// Prints how much each eye feature darkens the lid band round the kit's eye
// outlines. False when the photo cannot be read or holds no face.
bool savePortraitShots(const QString &path, int side, const QString &folder, const QString &name);
