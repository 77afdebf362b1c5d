// The exported C functions of the red-eye library: argument checks, record
// conversion and the region list; the work is in the kernels.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/exportguard.h"
#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/pupilcorrector.h"
#include "plugins/redeye/pupilfinder.h"
#include "plugins/redeye/redeyeapi.h"

using lumetta::px::guardExport;

namespace
{

// Fills v from the caller's record and returns false when the record is null, has another size or
// an unknown format, or when isUsable refuses the result. In that last case v has already been
// written, so a caller must not use it after false.
bool toView(const RedEyeImageDesc *d, lumetta::px::PixelView &v)
{
    // The size field is compared before the others are read: a record of another size may be laid
    // out differently, and its pixels or stride would then be misread.
    if (!d || d->size != static_cast<int32_t>(sizeof(RedEyeImageDesc)))
        return false;
    struct Layout {
        int code, channels;
        bool sixteen, rgb;
    };
    static constexpr Layout kLayouts[] = {
        {RE_FORMAT_BGR24, 3, false, false}, {RE_FORMAT_BGRA32, 4, false, false},
        {RE_FORMAT_RGB24, 3, false, true},  {RE_FORMAT_RGB48, 3, true, true},
        {RE_FORMAT_BGR48, 3, true, false},  {RE_FORMAT_RGBA32, 4, false, true},
        {RE_FORMAT_RGBA64, 4, true, true},
    };
    // The format code alone decides channels, depth and order: RE_FORMAT_BGR48, for example, gives
    // 3 channels, sixteenBit true and rgbOrder false.
    const Layout *l = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                   [&](const Layout &x) { return x.code == d->format; });
    if (l == std::end(kLayouts))
        return false;
    v.data = static_cast<std::uint8_t *>(d->pixels);
    v.width = d->width;
    v.height = d->height;
    v.stride = d->stride;
    v.channels = l->channels;
    v.sixteenBit = l->sixteen;
    v.rgbOrder = l->rgb;
    return lumetta::px::isUsable(v, RE_MAX_SIDE, RE_MAX_PIXELS);
}

// True once both links are set; a zeroed head fails. Only null is tested here, not whether the
// links really form a ring, which the loops below rely on to end.
bool isList(const ReListHead *head)
{
    return head && head->next && head->prev;
}

// The cast holds only while link is the first member of ReRegion, since append puts the address of
// link in the list and this turns it back into the region.
ReRegion *regionOf(ReListEntry *e)
{
    return reinterpret_cast<ReRegion *>(e);
}

// An eye's opening measured in one image carried to another sx x sy times
// its size: its middle by pixel middles, its slack by the mean scale.
ReEyeOpening carried(const ReEyeOpening &o, float sx, float sy)
{
    ReEyeOpening out = o;
    out.size = static_cast<int32_t>(sizeof(ReEyeOpening));
    // Pixel i has its middle at i + 0.5, hence the shift before and after scaling: at twice the
    // size, centre 10 becomes 10.5 * 2 - 0.5 = 20.5, midway between pixels 20 and 21, which cover
    // the old pixel.
    out.centreX = (o.centreX + 0.5f) * sx - 0.5f;
    out.centreY = (o.centreY + 0.5f) * sy - 0.5f;
    out.halfWidth = o.halfWidth * sx;
    out.halfHeight = o.halfHeight * sy;
    // With sx 2 and sy 4, a slack of 3 becomes 3 * 0.5 * 6 = 9.
    out.slack = o.slack * 0.5f * (sx + sy);
    return out;
}

// The opening a region carries, carried to an image sx x sy times its
// reference size; false when it carries none (its size not an opening's: a
// region of the whole-image search, or one a caller placed itself without
// one) or one no eye could have.
bool openingOf(const ReRegion &r, float sx, float sy, lumetta::redeye::EyeOpening &eye)
{
    // The size is tested first, as it tells whether the other fields mean anything. Infinity would
    // pass the tests against zero, so each value must be finite as well. On false, eye is left as
    // it was.
    const ReEyeOpening &o = r.opening;
    auto finite = [](float v) { return std::isfinite(v); };
    if (o.size != static_cast<int32_t>(sizeof(ReEyeOpening)) || !finite(o.centreX) || !finite(o.centreY) ||
        !finite(o.halfWidth) || !finite(o.halfHeight) || !finite(o.slack) || !(o.halfWidth > 0.0f) ||
        !(o.halfHeight > 0.0f) || !(o.slack >= 0.0f))
        return false;
    const ReEyeOpening c = carried(o, sx, sy);
    eye = {c.centreX, c.centreY, c.halfWidth, c.halfHeight, c.slack};
    return true;
}

// Links node in at the tail and hands it to the list. The old tail must be reached through
// head->prev before head->prev is overwritten. In an empty ring head->prev is head itself, so the
// same lines also set head->next.
void append(ReListHead *head, ReRegion *node)
{
    node->link.next = head;
    node->link.prev = head->prev;
    head->prev->next = &node->link;
    head->prev = &node->link;
}

} // namespace

extern "C" {

// Adds the pupils found to the end of regions and keeps those already there. With
// RE_DETECT_IN_EYE, reserved1 is read as the eye's opening, in pixels of the searched image, and
// at most one region is added; otherwise the whole image is searched.
RE_API int32_t ReDetectAutoEx(const RedEyeImageDesc *image, const RedEyeSettings *settings, void *reserved1,
                              void *, void *, uint32_t options, ReListHead *regions)
{
    return guardExport<int32_t>(RE_ERR_MEMORY, [&]() -> int32_t {
        lumetta::px::PixelView view;
        // A reference size is that of a photo the library could work on.
        auto referenceOk = [](int32_t side) { return side >= 0 && side <= RE_MAX_SIDE; };
        // toView comes first because it rejects a null image, which the reference checks then
        // read.
        if (!toView(image, view) || !isList(regions) || !referenceOk(image->referenceWidth) ||
            !referenceOk(image->referenceHeight))
            return RE_ERR_ARGUMENT;
        if (settings && settings->size != static_cast<int32_t>(sizeof(RedEyeSettings)))
            return RE_ERR_ARGUMENT;
        lumetta::redeye::FinderOptions o;
        o.red = options & RE_DETECT_RED;
        o.pink = options & RE_DETECT_PINK;
        o.pairs = options & RE_DETECT_PAIRS;
        const auto *opening = static_cast<const ReEyeOpening *>(reserved1);
        const bool inEye = options & RE_DETECT_IN_EYE;
        if (inEye && (!opening || opening->size != static_cast<int32_t>(sizeof(ReEyeOpening))))
            return RE_ERR_ARGUMENT;
        // Asking for neither colour is a success with nothing added, in an eye search too, but
        // only after the arguments have passed.
        if (!o.red && !o.pink)
            return RE_OK;
        // A reference size of 0 means the image's own. Regions are stored in reference pixels: an
        // image 1000 wide with reference width 4000 gives sx = 4.
        const int refW = image->referenceWidth > 0 ? image->referenceWidth : view.width;
        const int refH = image->referenceHeight > 0 ? image->referenceHeight : view.height;
        const float sx = static_cast<float>(refW) / static_cast<float>(view.width);
        const float sy = static_cast<float>(refH) / static_cast<float>(view.height);
        std::vector<lumetta::redeye::Pupil> pupils;
        if (inEye) {
            float floorLead = 0;
            const lumetta::redeye::EyeOpening eye{opening->centreX, opening->centreY, opening->halfWidth,
                                                  opening->halfHeight, opening->slack};
            lumetta::redeye::Pupil p;
            if (lumetta::redeye::findPupilInEye(view, eye, p, floorLead)) {
                p.floorLead = floorLead;
                pupils.push_back(p);
            }
        } else {
            pupils = lumetta::redeye::findPupils(view, o);
        }
        for (const lumetta::redeye::Pupil &p : pupils) {
            // The braces zero the fields not set below, so a region of the whole-image search
            // keeps an opening of size 0, which openingOf takes as none.
            auto *node = new ReRegion{};
            // Box edges are pixel edges: x0 .. x1 + 1 in the searched image.
            node->x = static_cast<int32_t>(std::floor(static_cast<float>(p.x0) * sx));
            node->y = static_cast<int32_t>(std::floor(static_cast<float>(p.y0) * sy));
            // The left edge is rounded down and the right edge up, so the box never loses part of
            // the pupil: x0 3, x1 5 and sx 1.5 give left 4, right 9 and width 5.
            node->width =
                std::max(1, static_cast<int32_t>(std::ceil(static_cast<float>(p.x1 + 1) * sx)) - node->x);
            node->height =
                std::max(1, static_cast<int32_t>(std::ceil(static_cast<float>(p.y1 + 1) * sy)) - node->y);
            node->centreX = static_cast<int32_t>(std::lround((p.centreX + 0.5f) * sx - 0.5f));
            node->centreY = static_cast<int32_t>(std::lround((p.centreY + 0.5f) * sy - 0.5f));
            node->radius = std::max(1, static_cast<int32_t>(std::lround(p.radius * 0.5f * (sx + sy))));
            node->score = p.score;
            // Every pupil found is judged against its eye's own red, which its correction keeps.
            node->eyeFloor = p.floorLead > 0.0f ? 1 + static_cast<int32_t>(std::lround(p.floorLead)) : 0;
            // Set only along with a floor, because ReCorrectRegions reads arcDisc only for regions
            // with eyeFloor above 0.
            node->arcDisc = p.arc && node->eyeFloor > 0 ? 1 : 0;
            // A pupil found in its eye is corrected within the opening it was
            // found in: a lid's margin inside its disc lies outside the eye.
            if (inEye)
                node->opening = carried(*opening, sx, sy);
            // The resolved size is stored, never 0, so a correction in an image of another size
            // can work out its scale.
            node->referenceWidth = refW;
            node->referenceHeight = refH;
            append(regions, node);
        }
        return RE_OK;
    });
}

// Corrects the image in place, region after region in list order, so where regions overlap a later
// one works on pixels already changed. The list itself is not altered.
RE_API int32_t ReCorrectRegions(const RedEyeImageDesc *image, const ReListHead *regions, int32_t, int32_t,
                                int32_t)
{
    return guardExport<int32_t>(RE_ERR_MEMORY, [&]() -> int32_t {
        lumetta::px::PixelView view;
        if (!toView(image, view) || !isList(regions))
            return RE_ERR_ARGUMENT;
        for (const ReListEntry *e = regions->next; e != regions; e = e->next) {
            const ReRegion *r = reinterpret_cast<const ReRegion *>(e);
            // Regions found in another size are carried to this image.
            const float sx = r->referenceWidth > 0
                                 ? static_cast<float>(view.width) / static_cast<float>(r->referenceWidth)
                                 : 1.0f;
            const float sy = r->referenceHeight > 0
                                 ? static_cast<float>(view.height) / static_cast<float>(r->referenceHeight)
                                 : 1.0f;
            // Undoes the scaling of the search: centre 10 found at sx 4 is stored as 42, and at sx
            // 0.25 returns as 42.5 * 0.25 - 0.5 = 10.125.
            const float cx = (static_cast<float>(r->centreX) + 0.5f) * sx - 0.5f;
            const float cy = (static_cast<float>(r->centreY) + 0.5f) * sy - 0.5f;
            const float radius = static_cast<float>(r->radius) * 0.5f * (sx + sy);
            // Declared outside the if below, since within points to it until the correction
            // returns.
            lumetta::redeye::EyeOpening eye;
            const lumetta::redeye::EyeOpening *within = nullptr;
            if (openingOf(*r, sx, sy, eye))
                within = &eye;
            // eyeFloor holds the floor plus one, so that 0 can mean no floor: a lead of 12.4 is
            // stored as 13 and passed on as 12.
            if (r->eyeFloor > 0)
                lumetta::redeye::correctPupilInEye(view, cx, cy, radius, static_cast<float>(r->eyeFloor - 1),
                                                   r->arcDisc == 1, within);
            else
                lumetta::redeye::correctPupil(view, cx, cy, radius, within);
        }
        return RE_OK;
    });
}

// A null current gives the first region; null comes back after the last one or for an empty list.
// current must still be in the list, as its own link is followed.
RE_API ReRegion *ReListNext(const ReListHead *regions, const ReRegion *current)
{
    return guardExport<ReRegion *>(nullptr, [&]() -> ReRegion * {
        if (!isList(regions))
            return nullptr;
        const ReListEntry *next = current ? current->link.next : regions->next;
        if (!next || next == regions)
            return nullptr;
        return regionOf(const_cast<ReListEntry *>(next));
    });
}

RE_API int32_t ReListInsert(ReListHead *regions, const ReRegion *region)
{
    return guardExport<int32_t>(RE_ERR_MEMORY, [&]() -> int32_t {
        if (!isList(regions) || !region)
            return RE_ERR_ARGUMENT;
        // The list gets its own copy and the caller keeps region. The links copied with it are
        // overwritten by append, so region may itself be in a list.
        append(regions, new ReRegion(*region));
        return RE_OK;
    });
}

// Deletes every region and leaves an empty list. A head with null links is accepted and simply
// initialised. Each node must have come from new, as those of ReDetectAutoEx and ReListInsert do.
RE_API int32_t ReListEmpty(ReListHead *regions)
{
    return guardExport<int32_t>(RE_ERR_MEMORY, [&]() -> int32_t {
        if (!regions)
            return RE_ERR_ARGUMENT;
        if (isList(regions)) {
            ReListEntry *e = regions->next;
            while (e != regions) {
                // Read before the delete, which frees the link along with its region.
                ReListEntry *next = e->next;
                delete regionOf(e);
                e = next;
            }
        }
        // Without this the head would still point to deleted regions; with it, emptying the list
        // again does no harm.
        ReListInit(regions);
        return RE_OK;
    });
}

} // extern "C"

// Each export has the type the application calls it through.
LUMETTA_EXPORT_CALLED_AS_DECLARED(ReDetectAutoEx);
LUMETTA_EXPORT_CALLED_AS_DECLARED(ReCorrectRegions);
LUMETTA_EXPORT_CALLED_AS_DECLARED(ReListNext);
LUMETTA_EXPORT_CALLED_AS_DECLARED(ReListInsert);
LUMETTA_EXPORT_CALLED_AS_DECLARED(ReListEmpty);
