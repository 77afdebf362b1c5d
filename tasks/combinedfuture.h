#pragma once

#include "tasks/deferredfuture.h"

#include <QFuture>

namespace AsyncFuture
{
namespace Private
{

// A future that settles once every member has settled: finished when all of them
// finished, canceled when any of them was canceled. Members added after it
// settled are ignored.
class CombinedFuture : public DeferredFuture<void>
{
  public:
    void add(const QFuture<void> &member);

    int settledCount = 0;
    int count = 0;
    bool anyCanceled = false;

  private:
    void memberSettled(bool canceled);
};

} // namespace Private
} // namespace AsyncFuture
