/*
 * Lays the last steps of an all-skin retouch over the photo in one threaded pass. The three
 * setters only record a rule or pointers, and write() does the work on them. It goes by chroma
 * row: the chroma of a row of 2 x 2 blocks is finished first, then the one or two luma rows that
 * share it, and each finished row goes to the RGB view. The inputs are only read, because the
 * results are built in scratch rows owned by each worker.
 */
#include "platform/faces/allskinfinish.h"

#include "base/rowbands.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceimage.h"
#include "platform/faces/facezonemask.h"
#include "platform/faces/sampleblend.h"

#include <algorithm>
#include <cstring>

namespace
{

// Chroma rows per chunk handed to a thread: a strip of the photo whose rows
// stay in the cache from the first step to the write.
constexpr int kChunkRows = 8;

// One weight a chroma block spread to each of its pixels in a row.
void spread(uint8_t *__restrict pixels, const uint8_t *__restrict blocks, int width)
{
    // Width 5 reads blocks 0 0 1 1 2, so an odd last pixel has its own block.
    for (int x = 0; x < width; ++x)
        pixels[x] = blocks[x / 2];
}

} // namespace

void AllSkinFinish::keepTexture(const FacePasses::TextureRule &rule)
{
    m_texture = true;
    m_rule = rule;
}

void AllSkinFinish::holdToSkin(const uint8_t *weights)
{
    // Only the pointer is kept. write() reads it as rows of (w + 1) / 2 weights without padding,
    // and null leaves the gate out.
    m_weights = weights;
}

void AllSkinFinish::overlay(const FaceImage &part, const QPoint &at, const FaceZoneMask &mask)
{
    // At an odd offset the part's chroma samples would fall between the photo's, so such a part is
    // skipped.
    if (part.isNull() || (at.x() & 1) || (at.y() & 1))
        return;
    // The mask's bounds are cut to the part here; the photo's size is known only in write(), which
    // cuts them again.
    m_overlays.push_back(
        {&part, at, &mask,
         mask.bounds().translated(at).intersected(QRect(at, QSize(part.width(), part.height())))});
}

void AllSkinFinish::write(const FaceImage &before, const FaceImage &after, const PlatformImage &destination,
                          bool bgr, int firstRow) const
{
    if (before.isNull() || after.isNull() || before.width() != after.width() ||
        before.height() != after.height() || destination.width != after.width() ||
        destination.height != after.height() || !destination.channels[0] ||
        (destination.depth != 0 && destination.depth != 1) ||
        int64_t(destination.stride) < int64_t(destination.width) * FaceImage::pixelBytes(destination))
        return;
    const int w = after.width(), h = after.height(), cw = (w + 1) / 2, ch = (h + 1) / 2;
    // A negative firstRow writes from the top, and one past the end writes nothing.
    const int top = std::clamp(firstRow, 0, h);
    const QRect image(0, 0, w, h);
    std::vector<Overlay> overlays;
    // Works on copies, since write() is const, and drops faces wholly outside the photo.
    for (Overlay o : m_overlays) {
        o.where = o.where.intersected(image);
        if (!o.where.isEmpty())
            overlays.push_back(o);
    }
    const int workers = lumetta::px::defaultThreadCount();
    // Each worker's rows: two of luma, one of each chroma plane, and the
    // gate's weights spread to one a pixel.
    const size_t rowBytes = 3 * size_t(w) + 2 * size_t(cw);
    std::vector<uint8_t> scratch(size_t(workers) * rowBytes);
    const FacePasses::TextureRule rule = m_texture ? m_rule : FacePasses::TextureRule();
    // Chunks count chroma rows, so both luma rows of a block stay with one worker and no two
    // workers write the same photo row.
    lumetta::px::runRowChunks(ch, workers, kChunkRows, [&](int worker, int begin, int end) {
        uint8_t *const luma = scratch.data() + size_t(worker) * rowBytes;
        // For w = 5 and cw = 3, luma starts at 0, cb at 10, cr at 13 and gate at 16, which ends at
        // the 21 bytes of rowBytes.
        uint8_t *const cb = luma + 2 * size_t(w), *const cr = cb + cw, *const gate = cr + cw;
        for (int cy = begin; cy < end; ++cy) {
            const uint8_t *b1 = before.plane(1) + size_t(cy) * size_t(before.stride(1));
            const uint8_t *b2 = before.plane(2) + size_t(cy) * size_t(before.stride(2));
            std::memcpy(cb, after.plane(1) + size_t(cy) * size_t(after.stride(1)), size_t(cw));
            std::memcpy(cr, after.plane(2) + size_t(cy) * size_t(after.stride(2)), size_t(cw));
            const uint8_t *wr = m_weights ? m_weights + size_t(cy) * size_t(cw) : nullptr;
            // With both shifts zero the per-block hue step is left out.
            if (m_texture && (rule.shift[0] || rule.shift[1]))
                for (int x = 0; x < cw; ++x)
                    rule.chroma(b1[x], b2[x], cb[x], cr[x]);
            // The gate comes before the overlays, so it does not weaken a face's own retouching.
            // Its weights are spread once for both luma rows.
            if (wr) {
                SampleBlend::backRow(cb, b1, wr, cw);
                SampleBlend::backRow(cr, b2, wr, cw);
                spread(gate, wr, w);
            }
            // A block's chroma follows each face by the mask at its top-left
            // pixel; a block whose top-left pixel lies left of the mask keeps its own.
            const int y0 = 2 * cy;
            for (const Overlay &o : overlays) {
                if (y0 < o.where.top() || y0 > o.where.bottom())
                    continue;
                const FaceImage &part = *o.part;
                // Both y0 and the part's offset are even, so py / 2 is exactly the part's chroma
                // row.
                const int py = y0 - o.at.y();
                const uint8_t *s1 = part.plane(1) + size_t(py / 2) * size_t(part.stride(1));
                const uint8_t *s2 = part.plane(2) + size_t(py / 2) * size_t(part.stride(2));
                const uint8_t *m = o.mask->row(py);
                // dx takes a chroma column of the photo to the part's; dm takes a pixel column to
                // an index in the mask row, which starts at the mask's left bound.
                const int dx = o.at.x() / 2, dm = o.at.x() + o.mask->bounds().left();
                // Rounding up keeps the mask index from going negative: with left 5 and right 9
                // the blocks are 3 and 4, weighed at pixels 6 and 8.
                for (int x = (o.where.left() + 1) / 2; x <= o.where.right() / 2; ++x) {
                    cb[x] = SampleBlend::toward(cb[x], s1[x - dx], m[2 * x - dm]);
                    cr[x] = SampleBlend::toward(cr[x], s2[x - dx], m[2 * x - dm]);
                }
            }
            // With an odd height the last block has just one luma row.
            for (int y = y0; y < std::min(y0 + 2, h); ++y) {
                uint8_t *const out = luma + size_t(y - y0) * size_t(w);
                const uint8_t *b = before.plane(0) + size_t(y) * size_t(before.stride(0));
                const uint8_t *a = after.plane(0) + size_t(y) * size_t(after.stride(0));
                std::memcpy(out, a, size_t(w));
                SampleBlend::scaledRow(out, b, rule.keep, w);
                if (wr)
                    SampleBlend::backRow(out, b, gate, w);
                for (const Overlay &o : overlays) {
                    if (y < o.where.top() || y > o.where.bottom())
                        continue;
                    const FaceImage &part = *o.part;
                    const uint8_t *s = part.plane(0) + size_t(y - o.at.y()) * size_t(part.stride(0));
                    const uint8_t *m = o.mask->row(y - o.at.y());
                    const int x0 = o.where.left();
                    SampleBlend::overRow(out + x0, s + (x0 - o.at.x()),
                                         m + (x0 - o.at.x() - o.mask->bounds().left()), o.where.width());
                }
                // Skipped rows are still computed, because a block can straddle the limit: with
                // top 7, row 7 needs the chroma it shares with row 6.
                if (y >= top)
                    FaceImage::addRowChanges({b, b1, b2}, {out, cb, cr}, destination, bgr, y);
            }
        }
    });
}
