#pragma once
// The make-up template records of the eye steps: the template's grey mask (the
// second eye's mirrored left to right), its eye points, lid curves and frame, the
// ring list and the triangle mesh. A builder reports nothing: a record it could
// not complete stays empty, and painting an empty record does nothing.

#include <cstdint>

#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbtemplate.h"

// Lash-type records (415 x 310 templates: mascara, eyeliner) of template `index`
// of the set for the first eye (the image's left, landmarks 12..17) or the
// second (18..23).
SFBResult BFB_LashRecord(BFBCore *core, const BFBTemplateSet *set, uint32_t index, bool secondEye,
                         BFBMakeupTemplate *record);
// Mascara records, index clamped to 11: first eye and second eye.
SFBResult BFB_LoadTemplate(BFBCore *core, BFBMakeupTemplate *record, uint32_t index);
SFBResult BFB_MascaraTemplate(BFBCore *core, BFBMakeupTemplate *record, uint32_t index);
// Eyeshadow records (an index past the set makes an empty record): first eye and
// second eye.
SFBResult BFB_EyeshadowTemplateLeft(BFBCore *core, BFBMakeupTemplate *record, uint32_t index);
SFBResult BFB_EyeshadowTemplateRight(BFBCore *core, BFBMakeupTemplate *record, uint32_t index);
// True when the record holds what painting needs.
bool BFB_MakeupRecordComplete(const BFBMakeupTemplate *record);

// Above the middle of the make-up slider a stroke's footprint grows with the
// level, so that the top of the slider shows: the record's mask is thickened by
// up to `grow` template pixels and given a soft edge of up to `soft` more, both
// in proportion to how far `level` (0..255) lies past 128; at 128 and below it
// stays as drawn. The eye opening (inside the lid curves the record holds for
// `secondEye` or the first eye) keeps the drawn values: paint never grows onto
// the eye. SFB_OK, also when there is nothing to do; -3 without memory (the
// record is then as it was).
SFBResult BFB_SpreadMakeupRecord(SFBAllocator *allocator, BFBMakeupTemplate *record, bool secondEye,
                                 int32_t level, int32_t grow, int32_t soft);
