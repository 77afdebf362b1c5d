#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Turns CMYK rows into 8-bit B, G, R. With an embedded CMYK profile the
// conversion goes through lcms2 to sRGB; without one, the plain complement
// formula is used, which is what a press-less CMYK file most likely meant.
// `inverted` is Photoshop's convention for Adobe JPEGs (0 = full ink).
class CmykConverter
{
  public:
    CmykConverter(const QByteArray &cmykProfile, bool inverted);
    ~CmykConverter();
    CmykConverter(const CmykConverter &) = delete;
    CmykConverter &operator=(const CmykConverter &) = delete;

    // True when the embedded profile was usable (it has then been consumed).
    bool usesProfile() const { return m_transform != nullptr; }
    void convertRow(const uint8_t *cmyk, uint8_t *bgr, size_t pixels) const;

  private:
    void *m_transform = nullptr;
    bool m_inverted = false;
};
