/*
 * Settles this process's role during construction, then forwards calls to the private object.
 */
#include "app/singleapplication.h"

#include "app/singleapplication_p.h"

#include <cstdlib>

SingleApplication::SingleApplication(int &argc, char **argv, bool allowSecondary, int options, int timeout)
    : QApplication(argc, argv), d(new SingleApplicationPrivate(this, options))
{
    if (!d->openBlock()) {
        // std::exit does not run this unfinished object's destructor, so the private object is
        // deleted by hand to release its socket and shared memory.
        delete d;
        d = nullptr;
        std::exit(1);
    }
    if (!d->detect(allowSecondary, timeout)) {
        delete d;
        d = nullptr;
        std::exit(0);
    }
}

SingleApplication::~SingleApplication()
{
    delete d;
}

bool SingleApplication::isPrimary() const
{
    // The server is created only on becoming primary, so a secondary's answer changes after
    // handOver takes over.
    return d->server != nullptr;
}

bool SingleApplication::isSecondary() const
{
    return d->server == nullptr;
}

quint32 SingleApplication::instanceId() const
{
    return d->instanceNumber;
}

bool SingleApplication::sendMessage(const QByteArray &message, int timeout)
{
    return d->sendMessage(message, timeout);
}

bool SingleApplication::handOver(const QByteArray &message, int timeout)
{
    return d->handOver(message, timeout);
}
