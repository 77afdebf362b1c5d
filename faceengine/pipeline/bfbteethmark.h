#pragma once
// Where the teeth are from the face's landmarks: the pixels between the inner
// lips coloured and lit as teeth, marked on the whitening canvas and grown
// into the side and shaded teeth beside them.

#include <cstdint>
#include <utility>
#include <vector>

#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbteethcanvas.h"

// The teeth between the landmarks' inner lips (from the outer corners 32 and
// 38 along the inner points 62..64 and 67..65): the pixels coloured as teeth
// are, lighter than the lips and no redder (under warm light teeth carry
// nearly the lips' red; the redder gums and tongue and the dark gap are left
// out), the lips' colour read between the outer and the inner lips.
class BFBLandmarkTeeth
{
  public:
    // False without usable points or lips.
    bool learn(const SFBImage *image, const BFBPoint *L, uint32_t count);

    // Whether pixel (x, y) of the image lies inside the landmarks' inner lips.
    bool betweenInnerLips(int32_t x, int32_t y) const;

    // Whether pixel (x, y) of the image is a tooth's: lighter than the lips by
    // a tenth, and under nine tenths of their red or at most three quarters
    // of it for its luma (a pink light gives lit teeth nearly the lips' red,
    // the darker lips hold more of it for their light); by its light alone
    // where the lips are no redder than the skin round them.
    bool at(int32_t x, int32_t y) const;

    // Marks the teeth on the canvas (its pixels' middles read in the image);
    // how many were marked. Learns the teeth's red for their luma, their hue
    // and their row from them. A pale gum passes the tooth test: a pixel hued
    // as the lips are is marked only where it lies no higher than the teeth
    // of the teeth's own hue in its column (or in their row beyond them).
    // Where nothing between the inner lips passes, in a mouth of one colour
    // the pixels paleInColourlessLips takes are marked instead: a blurred
    // mouth's upper inner lip laid below its teeth holds only the dark gap.
    int32_t mark(BFBTeethCanvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs);

    // Grows the teeth marked on the canvas into the cells next to them, inside
    // the inner lips, lighter than the lips whatever their red: a side tooth
    // in warm light or softened into the lips carries their red, failed the
    // tooth test and was left dull beside white front teeth. The dark gap
    // and the lips themselves are no lighter than the lips; a pale gum is,
    // and is hued as the lips are: a pixel of the lips' hue is grown into only
    // where it lies no higher than the teeth of the teeth's own hue in its
    // column, or in their row where its column holds none (a side tooth in
    // warm light). A tooth
    // in the shade of a mouth's corner may be darker than the lips and was
    // left dull: it is grown into too where it holds under half the lips' red
    // for its luma (light and shade scale both, so the lips in shade keep
    // theirs) and has at least half their luma (the mouth's dark gap has less).
    // A side tooth about as light as the lips in a soft photo is blurred into
    // them and carries part of their red: it is grown into where it has nine
    // tenths of their luma and up to three quarters of their red for it, or
    // more where the teeth found carry more (a pink light): up to halfway
    // from the teeth's red to the lips'. A dim side tooth as light and as red
    // as the lips is grown into where it lies in the row of the teeth found
    // (inTheRow); so is an end tooth in the shade of the mouth's corner,
    // darker than that but clearly less red than the lips (shadedInTheRow).
    // A tooth in the shade of the mouth apart from the teeth
    // found, past the dark gap (a lower canine), touches no tooth to grow
    // from and was left dull, its column's lift behind the rest: every such
    // cell (inShade) is marked and grown from as well. On a mouth of one
    // colour it grows past the lower inner lip along the lower row
    // (paleBelowColourlessLips) and straight up past upper lips laid across
    // the upper teeth (paleAboveColourlessLips), and each row is carried on
    // along its ridge of light (carryAlongRidge).
    void grow(BFBTeethCanvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs) const;

    // Spreads the marked teeth over the teeth the landmarks' lips hide from
    // the tests above (bfbteethspread.cpp): a colour model learnt from the
    // middle half of the mark (its chroma for its light, its spread and how
    // much lighter it is than its surround) is followed from the mark over
    // the mouth's opening widened toward the outer lips, through cells that
    // fit it and are hued as the teeth rather than the lips; cells as light
    // as the mark joined to it through such cells alone are left to the fade
    // past the mark. Nothing on a mouth whose lips are no redder than its skin.
    void spread(BFBTeethCanvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs) const;

    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1; // the outer lips' box in the image

  private:
    // The row the teeth found lie along, when their columns cover a third of
    // the mouth's width or more: the line through the middles of their
    // columns (least squares) and half their columns' typical height round
    // it. A few teeth glimpsed in a mouth barely open make no row, however
    // far apart the stray pixels taken for teeth at the mouth's corners lie.
    void learnRow(const std::vector<std::pair<int32_t, int32_t>> &spans, const BFBTeethCanvas &canvas);
    // Whether pixel (x, y) continues the row of teeth found: inside the inner
    // lips, within the row, lighter than the dark gaps between teeth (two
    // thirds of the teeth's typical luma), nine tenths as light as the lips
    // at least and at most a little redder than they are for its luma. A dim
    // side tooth of a soft mouth carries the lips' colour and light, so no
    // colour rule tells it from them; lying in the row of the teeth between
    // the inner lips, it is a tooth.
    bool inTheRow(int32_t x, int32_t y) const;
    // Whether pixel (x, y), grown into from the cell whose middle is
    // (fromX, fromY), continues the row of teeth found into the shade of the
    // mouth's corner: inside the inner lips, within the row, with half the
    // lips' luma at least (the dark gap has less), at most three quarters of
    // their red for its luma (the lips in shade keep all of theirs) and no
    // lighter than the cell it grows from. A side tooth in a small, soft
    // mouth's shaded corner is darker than nine tenths of the lips and
    // carries more than half their red for its luma from the blur, so it
    // passed no other test and only the fade past the mark reached it: the
    // row's end teeth were left a fraction of the lift of the front.
    bool shadedInTheRow(int32_t x, int32_t y, int32_t fromX, int32_t fromY) const;
    // Whether pixel (x, y) is a tooth in the shade of the mouth, apart from
    // the teeth found: inside the inner lips, as light as the lips at least
    // (the dark gap is darker) and with at most half their red for its luma
    // (the tongue and the lips in shade keep theirs); a pixel hued as the
    // lips (a greyish tooth in shade can be) only where a pale gum cannot
    // lie: no higher than the teeth in its column (inColumn) or than the
    // top of their row.
    bool inShade(int32_t x, int32_t y) const;
    // A pixel in the row up to an eighth redder than the lips for its luma is
    // taken: the blur of a soft photo lends a side tooth their red.
    static constexpr int32_t kMostRowRatio = 1152;
    // Whether pixel (x, y) lies within the row's band.
    bool inBand(int32_t x, int32_t y) const { return std::abs(y - (m_rowAt0 + m_rowSlope * x)) <= m_rowHalf; }
    // Whether a chroma's hue lies nearer the lips' than the teeth found's (a
    // pale pink gum's; a neutral chroma has no hue).
    bool lipHued(int cb, int cr) const;
    // Whether a pixel lies no higher than the top of the teeth of the teeth's
    // own hue found in its column (a gum shows above the upper teeth; below
    // them lie the lower teeth), or in their row where its column holds none
    // (a side tooth).
    bool inColumn(int32_t x, int32_t y) const;
    int m_teethRed = 128, m_teethBlue = 128;
    std::vector<std::pair<int32_t, int32_t>> m_spans;
    int32_t m_spanOx = 0, m_spanB = 1;
    bool m_row = false;
    double m_rowAt0 = 0, m_rowSlope = 0, m_rowHalf = 0; // the row's middle: y = at0 + slope x
    int m_teethLuma = 0;                                // the teeth found's median luma
    // Whether pixel (x, y) lies within the outer lips of a mouth of one
    // colour and is lighter than its lips by a tenth: in a blurred mouth the
    // points of the inner lips can lie across the teeth, whose light part
    // then lies between them and the outer lips.
    bool paleInColourlessLips(int32_t x, int32_t y) const;
    // Whether pixel (x, y) is nine tenths as light as the teeth found at
    // least. Grown from teeth found between the inner lips, a pale cell
    // above the upper inner lip is a tooth only as light as they are: the
    // middle of a soft upper lip can stand a tenth above the lips' light
    // over a lit row of teeth and was greyed as one.
    bool asLightAsTeeth(int32_t x, int32_t y) const;
    // Whether pixel (x, y) continues the teeth past the inner lower lip of a
    // mouth of one colour: below that lip, within a third of the way from it
    // to the outer lower lip, lighter than the lips by a tenth and with at
    // most three quarters of their red for its luma (a lit lower lip keeps
    // more: the lip of one colour with its skin still carries red). On a
    // soft mouth the kit's inner lower lip can lie across the lower row; its
    // part between the inner lips was whitened and the rest, of the same
    // light, was left dull, so the row's lit pieces (its middle, a canine)
    // whitened as white drops on a dull arc. Grown into from the mark only,
    // so a lit lower lip apart from the teeth is left alone.
    bool paleBelowColourlessLips(int32_t x, int32_t y) const;
    // Whether pixel (x, y) continues the teeth above the upper lips the
    // landmarks laid on a mouth of one colour: above the inner upper lip,
    // between the outer lip's points next to the corners (33 and 37), no
    // higher than a quarter of the outer lips' height above the outer upper
    // lip, lighter than the lips by a tenth and nine tenths as light as the
    // teeth found at least, with a pixel no lighter than the lips above it in
    // its column within half the outer lips' height above the outer lip (the
    // upper lip itself; a closed mouth's pale lip or its highlight has pale
    // skin above). On a soft mouth the kit can lay both upper lips
    // across the upper teeth; their part below the outer lip was whitened
    // and their top, as light, was left dull: a white strip along the bottom
    // of dull teeth. Grown into only straight up from a marked cell, so the
    // pale skin at a mouth's corner and above a lip is not reached sideways.
    bool paleAboveColourlessLips(int32_t x, int32_t y) const;
    // Carries each row of the teeth marked on a mouth of one colour on
    // sideways along the ridge of light it lies on (ridgeStanding), at a
    // weight that is whole while the ridge stands half as high as at the
    // mark's end and falls with it below that. A blurred row of teeth fades
    // into the shade of the mouth's corners as a ridge of light along the
    // mouth: its side teeth, darker
    // than the lips, failed every test of light and were left dull beside
    // the white middle, the whitening's edge a step across the row. Carried
    // cells are no part of the mark (BFB_CarryTeethCell), so the lift's
    // rules are still judged from the teeth found.
    void carryAlongRidge(BFBTeethCanvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs) const;
    // How far pixel (x, y) stands above the pixels a quarter of the outer
    // lips' height above and below it, in 50ths of a level less a fiftieth
    // of their luma, where it lies between the corners and holds half the
    // lips' luma at least; 0 elsewhere, or where it stands no higher.
    int32_t ridgeStanding(int32_t x, int32_t y) const;
    // The y at x of the polyline through the n points `chain`; false where
    // no segment spans x.
    bool lipAt(const int *chain, int n, int32_t x, double &y) const;
    // Whether pixel (x, y) lies above the upper inner lip (points 32, 62,
    // 63, 64, 38, joined by straight lines).
    bool aboveInnerLips(int32_t x, int32_t y) const;
    bool lighterThanLips(int32_t x, int32_t y) const;
    // A pixel's red for its luma against the lips', in 1024ths; 0 when the
    // lips are no redder than grey.
    int32_t redRatio(int Y, int cr) const;
    // The teeth's red is held at three quarters of the lips' at most, so a
    // pixel with seven eighths of the lips' red or more is never taken.
    static constexpr int32_t kMostTeethRatio = 768;
    static constexpr int kInner[8] = {32, 62, 63, 64, 38, 67, 66, 65};
    static constexpr int kOuter[12] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};
    bool inside(const int *ring, int n, double x, double y) const;
    static int median(std::vector<uint8_t> &v);
    BFBYuvAccess m_yuv;
    const BFBPoint *m_L = nullptr;
    int m_lipLuma = 0, m_lipRed = 128, m_lipBlue = 128;
    // The lips carry no red of their own against the skin (learn): their
    // colour tells no tooth from them, the tooth test's light alone does.
    bool m_colourless = false;
    // The teeth's red for their luma against the lips' (redRatio): the median
    // over the pixels the tooth test marked, half the lips' until then.
    int32_t m_teethRatio = 512;
};
