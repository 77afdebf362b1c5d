/*
 * Holds the layers of a correction and lends them to the platform as raw pointers. Blocks and
 * masks sit in two vectors of equal length, so one layer index serves both; the constructor and
 * copyFrom() keep it that way. Edits go through the references returned by the accessors, and
 * toEngineBundle() brings the masks into line before the arrays are handed out.
 */
#include "model/params/qvekparams.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

QVEKParams::QVEKParams(int layerCount)
    : m_layers(static_cast<std::size_t>(std::max(1, layerCount)), defaultParams()),
      m_masks(static_cast<std::size_t>(std::max(1, layerCount)))
{
    m_masks[0].type = MASK_ALL;
    // With fewer than three layers the size test stops the evaluation before masks 1 and 2 are
    // read.
    m_layersEnabled =
        this->layerCount() >= 3 && (m_masks[1].type != MASK_NONE || m_masks[2].type != MASK_NONE);
}

QVEKParams QVEKParams::fromParams(const VEKParams &params)
{
    QVEKParams result(kLayerCount);
    result.m_layers[0] = params;
    return result;
}

void QVEKParams::copyFrom(const QVEKParams &other)
{
    if (&other == this)
        return;
    m_layers = other.m_layers;
    m_masks = other.m_masks;
    m_layersEnabled = other.m_layersEnabled;
}

VEKParams &QVEKParams::layerParams(int layer)
{
    Q_ASSERT(layer >= 0 && layer < layerCount());
    return m_layers[static_cast<std::size_t>(layer)];
}

const VEKParams &QVEKParams::layerParams(int layer) const
{
    Q_ASSERT(layer >= 0 && layer < layerCount());
    return m_layers[static_cast<std::size_t>(layer)];
}

VEKLayerMask &QVEKParams::layerMask(int layer)
{
    Q_ASSERT(layer >= 0 && layer < layerCount());
    return m_masks[static_cast<std::size_t>(layer)];
}

const VEKLayerMask &QVEKParams::layerMask(int layer) const
{
    Q_ASSERT(layer >= 0 && layer < layerCount());
    return m_masks[static_cast<std::size_t>(layer)];
}

int QVEKParams::activeLayerCount() const
{
    int count = 1;
    for (std::size_t i = 1; i < m_masks.size(); ++i) {
        if (m_masks[i].type != MASK_NONE)
            ++count;
    }
    return count;
}

bool QVEKParams::finishingEnabled() const
{
    // The count is tested first because an object may be built with fewer than four layers.
    return layerCount() > 3 && m_layers[3].bGroupFinishing;
}

void QVEKParams::swapLayers(int a, int b)
{
    // Unlike the accessors, which assert, this ignores indexes out of range.
    if (a == b || a < 0 || b < 0 || a >= layerCount() || b >= layerCount())
        return;
    std::swap(m_layers[static_cast<std::size_t>(a)], m_layers[static_cast<std::size_t>(b)]);
}

void QVEKParams::toEngineBundle(PlatformParams &bundle)
{
    if (!m_layersEnabled && layerCount() >= 3) {
        m_masks[1].type = MASK_NONE;
        m_masks[2].type = MASK_NONE;
    }
    // The pointers lead into this object, so the bundle is usable only while the object lives and
    // its vectors are not reallocated.
    bundle.layerCount = layerCount();
    bundle.layers = m_layers.data();
    bundle.masks = m_masks.data();
    bundle.crop = &m_crop;
    // Faces are not held here. A caller that has some must set them after this call, which resets
    // both fields.
    bundle.faces = nullptr;
    bundle.faceCount = 0;
}

bool QVEKParams::operator==(const QVEKParams &other) const
{
    const int active = activeLayerCount();
    // The layer counts must match before the loop, which indexes the other object's vectors with
    // this one's size.
    if (active != other.activeLayerCount() || layerCount() != other.layerCount() ||
        m_layersEnabled != other.m_layersEnabled)
        return false;
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        if (!paramsEqual(m_layers[i], other.m_layers[i]) || m_masks[i] != other.m_masks[i])
            return false;
    }
    return active < 2 || m_crop == other.m_crop;
}
