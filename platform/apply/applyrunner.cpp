/*
 * Runs a parameter set over a copy of the source and remembers, separately for full-size and other
 * passes, the last set applied without failure, so that an equal request can end early. The mutex
 * guards this memory, the detection cache and the failure list; it is not held while the pipeline
 * works or publish runs. reset forgets the sets and the cache, so the next run does the work
 * again.
 */
#include "platform/apply/applyrunner.h"

#include "platform/apply/layerapplyset.h"

using lumetta::px::PixelView;

ApplyRunner::ApplyRunner(LutLibrary &luts, ApplySteps &steps) : m_luts(luts), m_steps(steps) {}

QStringList ApplyRunner::failures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

void ApplyRunner::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last[0].reset();
    m_last[1].reset();
    m_cache = Detection();
}

ApplyRunner::Result ApplyRunner::run(const ParamSet &set, const PixelView &source, PixelBlock &after,
                                     bool fullSize, ApplyPipeline::Control &control, Detection *detection,
                                     const Publish &publish)
{
    const int total = 10 * set.activeLayerCount();
    control.total = total;
    control.counter = 0;
    // True asks to stop; a synchronous run neither reports nor cancels.
    auto report = [&](int current) {
        return control.asynchronous && control.progress && control.progress(current, total);
    };
    auto cancelled = [&] { return control.asynchronous && control.busy && control.busy->load(); };
    if (report(0) || cancelled())
        return Result::Cancelled;
    if (detection)
        *detection = Detection();
    const bool faces = set.block(0).needsFaceRetouching();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::unique_ptr<ParamSet> &last = m_last[fullSize];
        // A set that needs face retouching is never taken as unchanged, so it runs again on each
        // request.
        if (last && last->sameAs(set) && !faces) {
            if (detection)
                *detection = m_cache.processed ? m_cache : Detection();
            // total + 1 marks an unchanged result; an applied one ends with total.
            report(total + 1);
            return Result::Unchanged;
        }
    }
    if (source.isNull())
        return Result::Failed;
    PixelBlock working(source.byteCount());
    if (!working) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures = QStringList{QStringLiteral("not enough memory for the corrected image")};
        m_last[fullSize].reset();
        return Result::Failed;
    }
    // The pipeline edits in place, so it gets a copy and the source stays whole for the opacity
    // fade.
    PixelBlock::copyRows(working.get(), source.stride, source.data, source.stride, size_t(source.height),
                         size_t(source.stride));
    PixelView view = source;
    view.data = working.get();
    if (report(1) || cancelled())
        return Result::Cancelled;

    // A pipeline of this pass's own: it collects the failures of this pass only.
    ApplyPipeline pipeline(m_luts, m_steps);
    const LayerApplySet layers = LayerApplyConversion::fromParamSet(set);
    int automaticStrength = 0;
    const ApplyPipeline::Outcome outcome =
        pipeline.applyLayers(view, layers, source, control, &automaticStrength);
    QStringList failures = pipeline.takeFailures();
    // A cancelled pass leaves after, the cache and the remembered set as they were, and drops its
    // own failures.
    if (outcome == ApplyPipeline::Outcome::Cancelled)
        return Result::Cancelled;
    after = std::move(working);
    QString publishError;
    // after already holds the new image here, even when publishing fails and the run returns
    // Failed.
    if (publish && !publish(after, &publishError))
        failures << (publishError.isEmpty() ? QStringLiteral("the corrected image could not be kept")
                                            : publishError);

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures = failures;
        m_cache.processed = true;
        m_cache.automaticStrengthValid = layers.layers[0].engineOn;
        m_cache.automaticStrength = automaticStrength;
        if (detection)
            *detection = m_cache;
        if (!failures.isEmpty()) {
            // Not recorded as applied: the next request tries again. No last report:
            // a failed apply must not look finished to whoever waits for it.
            m_last[fullSize].reset();
            return Result::Failed;
        }
        // Keeps a copy, since the caller may change its set before the next comparison.
        auto copy = std::make_unique<ParamSet>(set.layerCount());
        copy->copyFrom(set);
        m_last[fullSize] = std::move(copy);
    }
    report(total);
    return Result::Applied;
}
