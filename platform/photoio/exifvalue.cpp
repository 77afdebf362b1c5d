/*
 * Turns one metadata item of the RAW engine into a typed EXIF value. The item's name is looked up
 * in a fixed table that gives the tag and the kind, and the kind decides which field of the result
 * is filled. Fractional values go through a continued fraction expansion that holds denominators
 * to 1000. No state is kept between calls.
 */
#include "platform/photoio/exifvalue.h"

#include "plugins/rawengine/zendleapi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Rational floatToRational(double value)
{
    // The test is negated so that NaN, which fails every ordered comparison, also ends as 0/1,
    // like zero and values below the 32-bit range.
    if (value == 0.0 || !(value >= -2147483648.0))
        return {0, 1};
    // The expansion runs on the magnitude: with negative terms the denominators
    // would alternate in sign and never reach the limit.
    const bool negative = value < 0.0;
    // Large values are clipped, not refused: 3e9 or infinity becomes 2147483647/1.
    const double magnitude = std::min(std::fabs(value), 2147483647.0);
    const int64_t limit = 1000;
    // Starting from 1/0 and 0/1 makes the first pass yield trunc(x)/1. For 2.5 that is 2/1; then x
    // is 2, giving h = 2 * 2 + 1 = 5 and k = 2 * 1 + 0 = 2, and the zero remainder ends the loop
    // at 5/2.
    int64_t h1 = 1, h2 = 0, k1 = 0, k2 = 1; // previous two convergents
    double x = magnitude;
    int64_t semiH = 0, semiK = 0;
    // From the second pass on the terms are at least 1, so the denominators grow at least like
    // Fibonacci numbers and pass 1000 by the 17th pass; 64 is ample.
    for (int guard = 0; guard < 64; ++guard) {
        const double term = std::trunc(x);
        const int64_t a = int64_t(term);
        const int64_t h = a * h1 + h2, k = a * k1 + k2;
        if (k > limit) {
            // The next convergent does not fit: keep the best semiconvergent that does.
            const int64_t n = k1 > 0 ? (limit - k2) / k1 : 0;
            // n is the largest multiple of k1 that keeps the denominator within the limit. For
            // 1/1600 the convergent is 0/1 and the next denominator would be 1600, so n is 1000
            // and the candidate is 1/1000. With n = 0 the candidate would only be the older
            // convergent, so none is set.
            if (n >= 1) {
                semiH = n * h1 + h2;
                semiK = n * k1 + k2;
            }
            break;
        }
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
        const double remainder = x - term;
        // A zero remainder means the fraction is exact. A tiny one would give a term beyond the
        // 32-bit range, so the expansion stops there too.
        if (remainder == 0.0 || 1.0 / remainder > 2147483647.0)
            break;
        x = 1.0 / remainder;
    }
    Rational best{h1, k1};
    // The semiconvergent is not always the closer one, so both are measured, in float precision,
    // and a tie keeps the convergent. For 1/1600 the errors are 0.000375 for 1/1000 and 0.000625
    // for 0/1, so 1/1000 wins.
    if (semiK > 0) {
        const float target = float(magnitude);
        const float convergentError = target - float(h1) / float(k1);
        const float semiError = target - float(semiH) / float(semiK);
        if (semiError * semiError < convergentError * convergentError)
            best = {semiH, semiK};
    }
    // The sign goes on the numerator alone; the denominator stays positive.
    if (negative)
        best.numerator = -best.numerator;
    return best;
}

namespace
{

// Name of the RAW engine's item, EXIF tag, kind.
#define RAW_EXIF_MAP(X)                                                                                      \
    X("TIFFTAG_MAKE", 0x010F, Text)                                                                          \
    X("TIFFTAG_IMAGEWIDTH", 0x0100, Short)                                                                   \
    X("TIFFTAG_IMAGELENGTH", 0x0101, Short)                                                                  \
    X("TIFFTAG_DATETIME", 0x0132, Text)                                                                      \
    X("TIFFTAG_ORIGINALDATETIME", 0x9003, Text)                                                              \
    X("TIFFTAG_DIGITZEDDATETIME", 0x9004, Text)                                                              \
    X("TIFFTAG_COPYRIGHT", 0x8298, Text)                                                                     \
    X("TIFFTAG_IMAGEDESCRIPTION", 0x010E, Text)                                                              \
    X("TIFFTAG_SOFTWARE", 0x0131, Text)                                                                      \
    X("TIFFTAG_FLASH", 0x9209, Short)                                                                        \
    X("TIFFTAG_RESOLUTIONUNIT", 0x0128, Short)                                                               \
    X("TIFFTAG_ORIENTATION", 0x0112, Short)                                                                  \
    X("TIFFTAG_XRESOLUTION", 0x011A, UnsignedRational)                                                       \
    X("TIFFTAG_YRESOLUTION", 0x011B, UnsignedRational)                                                       \
    X("TIFFTAG_EXPOSEURETIME", 0x829A, UnsignedRational)                                                     \
    X("TIFFTAG_SHUTTER", 0x9201, SignedRational)                                                             \
    X("TIFFTAG_FNUMBER", 0x829D, UnsignedRational)                                                           \
    X("TIFFTAG_APERTURE", 0x9202, UnsignedRational)                                                          \
    X("TIFFTAG_MAXAPERTURE", 0x9205, UnsignedRational)                                                       \
    X("TIFFTAG_EXPOSUREBIAS", 0x9204, SignedRational)                                                        \
    X("TIFFTAG_FOCALLENGTH", 0x920A, UnsignedRational)                                                       \
    X("TIFFTAG_EXPOSUREINDEX", 0xA215, UnsignedRational)                                                     \
    X("TIFFTAG_LIGHT", 0x9208, Short)                                                                        \
    X("TIFFTAG_BRIGHTNESS", 0x9203, SignedRational)                                                          \
    X("TIFFTAG_SCENETYPE", 0xA301, Byte)                                                                     \
    X("TIFFTAG_SCENECAPTURETYPE", 0xA406, Short)                                                             \
    X("TIFFTAG_EXPMODE", 0xA402, Short)                                                                      \
    X("TIFFTAG_WBMODE", 0xA403, Short)                                                                       \
    X("TIFFTAG_FL35", 0xA405, Short)                                                                         \
    X("TIFFTAG_CONT", 0xA408, Short)                                                                         \
    X("TIFFTAG_SAT", 0xA409, Short)                                                                          \
    X("TIFFTAG_DIST", 0xA40C, Short)                                                                         \
    X("TIFFTAG_EXPOSUREPROGRAM", 0x8822, Short)                                                              \
    X("TIFFTAG_FLASHMODE", 0x9209, Short)                                                                    \
    X("TIFFTAG_METERINGMODE", 0x9207, Short)                                                                 \
    X("TIFFTAG_OCONTRAST", 0xA408, Short)                                                                    \
    X("TIFFTAG_SATURATION", 0xA409, Short)                                                                   \
    X("TIFFTAG_ISO", 0x8827, Short)                                                                          \
    X("TIFFTAG_SUBSECTIME", 0x9290, Text)                                                                    \
    X("TIFFTAG_SUBSECTIMEORIGINAL", 0x9291, Text)                                                            \
    X("TIFFTAG_SUBSECTIMEDIGITIZED", 0x9292, Text)

// One table row. The kind must suit the engine field that carries the value, since it selects both
// the field read and the field written.
struct MapEntry {
    const char *name;
    int32_t tag;
    ExifValue::Kind kind;
};

#define RAW_EXIF_ENTRY(name, tag, kind) {name, tag, ExifValue::kind},
// Different names may share a tag, as TIFFTAG_FLASH and TIFFTAG_FLASHMODE do with 0x9209, so two
// items can map to the same tag.
constexpr MapEntry kMap[] = {RAW_EXIF_MAP(RAW_EXIF_ENTRY)};
#undef RAW_EXIF_ENTRY

} // namespace

bool mapExifItem(const ZendleExifItem &item, ExifValue &out)
{
    // Clears what an earlier item left, so fields that do not belong to the new kind read as zero
    // or null.
    out = ExifValue();
    const MapEntry *entry = nullptr;
    // Names must match exactly, including case. An item without a name takes the same path as an
    // unknown one.
    if (item.name)
        for (const MapEntry &e : kMap)
            if (std::strcmp(e.name, item.name) == 0) {
                entry = &e;
                break;
            }
    if (!entry) {
        out.notMapped = 1;
        return false;
    }
    out.kind = entry->kind;
    out.tag = entry->tag;
    switch (entry->kind) {
    case ExifValue::Text:
        out.text = item.text;
        break;
    case ExifValue::Short:
        // Only the low 16 bits are kept: 70000 becomes 4464.
        out.shortValue = uint16_t(item.intValue & 0xFFFF);
        break;
    case ExifValue::Byte:
        out.byteValue = uint8_t(item.intValue & 0xFF);
        break;
    case ExifValue::UnsignedRational: {
        const Rational r = floatToRational(item.floatValue);
        out.unsignedNumerator = uint32_t(r.numerator);
        out.unsignedDenominator = uint32_t(r.denominator);
        break;
    }
    case ExifValue::SignedRational: {
        // A value of -0.5 arrives here as -1 and 2.
        const Rational r = floatToRational(item.floatValue);
        out.signedNumerator = int32_t(r.numerator);
        out.signedDenominator = int32_t(r.denominator);
        break;
    }
    }
    return true;
}
