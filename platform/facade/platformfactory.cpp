/*
 * Wraps either the installed maker's platform object or a real one in a new facade, depending on
 * the maker found at that moment.
 */
#include "platform/facade/platformfactory.h"

#include "platform/facade/qvekplatform.h"

#include <mutex>

namespace
{

std::mutex &makerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by makerMutex(): save tasks make their facades on pool threads.
PlatformFactory::Maker &maker()
{
    static PlatformFactory::Maker instance;
    return instance;
}

} // namespace

QVEKPlatform *PlatformFactory::create(int modes, QObject *parent)
{
    Maker make;
    {
        // Copied under the lock but called after it, so a maker may be slow or call setMaker()
        // itself.
        std::lock_guard<std::mutex> lock(makerMutex());
        make = maker();
    }
    if (make)
        return new QVEKPlatform(make(modes), parent);
    return new QVEKPlatform(modes, parent);
}

void PlatformFactory::setMaker(Maker make)
{
    std::lock_guard<std::mutex> lock(makerMutex());
    maker() = std::move(make);
}
