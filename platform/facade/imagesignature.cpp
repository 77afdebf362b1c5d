/*
 * Reduces an image to its size and 64 brightness comparisons, which text() writes as a string and
 * matches() parses back to compare two images without their pixels.
 */
#include "platform/facade/imagesignature.h"

#include <bitset>
#include <cstdio>

namespace ImageSignature
{

// Each bit, the first sample's highest, tells whether a sample is brighter than the one before it,
// across row ends too; the first is compared with 0. Summing three channels makes the order of red
// and blue irrelevant.
uint64_t hash(const PlatformImage &image)
{
    const int stepX = image.width / 9, stepY = image.height / 9;
    if (stepX <= 0 || stepY <= 0 || !image.channels[0])
        return 0;
    uint64_t h = 0;
    unsigned previous = 0;
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            const uint8_t *p = image.channels[0] + size_t(j * stepY) * size_t(image.stride) +
                               size_t(i * stepX) * size_t(image.bytesPerPixel);
            unsigned grey;
            if (image.depth == 1) {
                const uint16_t *s = reinterpret_cast<const uint16_t *>(p);
                // Brings 16 bits to the 8-bit range: white gives 196605 >> 8 = 767, and 767 / 3 =
                // 255.
                grey = ((unsigned(s[0]) + s[1] + s[2]) >> 8) / 3;
            } else {
                grey = (unsigned(p[0]) + p[1] + p[2]) / 3;
            }
            h = h * 2 + (grey > previous ? 1 : 0);
            previous = grey;
        }
    }
    return h;
}

QByteArray text(const PlatformImage &image)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%08x%08x%16llx", unsigned(image.width), unsigned(image.height),
                  static_cast<unsigned long long>(hash(image)));
    return QByteArray(buffer);
}

bool matches(const QByteArray &signature, const QByteArray &other)
{
    // text() writes 8 + 8 + 16 characters.
    if (other.size() != 32 || signature.size() != 32)
        return false;
    unsigned w1, h1, w2, h2;
    unsigned long long a, b;
    if (std::sscanf(signature.constData(), "%08x%08x%16llx", &w1, &h1, &a) != 3 ||
        std::sscanf(other.constData(), "%08x%08x%16llx", &w2, &h2, &b) != 3)
        return false;
    return w1 == w2 && h1 == h2 && std::bitset<64>(a ^ b).count() < 3;
}

} // namespace ImageSignature
