/*
 * Keeps mirrors and rotation as separate values and combines them into a transform on request. The
 * mirrors act before the rotation, so a toggle has to choose its flag by the current angle.
 */
#include "model/params/imageorientation.h"

#include "model/params/cropsettings.h"

ImageOrientation ImageOrientation::fromCropSettings(const CropSettings &settings)
{
    ImageOrientation orientation;
    if (settings.flipHorizontal)
        orientation.toggleHorizontalFlip();
    if (settings.flipVertical)
        orientation.toggleVerticalFlip();
    // Rotate last: the toggles above look at the rotation, and at 0 each one sets its own flag.
    // After a turn of 90 they would swap.
    orientation.rotate(static_cast<float>(settings.angle));
    return orientation;
}

void ImageOrientation::toggleHorizontalFlip()
{
    if (turnedByQuarter())
        m_flipVertical = !m_flipVertical;
    else
        m_flipHorizontal = !m_flipHorizontal;
}

void ImageOrientation::toggleVerticalFlip()
{
    if (turnedByQuarter())
        m_flipHorizontal = !m_flipHorizontal;
    else
        m_flipVertical = !m_flipVertical;
}

void ImageOrientation::rotate(float degrees)
{
    // For example, 350 plus 20 gives 370, which wraps to 10.
    m_rotation += degrees;
    if (m_rotation >= 360.0f)
        m_rotation -= 360.0f;
    if (m_rotation <= -360.0f)
        m_rotation += 360.0f;
}

QTransform ImageOrientation::transform() const
{
    QTransform t;
    if (m_flipHorizontal)
        t *= m_horizontalMirror;
    if (m_flipVertical)
        t *= m_verticalMirror;
    QTransform rotation;
    rotation.rotate(static_cast<qreal>(m_rotation));
    return t * rotation;
}
