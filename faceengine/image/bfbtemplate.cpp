/*
 * Unpacks LZW-coded mask templates and turns one plane of a template into a grey image. decode
 * expands the codes into a growing byte buffer, decodeStored checks that the result holds the
 * planes its header announces, and BFB_TemplateImage copies the second plane out. All memory comes
 * from the caller's allocator; decode frees its dictionary and buffer itself, so the trimmed
 * result is all that is left to own.
 */
#include "faceengine/image/bfbtemplate.h"

#include <cstring>

#include "faceengine/image/bfbimage.h"

namespace
{

// A string is stored as the code of its prefix plus one last byte. prefix leads back to the first
// byte; link is scratch, set anew on each walk because several strings can share a prefix.
struct DictEntry {
    uint16_t prefix;
    uint16_t link; // the next code of the string being written out
    uint8_t ch;
};

// A byte array from the allocator that doubles when full.
struct GrowingBytes {
    SFBAllocator *a;
    uint8_t *data = nullptr;
    uint32_t size = 0, capacity = 0;

    bool reserve(uint32_t need)
    {
        if (need <= capacity)
            return true;
        // Doubling in 64 bits lets a size beyond 32 bits be noticed instead of wrapping. On
        // failure the old block stays in place for the caller to free.
        uint64_t c = capacity ? capacity : 4;
        while (c < need)
            c *= 2;
        if (c > 0xFFFFFFFFull)
            return false;
        auto *grown = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(c)));
        if (!grown)
            return false;
        if (size)
            std::memcpy(grown, data, size);
        a->ops->free(a, data);
        data = grown;
        capacity = uint32_t(c);
        return true;
    }
};

// Reads codes most significant bit first; a code cut by the end of the input
// has its missing low bits 0.
struct BitReader {
    const uint8_t *bytes;
    uint32_t count, next = 0;
    uint64_t acc = 0;
    int held = 0;

    bool read(int w, uint32_t *code)
    {
        // With w = 9 and the bytes 0x80 0x40, 16 bits are held, the code is 0x8040 >> 7 = 256, and
        // 7 bits wait for the next call.
        while (held < w && next < count) {
            acc = (acc << 8) | bytes[next++];
            held += 8;
        }
        if (held == 0)
            return false;
        if (held < w) {
            acc <<= (w - held);
            held = w;
        }
        *code = uint32_t(acc >> (held - w)) & ((1u << w) - 1);
        held -= w;
        acc &= (uint64_t(1) << held) - 1;
        return true;
    }
};

BFBDecodedTemplate *decode(SFBAllocator *a, const uint8_t *codes, uint32_t n, uint32_t *size)
{
    uint32_t tableSize = 512;
    auto *dict = static_cast<DictEntry *>(a->ops->allocate(a, tableSize * sizeof(DictEntry)));
    if (!dict)
        return nullptr;
    auto reset = [&] {
        std::memset(dict, 0, tableSize * sizeof(DictEntry));
        for (uint32_t i = 0; i < 256; ++i)
            dict[i].ch = uint8_t(i);
    };
    reset();
    GrowingBytes out{a};
    BitReader in{codes, n};
    int w = 9;
    // k is the next entry to start and stays below d, the first code too large for w bits. Codes
    // 256 (clear) and 257 (end) stand for no string, so entries begin at 258.
    uint32_t d = 512, k = 258;
    bool ended = false, failed = false;
    uint32_t c = 0;
    while (!failed && in.read(w, &c)) {
        if (c == 256) {
            w = 9;
            d = 512;
            k = 258;
            std::memset(dict + 256, 0, (tableSize - 256) * sizeof(DictEntry));
            continue;
        }
        if (c == 257) {
            ended = true;
            break;
        }
        if (c >= k) {
            failed = true;
            break;
        }
        dict[k].prefix = uint16_t(c);
        // Walk back to the string's first byte, linking each step forwards.
        uint32_t length = 1, cur = c;
        // A prefix is smaller than the code it belongs to, so the walk must end at a single byte.
        while (cur >= 256) {
            const uint32_t p = dict[cur].prefix;
            dict[p].link = uint16_t(cur);
            cur = p;
            ++length;
        }
        // Unless a clear came just before, entry k - 1 was started by the previous code, and its
        // last byte is the first byte of this string. Setting it before the output lets c be k - 1
        // itself: codes 65, 258 give 65, then 65 65.
        dict[k - 1].ch = uint8_t(cur);
        if (!out.reserve(out.size + length)) {
            failed = true;
            break;
        }
        uint8_t *o = out.data + out.size;
        *o++ = uint8_t(cur);
        while (cur != c) {
            cur = dict[cur].link;
            *o++ = dict[cur].ch;
        }
        out.size += length;
        // The first 254 codes after a clear take k from 258 to 512, so the 255th is read with 10
        // bits.
        if (++k == d) {
            if (w == 16) {
                failed = true;
                break;
            }
            ++w;
            d *= 2;
            // After a clear the table may already hold d entries (zeroed).
            if (d <= tableSize)
                continue;
            auto *grown = static_cast<DictEntry *>(a->ops->allocate(a, d * sizeof(DictEntry)));
            if (!grown) {
                failed = true;
                break;
            }
            std::memcpy(grown, dict, tableSize * sizeof(DictEntry));
            std::memset(grown + tableSize, 0, (d - tableSize) * sizeof(DictEntry));
            a->ops->free(a, dict);
            dict = grown;
            tableSize = d;
        }
    }
    a->ops->free(a, dict);
    // Trimmed to its length; a result shorter than its own header is no template.
    BFBDecodedTemplate *result = nullptr;
    if (ended && !failed && out.size >= sizeof(BFBDecodedTemplate)) {
        result = static_cast<BFBDecodedTemplate *>(a->ops->allocate(a, out.size));
        if (result) {
            std::memcpy(result, out.data, out.size);
            *size = out.size;
        }
    }
    a->ops->free(a, out.data);
    return result;
}

BFBDecodedTemplate *decodeStored(SFBAllocator *allocator, const BFBTemplate *stored, uint32_t *size)
{
    if (!allocator || !stored || !stored->codes || stored->codes->count == 0 || !stored->codes->bytes)
        return nullptr;
    BFBDecodedTemplate *t = decode(allocator, stored->codes->bytes, stored->codes->count, size);
    if (!t)
        return nullptr;
    // Planes the header promises but the block does not hold: a corrupt template.
    const uint64_t plane = uint64_t(t->width) * t->height;
    const uint64_t planes = uint64_t(t->firstPlanePresent ? 1 : 0) + (t->secondPlanePresent ? 1 : 0);
    // For 150 x 100 with one plane the block must hold at least 16 + 15000 = 15016 bytes.
    if (sizeof *t + plane * planes > *size) {
        allocator->ops->free(allocator, t);
        return nullptr;
    }
    return t;
}

} // namespace

BFBDecodedTemplate *BFB_DecodeTemplate(SFBAllocator *allocator, const BFBTemplate *stored)
{
    uint32_t size = 0;
    return decodeStored(allocator, stored, &size);
}

SFBResult BFB_TemplateImage(SFBAllocator *allocator, const BFBTemplateSet *set, uint32_t index, SFBImage *out)
{
    if (!set || index >= set->count)
        return SFB_INVALID_ARGUMENT;
    uint32_t size = 0;
    BFBDecodedTemplate *t = decodeStored(allocator, &set->templates[index], &size);
    if (!t)
        return SFB_OUT_OF_MEMORY;
    const uint64_t plane = uint64_t(t->width) * t->height;
    SFBResult r = SFB_NOTHING_TO_DO;
    // An image already in out is left untouched, as clearing the struct would lose its planes.
    if (out && !BFB_ImageIsValid(out)) {
        std::memset(out, 0, sizeof *out);
        if (t->secondPlanePresent && t->width > 0 && t->height > 0 && t->width <= 0x7FFFFFFF &&
            t->height <= 0x7FFFFFFF) {
            r = BFB_AllocGrayImage(allocator, out, int32_t(t->width), int32_t(t->height));
            if (r == SFB_OK) {
                // With both planes at 81 x 50, the second starts 16 + 4050 = 4066 bytes into the
                // block.
                const uint8_t *src =
                    reinterpret_cast<const uint8_t *>(t + 1) + (t->firstPlanePresent ? plane : 0);
                for (uint32_t y = 0; y < t->height; ++y)
                    std::memcpy(out->planes[0].data + size_t(y) * size_t(out->planes[0].stride),
                                src + size_t(y) * t->width, t->width);
            }
        }
    }
    // out has its own copy of the pixels by now, so the decoded block can go on every path.
    allocator->ops->free(allocator, t);
    return r;
}
