/*
 * Finds faces in a photo and measures how bright they are. faceSearchGrey makes a packed 8-bit
 * grey copy, searchFaces hands it to the face kit's detector and turns the results into records
 * sorted by area, and measureFaces maps those boxes onto a linear image to average the log
 * luminance inside them. The two images may differ in size, so measuredWidth in each record
 * carries the scale between them. stats.logAverage must be filled before measureFaces runs, since
 * it is the fallback when there is no face to measure.
 */
#include "plugins/engine/facesearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/facekitloader.h"
#include "base/facesearchcopy.h"
#include "base/rowbands.h"

namespace lumetta::engine
{

namespace
{

// FK_ANGLE_END has to stay last: the settings are given a pointer to this list and no count.
const int16_t kAngles[] = {0, 90, -90, 30, -30, 60, -60, 45, -45, 135, -135, 180, FK_ANGLE_END};

// Rec. 709 weights, meant for linear values; they sum to 1, so a grey pixel returns its own level.
float lumaOf(const LinearImage &im, size_t i)
{
    return 0.2126f * im.r[i] + 0.7152f * im.g[i] + 0.0722f * im.b[i];
}

// A kit score of 0 maps to 50 and the ends are reached at -200 and 200; 120 becomes 50 + 30 = 80.
int confidenceScore(int kitScore)
{
    // The kit's score is its margin over the detector's threshold in hundredths.
    return std::clamp(50 + kitScore / 4, 0, 100);
}

} // namespace

std::vector<uint8_t> faceSearchGrey(const px::PixelView &view, int &w, int &h)
{
    if (!px::faceSearchCopySize(view.width, view.height, &w, &h)) {
        // The photo as it is when it is no larger than the copy; a very
        // narrow one, which the face step searches otherwise, just reduced.
        const int longer = std::max(view.width, view.height);
        // With a side of 640, a 6400 x 5 strip scales by 0.1 to 640 x 0.5; the lower bound of 1
        // below keeps the short side from truncating to nothing.
        const double scale = longer > int(px::kFaceSearchSide) ? double(px::kFaceSearchSide) / longer : 1.0;
        w = std::max(1, int(view.width * scale));
        h = std::max(1, int(view.height * scale));
    }
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    const int ri = view.redIndex(), bi = view.blueIndex();
    // Each row of the copy averages a band of the photo's rows: the bands run at once.
    const int copyWidth = w, copyHeight = h;
    px::forEachRowBand(
        size_t(h),
        [&](size_t first, size_t end) {
            for (int y = int(first); y < int(end); ++y) {
                uint8_t *out = grey.data() + size_t(y) * size_t(copyWidth);
                if (view.sixteenBit)
                    px::faceLumaRow<uint16_t>(
                        [&](size_t r) { return reinterpret_cast<const uint16_t *>(view.row(int(r))); },
                        view.width, view.height, view.channels, ri, bi, out, copyWidth, copyHeight, y);
                else
                    px::faceLumaRow<uint8_t>([&](size_t r) { return view.row(int(r)); }, view.width,
                                             view.height, view.channels, ri, bi, out, copyWidth, copyHeight,
                                             y);
            }
        },
        16);
    return grey;
}

int searchFaces(const px::PixelView &view, VEKFaeFace *faces, int max)
{
    static const int anchor = 0;
    const FKDetectorCreateFn create = facekit::detectorBeside(&anchor);
    if (!create || view.isNull())
        return -1;
    int w = 0, h = 0;
    std::vector<uint8_t> grey = faceSearchGrey(view, w, h);
    FKDetectorSettings settings{};
    settings.size = sizeof settings;
    settings.flags = 0x822;
    settings.valueA = settings.valueB = 100;
    settings.angles = kAngles;
    FKDetector *detector = nullptr;
    if (create(nullptr, &settings, &detector) != 0 || !detector)
        return -1;
    FKDetectorImage described{};
    described.size = sizeof described;
    described.width = w;
    described.height = h;
    // One byte per pixel and no row padding, so the stride equals the width. The description only
    // points into grey, which has to stay alive and unresized while the detector works on it.
    described.stride = w;
    described.format = 1;
    described.pixels = grey.data();
    described.planes[0] = {w, 0, grey.data()};
    // Stays -1 when detect fails, which the caller tells apart from 0, a search that found no
    // face.
    int found = -1;
    if (detector->ops->detect(detector, &described, nullptr, nullptr) == 0) {
        std::vector<VEKFaeFace> all;
        // The walk starts from null and then passes the previous face back in. Fields are copied
        // into our own records because the detector is destroyed before returning.
        for (const FKDetectedFace *f = detector->ops->next(detector, nullptr); f;
             f = detector->ops->next(detector, f)) {
            VEKFaeFace r{};
            const int32_t box[4] = {f->x, f->y, f->width, f->height};
            std::copy(box, box + 4, r.face);
            std::copy(f->firstEye, f->firstEye + 4, r.eye1);
            std::copy(f->secondEye, f->secondEye + 4, r.eye2);
            r.faceScore = confidenceScore(f->score);
            // The eyes have no score of their own: they take the face's, and only if both have a
            // positive third value.
            r.eyeScore = r.eye1[2] > 0 && r.eye2[2] > 0 ? r.faceScore : 0;
            r.measuredWidth = w;
            all.push_back(r);
        }
        // Sorting comes before the cut to max, so the smallest faces are the ones dropped. Areas
        // are multiplied in 64 bits to avoid overflow, and equal ones keep the detector's order.
        std::stable_sort(all.begin(), all.end(), [](const VEKFaeFace &a, const VEKFaeFace &b) {
            return int64_t(a.face[2]) * a.face[3] > int64_t(b.face[2]) * b.face[3];
        });
        found = std::min(int(all.size()), max);
        std::copy(all.begin(), all.begin() + found, faces);
    }
    detector->ops->destroy(detector);
    return found;
}

void measureFaces(const LinearImage &image, const VEKFaeFace *faces, int count, ProfileStats &stats)
{
    // These defaults stand on each early return: no face area, and a face brightness equal to the
    // whole photo's.
    stats.faceShare = 0;
    stats.faceLogAverage = stats.logAverage;
    if (count <= 0 || image.width < 1 || image.height < 1)
        return;
    // A mask rather than a sum per box, so pixels where faces overlap count once.
    std::vector<uint8_t> inFace(size_t(image.width) * size_t(image.height), 0);
    for (int i = 0; i < count; ++i) {
        const VEKFaeFace &f = faces[i];
        // From the searched copy to this image: at widths 640 and 320 the scale is 0.5, and a box
        // at x 100, 200 wide, covers columns 70 to 130. The same factor serves the rows, as both
        // images keep the photo's proportions up to rounding.
        const double s = f.measuredWidth > 0 ? double(image.width) / f.measuredWidth : 1.0;
        // The middle of the box: skin rather than hair and background.
        const int x0 = std::clamp(int((f.face[0] + f.face[2] * 0.2) * s), 0, image.width);
        const int x1 = std::clamp(int((f.face[0] + f.face[2] * 0.8) * s), 0, image.width);
        const int y0 = std::clamp(int((f.face[1] + f.face[3] * 0.2) * s), 0, image.height);
        const int y1 = std::clamp(int((f.face[1] + f.face[3] * 0.9) * s), 0, image.height);
        for (int y = y0; y < y1; ++y)
            std::fill(inFace.begin() + ptrdiff_t(image.index(x0, y)),
                      inFace.begin() + ptrdiff_t(image.index(x1, y)), uint8_t(1));
    }
    double sumLog = 0;
    size_t n = 0;
    for (size_t i = 0; i < inFace.size(); ++i)
        if (inFace[i]) {
            // The floor keeps black pixels finite, at -16.
            sumLog += std::log2(std::max(lumaOf(image, i), 1.0f / 65536.0f));
            ++n;
        }
    if (n == 0)
        return;
    stats.faceShare = float(double(n) / double(inFace.size()));
    stats.faceLogAverage = float(sumLog / double(n));
}

} // namespace lumetta::engine
