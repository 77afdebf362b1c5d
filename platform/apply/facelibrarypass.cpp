/*
 * Shrinks the preview by nearest-pixel sampling and runs the library's detector over the result.
 * detect has thumbnail build the picture, creates a detector through the function it is given,
 * copies the reported faces into a vector and destroys the detector before returning. Nothing is
 * kept between calls, and a null create function or an unusable preview ends the pass before the
 * library is touched.
 */
#include "platform/apply/facelibrarypass.h"

#include <algorithm>

namespace FaceLibraryPass
{

namespace
{

// Handed over as a bare pointer without a count, so FK_ANGLE_END has to stay last.
const int16_t kAngles[] = {0, 90, -90, 30, -30, 60, -60, 45, -45, 135, -135, 180, FK_ANGLE_END};

uint8_t clampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

} // namespace

std::vector<uint8_t> thumbnail(const PlatformImage &preview, bool bgr, int *height)
{
    *height = 0;
    if (preview.depth != 0 || preview.width < 2 || preview.height < 1 || preview.bytesPerPixel < 3 ||
        !preview.channels[0] || !preview.channels[1] || !preview.channels[2])
        return {};
    // Keeps the aspect ratio: a 6000 x 4000 preview gives 4000 * 320 / 6000 = 213 rows. A very
    // wide strip still gets one row.
    const int h = std::max(1, int(int64_t(preview.height) * kThumbnailWidth / preview.width));
    std::vector<uint8_t> out(size_t(h) * kThumbnailWidth * 2);
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    for (int y = 0; y < h; ++y) {
        const int64_t sy = int64_t(y) * preview.height / h;
        for (int x = 0; x < kThumbnailWidth; x += 2) {
            int yy[2], cb = 0, cr = 0;
            for (int k = 0; k < 2; ++k) {
                const int64_t sx = int64_t(x + k) * preview.width / kThumbnailWidth;
                const size_t at = size_t(sy * preview.stride + sx * preview.bytesPerPixel);
                const int R = preview.channels[r][at], G = preview.channels[1][at],
                          B = preview.channels[b][at];
                // Fixed point with 16 fraction bits. The luma weights add up to 65536, so white
                // gives exactly 255 and needs no clamp; the added 32768 rounds.
                yy[k] = (19595 * R + 38470 * G + 7471 * B + 32768) >> 16;
                cb += (-11059 * R - 21709 * G + 32768 * B) >> 16;
                cr += (32768 * R - 27439 * G - 5329 * B) >> 16;
            }
            uint8_t *pair = &out[size_t(y) * kThumbnailWidth * 2 + size_t(x) * 2];
            // cb and cr are sums over both pixels, hence the halving. Grey sums to 0 and lands on
            // the neutral 128.
            pair[0] = clampByte(128 + cb / 2);
            pair[1] = uint8_t(yy[0]);
            pair[2] = clampByte(128 + cr / 2);
            pair[3] = uint8_t(yy[1]);
        }
    }
    *height = h;
    return out;
}

std::vector<FKDetectedFace> detect(FdDetectorCreateFn create, const PlatformImage &preview, bool bgr)
{
    std::vector<FKDetectedFace> found;
    int h = 0;
    std::vector<uint8_t> thumb = create ? thumbnail(preview, bgr, &h) : std::vector<uint8_t>();
    if (thumb.empty())
        return found;
    FKDetectorSettings settings{};
    settings.size = sizeof settings;
    settings.flags = 0x822;
    settings.valueA = settings.valueB = 100;
    settings.angles = kAngles;
    FKDetector *detector = nullptr;
    if (create(nullptr, &settings, &detector) != 0 || !detector)
        return found;
    FKDetectorImage image{};
    image.size = sizeof image;
    image.width = kThumbnailWidth;
    image.height = h;
    image.stride = kThumbnailWidth * 2;
    image.format = 4; // U, Y, V, Y
    image.pixels = thumb.data();
    image.planes[0] = {kThumbnailWidth * 2, 0, thumb.data()};
    // next takes the previous entry, null to start, and a null result ends the walk. The entries
    // are copied before destroy, and thumb has to stay alive through these calls because image
    // only points into it.
    if (detector->ops->detect(detector, &image, nullptr, nullptr) == 0)
        for (const FKDetectedFace *f = detector->ops->next(detector, nullptr);
             f && found.size() < kMaxDetections; f = detector->ops->next(detector, f))
            found.push_back(*f);
    detector->ops->destroy(detector);
    return found;
}

} // namespace FaceLibraryPass
