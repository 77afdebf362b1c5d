#pragma once

#include "base/pixelview.h"
#include "platform/apply/applysteps.h"
#include "platform/apply/layerapplyblock.h"
#include "platform/looks/lutlibrary.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// Applies a layered correction to a working image, layer by layer, step by step:
// preprocessing exposure, input LUTs, noise, engine, opacity fade from the source,
// red-eye, face retouching, output LUTs, colour deltas, finishing tone, finishing
// LUTs; layers 1 to 3 are blended back through their masks.
class ApplyPipeline
{
  public:
    // Progress of an asynchronous apply; returning true cancels it.
    using Progress = std::function<bool(int current, int total)>;

    struct Control {
        bool asynchronous = false;
        Progress progress;
        const std::atomic<bool> *busy = nullptr; // set: give up at the next check
        int counter = 0;
        int total = 10;
        // When given, each step's name and milliseconds are appended (benchmarks).
        std::vector<std::pair<const char *, double>> *timings = nullptr;
    };

    enum class Outcome { Completed, Cancelled };

    ApplyPipeline(LutLibrary &luts, ApplySteps &steps);

    // The whole layered apply. `source` is the untouched photo the opacity fades
    // from. Step failures are collected in failures(); the image then holds what
    // the other steps made of it.
    Outcome applyLayers(const lumetta::px::PixelView &image, const LayerApplySet &set,
                        const lumetta::px::PixelView &source, Control &control,
                        int *automaticStrength = nullptr);

    // One layer's steps.
    Outcome applyLayer(const lumetta::px::PixelView &image, const LayerApplyBlock &block,
                       const lumetta::px::PixelView &source, Control &control,
                       int *automaticStrength = nullptr);

    // What went wrong in the applies since the last call (a failed step, a LUT that
    // could not be read).
    QStringList takeFailures();

    // Layers 1 to 3 whose mask type is not 0, plus layer 0.
    static int activeLayerCount(const LayerApplySet &set);

  private:
    bool check(Control &control);
    Lut3DHandle lut(const LutId &id, bool builtin);
    Lut3DHandle lut(const char *idText);
    // Composes the chain and applies it once; when a composition fails, applies the
    // LUTs one by one.
    void applyChain(const lumetta::px::PixelView &image,
                    const std::vector<std::pair<Lut3DHandle, int>> &chain);
    void retouchFaces(const lumetta::px::PixelView &image, const LayerApplyBlock &block);
    void fail(const QString &what);

    LutLibrary &m_luts;
    ApplySteps &m_steps;
    QStringList m_failures;
};
