#pragma once

// Hand-overs between threads that happen under locks the ThreadSanitizer build
// cannot see (those inside the uninstrumented Qt library: posted events,
// deferred deletes, futures, a pool's wait), stated to it explicitly. In every
// other build they compile to nothing.
namespace RaceDetector
{

#if defined(__SANITIZE_THREAD__)

extern "C" void AnnotateHappensBefore(const char *file, int line, const volatile void *key);
extern "C" void AnnotateHappensAfter(const char *file, int line, const volatile void *key);

// Everything this thread wrote so far is handed over under the key ...
inline void handOver(const void *key)
{
    AnnotateHappensBefore(__FILE__, __LINE__, key);
}

// ... and is seen by the thread that takes it over under the same key.
inline void takeOver(const void *key)
{
    AnnotateHappensAfter(__FILE__, __LINE__, key);
}

#else

inline void handOver(const void *) {}
inline void takeOver(const void *) {}

#endif

} // namespace RaceDetector
