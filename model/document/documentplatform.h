#pragma once

class QImage;

// The operations of a photo's platform facade that the photo document uses. The
// platform facade implements it; the document holds one by pointer while the
// photo is loaded and owns nothing of it.
class DocumentPlatform
{
  public:
    virtual ~DocumentPlatform() = default;

    // Fills out with the photo's image, uncorrected or corrected, at full or
    // preview size (a preview-only platform serves the preview for both). The
    // image carries the text "owned": "app" when it holds its own pixels,
    // "platform" when it shows the platform's buffer, valid only while the
    // platform lives. 0 on success; on failure the result is the platform's
    // failure code and out is left as it was.
    virtual int image(QImage &out, bool uncorrected, bool fullSize) = 0;
};
