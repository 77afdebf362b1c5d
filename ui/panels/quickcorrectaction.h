#pragma once

#include <QMetaType>

struct VEKParams;

// The five values a quick-correct button steps.
enum QuickCorrectAction {
    QuickCorrectStrength = 0, // overall strength, 0..200
    QuickCorrectExposure = 1, // exposure strength, -100..150
    QuickCorrectRed = 2,      // iDeltaR
    QuickCorrectGreen = 3,    // iDeltaG
    QuickCorrectBlue = 4,     // iDeltaB
};
Q_DECLARE_METATYPE(QuickCorrectAction)

// The limits of the quick exposure.
constexpr int kQuickExposureMin = -100;
constexpr int kQuickExposureMax = 150;

// The exposure the quick steps change, as the E button shows it and as a step
// counts from: while exposureOn, the automatic strength (when ASSOn is set and
// autoValid) or else strength; with the exposure off, a negative quick
// exposure lives in the finishing exposure, so iFinishExposure while
// bFinishExposure is on; else 0. Limited to -100..150.
int quickExposureValue(const VEKParams &params, bool autoValid, int autoStrength);
