#pragma once
// The engine's two whole-image operations, both judging the photo by its
// largest face: pass A (core operation 6) corrects tone and colour of the whole
// photo in place, weighted toward the first face; pass B (core operation 7)
// only measures and scores the photo's tone and colour from 1 to 5.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// Tone strength values[0] (0..255, 0 leaves the tone) and colour strength
// values[1] (halved before use, 0 or 1 leave the colour); the options are read,
// never written. 0; 97 both strengths 0 or no face with an area; -4 arguments,
// face ids or boxes; -6 format; -3; a failure of a measuring step or of the
// worker threads. On any answer but 0 the image is as it came.
SFBResult BFB_ImagePassA(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                         BFBPassOptions *options);
// Two scores from 1 to 5 into values[0] (tone range) and values[1] (colour
// balance), written only with 0. 97 no face with an area or nothing to measure;
// -4 arguments, equal ids or boxes; -6; -3; a measuring step's failure.
SFBResult BFB_ImagePassB(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                         uint8_t *values);

// ---- Shared by both passes ---------------------------------------------------------------

// The image has a size, a format and a plane with data and stride.
bool BFB_PassImageUsable(const SFBImage *image);
// Index of the face with the largest area (the first on ties); -1 when every
// area is 0.
int32_t BFB_PassLargestFace(const BFBFace *faces, int32_t count);
// Clears bit 0 of x and width (4:2:2) or of all four values (4:2:0).
void BFB_PassEvenBox(BFBRect *box, SFBPixelFormat format);
// Pass A's face sample box: the face inset by a quarter of its larger side
// (an eighth on each side), made even for the format.
BFBRect BFB_PassCentralBox(const BFBRect &face, SFBPixelFormat format);
// Pass B's measuring box: the face inset by half its larger side (a quarter on
// each side), made even for the format when `even`.
BFBRect BFB_PassMeasureBox(const BFBRect &face, SFBPixelFormat format, bool even);

// Pass A's face mask: a grey image of the image reduced by the power of two
// that brings its longer side near 640 (full size below 960), 255 over the
// first face's box grown by an eighth of its larger side on every side, then
// softened by three box blurs. 0; the allocation's or the blur's code (no mask).
SFBResult BFB_PassFaceMask(BFBCore *core, const SFBImage *image, const BFBRect *first, SFBImage *mask);

// Row jobs of pass A over an image of height rows whose mask has the
// image's width / maskWidth reduction: job boundaries on the mask's blocks
// (even rows wherever rows share chroma), about 100 rows a job, the last job
// not a sliver. count() jobs; job(j) its rows [first, end).
class BFBPassRows
{
  public:
    BFBPassRows(int32_t width, int32_t height, int32_t maskWidth, bool evenRows);
    int32_t count() const;
    void job(int32_t j, int32_t *first, int32_t *end) const;

  private:
    int32_t align(int64_t v) const;
    int32_t m_height, m_rows, m_shift, m_full;
};
