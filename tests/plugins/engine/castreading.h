#ifndef LUMETTA_TESTS_PLUGINS_ENGINE_CASTREADING_H
#define LUMETTA_TESTS_PLUGINS_ENGINE_CASTREADING_H

// Readings of the light as the cast rules take them, for the engine tests.

#include <cmath>

#include "plugins/engine/castestimate.h"

namespace lumetta::test
{

// A reading of a*b* (on a mid grey) resting on `support` of the photo, with
// the log chroma that goes with them.
inline engine::CastEstimate castReading(float a, float b, float support)
{
    engine::CastEstimate e;
    e.a = a;
    e.b = b;
    e.support = support;
    engine::castToLogChroma(a, b, e.u, e.v);
    return e;
}

// True when a cast's log chroma, which the plan acts on, is the one its a*b*
// give: a rule that moves one must move the other.
inline bool logChromaFollows(const engine::CastEstimate &cast)
{
    float u, v;
    engine::castToLogChroma(cast.a, cast.b, u, v);
    return std::fabs(cast.u - u) < 1e-5f && std::fabs(cast.v - v) < 1e-5f;
}

} // namespace lumetta::test

#endif
