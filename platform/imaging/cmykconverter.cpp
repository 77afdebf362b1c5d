/*
 * Turns rows of CMYK samples into B, G, R bytes by a route fixed at construction: an lcms2
 * transform if the profile opens, holds CMYK data and yields one, otherwise integer arithmetic on
 * each pixel.
 */
#include "platform/imaging/cmykconverter.h"

#include <lcms2.h>

CmykConverter::CmykConverter(const QByteArray &cmykProfile, bool inverted) : m_inverted(inverted)
{
    if (cmykProfile.isEmpty())
        return;
    cmsHPROFILE source = cmsOpenProfileFromMem(cmykProfile.constData(), cmsUInt32Number(cmykProfile.size()));
    if (!source)
        return;
    if (cmsGetColorSpace(source) == cmsSigCmykData) {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // The inversion is part of the input format here, so convertRow must not flip the samples
        // again on this route.
        m_transform = cmsCreateTransform(source, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_BGR_8,
                                         INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        cmsCloseProfile(srgb);
    }
    cmsCloseProfile(source);
}

CmykConverter::~CmykConverter()
{
    if (m_transform)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
}

void CmykConverter::convertRow(const uint8_t *cmyk, uint8_t *bgr, size_t pixels) const
{
    if (m_transform) {
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), cmyk, bgr, cmsUInt32Number(pixels));
        return;
    }
    for (size_t i = 0; i < pixels; ++i, cmyk += 4, bgr += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (m_inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const int white = 255 - k;
        // Adding 127 rounds to the nearest step: y = 55 and k = 156 give 200 * 99 = 19800, and
        // 19927 / 255 is 78, where plain division would give 77.
        bgr[0] = uint8_t(((255 - y) * white + 127) / 255);
        bgr[1] = uint8_t(((255 - m) * white + 127) / 255);
        bgr[2] = uint8_t(((255 - c) * white + 127) / 255);
    }
}
