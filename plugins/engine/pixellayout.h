#ifndef LUMETTA_PLUGINS_ENGINE_PIXELLAYOUT_H
#define LUMETTA_PLUGINS_ENGINE_PIXELLAYOUT_H

// Pixel layouts as compile-time types, so that the engine's per-pixel loops
// step by constants and the compiler can vectorise them, and the marker that
// builds a hot loop for AVX2 as well.

#include <cstdint>

#include "base/pixelview.h"

namespace lumetta::engine
{

// The per-row loops are built twice: for every x86-64 processor and for
// those with AVX2 (twice as wide, with byte shuffles for interleaved samples
// and no fused multiply-add, so both give the same numbers); the loader picks
// one when the library is loaded. Not under the race detector: the loader
// makes that choice before the detector's runtime has started.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMETTA_RACE_DETECTOR 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define LUMETTA_RACE_DETECTOR 1
#endif
// clang cannot clone function templates, so a clang build (the fuzzing and
// sanitizer builds) runs the loops built for every processor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(LUMETTA_RACE_DETECTOR)
#define LUMETTA_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define LUMETTA_ROW_LOOP
#endif

// A pixel layout fixed at compile time: sample type, samples per pixel and
// where red and blue sit, so that the per-pixel loops step by a constant.
template <typename S, int Channels, bool Rgb> struct Layout {
    using Sample = S;
    static constexpr int step = Channels;
    static constexpr int ri = Rgb ? 0 : 2;
    static constexpr int bi = Rgb ? 2 : 0;
};

// Calls f(Layout<...>()) for the view's layout.
template <typename F> void withLayout(const px::PixelView &v, F &&f)
{
    const bool four = v.channels == 4;
    if (v.sixteenBit) {
        if (v.rgbOrder)
            four ? f(Layout<std::uint16_t, 4, true>()) : f(Layout<std::uint16_t, 3, true>());
        else
            four ? f(Layout<std::uint16_t, 4, false>()) : f(Layout<std::uint16_t, 3, false>());
    } else {
        if (v.rgbOrder)
            four ? f(Layout<std::uint8_t, 4, true>()) : f(Layout<std::uint8_t, 3, true>());
        else
            four ? f(Layout<std::uint8_t, 4, false>()) : f(Layout<std::uint8_t, 3, false>());
    }
}

} // namespace lumetta::engine

#endif
