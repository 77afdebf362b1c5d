/*
 * Reads the time from a replaceable source shared by the whole process, falling back to the system
 * clock.
 */
#include "model/document/undoclock.h"

#include <QDateTime>

namespace
{

UndoClock::Source &source()
{
    static UndoClock::Source s;
    return s;
}

} // namespace

qint64 UndoClock::now()
{
    const Source &s = source();
    return s ? s() : QDateTime::currentMSecsSinceEpoch();
}

void UndoClock::setSource(Source s)
{
    source() = std::move(s);
}
