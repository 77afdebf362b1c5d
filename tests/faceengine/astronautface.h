#pragma once
// The astronaut photo's face as the kit would report it: box, roll and eye
// centres read off the photo's landmarks (tests/data/photos/astronaut.png, 512 x 512).

#include "faceengine/sfbengine.h"

inline SFBFaceRecord astronautFace()
{
    SFBFaceRecord f{};
    f.id = 1;
    f.x = 172;
    f.y = 68;
    f.width = 106;
    f.height = 118;
    f.leftEyeX = 203;
    f.leftEyeY = 102;
    f.rightEyeX = 247;
    f.rightEyeY = 102;
    return f;
}
