#pragma once

// Our conversion between a colour temperature with tint and the per-channel
// gains of a camera. The illuminant's chromaticity comes from the Planckian
// locus (Kim et al.'s cubic fit, 1667 K to 25000 K); the camera sees it through
// its XYZ-to-camera matrix; the gains make that response neutral. Tint scales
// the green gain: positive values take green away (towards magenta).
namespace WhiteBalance
{

// xy chromaticity of a black body at `kelvin` (clamped to 1667..25000).
void planckianXy(double kelvin, double *x, double *y);

// Gains (red, green, blue; green normalised to 1) that neutralise a light of
// `kelvin` and `tint` for a camera with the given XYZ-to-camera matrix.
void gainsFor(double kelvin, int tint, const float xyzToCamera[3][3], double gains[3]);

// The temperature and tint whose gains come closest to `gains`.
void estimate(const double gains[3], const float xyzToCamera[3][3], int *kelvin, int *tint);

} // namespace WhiteBalance
