#pragma once

class FacePlatform;
class QImage;
class QVEKPlatform;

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

    // The whole platform facade behind this share of it, for the display and
    // the face panels, which reach further into the platform than the document
    // does; null for a platform that is not one (a test's stand-in).
    virtual QVEKPlatform *facade() { return nullptr; }

    // The share of the platform the face list model works with; null for a
    // platform that keeps no faces.
    virtual FacePlatform *facePlatform() { return nullptr; }
};
