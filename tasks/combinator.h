#pragma once

#include "tasks/combinedfuture.h"
#include "tasks/observable.h"

#include <QFuture>
#include <QSharedPointer>

namespace AsyncFuture
{

// Waits for all the futures added to it; its future is canceled, once every
// member has settled, if any member was canceled. Copies share one state.
class Combinator : public Observable<void>
{
  public:
    Combinator();

    Combinator &operator<<(const QFuture<void> &member);

  private:
    QSharedPointer<Private::CombinedFuture> d;
};

Combinator combine();

} // namespace AsyncFuture
