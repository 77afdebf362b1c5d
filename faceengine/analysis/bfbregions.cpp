/*
 * Finds the 8-connected areas of one byte value in a single pass over the rows, then lets callers
 * filter them by size. Each matching pixel takes the tag of a neighbour already scanned or starts
 * a new one, and tags that turn out to touch are linked through their parent. After each row, the
 * tags that did not reach it are completed with a mask and a point list and move from a private
 * working list to the caller's list. BFB_LimitRegions later only sets flags on those records, so
 * the list keeps owning them until it is freed.
 */
#include "faceengine/analysis/bfbregions.h"

#include <algorithm>
#include <cstring>

#include "faceengine/core/bfbcore.h"

namespace
{

// The cast pointer only marks the end of the list. The head has nothing but two links, so no other
// record field may be reached through it.
BFBRegion *asNode(BFBRegionList *list)
{
    return reinterpret_cast<BFBRegion *>(list);
}

// The links of a list head and of a record are reached through these two, so
// the head needs no record of its own.
BFBRegion *&nextOf(BFBRegionList *list, BFBRegion *r)
{
    return r == asNode(list) ? list->next : r->next;
}
BFBRegion *&prevOf(BFBRegionList *list, BFBRegion *r)
{
    return r == asNode(list) ? list->prev : r->prev;
}

// Removing the only record makes the head link to itself again. The record's own links are
// cleared, so a caller walking the list must fetch the next record first.
void unlink(BFBRegionList *list, BFBRegion *r)
{
    nextOf(list, r->prev) = r->next;
    prevOf(list, r->next) = r->prev;
    r->next = r->prev = nullptr;
}

// In an empty list the tail is the head itself, so nextOf then sets list->next.
void append(BFBRegionList *list, BFBRegion *r)
{
    BFBRegion *tail = list->prev;
    r->prev = tail;
    r->next = asNode(list);
    nextOf(list, tail) = r;
    list->prev = r;
}

// Records still in the working list have null points and mask, since both are allocated only when
// a region is finished.
void freeRecord(SFBAllocator *a, BFBRegion *r)
{
    a->ops->free(a, r->points);
    a->ops->free(a, r->mask);
    a->ops->free(a, r);
}

// The fixed inputs of one scan. x0 and y0 are the corner of the clipped box; working records count
// from it until finishRegions adds it back.
struct ScanState {
    const SFBImage *image;
    int32_t x0, y0;
    uint8_t value;
    SFBAllocator *allocator;
};

// Finishes every working record whose last row is not `current` (all of them for
// current < 0): absorbed tags are freed, live ones get their mask and points and
// move to the caller's list.
SFBResult finishRegions(const ScanState &s, int32_t current, BFBRegionList *work, BFBRegionList *out)
{
    bool appended = false;
    BFBRegion *r = work->next;
    while (r != asNode(work)) {
        BFBRegion *following = r->next;
        // A region that reached the current row may still grow in the next one; one that ended
        // earlier cannot, because a pixel only touches the row directly above.
        if (current >= 0 && r->lastY == current) {
            r = following;
            continue;
        }
        r->minX += s.x0;
        r->maxX += s.x0;
        r->lastX += s.x0;
        r->minY += s.y0;
        r->maxY += s.y0;
        r->lastY += s.y0;
        unlink(work, r);
        if (!r->live) {
            freeRecord(s.allocator, r);
            r = following;
            continue;
        }
        const int32_t bw = r->maxX - r->minX + 1, bh = r->maxY - r->minY + 1;
        SFBAllocator *a = s.allocator;
        r->points =
            static_cast<BFBPoint *>(a->ops->allocate(a, uint32_t(size_t(r->pixelCount) * sizeof(BFBPoint))));
        r->mask = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(size_t(bw) * size_t(bh))));
        // The record is already out of the working list and not yet in the caller's, so it has to
        // be freed here.
        if (!r->points || !r->mask) {
            freeRecord(a, r);
            return SFB_OUT_OF_MEMORY;
        }
        const SFBPlane &p = s.image->planes[0];
        for (int32_t i = 0; i < bh; ++i) {
            const uint8_t *src = p.data + size_t(r->minY + i) * size_t(p.stride) + size_t(r->minX);
            uint8_t *m = r->mask + size_t(i) * size_t(bw);
            for (int32_t j = 0; j < bw; ++j)
                m[j] = src[j] == s.value ? 1 : 0;
        }
        // Breadth-first fill from the seed; the points array is the queue.
        static const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
        static const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        int32_t count = 0;
        // The seed is the last pixel the scan gave to this tag, taken relative to the bounding
        // box.
        const BFBPoint seed = {r->lastX - r->minX, r->lastY - r->minY};
        r->mask[size_t(seed.y) * size_t(bw) + size_t(seed.x)] = 3;
        r->points[count++] = seed;
        // An entry changes from 0 to 2 or from 1 to 3 just once, so no pixel is queued twice.
        // Pixels of the same value that belong to another region in the box are not reached and
        // stay 1. The test against pixelCount keeps the queue within its allocation.
        for (int32_t q = 0; q < count; ++q) {
            const BFBPoint c = r->points[q];
            for (int k = 0; k < 8; ++k) {
                const int32_t nx = c.x + dx[k], ny = c.y + dy[k];
                if (nx < 0 || ny < 0 || nx >= bw || ny >= bh)
                    continue;
                uint8_t &m = r->mask[size_t(ny) * size_t(bw) + size_t(nx)];
                if (m == 0) {
                    m = 2;
                } else if (m == 1 && count < r->pixelCount) {
                    m = 3;
                    r->points[count++] = {nx, ny};
                }
            }
        }
        r->pixelCount = count;
        // The fill worked in box coordinates; callers get image coordinates.
        for (int32_t q = 0; q < count; ++q) {
            r->points[q].x += r->minX;
            r->points[q].y += r->minY;
        }
        append(out, r);
        appended = true;
        r = following;
    }
    return appended ? SFB_OK : SFB_NOTHING_TO_DO;
}

// Follows the parent links of an absorbed tag to the live one and stores it in the slot, so the
// next lookup there is direct.
BFBRegion *root(BFBRegion *&slotRef)
{
    BFBRegion *t = slotRef;
    while (!t->live && t->parent)
        t = t->parent;
    slotRef = t;
    return t;
}

} // namespace

void BFB_InitRegionList(BFBRegionList *list)
{
    list->next = list->prev = asNode(list);
}

BFBRegion *BFB_FirstRegion(BFBRegionList *list)
{
    return list->next == asNode(list) ? nullptr : list->next;
}

// Reads r's own link, so call it before r is unlinked or freed.
BFBRegion *BFB_NextRegion(BFBRegionList *list, BFBRegion *r)
{
    return r->next == asNode(list) ? nullptr : r->next;
}

void BFB_FreeRegionList(SFBAllocator *allocator, BFBRegionList *list)
{
    // A zeroed head that was never initialised counts as empty. An initialised one ends up linked
    // to itself and can be used again.
    if (!list || !list->next)
        return;
    while (list->next != asNode(list)) {
        BFBRegion *r = list->next;
        unlink(list, r);
        freeRecord(allocator, r);
    }
}

SFBResult BFB_FindRegions(BFBCore *core, const SFBImage *image, BFBRegionList *list, const BFBPoint *box,
                          uint32_t value)
{
    if (!core || !image || !list || !image->planes[0].data)
        return SFB_INVALID_ARGUMENT;
    int32_t x0 = 0, y0 = 0, x1 = image->width - 1, y1 = image->height - 1;
    if (box) {
        x0 = box[0].x;
        y0 = box[0].y;
        x1 = box[1].x;
        y1 = box[1].y;
    }
    // Tested before clipping, so a box with x from 10 to 5 is an invalid argument, while one
    // wholly outside the image is just nothing to do.
    const int32_t n = x1 - x0 + 1;
    if (n <= 0)
        return SFB_INVALID_ARGUMENT;
    // A box reaching outside the image is cut to it.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image->width - 1);
    y1 = std::min(y1, image->height - 1);
    if (x1 < x0 || y1 < y0)
        return SFB_NOTHING_TO_DO;
    const int32_t cols = x1 - x0 + 1;

    SFBAllocator *a = core->allocator;
    // Two rows of tags are enough: upper holds the row above and current the one being scanned,
    // with null where the value does not match.
    auto **upper =
        static_cast<BFBRegion **>(a->ops->allocate(a, uint32_t(size_t(cols) * sizeof(BFBRegion *))));
    auto **current =
        static_cast<BFBRegion **>(a->ops->allocate(a, uint32_t(size_t(cols) * sizeof(BFBRegion *))));
    auto *match = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(cols)));
    BFBRegionList work;
    BFB_InitRegionList(&work);
    SFBResult result = SFB_NOTHING_TO_DO;
    bool appended = false;
    const ScanState state = {image, x0, y0, uint8_t(value), a};
    if (!upper || !current || !match) {
        result = SFB_OUT_OF_MEMORY;
    } else {
        // The first row has nothing above it. current needs no clearing, as each slot is written
        // before it is read.
        std::memset(upper, 0, size_t(cols) * sizeof(BFBRegion *));
        result = SFB_OK;
        const uint8_t v = uint8_t(value);
        for (int32_t r = 0; r <= y1 - y0 && result == SFB_OK; ++r) {
            const uint8_t *src =
                image->planes[0].data + size_t(y0 + r) * size_t(image->planes[0].stride) + x0;
            for (int32_t k = 0; k < cols; ++k)
                match[k] = src[k] == v ? 1 : 0;
            for (int32_t k = 0; k < cols && result == SFB_OK; ++k) {
                current[k] = nullptr;
                if (!match[k])
                    continue;
                BFBRegion *f = nullptr;
                bool throughSide = false;
                bool absorbed = false;
                // A match directly above settles the tag alone: the left, upper-left and
                // upper-right pixels all touch it, so any matches there are already in its region.
                if (upper[k]) {
                    f = root(upper[k]);
                } else if (k == 0) {
                    if (cols > 1 && upper[1])
                        f = root(upper[1]);
                } else {
                    if (current[k - 1]) {
                        f = current[k - 1];
                        throughSide = true;
                    } else if (upper[k - 1]) {
                        f = root(upper[k - 1]);
                        throughSide = true;
                    } else if (k + 1 < cols && upper[k + 1]) {
                        f = root(upper[k + 1]);
                    }
                    // Only here can two tags meet, with a gap above the pixel and matches on its
                    // left side and upper right. For the rows 101 and 010, the middle pixel joins
                    // two one-pixel tags into a region of 1 + 1 + 1 = 3 pixels.
                    if (throughSide && k + 1 < cols && upper[k + 1]) {
                        BFBRegion *g = root(upper[k + 1]);
                        if (g != f) {
                            f->minX = std::min(f->minX, g->minX);
                            f->maxX = std::max(f->maxX, g->maxX);
                            f->minY = std::min(f->minY, g->minY);
                            // The extra 1 is the current pixel, which is why the count is not
                            // raised again below. maxY needs no merging, as it is set to the
                            // current row.
                            f->pixelCount += g->pixelCount + 1;
                            g->live = 0;
                            g->parent = f;
                            absorbed = true;
                        }
                    }
                }
                if (!f) {
                    f = static_cast<BFBRegion *>(a->ops->allocate(a, sizeof(BFBRegion)));
                    if (!f) {
                        result = SFB_OUT_OF_MEMORY;
                        break;
                    }
                    std::memset(f, 0, sizeof *f);
                    f->pixelCount = 1;
                    f->minX = f->maxX = f->lastX = k;
                    f->minY = f->maxY = f->lastY = r;
                    f->live = 1;
                    append(&work, f);
                } else {
                    if (!absorbed)
                        ++f->pixelCount;
                    f->minX = std::min(f->minX, k);
                    f->maxX = std::max(f->maxX, k);
                    f->lastX = k;
                    // An absorbing tag thus has a last row no earlier than that of the tags it
                    // absorbed, so it is not freed before them and their parent links stay valid.
                    f->maxY = f->lastY = r;
                    f->live = 1;
                }
                current[k] = f;
            }
            if (result != SFB_OK)
                break;
            const SFBResult finished = finishRegions(state, r, &work, list);
            if (finished == SFB_OUT_OF_MEMORY)
                result = SFB_OUT_OF_MEMORY;
            appended |= finished == SFB_OK;
            // Old slots may now point to freed records, but that row becomes current and is
            // overwritten before it is read.
            std::swap(upper, current);
        }
        if (result == SFB_OK) {
            // A negative row finishes everything left, namely the regions that touch the last row.
            const SFBResult finished = finishRegions(state, -1, &work, list);
            if (finished == SFB_OUT_OF_MEMORY)
                result = SFB_OUT_OF_MEMORY;
            else
                result = appended || finished == SFB_OK ? SFB_OK : SFB_NOTHING_TO_DO;
        }
    }
    a->ops->free(a, upper);
    a->ops->free(a, current);
    a->ops->free(a, match);
    // Empty after a full scan; after a failure this releases the unfinished tags.
    BFB_FreeRegionList(a, &work);
    return result;
}

SFBResult BFB_LimitRegions(BFBRegionList *list, uint32_t limit)
{
    if (!list || !list->next || list->next == asNode(list))
        return SFB_OK;
    // Picks the largest live record not yet kept; among equals the first in the list wins.
    auto largest = [&]() {
        BFBRegion *best = nullptr;
        for (BFBRegion *r = BFB_FirstRegion(list); r; r = BFB_NextRegion(list, r))
            if (r->live && !r->kept && (!best || uint32_t(r->pixelCount) > uint32_t(best->pixelCount)))
                best = r;
        return best;
    };
    BFBRegion *r = largest();
    if (!r)
        return SFB_OK;
    if (uint32_t(r->pixelCount) <= limit)
        return SFB_NOTHING_TO_DO;
    // Each round either keeps or drops the record it picked, so largest() runs out and the loop
    // ends. With sizes 50, 8 and 20 and a limit of 10, 50 and 20 are kept and 8 is dropped.
    // Dropped records stay in the list, so users must check live.
    for (; r; r = largest()) {
        if (uint32_t(r->pixelCount) > limit)
            r->kept = 1;
        else
            r->live = 0;
    }
    return SFB_OK;
}
