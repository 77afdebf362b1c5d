#ifndef LUMETTA_BENCH_ENGINEQUALITY_READINGS_H
#define LUMETTA_BENCH_ENGINEQUALITY_READINGS_H

// Every reading of the light the engine's analysis takes, and a few more
// candidates, printed as one line per photo and damage for study offline:
// how each reading follows a known cast and how far the scene's own colour
// pulls it.

#include <string>

namespace lumetta::bench
{

// Prints "READ <photo> <case> true=a,b name=a,b ..." for an 8-bit RGB photo
// (R G B, tightly packed) whose true cast on a mid grey is trueA, trueB, then
// "CHAIN <photo> <case> ..." with the cast after each step of the analysis
// (a,b/support/gain share) and what the default plan removes of it.
void printReadings(const std::string &photo, const std::string &kind, const unsigned char *rgb, int width,
                   int height, double trueA, double trueB);

} // namespace lumetta::bench

#endif
