#include "tasks/combinator.h"

namespace AsyncFuture
{

namespace
{

// The last copy is gone: a combination still waiting for members settles when
// they do; one that can never settle any more is canceled.
void releaseLastCopy(Private::CombinedFuture *state)
{
    state->autoDelete = true;
    state->release();
}

} // namespace

Combinator::Combinator() : d(new Private::CombinedFuture(), &releaseLastCopy)
{
    m_future = d->future();
}

Combinator &Combinator::operator<<(const QFuture<void> &member)
{
    d->add(member);
    return *this;
}

Combinator combine()
{
    return Combinator();
}

} // namespace AsyncFuture
