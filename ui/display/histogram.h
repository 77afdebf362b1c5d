#pragma once

#include <QFrame>

#include <array>
#include <cstdint>

class QVEKPlatform;
struct VEKCropParams;

// The four histogram curves (red, green, blue, luminance) of a photo, each 256
// bins scaled 0 to 255, filled in from the platform and painted over a grey
// ground. The platform counts; the frame only asks and paints.
class Histogram : public QFrame
{
    Q_OBJECT

  public:
    explicit Histogram(QWidget *parent = nullptr);

    // Asks the platform for the full-size before or after image's curves, over
    // the crop when one is given; a null platform or a failed count keeps the
    // curves shown.
    void updateHistogram(QVEKPlatform *platform, bool before, VEKCropParams *crop);
    void clear();

    // Red, green, blue, luminance: 256 bytes each.
    const std::array<uint8_t, 1024> &bins() const { return m_bins; }

    // The crop, turned into the preview pixels of the photo before its turn.
    static QRect previewRect(const VEKCropParams &crop, QSize preview);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    std::array<uint8_t, 1024> m_bins{};
};
