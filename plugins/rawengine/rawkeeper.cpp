/*
 * Holds at most one unpacked file in a process-wide slot behind a mutex. Ownership moves in with
 * keep and out with take, so a taken file is no longer here for a second caller. Files let go are
 * destroyed after the lock is released, so other threads do not wait for that.
 */
#include "plugins/rawengine/rawkeeper.h"

#include <libraw/libraw.h>

#include <sys/stat.h>

#include <mutex>

namespace RawKeeper
{

namespace
{

struct Slot {
    std::mutex lock;
    Kept kept;
};

Slot &slot()
{
    static Slot s;
    return s;
}

// Takes the kept file out under the lock; the caller frees it outside.
Kept release(Slot &s)
{
    Kept gone;
    std::swap(gone, s.kept);
    return gone;
}

} // namespace

std::string stampOf(const std::string &path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    // The device is included because inode numbers are unique only within one file system.
    return std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
           std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(info.st_ino) + ':' +
           std::to_string(info.st_dev);
}

Kept take(const std::string &path, const std::string &stamp)
{
    Slot &s = slot();
    Kept taken;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // An empty stamp means the file could not be checked, so it never matches.
        if (stamp.empty() || !s.kept.raw || s.kept.path != path || s.kept.stamp != stamp)
            return taken;
        taken = release(s);
    }
    return taken;
}

void keep(Kept kept)
{
    Slot &s = slot();
    Kept gone;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        gone = release(s);
        s.kept = std::move(kept);
    }
}

void forget()
{
    Slot &s = slot();
    // Declared before the guard, so it is destroyed after the guard has unlocked.
    Kept gone;
    std::lock_guard<std::mutex> guard(s.lock);
    gone = release(s);
}

void forget(const std::string &path)
{
    Slot &s = slot();
    Kept gone;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.kept.path == path)
        gone = release(s);
}

bool holds(const std::string &path)
{
    Slot &s = slot();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.kept.raw && s.kept.path == path;
}

} // namespace RawKeeper
