/*
 * Builds lcms2 transforms to and from sRGB, keeps them in a process-wide cache and runs them over
 * image rows. A conversion to sRGB first obtains a shared transform, from ICC bytes or from a
 * built-in space, and then applies it in place, either to the whole image in bands or to the rows
 * a caller picks. A failure on that path travels as a null transform whose message was set where
 * it arose. Mutexes guard the static caches of transforms, of yes-or-no answers about profiles and
 * of generated profile bytes.
 */
#include "platform/imaging/colormanager.h"

#include "base/rowbands.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/matrixshaperrows.h"

#include <lcms2.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

cmsHPROFILE createRgbProfile(const cmsCIExyY &white, const cmsCIExyYTRIPLE &primaries, double gamma)
{
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
    // All three channels share one curve. The profile stores its own copy, so the curve is freed
    // exactly once, after the profile is made.
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

cmsHPROFILE createProfile(ColorManager::Space space)
{
    switch (space) {
    case ColorManager::Space::Srgb:
        return cmsCreate_sRGBProfile();
    case ColorManager::Space::AdobeRgb: {
        // Adobe RGB (1998) compatible: D65, the published primaries, gamma 563/256.
        const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
        return createRgbProfile(d65, primaries, 563.0 / 256.0);
    }
    case ColorManager::Space::ProPhoto: {
        const cmsCIExyY d50 = {0.3457, 0.3585, 1.0};
        const cmsCIExyYTRIPLE primaries = {
            {0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
        return createRgbProfile(d50, primaries, 1.8);
    }
    }
    // Reached only by a value outside the enumeration; callers have to cope with null anyway,
    // since lcms2 can fail to create a profile.
    return nullptr;
}

void setDescription(cmsHPROFILE profile, const char *text)
{
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

QByteArray saveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // With a null buffer lcms2 only reports the size needed; the second call fills a buffer of
    // that size. A failure of either call gives empty bytes.
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(int(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

// Sole owner of an lcms2 profile, closed on destruction. Moving or release() leaves null behind,
// so a profile is never closed twice; after release() the caller must close it.
struct ProfileHandle {
    cmsHPROFILE p = nullptr;
    explicit ProfileHandle(cmsHPROFILE profile) : p(profile) {}
    ~ProfileHandle()
    {
        if (p)
            cmsCloseProfile(p);
    }
    ProfileHandle(ProfileHandle &&other) noexcept : p(other.p) { other.p = nullptr; }
    cmsHPROFILE release()
    {
        cmsHPROFILE r = p;
        p = nullptr;
        return r;
    }
    ProfileHandle(const ProfileHandle &) = delete;
    ProfileHandle &operator=(const ProfileHandle &) = delete;
};

// Empty or unreadable bytes give a handle whose p is null, so callers must test p before using the
// profile.
ProfileHandle openIcc(const QByteArray &icc)
{
    if (icc.isEmpty())
        return ProfileHandle(nullptr);
    return ProfileHandle(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

// Setting up a transform samples the profiles anew (a camera profile's table
// takes long), while running one needs no lock (they are made without the
// one-pixel cache): so each pair of profiles and formats is set up once and
// kept for the process. A few pairs are in use at a time; the oldest goes first.
struct TransformKey {
    QByteArray from; // ICC bytes, or a built-in space's name
    QByteArray to;
    cmsUInt32Number inFormat = 0;
    cmsUInt32Number outFormat = 0;
    bool operator==(const TransformKey &o) const
    {
        // The formats are compared first: ICC data can be long, and its bytes need comparing only
        // when the cheap integers agree.
        return inFormat == o.inFormat && outFormat == o.outFormat && from == o.from && to == o.to;
    }
};

using SharedTransform = std::shared_ptr<void>;

// Returns the kept transform for `key`, or runs `make` and keeps its result. The lock is held
// while `make` runs, so two threads asking for the same pair cannot build it twice; `make` must
// therefore not call this function itself. A failed `make` is not remembered, and the next request
// tries again.
SharedTransform cachedTransform(const TransformKey &key, const std::function<cmsHTRANSFORM()> &make)
{
    static std::mutex lock;
    static std::vector<std::pair<TransformKey, SharedTransform>> cache;
    constexpr size_t kKept = 8;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &entry : cache)
        if (entry.first == key)
            return entry.second;
    cmsHTRANSFORM made = make();
    if (!made)
        return nullptr;
    SharedTransform shared(made, [](void *t) { cmsDeleteTransform(t); });
    // Entries stay in order of creation, and a hit does not move one to the back. Erasing drops
    // only the cache's reference: a caller still converting with that transform keeps it alive.
    if (cache.size() >= kKept)
        cache.erase(cache.begin());
    cache.emplace_back(key, shared);
    return shared;
}

// A yes or no about one profile, remembered by its bytes (few profiles are seen per run).
bool cachedAnswer(const char *question, const QByteArray &icc, const std::function<bool()> &answer)
{
    static std::mutex lock;
    static std::vector<std::pair<QByteArray, bool>> cache;
    constexpr size_t kKept = 32;
    // The question is part of the key, so the "rgb" and "srgb" answers for the same profile do not
    // get mixed up.
    const QByteArray key = QByteArray(question) + '\0' + icc;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &entry : cache)
            if (entry.first == key)
                return entry.second;
    }
    // The lock is not held while the answer is worked out, so a slow probe does not hold up other
    // lookups. Two threads may then both compute it and add equal entries; the search takes the
    // first.
    const bool result = answer();
    std::lock_guard<std::mutex> guard(lock);
    if (cache.size() >= kKept)
        cache.erase(cache.begin());
    cache.emplace_back(key, result);
    return result;
}

QByteArray builtInKey(ColorManager::Space space)
{
    // Stands in for the ICC bytes in a TransformKey, so a built-in space can be looked up without
    // generating its profile; Srgb, for instance, becomes "built-in space 0".
    return QByteArray("built-in space ") + QByteArray::number(int(space));
}

// The shared transform from the source to sRGB for pixels of `bits` per
// channel (8-bit B, G, R or 16-bit R, G, B); null with a message when it cannot be had.
SharedTransform toSrgbTransform(const QByteArray &sourceKey, const std::function<cmsHPROFILE()> &open,
                                int bits, QString *error)
{
    const cmsUInt32Number format = bits == 16 ? TYPE_RGB_16 : TYPE_BGR_8;
    // Cleared only when the profile does not open or is not RGB. If lcms2 refuses the transform
    // itself it stays true, which selects the other message below.
    bool usable = true;
    SharedTransform transform = cachedTransform(
        {sourceKey, builtInKey(ColorManager::Space::Srgb), format, format}, [&]() -> cmsHTRANSFORM {
            ProfileHandle source(open());
            if (!source.p || cmsGetColorSpace(source.p) != cmsSigRgbData) {
                usable = false;
                return nullptr;
            }
            ProfileHandle srgb(cmsCreate_sRGBProfile());
            return MatrixShaperRows::createTransform(source.p, format, srgb.p, format, INTENT_PERCEPTUAL,
                                                     cmsFLAGS_NOCACHE);
        });
    if (!transform && error)
        *error = usable ? QStringLiteral("The colour conversion to sRGB could not be set up.")
                        : QStringLiteral("The embedded colour profile cannot be used.");
    return transform;
}

bool transformInPlace(ImageBuffer &image, const SharedTransform &transform, QString *error)
{
    // Tested before the image, and without a message: the call that failed to supply the transform
    // has already set one, which must not be overwritten.
    if (!transform)
        return false;
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("No pixels to convert.");
        return false;
    }
    lumetta::px::forEachRowBand(image.height(), [&](size_t first, size_t end) {
        ColorManager::convertRows(transform, image, first, end);
    });
    return true;
}

} // namespace

QByteArray ColorManager::profileBytes(Space space)
{
    static std::mutex lock;
    static QByteArray cache[3];
    std::lock_guard<std::mutex> guard(lock);
    // The enumerator's value indexes both this array and `names`, so a new Space needs an entry in
    // each, in the same order. A slot left empty by a failure is tried again on the next call.
    QByteArray &slot = cache[int(space)];
    if (slot.isEmpty()) {
        ProfileHandle profile(createProfile(space));
        if (profile.p) {
            static const char *names[3] = {"sRGB (Lumetta)", "Adobe RGB (1998) compatible (Lumetta)",
                                           "ProPhoto RGB compatible (Lumetta)"};
            setDescription(profile.p, names[int(space)]);
            slot = saveProfile(profile.p);
        }
    }
    return slot;
}

bool ColorManager::isRgbProfile(const QByteArray &icc)
{
    return cachedAnswer("rgb", icc, [&icc] {
        ProfileHandle profile = openIcc(icc);
        return profile.p && cmsGetColorSpace(profile.p) == cmsSigRgbData;
    });
}

bool ColorManager::isSrgbProfile(const QByteArray &icc)
{
    return cachedAnswer("srgb", icc, [&icc] { return probeSrgb(icc); });
}

// Sends 16 sample colours through a real transform to sRGB and compares the results with the
// inputs. Profiles are thus judged by their effect, whatever their description says.
bool ColorManager::probeSrgb(const QByteArray &icc)
{
    ProfileHandle source = openIcc(icc);
    if (!source.p || cmsGetColorSpace(source.p) != cmsSigRgbData)
        return false;
    ProfileHandle srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(source.p, TYPE_RGB_8, srgb.p, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (!transform)
        return false;
    // Primaries, secondaries, greys and a few mixed colours: enough to tell any
    // real difference in gamut or curve.
    static const uint8_t probes[][3] = {{255, 0, 0},     {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                        {0, 255, 255},   {255, 0, 255}, {255, 255, 255}, {0, 0, 0},
                                        {128, 128, 128}, {64, 64, 64},  {200, 200, 200}, {200, 100, 50},
                                        {30, 160, 90},   {90, 40, 220}, {240, 200, 180}, {20, 40, 60}};
    const size_t count = sizeof(probes) / sizeof(probes[0]);
    uint8_t out[sizeof(probes)];
    cmsDoTransform(transform, probes, out, cmsUInt32Number(count));
    // Deleted before the comparison, so that the early return in the loop does not leak it.
    cmsDeleteTransform(transform);
    for (size_t i = 0; i < count * 3; ++i) {
        // The table is read as one flat run of bytes: i = 25 is the green of {128, 128, 128}. A
        // result of 127 or 129 passes there, 130 fails.
        const int d = int(out[i]) - int((&probes[0][0])[i]);
        if (d > 1 || d < -1)
            return false;
    }
    return true;
}

std::shared_ptr<void> ColorManager::toSrgb(const QByteArray &sourceIcc, int bitsPerChannel, QString *error)
{
    {
        // This extra opening only serves to report unreadable or empty bytes as damaged. A profile
        // that opens but is not RGB gets its message from toSrgbTransform.
        ProfileHandle source = openIcc(sourceIcc);
        if (!source.p) {
            if (error)
                *error = QStringLiteral("The embedded colour profile is damaged.");
            return nullptr;
        }
    }
    // release() hands the open profile to the ProfileHandle in toSrgbTransform, which closes it;
    // the lambda runs only when the cache has no match.
    return toSrgbTransform(
        sourceIcc, [&sourceIcc] { return openIcc(sourceIcc).release(); }, bitsPerChannel, error);
}

std::shared_ptr<void> ColorManager::toSrgb(Space source, int bitsPerChannel, QString *error)
{
    return toSrgbTransform(
        builtInKey(source), [source] { return createProfile(source); }, bitsPerChannel, error);
}

void ColorManager::convertRows(const std::shared_ptr<void> &transform, ImageBuffer &image, size_t first,
                               size_t end)
{
    // Clamping lets a caller pass an end beyond the last row; a range that is then empty does
    // nothing.
    end = std::min(end, image.height());
    if (!transform || first >= end)
        return;
    uint8_t *rows = image.row(first);
    const auto stride = cmsUInt32Number(image.stride());
    // Source and destination are the same rows. The stride is passed because rows are padded: 5
    // pixels of 8-bit BGR take 15 bytes but lie 16 apart. The two final zeros are plane spacings,
    // which interleaved pixels do not use.
    cmsDoTransformLineStride(transform.get(), rows, rows, cmsUInt32Number(image.width()),
                             cmsUInt32Number(end - first), stride, stride, 0, 0);
}

bool ColorManager::convertToSrgb(ImageBuffer &image, const QByteArray &sourceIcc, QString *error)
{
    const std::shared_ptr<void> transform = toSrgb(sourceIcc, image.bitsPerChannel(), error);
    return transformInPlace(image, transform, error);
}

bool ColorManager::convertToSrgb(ImageBuffer &image, Space source, QString *error)
{
    // Nothing needs converting, so this succeeds without looking at the image, even one with no
    // pixels.
    if (source == Space::Srgb)
        return true;
    const std::shared_ptr<void> transform = toSrgb(source, image.bitsPerChannel(), error);
    return transformInPlace(image, transform, error);
}

std::shared_ptr<void> ColorManager::fromSrgb(const QByteArray &destinationIcc, uint32_t inFormat,
                                             uint32_t outFormat)
{
    if (destinationIcc.isEmpty())
        return nullptr;
    return cachedTransform(
        {builtInKey(Space::Srgb), destinationIcc, inFormat, outFormat}, [&]() -> cmsHTRANSFORM {
            ProfileHandle destination = openIcc(destinationIcc);
            if (!destination.p)
                return nullptr;
            ProfileHandle srgb(cmsCreate_sRGBProfile());
            return MatrixShaperRows::createTransform(srgb.p, inFormat, destination.p, outFormat,
                                                     INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        });
}
