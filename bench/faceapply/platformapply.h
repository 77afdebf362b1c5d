#pragma once

// The platform's face retouching on a whole 24 MP photo, as a photo's opening
// and the apply pipeline run it: the faces found and analysed from the RGB
// photo, then one face feature (lipstick at 100) on the face's region and Full
// Body smoothing and toning on the whole photo, each from RGB to RGB.
// Targets: analysis 500 ms, a face feature 150 ms, Full Body 300 ms. Each
// case also prints a digest of its result, so two builds that should give the
// same pixels can be compared; ONLY=text in the environment runs only the
// cases whose name holds it.
int runPlatformApply(int repeats);
