#pragma once

#include <QFuture>
#include <QFutureInterface>

#include <type_traits>

// Qt passes a task's writes on to whoever sees the task start or its future
// settle through locks inside the Qt library. The ThreadSanitizer build cannot
// see those locks, so these marks state the same hand-overs to it; in every other
// build they compile to nothing.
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

// The key of a future's shared state: the same for the task that reports it and
// for every QFuture copy of it.
inline const void *keyOf(const QFutureInterfaceBase &state)
{
    return &state.resultStoreBase();
}

namespace Detail
{
// QFuture<void> keeps its state private; an explicit instantiation may name a
// private member, which is how the key of a void future is reached.
struct VoidFutureState {
    using Member = QFutureInterfaceBase QFuture<void>::*;
    friend Member stateMember(VoidFutureState);
};
template <typename Tag, typename Tag::Member member> struct ExposeMember {
    friend typename Tag::Member stateMember(Tag) { return member; }
};
template struct ExposeMember<VoidFutureState, &QFuture<void>::d>;
} // namespace Detail

template <typename T> const void *keyOf(const QFuture<T> &future)
{
    if constexpr (std::is_void_v<T>)
        return keyOf(future.*stateMember(Detail::VoidFutureState()));
    else
        return keyOf(future.d);
}

#else

inline void handOver(const void *) {}
inline void takeOver(const void *) {}
inline const void *keyOf(const QFutureInterfaceBase &)
{
    return nullptr;
}
template <typename T> const void *keyOf(const QFuture<T> &)
{
    return nullptr;
}

#endif

} // namespace RaceDetector
