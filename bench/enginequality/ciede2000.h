#ifndef LUMETTA_BENCH_ENGINEQUALITY_CIEDE2000_H
#define LUMETTA_BENCH_ENGINEQUALITY_CIEDE2000_H

// CIEDE2000 colour difference (kL = kC = kH = 1) and the sRGB to L*a*b*
// conversion the quality benchmark measures with.

namespace lumetta::bench
{

struct LabColour {
    double L, a, b;
};

LabColour srgb8ToLab(int r, int g, int b);
void labToSrgb(const LabColour &lab, double &r, double &g, double &b); // encoded 0..1, unclipped
double ciede2000(const LabColour &x, const LabColour &y);

} // namespace lumetta::bench

#endif
