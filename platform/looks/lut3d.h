#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

// A 3D colour lookup table: size N entries per axis, each entry the output red,
// green and blue (nominally 0..1) for the input (r, g, b) / (N - 1). Read-only once
// loaded, so every apply of a platform object may share one.
struct Lut3D {
    // Ordinary looks come as 17, 33 or 65 points per axis.
    static constexpr int kMaxSize = 65;
    static constexpr int kMinSize = 2;

    QByteArray path;         // UTF-8 path of the file it was read from
    int size = 0;            // 0 while empty
    std::vector<float> grid; // size^3 x 3 floats, [red][green][blue] with blue fastest

    bool isEmpty() const { return size == 0; }
    // Resizes to n entries per axis (contents undefined until filled).
    void resize(int n);
    float *entry(int r, int g, int b) { return &grid[((size_t(r) * size + g) * size + b) * 3]; }
    const float *entry(int r, int g, int b) const { return &grid[((size_t(r) * size + g) * size + b) * 3]; }
};

enum class LutInterpolation { Nearest = 0, Trilinear = 1, Tetrahedral = 2 };

// Pixels as the apply sees them.
struct LutImage {
    uint8_t *pixels = nullptr;
    size_t stride = 0; // bytes
    int width = 0;
    int height = 0;
    int bitsPerSample = 8; // 8 or 16
    bool bgr = true;       // B, G, R in memory
    bool alpha = false;    // a fourth channel follows, left unchanged
};

// Sets the size and fills the table with the identity.
void identityLut3D(Lut3D &lut, int n);

// Transforms the image in place. Strength 0 (or below), a null or empty LUT leave
// the image untouched; 100 gives the table's output; above 100 the table is applied
// a second time for the part beyond 100 (capped at 200). Rows are split over
// threads; the LUT is only read.
void applyLut3D(const Lut3D *lut, const LutImage &image, LutInterpolation interpolation, int strength);

// Whether applyLut3D may use the processor's vector units where it has them
// (on by default); off, every pixel takes the scalar path. For comparing the two.
void useLutVectorUnits(bool use);

// Folds `source` at `strength` into `destination` so that applying the result
// equals applying the destination and then the source. A null source or a strength
// of 0 succeeds without change; an empty destination first becomes the identity of
// the source's size; sizes that differ fail (the caller then applies the LUTs one
// by one) and leave the destination unchanged.
bool composeLut3D(Lut3D &destination, const Lut3D *source, int strength);

// The LUT's output at the point p (each coordinate 0..1), interpolated.
void sampleLut3D(const Lut3D &lut, const float p[3], LutInterpolation interpolation, float out[3]);
