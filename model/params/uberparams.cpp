#include "model/params/uberparams.h"

#include <QtGlobal>

#include <type_traits>

namespace
{

// Single-precision result to int, truncated toward zero and kept in range so a
// stray stored value cannot overflow.
int truncateToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483520;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

template <typename T> void scaleLevel(T &value, const VekRange &range, int s)
{
    if constexpr (std::is_same<T, int>::value || std::is_same<T, float>::value) {
        if (range.strength == VekRange::None)
            return;
        const int t = range.strength == VekRange::Reversed ? qBound(-100, -s, 100) : s;
        const float v = static_cast<float>(value);
        const float r = t > 0 ? v + (range.hi - v) * static_cast<float>(t) / 100.0f
                              : range.lo + (v - range.lo) * static_cast<float>(100 + t) / 100.0f;
        if constexpr (std::is_same<T, int>::value)
            value = truncateToInt(r);
        else
            value = r;
    } else {
        Q_UNUSED(value);
        Q_UNUSED(range);
        Q_UNUSED(s);
    }
}

} // namespace

VEKParams applyUberStrength(const UberParams &uber)
{
    // The offset lies in -100..100 for any strength the slider can store; keeping
    // it strictly inside avoids a division by zero at both ends.
    const long long o = qBound(-99, uber.uberOffset, 99);
    const long long d = static_cast<long long>(uber.uber) - 100;
    const long long scale = d > o ? (d - o) * 100 / (100 - o) : (d + 100) * 100 / (o + 100) - 100;

    VEKParams result = uber.params;
    // At the stored strength the block comes back bit for bit.
    if (scale == 0)
        return result;
    if (result.bGroupTone && result.exposureOn)
        result.ASSOn = false;
    const int s = static_cast<int>(qBound(-100LL, scale, 100LL));

#define VEKPARAMS_SCALE(name, type, def, group, compare, range, xml, engine, label)                          \
    scaleLevel<type>(result.name, VekRange::range, s);
    VEKPARAMS_FIELDS(VEKPARAMS_SCALE)
#undef VEKPARAMS_SCALE
    return result;
}
