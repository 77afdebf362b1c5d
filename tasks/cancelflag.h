#pragma once

#include <atomic>
#include <memory>

// The flag with which whoever started a background task can withdraw it before a
// pool thread begins it. The canceller writes it on the application thread while
// a pool thread reads it, so the value itself is atomic.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// A new flag, not set, held by nobody else yet.
inline CancelFlag makeCancelFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
}
