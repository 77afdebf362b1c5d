#pragma once

#include <cstdint>

struct ZendleExifItem;

// One EXIF value for the photo writer, made from a RAW engine metadata item.
struct ExifValue {
    enum Kind : int32_t { Text = 1, Short = 2, UnsignedRational = 4, Byte = 6, SignedRational = 9 };

    int32_t kind = 0;
    int32_t tag = 0;
    uint8_t byteValue = 0;
    const char *text = nullptr; // the library's text, valid while its VEKRawEngine lives
    uint16_t shortValue = 0;
    uint32_t unsignedNumerator = 0;
    uint32_t unsignedDenominator = 0;
    int32_t signedNumerator = 0;
    int32_t signedDenominator = 0;
    uint8_t notMapped = 0; // the item has no EXIF counterpart and is skipped
};

struct Rational {
    int64_t numerator;
    int64_t denominator;
};

// The closest fraction with a denominator of at most 1000 (continued fractions;
// see the source for the exact rule). 0 gives 0/1.
Rational floatToRational(double value);

// Maps a metadata item by its name; false (and notMapped set) for names that
// have no EXIF counterpart.
bool mapExifItem(const ZendleExifItem &item, ExifValue &out);
