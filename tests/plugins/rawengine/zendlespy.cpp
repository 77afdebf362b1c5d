// A stand-in RAW engine library that records every call, so the tests can
// check which settings the wrapper sends, in which order. It "develops" a
// 4 x 2 image; the first preview prepare fails when asked to.

#include "plugins/rawengine/zendleapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// C linkage keeps the names unmangled and default visibility keeps them exported even in a build
// that hides symbols, so they can be looked up by name.
#define SPY_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// One line for each recorded call, in call order; it grows until spyReset clears it.
std::string g_log;
bool g_failFirstPreview = false;
bool g_lens = true;
// The size of the delivered image. The final size reported further down is 40 x 20, so the two
// can't be mistaken for each other.
int g_width = 4, g_height = 2;

// Declared apart from its body to carry the attribute, which lets the compiler check the arguments
// against the format.
void note(const char *format, ...) __attribute__((format(printf, 1, 2)));
void note(const char *format, ...)
{
    // Longer text is cut to 255 characters, still terminated.
    char line[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    g_log += line;
    g_log += '\n';
}
} // namespace

// The pointer leads into g_log itself, so the caller must copy the text before the next recorded
// call or reset.
SPY_EXPORT const char *spyLog()
{
    return g_log.c_str();
}
SPY_EXPORT void spyReset(int failFirstPreview, int withLens)
{
    g_log.clear();
    g_failFirstPreview = failFirstPreview != 0;
    g_lens = withLens != 0;
}

SPY_EXPORT int zendleInitLibraryExW(const wchar_t *, const wchar_t *, const wchar_t *, int)
{
    return 1;
}
SPY_EXPORT void zendleTerminateLibrary(void)
{
    note("terminate");
}
SPY_EXPORT int zendleHandlesFileW(const wchar_t *path)
{
    return path != nullptr;
}
SPY_EXPORT ZendleFile zendleOpenFileW(const wchar_t *path)
{
    // Any non-null path gives the same handle, so a close shows up in the log as "close 7".
    return path ? 7 : 0;
}
SPY_EXPORT void zendleCloseFile(ZendleFile f)
{
    note("close %lld", (long long)f);
}
SPY_EXPORT int zendleGetExifCount(ZendleFile)
{
    return 2;
}
SPY_EXPORT int zendleGetFirstExifIndex(ZendleFile)
{
    return 0;
}
// Index 0 gives ISO 51200 and returns 1; index 1 gives orientation 6 and returns -1. The item is
// filled in both cases, so a caller that ignores it on -1 misses the last one.
SPY_EXPORT int zendleGetExif(ZendleFile, int index, ZendleExifItem *item)
{
    std::memset(item, 0, sizeof *item);
    item->type = ZendleExifInteger;
    item->name = index == 0 ? "TIFFTAG_ISO" : "TIFFTAG_ORIENTATION";
    item->intValue = index == 0 ? 51200 : 6;
    return index == 0 ? 1 : -1;
}
SPY_EXPORT void zendleReleaseTagItem(ZendleExifItem *item)
{
    // Logs the name, so the item must have been filled first; the names are literals and need no
    // freeing.
    note("release %s", item->name);
}

static const char *kLens[3] = {"Maker", "Model X", "50mm f/1.8"};
// A single static record handed out on each request, which is why the destroy function has nothing
// to do.
static ZendleLensInfo g_info = {{kLens[0], kLens[1], kLens[2]}};
SPY_EXPORT ZendleLensInfo *zendleGetLensInfo(ZendleFile)
{
    return g_lens ? &g_info : nullptr;
}
SPY_EXPORT void zendleDestroyLensInfo(ZendleLensInfo *) {}

SPY_EXPORT void zendleSetLensCorrectionEnabled(ZendleFile, int v)
{
    note("lens %d", v);
}
SPY_EXPORT void zendleSetBlacks(ZendleFile, double v)
{
    // %g drops trailing zeros: 10.0 is logged as "10" and 0.5 as "0.5".
    note("blacks %g", v);
}
SPY_EXPORT void zendleSetExposure(ZendleFile, float v)
{
    note("exposure %g", double(v));
}
SPY_EXPORT void zendleSetHighlights(ZendleFile, int v)
{
    note("highlights %d", v);
}
SPY_EXPORT void zendleSetHighlightRange(ZendleFile, int v)
{
    note("highlightrange %d", v);
}
SPY_EXPORT void zendleSetFillLight(ZendleFile, double v)
{
    note("fill %g", v);
}
SPY_EXPORT void zendleSetFillRange(ZendleFile, double v)
{
    note("fillrange %g", v);
}
SPY_EXPORT void zendleSetContrast(ZendleFile, int v)
{
    note("contrast %d", v);
}
SPY_EXPORT void zendleSetSharpen(ZendleFile, int v)
{
    note("sharpen %d", v);
}
SPY_EXPORT void zendleSetWB(ZendleFile, int v)
{
    note("wb %d", v);
}
SPY_EXPORT void zendleSetProfile(ZendleFile, int v)
{
    note("profile %d", v);
}
SPY_EXPORT void zendleSetCustomWB(ZendleFile, int a, int b)
{
    note("customwb %d %d", a, b);
}
SPY_EXPORT void zendleSetWB_Tint_and_Temperature(ZendleFile, int t, int k)
{
    note("tinttemp %d %d", t, k);
}
SPY_EXPORT int zendlePrepareFinalImage(ZendleFile)
{
    note("final");
    return 1;
}
SPY_EXPORT int zendlePreparePreviewImage(ZendleFile, int half)
{
    note("preview %d", half);
    // Fails once and clears the flag, so a retry succeeds; both attempts are in the log.
    if (g_failFirstPreview) {
        g_failFirstPreview = false;
        return 0;
    }
    return 1;
}
SPY_EXPORT int zendlePrepareThumbnailImage(ZendleFile, int embedded, int size)
{
    note("thumbnail %d %d", embedded, size);
    return 1;
}
SPY_EXPORT int zendleDeliverImage(ZendleFile, const ZendleDelivery *d)
{
    note("deliver %d %d %d %d", d->rowBytes, d->pixelBytes, d->rows, d->bitsPerSample);
    for (int y = 0; y < d->rows; ++y)
        for (int x = 0; x < g_width; ++x) {
            // With 12 bytes a row and 3 a pixel, column 2 of row 1 lies at 12 + 6 = 18. The row
            // count is the caller's but the width is g_width, so each plane must have room for 4
            // pixels a row.
            const size_t at = size_t(y) * size_t(d->rowBytes) + size_t(x) * size_t(d->pixelBytes);
            d->red[at] = 200;
            d->green[at] = 100;
            d->blue[at] = 50;
        }
    return 1;
}
SPY_EXPORT int zendleGetWB(ZendleFile, int *known, int *mode, int *tint, int *temperature)
{
    // Logged before they are overwritten, so the caller must have set both values.
    note("getwb %d %d", *tint, *temperature);
    *known = 1;
    *mode = 0;
    *tint = 12;
    *temperature = 5100;
    return 1;
}
SPY_EXPORT int zendleGetImageWidth(ZendleFile)
{
    return g_width;
}
SPY_EXPORT int zendleGetImageHeight(ZendleFile)
{
    return g_height;
}
SPY_EXPORT int zendleGetFinalWidth(ZendleFile)
{
    return 40;
}
SPY_EXPORT int zendleGetFinalHeight(ZendleFile)
{
    return 20;
}
