#include "platform/imaging/colormanager.h"

#include "base/rowbands.h"
#include "platform/imaging/imagebuffer.h"

#include <lcms2.h>

#include <mutex>

namespace
{

cmsHPROFILE createRgbProfile(const cmsCIExyY &white, const cmsCIExyYTRIPLE &primaries, double gamma)
{
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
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
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(int(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

struct ProfileHandle {
    cmsHPROFILE p = nullptr;
    explicit ProfileHandle(cmsHPROFILE profile) : p(profile) {}
    ~ProfileHandle()
    {
        if (p)
            cmsCloseProfile(p);
    }
    ProfileHandle(const ProfileHandle &) = delete;
    ProfileHandle &operator=(const ProfileHandle &) = delete;
};

ProfileHandle openIcc(const QByteArray &icc)
{
    if (icc.isEmpty())
        return ProfileHandle(nullptr);
    return ProfileHandle(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

bool transformInPlace(ImageBuffer &image, cmsHPROFILE source, QString *error)
{
    auto fail = [error](const QString &m) {
        if (error)
            *error = m;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("No pixels to convert."));
    if (!source || cmsGetColorSpace(source) != cmsSigRgbData)
        return fail(QStringLiteral("The embedded colour profile cannot be used."));
    ProfileHandle srgb(cmsCreate_sRGBProfile());
    const bool sixteen = image.bitsPerChannel() == 16;
    const cmsUInt32Number format = sixteen ? TYPE_RGB_16 : TYPE_BGR_8;
    // No cache: the same transform runs on several row bands at once.
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, format, srgb.p, format, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (!transform)
        return fail(QStringLiteral("The colour conversion to sRGB could not be set up."));
    const size_t width = image.width();
    const size_t stride = image.stride();
    lumetta::px::forEachRowBand(image.height(), [&](size_t first, size_t end) {
        uint8_t *rows = image.row(first);
        cmsDoTransformLineStride(transform, rows, rows, cmsUInt32Number(width), cmsUInt32Number(end - first),
                                 cmsUInt32Number(stride), cmsUInt32Number(stride), 0, 0);
    });
    cmsDeleteTransform(transform);
    return true;
}

} // namespace

QByteArray ColorManager::profileBytes(Space space)
{
    static std::mutex lock;
    static QByteArray cache[3];
    std::lock_guard<std::mutex> guard(lock);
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
    ProfileHandle profile = openIcc(icc);
    return profile.p && cmsGetColorSpace(profile.p) == cmsSigRgbData;
}

bool ColorManager::isSrgbProfile(const QByteArray &icc)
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
    cmsDeleteTransform(transform);
    for (size_t i = 0; i < count * 3; ++i) {
        const int d = int(out[i]) - int((&probes[0][0])[i]);
        if (d > 1 || d < -1)
            return false;
    }
    return true;
}

bool ColorManager::convertToSrgb(ImageBuffer &image, const QByteArray &sourceIcc, QString *error)
{
    ProfileHandle source = openIcc(sourceIcc);
    if (!source.p) {
        if (error)
            *error = QStringLiteral("The embedded colour profile is damaged.");
        return false;
    }
    return transformInPlace(image, source.p, error);
}

bool ColorManager::convertToSrgb(ImageBuffer &image, Space source, QString *error)
{
    if (source == Space::Srgb)
        return true;
    ProfileHandle profile(createProfile(source));
    return transformInPlace(image, profile.p, error);
}
