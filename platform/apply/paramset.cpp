/*
 * Holds a private copy of a layered correction and tells whether a later one differs from it. The
 * layer count is fixed on construction; filling and copying only overwrite the layers both sides
 * have. The comparison builds on the active layer count, which decides whether the crop matters.
 */
#include "platform/apply/paramset.h"

#include "model/params/platformparams.h"
#include "model/params/vekparams.h"

#include <algorithm>
#include <cstring>

ParamSet::ParamSet(int layerCount)
    : m_blocks(size_t(std::max(0, layerCount))), m_masks(size_t(std::max(0, layerCount)))
{
    for (size_t i = 0; i < m_masks.size(); ++i) {
        VEKLayerMask mask;
        mask.type = i == 0 ? MASK_ALL : MASK_NONE;
        mask.centerX = 0.5f;
        mask.centerY = 0.5f;
        mask.width = mask.height = mask.radius = mask.feather = mask.angle = mask.transparency = 0.0f;
        mask.invert = false;
        m_masks[i] = mask;
    }
}

void ParamSet::fill(const PlatformParams &view)
{
    const int layers = std::min(layerCount(), view.layerCount);
    for (int i = 0; i < layers; ++i) {
        // A null array leaves the blocks or masks already held as they are, and a null crop does
        // the same below.
        if (view.layers)
            m_blocks[size_t(i)] = LayerEngineParams::fromParams(view.layers[i]);
        if (view.masks)
            std::memcpy(static_cast<void *>(&m_masks[size_t(i)]), &view.masks[i], sizeof(VEKLayerMask));
    }
    if (view.crop)
        std::memcpy(static_cast<void *>(&m_crop), view.crop, sizeof(VEKCropParams));
    // Unlike the crop, old faces are dropped even when the view brings none.
    m_faces.clear();
    if (view.faces && view.faceCount > 0) {
        m_faces.resize(size_t(view.faceCount));
        // The view must hold 80 bytes per face, so two faces copy 160.
        std::memcpy(m_faces.data(), view.faces, m_faces.size() * kFaceRecordBytes);
    }
}

void ParamSet::copyFrom(const ParamSet &other)
{
    const int layers = std::min(layerCount(), other.layerCount());
    for (int i = 0; i < layers; ++i) {
        m_blocks[size_t(i)] = LayerEngineParams::copyOf(other.m_blocks[size_t(i)]);
        m_masks[size_t(i)] = other.m_masks[size_t(i)];
    }
    m_crop = other.m_crop;
    m_faces = other.m_faces;
}

int ParamSet::activeLayerCount() const
{
    if (layerCount() < 2)
        return 1;
    int active = 1;
    for (size_t i = 1; i < m_masks.size(); ++i)
        active += m_masks[i].type != MASK_NONE ? 1 : 0;
    return active;
}

bool ParamSet::sameAs(const ParamSet &newer) const
{
    // Equal layer counts must be settled first, because the loop indexes both sets with the same
    // number.
    if (layerCount() != newer.layerCount() || activeLayerCount() != newer.activeLayerCount())
        return false;
    for (int i = 0; i < layerCount(); ++i)
        if (!block(i).sameAs(newer.block(i)) || !(mask(i) == newer.mask(i)))
            return false;
    // With only the first layer active, a changed crop still counts as the same.
    return activeLayerCount() < 2 || m_crop == newer.m_crop;
}
