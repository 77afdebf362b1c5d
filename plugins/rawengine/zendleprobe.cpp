// The RAW engine's checker: a program of its own that asks LibRaw whether it
// can identify one file, so that a file which makes LibRaw abort or hang
// (a damaged card file, a crafted one) ends this short-lived process and not
// the application that asked. The exit codes are those of zendleapi.h.
//   zendleprobe <file>

#include "plugins/rawengine/zendleapi.h"

#include <libraw/libraw.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void limitThisProcess()
{
    // A crash here is expected now and then and is reported by the exit
    // status: no core file is written for it.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Identifying reads headers and tables, never the image: a file that has
    // it take more time or memory than this is refused, not waited for.
    alarm(ZENDLE_PROBE_SECONDS);
    if (!kSanitized) { // the sanitizers reserve far more address space than they use
        const rlim_t bytes = rlim_t(ZENDLE_PROBE_MEGABYTES) << 20;
        const rlimit memory{bytes, bytes};
        setrlimit(RLIMIT_AS, &memory);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return ZendleProbeUsage;
    limitThisProcess();
    LibRaw raw(LIBRAW_OPTIONS_NONE);
    return raw.open_file(argv[1]) == LIBRAW_SUCCESS ? ZendleProbeKnown : ZendleProbeUnknown;
}
