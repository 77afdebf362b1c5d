#pragma once

#include "model/params/vekcropparams.h"
#include "model/params/veklayermask.h"
#include "platform/apply/layerengineparams.h"

#include <array>
#include <cstdint>
#include <vector>

struct PlatformParams;

// The platform's own copy of a layered correction: one converted block and one
// mask per layer, the crop and the faces. Kept as the record of what was last
// applied, so an apply whose parameters did not change can be skipped.
class ParamSet
{
  public:
    static constexpr size_t kFaceRecordBytes = 80;
    using FaceRecord = std::array<uint8_t, kFaceRecordBytes>;

    // Every block at its defaults (fresh), every mask of type 0 except layer 0
    // (the whole photo), the neutral crop, no faces.
    explicit ParamSet(int layerCount);

    // Converts the first min(layers) layers of the view and copies its masks,
    // crop and faces. The view is only read.
    void fill(const PlatformParams &view);
    // Copies the first min(layers) blocks (no longer fresh) and masks, the crop and the faces.
    void copyFrom(const ParamSet &other);

    int layerCount() const { return int(m_blocks.size()); }
    // 1 plus the layers after the first whose mask is not of type 0.
    int activeLayerCount() const;

    const LayerEngineParams &block(int layer) const { return m_blocks[size_t(layer)]; }
    LayerEngineParams &block(int layer) { return m_blocks[size_t(layer)]; }
    const VEKLayerMask &mask(int layer) const { return m_masks[size_t(layer)]; }
    const VEKCropParams &crop() const { return m_crop; }
    const std::vector<FaceRecord> &faces() const { return m_faces; }

    // A last-applied set compared with a new one: same layer counts, same
    // active layer counts, every block and mask the same, and the crop too once
    // a mask layer is active. Faces are not compared.
    bool sameAs(const ParamSet &newer) const;

  private:
    std::vector<LayerEngineParams> m_blocks;
    std::vector<VEKLayerMask> m_masks;
    VEKCropParams m_crop;
    std::vector<FaceRecord> m_faces;
};
