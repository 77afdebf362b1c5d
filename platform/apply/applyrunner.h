#pragma once

#include "platform/apply/applypipeline.h"
#include "platform/apply/paramset.h"
#include "platform/faces/pixelblock.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The whole apply of one parameter set at one size (preview or full): skipped when
// the set equals the last one applied at that size and no face needs retouching;
// otherwise the source is copied into a working buffer, the layers are applied
// and the result replaces the after image. The working buffer is a PixelBlock:
// a preview's or a photo's is faulted in as huge pages, and the next apply of
// the same size takes the block the last one released. Runs on the caller's thread and on the
// apply worker, both at once if need be: each pass has its own pipeline, and the
// record of the last sets and the detection cache are locked.
class ApplyRunner
{
  public:
    struct Detection {
        bool processed = false;
        bool noiseDetected = false;
        bool tintDetected = false;
        bool automaticStrengthValid = false;
        int automaticStrength = 0;
    };

    enum class Result {
        Applied,   // the after image holds the new result
        Unchanged, // the set was applied already; nothing was recomputed
        Cancelled, // a newer request or a stop came first; the after image is as it was
        Failed,    // a step failed (see failures()); the after image holds what the other steps made
    };

    // Hands a finished result on (to the after image) before the set is recorded as
    // applied and before the last progress report; false fails the apply.
    using Publish = std::function<bool(PixelBlock &after, QString *error)>;

    ApplyRunner(LutLibrary &luts, ApplySteps &steps);

    // `after` receives the result in the source's layout. `detection` (may be
    // null) receives what the apply found. An asynchronous apply reports
    // (0, total) first and (total, total) only once an applied result was
    // published; an unchanged set reports (total + 1, total); a failed one
    // ends without a last report.
    Result run(const ParamSet &set, const lumetta::px::PixelView &source, PixelBlock &after, bool fullSize,
               ApplyPipeline::Control &control, Detection *detection, const Publish &publish = Publish());

    QStringList failures() const;
    // Forgets the last applied sets and the detection (the workers were stopped).
    void reset();

  private:
    LutLibrary &m_luts;
    ApplySteps &m_steps;
    mutable std::mutex m_mutex;
    std::unique_ptr<ParamSet> m_last[2]; // [0] preview, [1] full size
    Detection m_cache;
    QStringList m_failures;
};
