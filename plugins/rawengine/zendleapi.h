#pragma once

// The C interface of the RAW engine library (base name "zendlesdk"), shared by
// the library and by the application, which resolves each function by name at
// run time. Paths are wide strings; results that say yes or no are ints (1/0).
//
// White-balance modes (zendleSetWB): 0 as shot, 1 automatic, 2 daylight,
// 3 cloudy, 4 shade, 5 tungsten, 6 fluorescent, 7 flash; 128 the custom
// multiplier pair of zendleSetCustomWB (red and blue gains relative to green,
// in thousandths); 129 temperature in kelvin and tint of
// zendleSetWB_Tint_and_Temperature (tint > 0 towards magenta).
// Output profiles (zendleSetProfile): 1 sRGB, 2 Adobe RGB, 4 ProPhoto RGB.
//
// The library keeps the last file it unpacked after zendleCloseFile, so that
// developing the same unchanged file again (the RAW editor's every step) skips
// reading and unpacking it; one file at most, let go when another file is
// unpacked. zendleForgetFile, called before zendleCloseFile, closes for good:
// nothing of the file is kept. zendleSetPreviewLongSide tells a full-size
// preview develop (zendlePreparePreviewImage with 0) how large the picture is
// shown: when half the sensor's size still covers that long side, the preview
// is developed at half size; 0, the default, always develops it at full size.

#include <cstddef>
#include <cstdint>

// The library's checker program, built beside it: `zendleprobe <file>` asks
// LibRaw to identify the file in a process of its own, so that a file which
// makes LibRaw abort or hang ends that process, never its caller. It exits
// with ZendleProbeKnown when the file can be opened, ZendleProbeUnknown when it
// is no RAW file LibRaw knows; any other ending (a signal, another code) means
// the file stopped it. It gives up after ZENDLE_PROBE_SECONDS seconds (ended
// by SIGALRM) and may use ZENDLE_PROBE_MEGABYTES of address space.
#define ZENDLE_PROBE_NAME "zendleprobe"
#define ZENDLE_PROBE_SECONDS 3
#define ZENDLE_PROBE_MEGABYTES 1024
enum ZendleProbeExit { ZendleProbeKnown = 0, ZendleProbeUnknown = 10, ZendleProbeUsage = 11 };

extern "C" {

typedef int64_t ZendleFile; // 0: no file

enum ZendleExifType { ZendleExifInteger = 1, ZendleExifText = 2, ZendleExifFloat = 3 };

// One metadata item of an open file. The library owns the strings and the
// private block; zendleReleaseTagItem frees them.
struct ZendleExifItem {
    int32_t type;
    int32_t reserved;
    const char *name;
    const char *text;
    int32_t intValue;
    float floatValue;
    void *owned;
};
static_assert(sizeof(ZendleExifItem) == 40, "ZendleExifItem is a 40-byte record");

// Camera make, camera model and lens name, each null-terminated (possibly empty).
struct ZendleLensInfo {
    const char *texts[3];
};

// Where zendleDeliverImage writes: sample c of pixel x of row y goes to
// channel[c] + y * rowBytes + x * pixelBytes, with bitsPerSample 8 or 16.
struct ZendleDelivery {
    int32_t rowBytes;
    int32_t pixelBytes;
    int32_t reserved;
    int32_t rows;
    uint8_t *red;
    uint8_t *green;
    uint8_t *blue;
    int32_t bitsPerSample;
};

typedef int (*ZendleProgress)(void *context, int step, int total);

#define ZENDLE_FUNCTIONS(X)                                                                                  \
    X(int, zendleInitLibraryExW,                                                                             \
      (const wchar_t *supportFolder, const wchar_t *engineFolder, const wchar_t *engineFolder2, int flags))  \
    X(void, zendleSetCallBack, (ZendleProgress callback, void *context))                                     \
    X(void, zendleTerminateLibrary, (void))                                                                  \
    X(int, zendleHandlesFileW, (const wchar_t *path))                                                        \
    X(ZendleFile, zendleOpenFileW, (const wchar_t *path))                                                    \
    X(void, zendleCloseFile, (ZendleFile file))                                                              \
    X(int, zendleGetExifCount, (ZendleFile file))                                                            \
    X(int, zendleGetFirstExifIndex, (ZendleFile file))                                                       \
    X(int, zendleGetExif, (ZendleFile file, int index, ZendleExifItem *item))                                \
    X(void, zendleReleaseTagItem, (ZendleExifItem * item))                                                   \
    X(ZendleLensInfo *, zendleGetLensInfo, (ZendleFile file))                                                \
    X(void, zendleDestroyLensInfo, (ZendleLensInfo * info))                                                  \
    X(void, zendleSetLensCorrectionEnabled, (ZendleFile file, int on))                                       \
    X(void, zendleSetBlacks, (ZendleFile file, double blacks))                                               \
    X(void, zendleSetExposure, (ZendleFile file, float stops))                                               \
    X(void, zendleSetHighlights, (ZendleFile file, int mode))                                                \
    X(void, zendleSetHighlightRange, (ZendleFile file, int range))                                           \
    X(void, zendleSetFillLight, (ZendleFile file, double amount))                                            \
    X(void, zendleSetFillRange, (ZendleFile file, double range))                                             \
    X(void, zendleSetContrast, (ZendleFile file, int contrast))                                              \
    X(void, zendleSetSharpen, (ZendleFile file, int amount))                                                 \
    X(void, zendleSetWB, (ZendleFile file, int mode))                                                        \
    X(void, zendleSetProfile, (ZendleFile file, int profile))                                                \
    X(void, zendleSetCustomWB, (ZendleFile file, int redGain, int blueGain))                                 \
    X(void, zendleSetWB_Tint_and_Temperature, (ZendleFile file, int tint, int temperature))                  \
    X(int, zendlePrepareFinalImage, (ZendleFile file))                                                       \
    X(int, zendlePreparePreviewImage, (ZendleFile file, int halfSize))                                       \
    X(int, zendlePrepareThumbnailImage, (ZendleFile file, int useEmbedded, int size))                        \
    X(int, zendleDeliverImage, (ZendleFile file, const ZendleDelivery *delivery))                            \
    X(int, zendleGetWB, (ZendleFile file, int *known, int *mode, int *tint, int *temperature))               \
    X(int, zendleGetImageWidth, (ZendleFile file))                                                           \
    X(int, zendleGetImageHeight, (ZendleFile file))                                                          \
    X(int, zendleGetFinalWidth, (ZendleFile file))                                                           \
    X(int, zendleGetFinalHeight, (ZendleFile file))                                                          \
    X(void, zendleSetPreviewLongSide, (ZendleFile file, int longSide))                                       \
    X(void, zendleForgetFile, (ZendleFile file))

#define ZENDLE_DECLARE_TYPE(ret, name, args) typedef ret(*name##Fn) args;
ZENDLE_FUNCTIONS(ZENDLE_DECLARE_TYPE)
#undef ZENDLE_DECLARE_TYPE
}
