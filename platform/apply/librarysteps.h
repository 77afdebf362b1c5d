#pragma once

#include "platform/apply/applysteps.h"

class EngineContext;
class EngineLibraries;

// The apply's library steps bound to the plug-in folder's libraries and the
// analysis of the photo being corrected. A step whose library (or export) is
// not loaded is skipped; a step whose library is there but cannot work (no
// analysis to work from, an error code) fails.
class LibrarySteps : public ApplySteps
{
  public:
    // The analysis is not const: its face state is locked while faces are retouched.
    LibrarySteps(const EngineLibraries &libraries, EngineContext &analysis);

    // Whether the analysis ran to the end (set by the analysis worker).
    void setAnalysed(bool analysed) { m_analysed = analysed; }

    bool filterNoise(const lumetta::px::PixelView &image, const LayerApplyBlock &block) override;
    bool applyEngine(const lumetta::px::PixelView &image, const LayerApplyBlock &block,
                     int *automaticStrength) override;
    bool correctRedEye(const lumetta::px::PixelView &image) override;
    // The faces of the analysis, retouched one region at a time by the face glue.
    std::vector<FaceRegion> faceRegions(const lumetta::px::PixelView &image,
                                        const LayerApplyBlock &block) override;
    bool retouchFace(const lumetta::px::PixelView &region, const FaceRegion &where,
                     const LayerApplyBlock &block) override;

  private:
    const EngineLibraries &m_libraries;
    EngineContext &m_analysis;
    bool m_analysed = false;
};
