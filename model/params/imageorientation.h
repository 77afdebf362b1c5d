#pragma once

#include <QTransform>

struct CropSettings;

// Two mirror flags and a rotation, turned into a transform: the crop panel's
// working state and the source of ImageModel's orientation transform.
class ImageOrientation
{
  public:
    ImageOrientation() = default;

    // The settings' flips and angle (wrapped once into (-360, 360)).
    static ImageOrientation fromCropSettings(const CropSettings &settings);

    // Mirror left to right as the user sees it: while the photo stands turned
    // by a quarter (strictly between 0 and 180 degrees) that is the stored
    // vertical flag, otherwise the horizontal one.
    void toggleHorizontalFlip();
    // Mirror top to bottom as the user sees it (the counterpart of the above).
    void toggleVerticalFlip();

    // Adds the degrees and wraps once: 360 or more loses 360, then -360 or less
    // gains 360.
    void rotate(float degrees);

    float rotation() const { return m_rotation; }
    bool isFlippedHorizontally() const { return m_flipHorizontal; }
    bool isFlippedVertically() const { return m_flipVertical; }

    // Horizontal mirror, then vertical mirror, then the rotation.
    QTransform transform() const;

  private:
    bool turnedByQuarter() const { return m_rotation > 0.0f && m_rotation < 180.0f; }

    bool m_flipHorizontal = false;
    bool m_flipVertical = false;
    float m_rotation = 0.0f;
    QTransform m_horizontalMirror = QTransform::fromScale(-1.0, 1.0);
    QTransform m_verticalMirror = QTransform::fromScale(1.0, -1.0);
};
