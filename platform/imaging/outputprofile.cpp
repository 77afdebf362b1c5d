#include "platform/imaging/outputprofile.h"

#include "platform/imaging/colormanager.h"

#include <lcms2.h>

namespace
{

OutputProfile srgbOutput(const QByteArray &sourceIcc)
{
    OutputProfile out;
    out.spaceName = QStringLiteral("sRGB");
    // Pixels stay sRGB; a source that said so with a profile of its own keeps saying so.
    if (!sourceIcc.isEmpty() && ColorManager::isSrgbProfile(sourceIcc))
        out.embedded = sourceIcc;
    return out;
}

OutputProfile workingSpaceOutput(ColorManager::Space space, const QByteArray &given)
{
    OutputProfile out;
    out.spaceName =
        space == ColorManager::Space::ProPhoto ? QStringLiteral("ProPhoto RGB") : QStringLiteral("Adobe RGB");
    const QByteArray bytes =
        OutputProfile::usableAsDestination(given) ? given : ColorManager::profileBytes(space);
    out.conversion = bytes;
    out.embedded = bytes;
    return out;
}

} // namespace

bool OutputProfile::usableAsDestination(const QByteArray &icc)
{
    // The transform is the one an 8-bit save then uses (set up once, shared).
    return !icc.isEmpty() && ColorManager::isRgbProfile(icc) &&
           ColorManager::fromSrgb(icc, TYPE_BGR_8, TYPE_RGB_8) != nullptr;
}

OutputProfile OutputProfile::choose(int code, const QByteArray &sourceIcc, const QByteArray &proPhoto,
                                    const QByteArray &adobe)
{
    if (code >= SaveImageOptions::SourceElseSrgb && code <= SaveImageOptions::SourceElseAdobeRgb) {
        if (usableAsDestination(sourceIcc)) {
            OutputProfile out;
            out.spaceName = QStringLiteral("the source's colour space");
            out.embedded = sourceIcc;
            // A source profile that is sRGB in all but name needs no conversion.
            if (!ColorManager::isSrgbProfile(sourceIcc))
                out.conversion = sourceIcc;
            return out;
        }
        code -= SaveImageOptions::SourceElseSrgb;
    }
    switch (code) {
    case SaveImageOptions::ProPhoto:
        return workingSpaceOutput(ColorManager::Space::ProPhoto, proPhoto);
    case SaveImageOptions::AdobeRgb:
        return workingSpaceOutput(ColorManager::Space::AdobeRgb, adobe);
    default:
        return srgbOutput(sourceIcc);
    }
}
