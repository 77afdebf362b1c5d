/*
 * Packs face records, their point blocks and the core's analysis entries into one flat buffer
 * closed by a digest, and rebuilds them from it. Export works out the size first, then fills the
 * buffer front to back: header, records, blocks, entries, arrays, digest. Import runs the other
 * way: it compares the digest, lets the layout check turn the raw bytes into a set of part
 * pointers, and only then allocates and copies through those pointers. Both directions must agree
 * on which records carry blocks and how many values an entry's arrays hold, so a change to one
 * side needs the same change on the other.
 */
#include "faceengine/core/sfbfacelist.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbdigest.h"

namespace
{

constexpr uint32_t kRecordBytes = 80;
// At 8 bytes a point this is 251 points, one more than the landmark block's 250; the extra last
// one is the class entry that rescaling leaves alone.
constexpr uint32_t kAnalysisBytes = SFB_ANALYSIS_ENTRY_COUNT * sizeof(BFBPoint); // 2008
constexpr uint32_t kLandmarkBytes = SFB_LANDMARK_COUNT * sizeof(BFBPoint);       // 2000
constexpr uint32_t kDigestBytes = 16;
constexpr uint32_t kHeaderBytes = 24;
// These offsets let the layout check read the two fields straight from an entry's raw bytes,
// before any BFBFaceData exists and whatever the alignment of the buffer.
constexpr size_t kFlagAt = offsetof(BFBFaceData, lipTrace) + offsetof(BFBLipTrace, contourValid);
constexpr size_t kLengthAt = offsetof(BFBFaceData, lipTrace) + offsetof(BFBLipTrace, length);

// Records are copied to and from the buffer as raw memory, so the struct layout is the file
// format. A field added or moved makes previously saved lists unreadable, and these checks stop
// the build when a size shifts.
static_assert(sizeof(SFBFaceRecord) == kRecordBytes && kAnalysisBytes == 2008 && kLandmarkBytes == 2000,
              "face record and point blocks as saved");
static_assert(offsetof(BFBFaceData, landmarkWidth) + 4 == SFB_SAVED_ENTRY_BYTES,
              "an analysis entry is saved as its first 408 bytes");

void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t *p)
{
    // Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted left
    // by 24 as a plain int would not fit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A record counts as having blocks only when it has both. One with a single block is saved as if
// it had neither, and savedWithBlocks applies the same rule on the way back.
bool withBlocks(const SFBFaceRecord &f)
{
    return f.landmarks && f.analysis;
}

// Values of `n` int32 of each of an entry's three arrays follow the entries.
int64_t arrayValues(const BFBFaceData &d)
{
    // Without the flag the length is ignored, and a negative length counts as zero, so the sum
    // that gives the buffer size can never shrink.
    return d.lipTrace.contourValid ? std::max(d.lipTrace.length, 0) : 0;
}

// Where the parts of a buffer lie, once they are known to fit its length.
struct Layout {
    int32_t faceCount = 0;            // records that follow (0 when F is not positive)
    uint32_t entryCount = 0;          // K
    const uint8_t *records = nullptr; // faceCount x 80
    const uint8_t *blocks = nullptr;  // 4008 a record with blocks
    const uint8_t *entries = nullptr; // K x 408
    const uint8_t *arrays = nullptr;  // 12 n an entry with arrays
};

// The saved pointer values mean nothing to the reader except zero or not zero: they tell whether
// 4008 bytes of points follow for this record, and are never followed. They are copied out with
// memcpy because a record in the buffer may lie at any alignment.
bool savedWithBlocks(const uint8_t *record)
{
    uint64_t landmarks, analysis;
    std::memcpy(&landmarks, record + offsetof(SFBFaceRecord, landmarks), 8);
    std::memcpy(&analysis, record + offsetof(SFBFaceRecord, analysis), 8);
    return landmarks && analysis;
}

// Every count and length checked against the byte length before anything is
// read through it: the digest only says the bytes are as written, not that the
// writer was sound.
bool fits(const uint8_t *b, uint32_t length, Layout *out)
{
    // For a length under 16 this wraps to a huge value, but the next test rejects such a length
    // before the value is used. The smallest length accepted is 24 + 8 + 16 = 48, a list with no
    // faces and no entries.
    const uint64_t end = uint64_t(length) - kDigestBytes; // digest excluded
    // The length test comes first so that the two reads after it stay inside the buffer. A saved
    // reference size of 0 is refused because import divides by it.
    if (length < kHeaderBytes + 8 + kDigestBytes || get32(b) != length || get32(b + 12) == 0)
        return false;
    // L counts from offset 16, where it is stored itself, so the analysis part starts at 16 + L.
    // The sums are 64-bit, so a large count or length from the buffer cannot wrap past the checks.
    const uint64_t L = get32(b + 16), analysisAt = 16 + L;
    const int32_t F = int32_t(get32(b + 20));
    const uint64_t records = F > 0 ? uint64_t(F) * kRecordBytes : 0;
    // Once this holds, the records lie wholly before the analysis part and its two leading words
    // lie before the digest, so the reads below are in bounds.
    if (L < 8 || kHeaderBytes + records > analysisAt || analysisAt + 8 > end)
        return false;
    uint64_t withPoints = 0;
    for (uint64_t i = 0; i < records / kRecordBytes; ++i) {
        const uint8_t *r = b + kHeaderBytes + i * kRecordBytes;
        // Rescaling walks both point blocks up to this count, so a count above 250 would run past
        // the landmark block.
        if (get32(r + offsetof(SFBFaceRecord, landmarkCount)) > uint32_t(SFB_LANDMARK_COUNT))
            return false;
        withPoints += savedWithBlocks(r) ? 1 : 0;
    }
    // The blocks must fill the gap between records and analysis part exactly; a byte more or less
    // means the marks in the records and the blocks disagree.
    if (kHeaderBytes + records + withPoints * (kAnalysisBytes + kLandmarkBytes) != analysisAt)
        return false;
    const uint64_t K = get32(b + analysisAt + 4), entriesAt = analysisAt + 8;
    uint64_t at = entriesAt + K * SFB_SAVED_ENTRY_BYTES;
    if (at > end)
        return false;
    // The running end is compared after each addition, so the loop stops at the first entry whose
    // arrays pass the digest. An entry with n = 5 adds 60 bytes, 20 for each of its three arrays.
    for (uint64_t k = 0; k < K; ++k) {
        const uint8_t *e = b + entriesAt + k * SFB_SAVED_ENTRY_BYTES;
        if (!get32(e + kFlagAt))
            continue;
        const int32_t n = int32_t(get32(e + kLengthAt));
        if (n < 0 || (at += 12 * uint64_t(n)) > end)
            return false;
    }
    if (at != end)
        return false;
    out->faceCount = int32_t(records / kRecordBytes);
    out->entryCount = uint32_t(K);
    out->records = b + kHeaderBytes;
    out->blocks = b + kHeaderBytes + records;
    out->entries = b + entriesAt;
    out->arrays = b + entriesAt + K * SFB_SAVED_ENTRY_BYTES;
    return true;
}

// Every block pointer must be null or come from this allocator, which is why readFaces clears them
// all before its first block allocation.
void freeFaces(SFBAllocator *a, SFBFaceRecord *faces, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        a->ops->free(a, faces[i].analysis);
        a->ops->free(a, faces[i].landmarks);
    }
    a->ops->free(a, faces);
}

// The records with their blocks, in saved order; null (and -3) when any
// allocation fails, with nothing left allocated.
SFBFaceRecord *readFaces(SFBAllocator *a, const Layout &l)
{
    const int32_t F = l.faceCount;
    // The product fits 32 bits because the layout check found all these records inside a buffer
    // with a 32-bit length.
    auto *faces = static_cast<SFBFaceRecord *>(a->ops->allocate(a, uint32_t(F) * kRecordBytes));
    auto *marked = static_cast<uint8_t *>(a->ops->allocate(a, uint32_t(F)));
    bool ok = faces && marked;
    if (ok) {
        std::memcpy(faces, l.records, size_t(F) * kRecordBytes);
        // This is a pass of its own so that no record still holds a saved address when a later
        // allocation fails and freeFaces runs over the whole list.
        for (int32_t i = 0; i < F; ++i) {
            marked[i] = savedWithBlocks(l.records + size_t(i) * kRecordBytes) ? 1 : 0;
            faces[i].landmarks = nullptr;
            faces[i].analysis = nullptr;
        }
        const uint8_t *from = l.blocks;
        for (int32_t i = 0; i < F && ok; ++i) {
            if (!marked[i])
                continue;
            faces[i].analysis = static_cast<BFBPoint *>(a->ops->allocate(a, kAnalysisBytes));
            faces[i].landmarks =
                faces[i].analysis ? static_cast<BFBPoint *>(a->ops->allocate(a, kLandmarkBytes)) : nullptr;
            ok = faces[i].analysis && faces[i].landmarks;
            if (ok) {
                // The analysis block comes first and the landmarks second, the order in which
                // export writes them.
                std::memcpy(faces[i].analysis, from, kAnalysisBytes);
                std::memcpy(faces[i].landmarks, from + kAnalysisBytes, kLandmarkBytes);
                from += kAnalysisBytes + kLandmarkBytes;
            }
        }
    }
    a->ops->free(a, marked);
    if (!ok && faces) {
        freeFaces(a, faces, F);
        faces = nullptr;
    }
    return faces;
}

// The analysis entries with their arrays; null when any allocation fails, with
// nothing left allocated.
BFBFaceData *readEntries(SFBAllocator *a, const Layout &l)
{
    const uint32_t K = l.entryCount;
    // An entry in memory is larger than its 408 saved bytes, so the total can pass 32 bits even
    // though the buffer itself did not.
    const uint64_t bytes = uint64_t(K) * sizeof(BFBFaceData);
    auto *data =
        bytes <= 0xFFFFFFFFu ? static_cast<BFBFaceData *>(a->ops->allocate(a, uint32_t(bytes))) : nullptr;
    if (!data)
        return nullptr;
    // Clears what lies beyond the saved 408 bytes, so the unsaved edit key reads as zero.
    std::memset(data, 0, size_t(bytes));
    const uint8_t *from = l.arrays;
    bool ok = true;
    for (uint32_t k = 0; k < K; ++k) {
        BFBFaceData &d = data[k];
        std::memcpy(&d, l.entries + size_t(k) * SFB_SAVED_ENTRY_BYTES, SFB_SAVED_ENTRY_BYTES);
        // The copy brought in addresses from the time of saving. They must go before anything can
        // fail, because BFB_FreeFaceData is given all K entries on failure.
        for (int32_t *&p : d.lipTrace.limits)
            p = nullptr;
        // After a failure the remaining entries ask for no more memory; the loop merely runs out
        // and the clean-up below takes over.
        const int64_t n = ok ? arrayValues(d) : 0;
        for (int32_t *&p : d.lipTrace.limits) {
            if (n == 0)
                break;
            p = static_cast<int32_t *>(a->ops->allocate(a, uint32_t(n) * 4u));
            if (!p) {
                ok = false;
                break;
            }
            std::memcpy(p, from, size_t(n) * 4);
            from += n * 4;
        }
    }
    if (!ok) {
        BFB_FreeFaceData(a, data, int32_t(K));
        return nullptr;
    }
    return data;
}

// Adds a half and cuts toward zero, so 5 x 0.5 gives 3 but -5 x 0.5 gives -2. The clamp comes
// before the cast because converting a double outside the int32 range is undefined.
int32_t scaled(int32_t v, double f)
{
    const double r = std::trunc(double(v) * f + 0.5);
    return int32_t(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

// Relies on landmarkCount being at most 250, as the layout check made sure. A record with a count
// of 0 or without blocks still has its box, eyes and mouth scaled.
void rescale(SFBFaceRecord &r, double f)
{
    for (int32_t *v : {&r.x, &r.y, &r.width, &r.height, &r.leftEyeX, &r.leftEyeY, &r.rightEyeX, &r.rightEyeY,
                       &r.mouthX, &r.mouthY})
        *v = scaled(*v, f);
    // The class entry after the last point stays, as does the eyes' spread,
    // which is no position.
    for (BFBPoint *block : {r.landmarks, r.analysis})
        for (uint32_t i = 0; block && i < r.landmarkCount; ++i)
            if (block != r.analysis || i != uint32_t(SFB_EYE_SPREAD_ENTRY))
                block[i] = {scaled(block[i].x, f), scaled(block[i].y, f)};
}

} // namespace

// Meant to be called twice: once to learn the size, then with a buffer of exactly that size, the
// faces and the analysis unchanged in between. One face with blocks and no analysis entries takes
// 24 + 80 + 4008 + 8 + 16 = 4136 bytes.
SFBResult SFB_ExportFaces(SFBEngine *engine, uint32_t referenceSize, const SFBFaceRecord *faces,
                          int32_t count, uint8_t *buffer, uint32_t *length)
{
    if (!engine || !length)
        return SFB_OK;
    // Without an array no record can be saved, whatever the count says.
    const int32_t F = !faces && count > 0 ? 0 : count;
    uint64_t facePart = 0;
    for (int32_t i = 0; i < F; ++i)
        facePart += kRecordBytes + (withBlocks(faces[i]) ? kAnalysisBytes + kLandmarkBytes : 0);
    const BFBCore *core = engine->core;
    const int32_t K = core && core->faceData ? std::max(core->faceDataCount, 0) : 0;
    uint64_t analysisPart = 8 + uint64_t(K) * SFB_SAVED_ENTRY_BYTES;
    for (int32_t k = 0; k < K; ++k)
        analysisPart += 12 * uint64_t(arrayValues(core->faceData[k]));
    const uint64_t N = kHeaderBytes + facePart + analysisPart + kDigestBytes;
    // A list too large for a 32-bit length cannot be saved: its size reads 0.
    const uint32_t size = N <= 0xFFFFFFFFu ? uint32_t(N) : 0;
    // A wrong length also returns SFB_OK, so a caller sees that nothing was written only by
    // comparing the length it passed with the one it gets back.
    if (!buffer || *length != size || size == 0) {
        *length = size;
        return SFB_OK;
    }
    // An entry may announce arrays while one of its pointers is null; the copy below skips that
    // array, and its space then reads as zeros.
    std::memset(buffer, 0, size);
    put32(buffer, size);
    put32(buffer + 4, engine->usageBits);
    put32(buffer + 8, core ? core->usageBits : 0);
    put32(buffer + 12, referenceSize);
    // For one face with blocks this is 8 + 4088 = 4096, which puts the analysis part at 16 + 4096
    // = 4112.
    put32(buffer + 16, uint32_t(8 + facePart));
    put32(buffer + 20, uint32_t(F));
    uint8_t *to = buffer + kHeaderBytes;
    for (int32_t i = 0; i < F; ++i, to += kRecordBytes)
        std::memcpy(to, &faces[i], kRecordBytes);
    for (int32_t i = 0; i < F; ++i) {
        if (!withBlocks(faces[i]))
            continue;
        std::memcpy(to, faces[i].analysis, kAnalysisBytes);
        std::memcpy(to + kAnalysisBytes, faces[i].landmarks, kLandmarkBytes);
        to += kAnalysisBytes + kLandmarkBytes;
    }
    put32(to, uint32_t(analysisPart));
    put32(to + 4, uint32_t(K));
    to += 8;
    for (int32_t k = 0; k < K; ++k, to += SFB_SAVED_ENTRY_BYTES)
        std::memcpy(to, &core->faceData[k], SFB_SAVED_ENTRY_BYTES);
    for (int32_t k = 0; k < K; ++k) {
        const int64_t n = arrayValues(core->faceData[k]);
        for (const int32_t *values : core->faceData[k].lipTrace.limits) {
            if (n > 0 && values)
                std::memcpy(to, values, size_t(n) * 4);
            // Moves on even when the array was null, because the reader expects 12 n bytes for the
            // entry regardless.
            to += n * 4;
        }
    }
    // Has to come last, as it covers every byte before it, the header included.
    SFB_FaceListDigest(buffer, size - kDigestBytes, buffer + size - kDigestBytes);
    return SFB_OK;
}

SFBResult SFB_ImportFaces(SFBEngine *engine, const uint8_t *buffer, uint32_t length, uint32_t referenceSize,
                          SFBFaceRecord **faces, int32_t *count)
{
    if (!engine)
        return SFB_OK;
    // Keeps the subtraction of the digest size below from wrapping; the stricter minimum is tested
    // with the layout.
    if (!buffer || length <= 20)
        return SFB_BAD_DATA;
    SFBAllocator *a = engine->allocator;
    auto *digest = static_cast<uint8_t *>(a->ops->allocate(a, kDigestBytes));
    if (!digest)
        return SFB_BAD_DATA;
    SFB_FaceListDigest(buffer, length - kDigestBytes, digest);
    const bool sealed = std::memcmp(digest, buffer + length - kDigestBytes, kDigestBytes) == 0;
    a->ops->free(a, digest);
    Layout l;
    if (!sealed || !fits(buffer, length, &l))
        return SFB_BAD_DATA;
    // Tested before the first change to the engine. When the buffer has no faces, both pointers
    // may be null, and if given they are left unwritten, so the caller should set them beforehand.
    if (l.faceCount >= 1 && (!faces || !count))
        return SFB_INVALID_ARGUMENT; // nowhere to hand the faces
    BFBCore *core = engine->core;
    // Bits already set stay set, and the merged ones remain even if rebuilding the faces or
    // entries fails below.
    engine->usageBits |= get32(buffer + 4);
    if (core)
        core->usageBits |= get32(buffer + 8);

    SFBResult result = SFB_OK;
    SFBFaceRecord *read = nullptr;
    if (l.faceCount >= 1) {
        read = readFaces(a, l);
        if (read) {
            *faces = read;
            *count = l.faceCount;
        } else {
            result = SFB_OUT_OF_MEMORY;
        }
    }
    if (l.entryCount >= 1 && core) {
        BFBFaceData *entries = readEntries(a, l);
        if (entries) {
            // The old analysis is released only once its replacement is complete, so a failed
            // allocation leaves the core with what it had.
            BFB_FreeFaceData(a, core->faceData, core->faceDataCount);
            core->faceData = entries;
            core->faceDataCount = int32_t(l.entryCount);
            core->faceDataMadeByRun = 0;
        } else {
            result = SFB_OUT_OF_MEMORY;
        }
    }
    // The caller may already own a face list here, when only the entries failed. It is still in
    // the saved image's coordinates and still has to be freed.
    if (result != SFB_OK)
        return result;
    const uint32_t saved = get32(buffer + 12);
    if (read && saved != referenceSize) {
        // The divisor is not zero, since the layout check refuses a saved size of 0. Going from
        // 1000 to 500 gives f = 0.5, and an x of 101 becomes 51.
        const double f = double(referenceSize) / double(saved);
        for (int32_t i = 0; i < l.faceCount; ++i)
            rescale(read[i], f);
    }
    return SFB_OK;
}
