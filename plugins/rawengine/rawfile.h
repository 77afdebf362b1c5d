#pragma once

#include "plugins/rawengine/zendleapi.h"

#include <memory>
#include <string>
#include <vector>

class LibRaw;

// One open RAW file: its LibRaw object (one per file, never shared), the
// develop settings the setters stored, and the image the last prepare made
// (16-bit R, G, B, upright as stored in the file: orientation is reported, not
// applied, so the caller turns the image once like any other photo).
class RawFile
{
  public:
    struct Settings {
        bool lensCorrection = true; // accepted; we have no lens profiles, so nothing is corrected
        double blacks = 0.0;
        float exposure = 0.0f;
        int highlights = 0;
        int highlightRange = 25;
        double fillLight = 0.0;
        double fillRange = 0.25;
        int contrast = 0;
        int sharpen = 3;
        int wbMode = 0;
        int profile = 1;
        int customRed = 0;
        int customBlue = 0;
        int tint = 0;
        int temperature = 6500;
    };

    struct ExifEntry {
        int type;
        std::string name;
        std::string text;
        int intValue;
        float floatValue;
    };

    RawFile();
    ~RawFile();

    bool open(const std::string &utf8Path);

    Settings settings;

    bool prepareFinal();
    bool preparePreview(bool halfSize);
    bool prepareThumbnail(bool useEmbedded, int size);
    bool deliver(const ZendleDelivery &delivery) const;

    int imageWidth() const { return m_width; }
    int imageHeight() const { return m_height; }
    int finalWidth() const;
    int finalHeight() const;

    const std::vector<ExifEntry> &exif() const { return m_exif; }
    // Make, model and lens; false when the file names none of them.
    bool lensTexts(std::string texts[3]) const;
    // The white balance of the last develop as temperature and tint.
    bool developedWhiteBalance(int *mode, int *tint, int *temperature) const;

  private:
    bool develop(bool halfSize, bool fastInterpolation);
    void collectExif();
    void finish();
    void xyzToCamera(float matrix[3][3]) const;

    std::unique_ptr<LibRaw> m_raw;
    bool m_unpacked = false;
    std::vector<uint16_t> m_image; // width x height x 3, no padding
    int m_width = 0;
    int m_height = 0;
    bool m_developed = false;
    double m_gains[3] = {1, 1, 1};
    int m_developedMode = 0;
    std::vector<ExifEntry> m_exif;
};
