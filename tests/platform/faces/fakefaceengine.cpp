/*
 * Plays a face engine from a script and keeps a log of what was asked of it. An engine from create
 * carries a table of the functions here; detection, analysis, recommendation and applying take
 * their answers from g_script. Face lists pass from detectFaces or addFaces through analyseFaces
 * and apply to freeFaces, which releases them with the blocks they hold. Script and log are shared
 * by all engines, so settings and counts carry over until reset.
 */
#include "tests/platform/faces/fakefaceengine.h"

#include <algorithm>
#include <cstring>

namespace FakeFaceEngine
{

namespace
{

Script g_script;
Log g_log;

// A count of 0 still allocates one record, so the result is never null. Records are
// value-initialised, which leaves null block pointers that freeOne can delete without effect.
SFBFaceRecord *newList(int count)
{
    ++g_log.liveLists;
    return new SFBFaceRecord[size_t(std::max(count, 1))]();
}

void freeOne(SFBFaceRecord &f)
{
    delete[] f.landmarks;
    f.landmarks = nullptr;
    delete[] f.analysis;
    f.analysis = nullptr;
}

void destroy(SFBEngine *engine)
{
    ++g_log.destroyed;
    delete engine;
}

// The count must be the list's own length, as each record's blocks go before the array. A null
// list, which detection gives when it finds nobody, was never counted in liveLists.
void freeFaces(SFBEngine *, SFBFaceRecord *faces, int32_t count)
{
    if (!faces)
        return;
    for (int i = 0; i < count; ++i)
        freeOne(faces[i]);
    --g_log.liveLists;
    delete[] faces;
}

SFBResult detectFaces(SFBEngine *, const SFBImage *image, SFBFaceRecord **faces, int32_t *count)
{
    ++g_log.detects;
    if (!image || !faces || !count)
        return SFB_INVALID_ARGUMENT;
    if (g_script.detectResult != SFB_OK)
        return g_script.detectResult;
    if (g_script.detected.empty()) {
        *faces = nullptr;
        *count = 0;
        return SFB_NOTHING_TO_DO;
    }
    *count = int32_t(g_script.detected.size());
    *faces = newList(*count);
    // The copy is shallow: block pointers set in a scripted record pass to the list, and freeOne
    // would delete them.
    std::copy(g_script.detected.begin(), g_script.detected.end(), *faces);
    return SFB_OK;
}

SFBResult analyseFaces(SFBEngine *, const SFBImage *, SFBFaceRecord *faces, int32_t count)
{
    ++g_log.analyses;
    if (g_script.analyseResult != SFB_OK)
        return g_script.analyseResult;
    for (int i = 0; i < count; ++i) {
        freeOne(faces[i]);
        if (g_script.landmarks > 0) {
            // Points run diagonally from the box corner: a box at (10, 20) with 3 landmarks gets
            // (10, 20), (11, 21) and (12, 22).
            faces[i].landmarks = new BFBPoint[size_t(g_script.landmarks)];
            for (int p = 0; p < g_script.landmarks; ++p)
                faces[i].landmarks[p] = {faces[i].x + p, faces[i].y + p};
            faces[i].landmarkCount = uint32_t(g_script.landmarks);
        }
        // The engine's block: the landmark points and the class entry after them.
        faces[i].analysis = new BFBPoint[size_t(SFB_ANALYSIS_ENTRY_COUNT)]();
    }
    return SFB_OK;
}

SFBResult recommend(SFBEngine *, const SFBImage *, SFBFaceRecord *, int32_t count, SFBConfiguration *out)
{
    if (g_script.recommendResult != SFB_OK)
        return g_script.recommendResult;
    // With one entry and three faces, face 0 gets the entry and faces 1 and 2 the shared
    // recommendation.
    for (int i = 0; i < count; ++i)
        out[i] = size_t(i) < g_script.recommendations.size() ? g_script.recommendations[size_t(i)]
                                                             : g_script.recommendation;
    return SFB_OK;
}

SFBResult apply(SFBEngine *, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                const SFBConfiguration *configuration)
{
    ApplyCall call;
    call.faces.assign(faces, faces + (faces ? count : 0));
    // Points are copied by value because the pointers in call.faces dangle once the list is freed,
    // and copied here to show the block before the edited points go in.
    for (const SFBFaceRecord &f : call.faces)
        call.analyses.push_back(f.analysis ? std::vector<BFBPoint>(f.analysis, f.analysis + f.landmarkCount)
                                           : std::vector<BFBPoint>());
    call.configuration = *configuration;
    call.width = image->width;
    call.height = image->height;
    g_log.applies.push_back(call);
    // As the engine does first: the edited eyes and mouth into the analysis block.
    for (int i = 0; faces && i < count; ++i)
        SFB_CopyEditedPoints(&faces[i]);
    if (!g_script.darken)
        return g_script.applyResult;
    auto darken = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::max(0, y0); y < std::min(image->height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(image->width, x1); ++x) {
                uint8_t &v = image->planes[0].data[y * image->planes[0].stride + x];
                v = uint8_t(std::max(0, v - 40)); // full range: luma reaches 0
            }
    };
    if (count == 0 || g_script.darkenEverywhere)
        darken(0, 0, image->width, image->height);
    // Overlaps add up: luma 100 inside two boxes drops to 60, then 20, and a whole-image pass
    // takes another 40.
    for (int i = 0; i < count; ++i)
        darken(faces[i].x, faces[i].y, faces[i].x + faces[i].width, faces[i].y + faces[i].height);
    return g_script.applyResult;
}

SFBResult addFaces(SFBEngine *, const SFBFaceRecord *add, int32_t addCount, SFBFaceRecord **faces,
                   int32_t *count)
{
    if (!add || addCount <= 0 || !faces || !count)
        return SFB_INVALID_ARGUMENT;
    const int old = *faces ? *count : 0;
    SFBFaceRecord *list = newList(old + addCount);
    int32_t top = 0;
    for (int i = 0; i < old; ++i) {
        list[i] = (*faces)[i];
        // New ids continue from the highest old one: after ids 1 and 4, two added faces get 5 and
        // 6.
        top = std::max(top, list[i].id);
    }
    for (int i = 0; i < addCount; ++i) {
        list[old + i] = add[i];
        list[old + i].landmarks = nullptr;
        list[old + i].landmarkCount = 0;
        list[old + i].analysis = nullptr;
        list[old + i].id = ++top;
    }
    if (*faces) { // the old list is given up; its blocks moved into the new one
        // Balances the count newList made. Calling freeOne here would delete blocks the new
        // records still point to.
        --g_log.liveLists;
        delete[] * faces;
    }
    *faces = list;
    *count = old + addCount;
    return SFB_OK;
}

// Entries are matched by position, so their order must follow the members of SFBEngineOps.
const SFBEngineOps kOps = {destroy,   freeFaces, detectFaces, nullptr, analyseFaces,
                           recommend, apply,     nullptr,     nullptr, nullptr,
                           nullptr,   nullptr,   nullptr,     nullptr, addFaces};

} // namespace

Script &script()
{
    return g_script;
}
Log &log()
{
    return g_log;
}

// Frees no lists: one still held across a reset takes liveLists to -1 when it is freed.
void reset()
{
    g_script = Script();
    g_log = Log();
}

SFBResult create(SFBEngine **engine)
{
    if (!engine)
        return SFB_INVALID_ARGUMENT;
    SFBEngine *e = new SFBEngine();
    e->ops = &kOps;
    *engine = e;
    ++g_log.created;
    return SFB_OK;
}

} // namespace FakeFaceEngine
