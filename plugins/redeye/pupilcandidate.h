#ifndef LUMETTA_PLUGINS_REDEYE_PUPILCANDIDATE_H
#define LUMETTA_PLUGINS_REDEYE_PUPILCANDIDATE_H

// The round blobs of pupil red the search of a whole photo reads as
// candidate pupils, each judged alone: round, lit, ringed by a far less red
// iris.

#include <vector>

#include "base/pixelview.h"
#include "plugins/redeye/pupilfinder.h"
#include "plugins/redeye/redruns.h"

namespace lumetta::redeye::finder
{

// An iris ringing a pupil the flash lit is at most this share as light.
constexpr float kIrisShade = 0.7f;

inline float lumaOf(float r, float g, float b)
{
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

// A round blob of pupil red that may be a pupil: its disc (rows filled
// across, so a catchlight counts), the width and height of its bounds, its
// mean red, lead and lightness, and the lightness of the ring around it (an
// iris, if it is a pupil).
struct Candidate {
    float cx = 0, cy = 0, radius = 0;
    int width = 0, height = 0;
    float lead = 0, ratio = 0, luma = 0;
    float ringLuma = 0;
    // As tall as wide and ringed by nothing of a pupil's red: the whole of
    // a pupil an iris bounds, if it is one, never a pupil joined to a lid.
    bool bounded = false;
};

// Whether a candidate's blob stands taller than a pupil facing the lens
// could: half as tall again as it is wide (a gaze turned far enough to
// narrow a pupil that much no longer shows the flash's red).
inline bool tallerThanRound(const Candidate &c)
{
    return 2 * c.height > 3 * c.width;
}

// The candidate c narrowed to the pupil p the search in its eye found within
// it: p's middle and size, and the mean red of c's pupil red inside p.
Candidate withinPupil(const px::PixelView &v, const Candidate &c, const Pupil &p);

// Makes p the disc of `radius` about (cx, cy).
void setDisc(Pupil &p, float cx, float cy, float radius);

// Adds the round blobs of `red` that may be pupils to `found`, those of
// the kinds `o` asks for; a blob whose disc is already there once.
void addCandidates(const px::PixelView &v, redruns::RedRuns &red, float minRadius, float maxRadius,
                   const FinderOptions &o, std::vector<Candidate> &found);

} // namespace lumetta::redeye::finder

#endif
