// What the platform object tells about looks and tone: the names of the user's
// LUTs and the tone curve of a correction's finishing values.

#include "platform/facade/vekplatformwin.h"

#include "model/params/vekparams.h"
#include "platform/looks/lutlibrary.h"
#include "platform/looks/tonecurve.h"

#include <cstring>

std::vector<std::string> VEKPlatformWin::lutNames()
{
    std::vector<std::string> names;
    if (!m_luts)
        return names;
    // LUTs the user adds while the library is still empty are found on the next call.
    if (m_luts->isEmpty(false))
        m_luts->scanLuts(false);
    const QMap<QByteArray, QByteArray> user = m_luts->names(false);
    names.reserve(size_t(user.size()));
    // In the order of the library: by identifier.
    for (auto it = user.cbegin(); it != user.cend(); ++it)
        names.emplace_back(it->constData(), size_t(it->size()));
    return names;
}

int32_t VEKPlatformWin::toneCurve(uint8_t *table, const VEKParams *block, int kind, int amount, int shape)
{
    if (!table)
        return -1;
    ToneCurve curve;
    if (block) {
        FinishingTone tone;
        tone.group = block->bGroupFinishing;
        const std::pair<bool, int> values[FinishingTone::Count] = {
            {block->bFinishExposure, block->iFinishExposure},
            {block->bFinishContrast, block->iFinishContrast},
            {block->bFinishShadows, block->iFinishShadows},
            {block->bFinishBlacks, block->iFinishBlacks},
            {block->bFinishWhites, block->iFinishWhites},
            {block->bFinishHighlights, block->iFinishHighlights}};
        for (int i = 0; i < FinishingTone::Count; ++i) {
            tone.on[i] = values[i].first;
            tone.value[i] = values[i].second;
        }
        curve = ToneCurves::compose(tone, shape);
    } else {
        if (kind < int(ToneCurveKind::Power) || kind > int(ToneCurveKind::Whites))
            return -1;
        curve = ToneCurves::build(ToneCurveKind(kind), amount, shape);
    }
    std::memcpy(table, curve.data(), curve.size());
    return 0;
}
