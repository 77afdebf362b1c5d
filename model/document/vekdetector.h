#pragma once

// What processing found out about a photo, filled by the platform's process
// operation. A new record is all zero.
struct VEKDetector {
    bool processed = false;
    bool noiseDetected = false;
    bool abnormalTintDetected = false;
    bool autoStrengthAvailable = false; // autoStrength is valid
    int autoStrength = 0;               // chosen by automatic strength selection

    void reset() { *this = VEKDetector(); }
};
static_assert(sizeof(VEKDetector) == 8, "the detection record is 8 bytes");
