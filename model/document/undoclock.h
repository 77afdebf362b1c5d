#pragma once

#include <QtGlobal>

#include <functional>

// The time undo steps are stamped with, in milliseconds since the epoch. Merging
// depends on it, so tests put their own clock in place of the system's.
class UndoClock
{
  public:
    using Source = std::function<qint64()>;

    static qint64 now();

    // An empty source goes back to the system clock.
    static void setSource(Source source);
};
