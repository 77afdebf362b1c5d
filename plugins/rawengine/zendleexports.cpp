// The exported C functions of the RAW engine library: each checks its
// arguments, finds the open file by its handle and hands over to RawFile.
// A bad handle or a null pointer gets the failure result, never a crash, and
// so does an exception (LibRaw's, or out of memory): none leaves a function.

#include "base/exportguard.h"
#include "base/widepath.h"
#include "plugins/rawengine/rawfile.h"
#include "plugins/rawengine/rawkeeper.h"
#include "plugins/rawengine/zendleapi.h"

#include <QFile>
#include <QString>

#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

#define ZENDLE_EXPORT extern "C" __attribute__((visibility("default")))

using lumetta::px::guardExport;

namespace
{

// LibRaw develops on OpenMP, whose runtime parks its idle worker threads in its
// own code. Unloading this library would take the runtime along while those
// threads live on, and the next time one wakes (at the latest at exit) it runs
// unmapped code and the process dies. The runtime is pinned for the life of the
// process; the handle is kept on purpose.
__attribute__((constructor)) void keepThreadRuntimeLoaded()
{
    dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

struct Registry {
    std::mutex lock;
    std::map<ZendleFile, std::shared_ptr<RawFile>> files;
    ZendleFile next = 1;
};

Registry &registry()
{
    static Registry r;
    return r;
}

std::shared_ptr<RawFile> fileFor(ZendleFile handle)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.files.find(handle);
    return it == r.files.end() ? nullptr : it->second;
}

// The path as the file system names it: through the locale's codec, which
// keeps the bytes of a name that is not valid UTF-8.
std::string fileSystemPath(const wchar_t *path)
{
    return path ? QFile::encodeName(lumetta::pathFromWide(path)).toStdString() : std::string();
}

char *copyText(const std::string &text)
{
    char *p = new char[text.size() + 1];
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// Runs `f` on the open file behind `handle`; `fallback` when there is none,
// or when anything on the way throws.
template <typename F, typename R> R withFile(ZendleFile handle, R fallback, F f)
{
    return guardExport<R>(fallback, [&]() -> R {
        std::shared_ptr<RawFile> file = fileFor(handle);
        return file ? f(*file) : fallback;
    });
}

template <typename F> void withFile(ZendleFile handle, F f)
{
    guardExport([&] {
        if (std::shared_ptr<RawFile> file = fileFor(handle))
            f(*file);
    });
}

struct OwnedTexts {
    std::string name;
    std::string text;
};

} // namespace

ZENDLE_EXPORT int zendleInitLibraryExW(const wchar_t *, const wchar_t *, const wchar_t *, int)
{
    // LibRaw needs no support files; the folders are accepted for the interface's sake.
    return guardExport(0, [] { return 1; });
}

ZENDLE_EXPORT void zendleSetCallBack(ZendleProgress, void *)
{
    guardExport([] {});
}

ZENDLE_EXPORT void zendleTerminateLibrary(void)
{
    guardExport([] {
        Registry &r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        for (auto &open : r.files)
            open.second->forgetOnClose();
        r.files.clear();
        RawKeeper::forget();
    });
}

ZENDLE_EXPORT int zendleHandlesFileW(const wchar_t *path)
{
    return guardExport(0, [path] {
        if (!path)
            return 0;
        RawFile probe;
        return probe.open(fileSystemPath(path)) ? 1 : 0;
    });
}

ZENDLE_EXPORT ZendleFile zendleOpenFileW(const wchar_t *path)
{
    return guardExport<ZendleFile>(0, [path]() -> ZendleFile {
        if (!path)
            return 0;
        auto file = std::make_shared<RawFile>();
        if (!file->open(fileSystemPath(path)))
            return 0;
        Registry &r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        const ZendleFile handle = r.next++;
        r.files[handle] = file;
        return handle;
    });
}

ZENDLE_EXPORT void zendleCloseFile(ZendleFile handle)
{
    guardExport([handle] {
        Registry &r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.files.erase(handle);
    });
}

ZENDLE_EXPORT void zendleForgetFile(ZendleFile handle)
{
    withFile(handle, [](RawFile &f) { f.forgetOnClose(); });
}

ZENDLE_EXPORT int zendleGetExifCount(ZendleFile handle)
{
    return withFile(handle, 0, [](RawFile &f) { return int(f.exif().size()); });
}

ZENDLE_EXPORT int zendleGetFirstExifIndex(ZendleFile handle)
{
    return withFile(handle, -1, [](RawFile &f) { return f.exif().empty() ? -1 : 0; });
}

ZENDLE_EXPORT int zendleGetExif(ZendleFile handle, int index, ZendleExifItem *item)
{
    if (!item)
        return -1;
    std::memset(item, 0, sizeof *item);
    return withFile(handle, -1, [index, item](RawFile &f) -> int {
        const auto &entries = f.exif();
        if (index < 0 || size_t(index) >= entries.size())
            return -1;
        const RawFile::ExifEntry &e = entries[size_t(index)];
        auto *owned = new OwnedTexts{e.name, e.text};
        item->type = e.type;
        item->name = owned->name.c_str();
        item->text = e.type == ZendleExifText ? owned->text.c_str() : nullptr;
        item->intValue = e.intValue;
        item->floatValue = e.floatValue;
        item->owned = owned;
        return size_t(index) + 1 < entries.size() ? index + 1 : -1;
    });
}

ZENDLE_EXPORT void zendleReleaseTagItem(ZendleExifItem *item)
{
    guardExport([item] {
        if (!item)
            return;
        delete static_cast<OwnedTexts *>(item->owned);
        std::memset(item, 0, sizeof *item);
    });
}

ZENDLE_EXPORT ZendleLensInfo *zendleGetLensInfo(ZendleFile handle)
{
    return withFile(handle, static_cast<ZendleLensInfo *>(nullptr), [](RawFile &f) -> ZendleLensInfo * {
        std::string texts[3];
        if (!f.lensTexts(texts))
            return nullptr;
        auto *info = new ZendleLensInfo;
        for (int i = 0; i < 3; ++i)
            info->texts[i] = copyText(texts[i]);
        return info;
    });
}

ZENDLE_EXPORT void zendleDestroyLensInfo(ZendleLensInfo *info)
{
    guardExport([info] {
        if (!info)
            return;
        for (const char *t : info->texts)
            delete[] t;
        delete info;
    });
}

#define ZENDLE_SETTER(name, type, field)                                                                     \
    ZENDLE_EXPORT void name(ZendleFile handle, type value)                                                   \
    {                                                                                                        \
        withFile(handle, [value](RawFile &f) { f.settings.field = value; });                                 \
    }

ZENDLE_SETTER(zendleSetLensCorrectionEnabled, int, lensCorrection)
ZENDLE_SETTER(zendleSetBlacks, double, blacks)
ZENDLE_SETTER(zendleSetExposure, float, exposure)
ZENDLE_SETTER(zendleSetHighlights, int, highlights)
ZENDLE_SETTER(zendleSetHighlightRange, int, highlightRange)
ZENDLE_SETTER(zendleSetFillLight, double, fillLight)
ZENDLE_SETTER(zendleSetFillRange, double, fillRange)
ZENDLE_SETTER(zendleSetContrast, int, contrast)
ZENDLE_SETTER(zendleSetSharpen, int, sharpen)
ZENDLE_SETTER(zendleSetWB, int, wbMode)
ZENDLE_SETTER(zendleSetProfile, int, profile)
ZENDLE_SETTER(zendleSetPreviewLongSide, int, previewLongSide)
#undef ZENDLE_SETTER

ZENDLE_EXPORT void zendleSetCustomWB(ZendleFile handle, int redGain, int blueGain)
{
    withFile(handle, [=](RawFile &f) {
        f.settings.customRed = redGain;
        f.settings.customBlue = blueGain;
    });
}

ZENDLE_EXPORT void zendleSetWB_Tint_and_Temperature(ZendleFile handle, int tint, int temperature)
{
    withFile(handle, [=](RawFile &f) {
        f.settings.tint = tint;
        f.settings.temperature = temperature;
    });
}

ZENDLE_EXPORT int zendlePrepareFinalImage(ZendleFile handle)
{
    return withFile(handle, 0, [](RawFile &f) { return f.prepareFinal() ? 1 : 0; });
}

ZENDLE_EXPORT int zendlePreparePreviewImage(ZendleFile handle, int halfSize)
{
    return withFile(handle, 0, [halfSize](RawFile &f) { return f.preparePreview(halfSize != 0) ? 1 : 0; });
}

ZENDLE_EXPORT int zendlePrepareThumbnailImage(ZendleFile handle, int useEmbedded, int size)
{
    return withFile(handle, 0,
                    [=](RawFile &f) { return f.prepareThumbnail(useEmbedded != 0, size) ? 1 : 0; });
}

ZENDLE_EXPORT int zendleDeliverImage(ZendleFile handle, const ZendleDelivery *delivery)
{
    if (!delivery)
        return 0;
    return withFile(handle, 0, [delivery](RawFile &f) { return f.deliver(*delivery) ? 1 : 0; });
}

ZENDLE_EXPORT int zendleGetWB(ZendleFile handle, int *known, int *mode, int *tint, int *temperature)
{
    if (!known || !mode || !tint || !temperature)
        return 0;
    return withFile(handle, 0, [=](RawFile &f) {
        int m = 0, t = *tint, k = *temperature;
        *known = f.developedWhiteBalance(&m, &t, &k) ? 1 : 0;
        if (*known) {
            *mode = m;
            *tint = t;
            *temperature = k;
        }
        return 1;
    });
}

ZENDLE_EXPORT int zendleGetImageWidth(ZendleFile handle)
{
    return withFile(handle, 0, [](RawFile &f) { return f.imageWidth(); });
}

ZENDLE_EXPORT int zendleGetImageHeight(ZendleFile handle)
{
    return withFile(handle, 0, [](RawFile &f) { return f.imageHeight(); });
}

ZENDLE_EXPORT int zendleGetFinalWidth(ZendleFile handle)
{
    return withFile(handle, 0, [](RawFile &f) { return f.finalWidth(); });
}

ZENDLE_EXPORT int zendleGetFinalHeight(ZendleFile handle)
{
    return withFile(handle, 0, [](RawFile &f) { return f.finalHeight(); });
}

// Each export has the type the application calls it through.
#define ZENDLE_CHECK_TYPE(ret, name, args) LUMETTA_EXPORT_CALLED_AS_DECLARED(name);
ZENDLE_FUNCTIONS(ZENDLE_CHECK_TYPE)
#undef ZENDLE_CHECK_TYPE
