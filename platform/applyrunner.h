#pragma once

#include "platform/applypipeline.h"
#include "platform/paramset.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

// The whole apply of one parameter set at one size (preview or full): skipped when
// the set equals the last one applied at that size and no face needs retouching;
// otherwise the source is copied into a working buffer, the layers are applied
// and the result replaces the after image. Runs on the caller's thread or on the
// apply worker; the record of the last sets is locked.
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

    explicit ApplyRunner(ApplyPipeline &pipeline);

    // `after` receives the result in the source's layout. `detection` (may be
    // null) receives what the apply found.
    Result run(const ParamSet &set, const PixelView &source, std::vector<uint8_t> &after, bool fullSize,
               ApplyPipeline::Control &control, Detection *detection);

    QStringList failures() const;
    // Forgets the last applied sets and the detection (the workers were stopped).
    void reset();

private:
    ApplyPipeline &m_pipeline;
    mutable std::mutex m_mutex;
    std::unique_ptr<ParamSet> m_last[2]; // [0] preview, [1] full size
    Detection m_cache;
    QStringList m_failures;
    std::mutex m_applyMutex; // one pipeline pass at a time: the pipeline keeps its failures
};
