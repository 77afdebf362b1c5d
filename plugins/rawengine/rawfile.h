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
        int previewLongSide = 0; // 0: a full-size preview stays full size
    };

    struct ExifEntry {
        int type;
        std::string name;
        std::string text;
        int intValue;
        float floatValue;
    };

    RawFile();
    // An unpacked file is handed to RawKeeper for the next open of the same
    // file, unless forgetOnClose() was called.
    ~RawFile();

    bool open(const std::string &utf8Path);
    // The photo is closed for good: nothing of it is kept.
    void forgetOnClose() { m_keep = false; }

    Settings settings;

    bool prepareFinal();
    bool preparePreview(bool halfSize);
    bool prepareThumbnail(bool useEmbedded, int size);
    bool deliver(const ZendleDelivery &delivery) const;

    int imageWidth() const { return m_width; }
    int imageHeight() const { return m_height; }
    int finalWidth() const { return m_finalWidth; }
    int finalHeight() const { return m_finalHeight; }

    const std::vector<ExifEntry> &exif() const { return m_exif; }
    // Make, model and lens; false when the file names none of them.
    bool lensTexts(std::string texts[3]) const;
    // The white balance of the last develop as temperature and tint.
    bool developedWhiteBalance(int *mode, int *tint, int *temperature) const;

  private:
    // longSide > 0: the result only needs to cover that many pixels on its long side.
    bool develop(bool halfSize, bool fastInterpolation, int longSide = 0);
    // Averages LibRaw's developed (linear) image down by `factor` in each direction.
    void shrinkDeveloped(int factor);
    void collectExif();
    void finish();
    void xyzToCamera(float matrix[3][3]) const;
    // Room for width x height x 3 samples, left unfilled: every caller writes all of it.
    void resizeImage(size_t samples);

    std::unique_ptr<LibRaw> m_raw;
    bool m_unpacked = false;
    bool m_keep = true;
    std::string m_path;
    std::string m_stamp;
    int m_finalWidth = 0;
    int m_finalHeight = 0;
    std::unique_ptr<uint16_t[]> m_image; // width x height x 3, no padding
    size_t m_samples = 0;
    std::unique_ptr<uint16_t[]> m_scratch; // the sharpened copy, as large as m_image
    int m_width = 0;
    int m_height = 0;
    bool m_developed = false;
    double m_gains[3] = {1, 1, 1};
    int m_developedMode = 0;
    std::vector<ExifEntry> m_exif;
};
