#pragma once

#include <QFuture>

#include <type_traits>

namespace AsyncFuture
{
namespace Private
{

// What a continuation returns: nothing, or a future the chain then follows.
template <typename Return> struct ReturnTraits {
    static_assert(std::is_void_v<Return>, "a continuation returns nothing or a QFuture");
    using Value = void;
    static constexpr bool isFuture = false;
};

template <typename X> struct ReturnTraits<QFuture<X>> {
    using Value = X;
    static constexpr bool isFuture = true;
};

// How a continuation on a QFuture<T> is called: without an argument, or, for a
// non-void T, with the observed future's result. Callables that fit neither are
// not continuations, which keeps the overloads of subscribe apart.
template <typename F, typename T, typename = void> struct CallbackTraits {
    static constexpr bool valid = false;
};

template <typename F, typename T>
struct CallbackTraits<F, T, std::enable_if_t<std::is_invocable_v<F &>>>
    : ReturnTraits<std::invoke_result_t<F &>> {
    static constexpr bool valid = true;
    static constexpr bool takesValue = false;
};

template <typename F, typename T>
struct CallbackTraits<
    F, T,
    std::enable_if_t<!std::is_void_v<T> && !std::is_invocable_v<F &> && std::is_invocable_v<F &, const T &>>>
    : ReturnTraits<std::invoke_result_t<F &, const T &>> {
    static constexpr bool valid = true;
    static constexpr bool takesValue = true;
};

} // namespace Private
} // namespace AsyncFuture
