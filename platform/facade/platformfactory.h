#pragma once

#include <QObject>

#include <functional>

class IVEKPlatform;
class QVEKPlatform;

// The one place that makes the platform facades of the application's photos:
// the loader's loads and upgrades, the save tasks, printing. A test installs a
// maker of its own, and every facade made from then on wraps the maker's
// platform object instead of a real one. Safe to call from any thread.
class PlatformFactory
{
  public:
    // Makes the platform object for `modes` (QVEKPlatform::Mode bits); null for none.
    using Maker = std::function<IVEKPlatform *(int modes)>;

    // A new facade with the given modes and Qt parent. With a maker installed it
    // wraps the maker's object; otherwise it is a real platform (which may be
    // invalid when the plug-ins are missing).
    static QVEKPlatform *create(int modes, QObject *parent = nullptr);

    // Installs a maker (an empty one restores real platforms).
    static void setMaker(Maker maker);
};
