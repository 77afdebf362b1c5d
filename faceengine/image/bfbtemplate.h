#pragma once
// The engine's hand-drawn grey mask templates: their stored form (LZW codes,
// most significant bit first, 9 to 16 bits, as in TIFF), the decoder, the
// template sets the steps pick from by index, and the grey image made from one
// template. The codes are written at build time by tools/facedata.

#include <cstdint>

#include "faceengine/sfbengine.h"

// A code block: kind (2), the byte count and the codes.
struct BFBTemplateCodes {
    uint32_t kind;
    uint32_t count;
    const uint8_t *bytes;
};

struct BFBTemplate {
    uint32_t length; // decoded size, informational
    uint32_t reserved;
    const BFBTemplateCodes *codes;
};

struct BFBTemplateSet {
    uint32_t count;
    const BFBTemplate *templates;
};

// What a template decodes to: this header, then the first plane (when present)
// and the second plane (when present), each width x height bytes, packed.
struct BFBDecodedTemplate {
    uint32_t width;
    uint32_t height;
    uint32_t firstPlanePresent;
    uint32_t secondPlanePresent;
};
static_assert(sizeof(BFBDecodedTemplate) == 16, "decoded template header is 16 bytes");

// The eye-circle mask (one 150 x 100 template, second plane only) and the five
// catchlights (light plane and opacity plane; 81 x 50, 180 x 130, 206 x 100,
// 66 x 97, 137 x 129), in catchlight mode order.
extern const BFBTemplateSet BFB_EyeCircleTemplates;
extern const BFBTemplateSet BFB_CatchlightTemplates;
// The make-up masks, drawn for the eye on the image's left: twelve eyeshadow
// layers of 150 x 102 (three per style: inner, middle, outer), twelve mascara
// lash sets of 415 x 310 (0-5 upper, 6-11 lower lashes) and six eyeliner lines of
// 415 x 310 (thin to winged); second plane only.
extern const BFBTemplateSet BFB_EyeshadowTemplates;
extern const BFBTemplateSet BFB_MascaraTemplates;
extern const BFBTemplateSet BFB_EyelinerTemplates;

// Decodes a stored template into one block from the allocator (the caller frees
// it); null for an empty or corrupt stream (a code beyond the dictionary, a
// width beyond 16 bits, no end code, fewer bytes than the header's planes) or
// when memory runs out.
BFBDecodedTemplate *BFB_DecodeTemplate(SFBAllocator *allocator, const BFBTemplate *stored);

// The mask plane of template `index` of the set as a grey image: 0 made; 97
// nothing made (out null, out already holding an image, or a template without
// a second plane); -3 decoding or allocation failed; -4 index not below the count.
SFBResult BFB_TemplateImage(SFBAllocator *allocator, const BFBTemplateSet *set, uint32_t index,
                            SFBImage *out);
