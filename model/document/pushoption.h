#pragma once

#include <QMetaType>

// How a state replacement is recorded in the photo's undo history. The values
// are stored and passed as plain ints by callers, so they never change.
enum PushOption {
    PushRecord = 0,   // a step of its own that never merges
    PushMerge = 1,    // merges with the previous step of the same name within 700 ms
    PushNoRecord = 2, // the state is replaced without an undo step
};
Q_DECLARE_METATYPE(PushOption)
