#pragma once

#include "base/handover.h"

#include <QFuture>
#include <QFutureInterface>

#include <type_traits>

// Qt passes a task's writes on to whoever sees the task start or its future
// settle through locks inside the Qt library. The keys below name a future's
// state for the hand-over marks of base/handover.h.
namespace RaceDetector
{

#if defined(__SANITIZE_THREAD__)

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
