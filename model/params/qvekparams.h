#pragma once

#include "model/params/platformparams.h"
#include "model/params/vekcropparams.h"
#include "model/params/veklayermask.h"
#include "model/params/vekparams.h"

#include <QMetaType>

#include <vector>

// A whole correction: a fixed number of layers (four everywhere), each a
// parameter block with the mask that says where it acts, plus the engine's crop
// record. Layer 0 is the main correction over the whole photo, layers 1 and 2 the
// gradient layers (switched together by layersEnabled), layer 3 the finishing
// layer. A plain value: copying copies every array.
class QVEKParams
{
  public:
    static constexpr int kLayerCount = 4;

    // Every block gets the defaults, every mask the default mask with layer 0 of
    // type MASK_ALL, the crop record its neutral value. At least one layer.
    explicit QVEKParams(int layerCount = kLayerCount);

    // A four-layer object whose layer 0 is a copy of the given block.
    static QVEKParams fromParams(const VEKParams &params);

    // Takes the other's layers, masks and layersEnabled; keeps this object's
    // crop record. Nothing when other is this object.
    void copyFrom(const QVEKParams &other);

    // Layer blocks, masks and the crop record. Layer indexes run from 0 to
    // layerCount() - 1.
    VEKParams &layerParams(int layer);
    const VEKParams &layerParams(int layer) const;
    VEKLayerMask &layerMask(int layer);
    const VEKLayerMask &layerMask(int layer) const;
    VEKCropParams &cropParams() { return m_crop; }
    const VEKCropParams &cropParams() const { return m_crop; }

    int layerCount() const { return static_cast<int>(m_layers.size()); }
    bool layersEnabled() const { return m_layersEnabled; }
    void setLayersEnabled(bool enabled) { m_layersEnabled = enabled; }

    // 1 plus the layers from 1 on whose mask is not MASK_NONE; layer 0 always counts.
    int activeLayerCount() const;

    // The finishing layer's group switch (layer 3).
    bool finishingEnabled() const;

    // Exchanges the blocks of two layers; the masks stay where they are.
    void swapLayers(int a, int b);

    // Fills the platform view with this object's arrays. With the gradient layers
    // switched off their masks are cleared here, in this object, so that later
    // comparisons and preset writes see them as inactive.
    void toEngineBundle(PlatformParams &bundle);

    // Switches the newer adjustments off in every layer (exposure
    // pre-correction, neutral density, input, vibrancy, sky and foliage LUTs,
    // the Looks group) and clears the masks of layers 1 and up, so that only
    // layer 0 stays active. Levels, identifiers and layersEnabled stay.
    void disableV3Adjustments();

    // Same active-layer count, layer count and layersEnabled; then every block
    // (paramsEqual) and mask in order; the crop record only when a layer besides
    // layer 0 is active.
    bool operator==(const QVEKParams &other) const;
    bool operator!=(const QVEKParams &other) const { return !(*this == other); }

  private:
    std::vector<VEKParams> m_layers;
    std::vector<VEKLayerMask> m_masks;
    VEKCropParams m_crop;
    bool m_layersEnabled = false;
};
Q_DECLARE_METATYPE(QVEKParams)
