#ifndef LUMETTA_PLUGINS_ENGINE_CASTSHIFTTABLE_H
#define LUMETTA_PLUGINS_ENGINE_CASTSHIFTTABLE_H

// The part of a cast that was added on top of the light (a haze, a filter,
// a scanner's offset) is the same a*b* on every tone. It is undone where it
// was made: each encoded colour goes to L*a*b*, loses the shift, and comes
// back. The a*b* a given change of encoded R, G, B makes depends on the
// colour, so one offset per channel undoes it only on greys of middle
// lightness. Black and white stay: near black no more is taken off than a
// colour shows along the shift, and the shift fades out toward white.
//
// Built once per apply as a table over the encoded RGB cube and read with
// tetrahedral interpolation in the row pass, so a pixel costs four table
// reads instead of two colour conversions.

#include <vector>

namespace lumetta::engine
{

class CastShiftTable
{
  public:
    // Nodes per side of the cube.
    static constexpr int kSide = 33;

    CastShiftTable() = default; // empty: nothing to remove
    // A table removing the shift (a, b), built on up to threads threads.
    CastShiftTable(float a, float b, int threads);

    bool empty() const { return nodes_.empty(); }

    // Encoded r, g, b (0..1) of one colour with the shift (a, b) removed
    // exactly, without the table.
    static void removeShift(float a, float b, float &r, float &g, float &bl);

    // The shift removed from a row of encoded levels, in place; the result
    // in linear light.
    void applyRow(float *r, float *g, float *b, int w) const;

  private:
    std::vector<float> nodes_; // linear R, G, B, unused per node; blue fastest, then green, then red
};

} // namespace lumetta::engine

#endif
