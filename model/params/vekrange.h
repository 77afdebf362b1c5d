#pragma once

#include <cstdint>

// The values a field takes and what the overall strength and the panels do
// with them. A ranged field lies in lo..hi (the preset reader clamps to it and
// the usage payload measures against hi). Its strength kind says how the
// overall strength moves it: Forward towards hi for a stronger correction and
// towards lo for a weaker one, Reversed the other way round. A panel's control
// shows lo..hi as shownLo..shownHi (the same numbers unless shownAs says
// otherwise: a 0..1 depth shows as 0..100).
struct VekRange {
    enum Strength : std::uint8_t { None, Forward, Reversed };
    bool ranged = false;
    Strength strength = None;
    float lo = 0.0f;
    float hi = 0.0f;
    float shownLo = 0.0f;
    float shownHi = 0.0f;

    // No range: switches, identifiers, colours, modes without a known span.
    static constexpr VekRange none() { return {}; }
    // lo..hi, left alone by the overall strength.
    static constexpr VekRange span(float lo, float hi) { return {true, None, lo, hi, lo, hi}; }
    // A level of 0..max that the overall strength moves forward.
    static constexpr VekRange upTo(float max) { return {true, Forward, 0.0f, max, 0.0f, max}; }
    // A level of lo..hi that the overall strength moves forward.
    static constexpr VekRange level(float lo, float hi) { return {true, Forward, lo, hi, lo, hi}; }
    // A level of lo..hi that the overall strength moves backward.
    static constexpr VekRange reversed(float lo, float hi) { return {true, Reversed, lo, hi, lo, hi}; }
    // The same range, shown on a control as shownLo..shownHi.
    constexpr VekRange shownAs(float low, float high) const { return {ranged, strength, lo, hi, low, high}; }

    // A stored value as a panel's control shows it: mapped from lo..hi onto
    // shownLo..shownHi and rounded to the nearest integer, halves away from
    // zero. Outside the range the mapping continues; the control clamps.
    int shownValue(double stored) const;
    // A control's value back in the field's own units (the inverse mapping,
    // computed in double precision).
    double storedValue(int shown) const;
};
