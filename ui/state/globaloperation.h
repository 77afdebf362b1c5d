#pragma once

#include <functional>

// A modal tool operation in progress (an open crop frame, a point selection).
// The tool that starts it owns it; GlobalOperationsManager only keeps pointers.
struct GlobalOperation {
    std::function<void()> apply;
    std::function<void()> cancel;
    std::function<void()> suspend; // a newer operation starts on top of this one
    std::function<void()> resume;  // the newer one has ended
};
