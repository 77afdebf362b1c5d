#pragma once

#include "platform/applysteps.h"

class EngineContext;
class EngineLibraries;

// The apply's library steps bound to the plug-in folder's libraries and the
// analysis of the photo being corrected. A step whose library (or export) is
// not loaded is skipped; a step whose library is there but cannot work (no
// analysis to work from, an error code) fails.
class LibrarySteps : public ApplySteps
{
public:
    LibrarySteps(const EngineLibraries &libraries, const EngineContext &analysis);

    // Whether the analysis ran to the end (set by the analysis worker).
    void setAnalysed(bool analysed) { m_analysed = analysed; }

    bool filterNoise(const PixelView &image, const LayerApplyBlock &block) override;
    bool applyEngine(const PixelView &image, const LayerApplyBlock &block, int *automaticStrength) override;
    bool correctRedEye(const PixelView &image) override;
    // No face engine is bound to the platform yet: no face is ever found, so
    // face retouching never runs.
    std::vector<QRect> faceRegions(const PixelView &image) override;
    bool retouchFace(const PixelView &region, const QRect &where, const LayerApplyBlock &block) override;

private:
    const EngineLibraries &m_libraries;
    const EngineContext &m_analysis;
    bool m_analysed = false;
};
