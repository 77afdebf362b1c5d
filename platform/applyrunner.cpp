/*
 * Applies a parameter set to a copy of the source pixels and swaps the finished copy into the
 * caller's after image. run first compares the set with the last one that succeeded at that size,
 * then gives the copy to the pipeline and records the outcome. m_applyMutex covers the pipeline
 * pass and m_mutex the records; they are never held together, so failures() need not wait for a
 * pass to end.
 */
#include "platform/applyrunner.h"

#include "platform/layerapplyset.h"

#include <cstring>

ApplyRunner::ApplyRunner(ApplyPipeline &pipeline) : m_pipeline(pipeline) {}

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

ApplyRunner::Result ApplyRunner::run(const ParamSet &set, const PixelView &source, std::vector<uint8_t> &after,
                                     bool fullSize, ApplyPipeline::Control &control, Detection *detection)
{
    const int total = 10 * set.activeLayerCount();
    control.total = total;
    control.counter = 0;
    // A true return from the progress callback asks the run to stop. Without control.asynchronous
    // this check and the next are always false.
    auto report = [&](int current) { return control.asynchronous && control.progress && control.progress(current, total); };
    auto cancelled = [&] { return control.asynchronous && control.busy && control.busy->load(); };
    if (report(0) || cancelled())
        return Result::Cancelled;
    if (detection)
        *detection = Detection();
    const bool faces = set.block(0).needsFaceRetouching();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::unique_ptr<ParamSet> &last = m_last[fullSize];
        if (last && last->sameAs(set) && !faces) {
            if (detection)
                *detection = m_cache.processed ? m_cache : Detection();
            // One above the total says that nothing was rendered: two active layers report 21 of
            // 20. m_mutex is held here, so the callback must not call failures() or reset().
            report(total + 1);
            return Result::Unchanged;
        }
    }
    if (source.isNull())
        return Result::Failed;
    std::vector<uint8_t> working(source.pixels, source.pixels + source.stride * size_t(source.height));
    PixelView view = source;
    view.pixels = working.data();
    if (report(1) || cancelled())
        return Result::Cancelled;

    const LayerApplySet layers = LayerApplyConversion::fromParamSet(set);
    int automaticStrength = 0;
    ApplyPipeline::Outcome outcome;
    QStringList failures;
    {
        std::lock_guard<std::mutex> lock(m_applyMutex);
        // Discards what an earlier pass left, so that the list taken after this pass belongs to it
        // alone.
        m_pipeline.takeFailures();
        outcome = m_pipeline.applyLayers(view, layers, source, control, &automaticStrength);
        failures = m_pipeline.takeFailures();
    }
    // Returning before the swap keeps the after image, the failures and the last set as they were.
    if (outcome == ApplyPipeline::Outcome::Cancelled)
        return Result::Cancelled;
    after.swap(working);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures = failures;
    m_cache.processed = true;
    m_cache.automaticStrengthValid = layers.layers[0].engineOn;
    m_cache.automaticStrength = automaticStrength;
    if (detection)
        *detection = m_cache;
    report(total);
    if (!failures.isEmpty()) {
        // Not recorded as applied: the next request tries again.
        m_last[fullSize].reset();
        return Result::Failed;
    }
    auto copy = std::make_unique<ParamSet>(set.layerCount());
    copy->copyFrom(set);
    m_last[fullSize] = std::move(copy);
    return Result::Applied;
}
