/*
 * Maps a field's stored value linearly onto the integer its control shows, and back. With 0..1
 * shown as 0..100, 0.25 becomes 25 and 25 becomes 0.25.
 */
#include "model/params/vekrange.h"

#include <cmath>
#include <limits>

int VekRange::shownValue(double stored) const
{
    double shown = stored;
    if (ranged && (shownLo != lo || shownHi != hi))
        shown = double(shownLo) +
                (stored - double(lo)) * (double(shownHi) - double(shownLo)) / (double(hi) - double(lo));
    if (!std::isfinite(shown))
        return 0;
    const double rounded = std::round(shown);
    // Clamping comes before the cast because converting a double outside int's range is undefined
    // behaviour.
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

double VekRange::storedValue(int shown) const
{
    if (!ranged || (shownLo == lo && shownHi == hi))
        return shown;
    return double(lo) + (double(shown) - double(shownLo)) * (double(hi) - double(lo)) /
                            (double(shownHi) - double(shownLo));
}
