#include "platform/faces/facekitwarmup.h"

#include <thread>

#include "faceengine/kit/fkkit.h"

namespace
{

struct WarmUpThread {
    std::thread thread;
    WarmUpThread()
    {
        try {
            thread = std::thread([] { FK_Prepare(); });
        } catch (...) {
            // No thread to be had: the first search prepares the kit itself.
        }
    }
    ~WarmUpThread()
    {
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

void FaceKitWarmUp::begin()
{
    static WarmUpThread started;
}
