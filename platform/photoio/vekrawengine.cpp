/*
 * Drives a RAW library, whose functions are looked up by name at run time, for one open file at a
 * time. loadLibrary() and unloadLibrary() own the library's lifetime, while an object merely
 * borrows it. initWithFile() has the file checked in another process before opening it; develop()
 * then sends the settings, prepares an image, sizes the storage by it and has the pixels
 * delivered. EXIF items are fetched on first demand and held until close(), which needs the
 * library still loaded. A zero m_file means that no file is open.
 */
#include "platform/photoio/vekrawengine.h"

#include "base/environment.h"
#include "base/refusedlibraries.h"
#include "base/widepath.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/photoio/rawprobe.h"

#include <QLibrary>
#include <QSet>
#include <QString>
#include <QtDebug>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

// Progress lines of the wrapper, on standard output only while debugging.
void rawLog(const char *format, const char *text = nullptr)
{
    // A format without a placeholder may leave the text null, as printf ignores surplus arguments;
    // one with %s needs a text.
    if (!Environment::debugLinesEnabled())
        return;
    std::printf(format, text);
    // Flushed at once, so the line is out even if the next library call ends the process.
    std::fflush(stdout);
}

// Gives the same answer to every progress call; the context and both numbers are ignored.
int keepGoing(void *, int, int)
{
    return 1;
}

// Makes a copy of its own, because the library's text is given back right after. Null becomes
// empty, and the limit of 999 counts bytes, not characters.
std::string cut(const char *text)
{
    std::string s = text ? text : "";
    if (s.size() > 999)
        s.resize(999);
    return s;
}

} // namespace

// The library is borrowed and must outlive this object: the destructor's close() still calls into
// it.
VEKRawEngine::VEKRawEngine(QLibrary *library) : m_library(library) {}

VEKRawEngine::~VEKRawEngine()
{
    close();
}

// Null without a library or when the library lacks the function, so callers test the result before
// calling. The cast is unchecked: Fn must match the real signature.
template <typename Fn> Fn VEKRawEngine::resolve(const char *name) const
{
    return m_library ? reinterpret_cast<Fn>(m_library->resolve(name)) : nullptr;
}

// Derives type and symbol from one name, so they cannot drift apart: ZENDLE(zendleSetWB) is
// resolve<zendleSetWBFn>("zendleSetWB").
#define ZENDLE(name) resolve<name##Fn>(#name)

// The caller owns the returned library and gives it back through unloadLibrary(). Null means that
// nothing stays loaded, whichever step failed.
QLibrary *VEKRawEngine::loadLibrary(const QByteArray &utf8Path, const std::wstring &supportFolder,
                                    const std::wstring &engineFolder, void *progressContext)
{
    // A damaged file is never handed to the loader: it would kill the process.
    const QString path = QString::fromUtf8(utf8Path);
    QString file;
    if (!RefusedLibraries::mayLoad(path, &file)) {
        rawLog("REFUSED libpath=%s\n", utf8Path.constData());
        return nullptr;
    }
    // The check may name another file to load in place of the requested path; an empty name keeps
    // the path.
    auto *library = new QLibrary(file.isEmpty() ? path : file);
    if (!library->load()) {
        rawLog("FAILED libpath=%s\n", utf8Path.constData());
        delete library;
        return nullptr;
    }
    rawLog("OK libpath=%s\n", utf8Path.constData());
    auto init = reinterpret_cast<zendleInitLibraryExWFn>(library->resolve("zendleInitLibraryExW"));
    // A library without the init function is treated like one whose init failed.
    if (init && init(supportFolder.c_str(), engineFolder.c_str(), engineFolder.c_str(), 0)) {
        rawLog("Zendle LOADED\n");
        auto setCallBack = reinterpret_cast<zendleSetCallBackFn>(library->resolve("zendleSetCallBack"));
        if (progressContext && setCallBack)
            setCallBack(keepGoing, progressContext);
        return library;
    }
    rawLog("Zendle NOT LOADED\n");
    // Init did not succeed, so the library is unloaded without the terminate call that
    // unloadLibrary() makes.
    library->unload();
    delete library;
    return nullptr;
}

// Objects using the library must be closed before this, since their close() looks up functions in
// it. Null is accepted.
void VEKRawEngine::unloadLibrary(QLibrary *library)
{
    if (!library)
        return;
    // Terminate has to run while the code is still mapped, hence before unload().
    if (auto terminate =
            reinterpret_cast<zendleTerminateLibraryFn>(library->resolve("zendleTerminateLibrary")))
        terminate();
    library->unload();
    delete library;
}

void VEKRawEngine::init(QLibrary *library)
{
    // Closes while m_library is still the old one, because the open file and its items belong to
    // that library.
    close();
    m_library = library;
}

// Needs m_library, which the caller has tested. Only a damaged file leaves a text in m_refusal; an
// unknown one is refused with it empty.
bool VEKRawEngine::mayOpenInProcess(const QString &file)
{
    QString reason;
    const QString checker = RawProbe::checkerBeside(m_library->fileName());
    switch (RawProbe::check(checker, file, &reason)) {
    case RawProbe::Verdict::Known:
        return true;
    case RawProbe::Verdict::Unknown:
        rawLog("zendleprobe: no RAW file\n");
        return false;
    case RawProbe::Verdict::Damaged:
        m_refusal = QStringLiteral("The RAW file is damaged: %1.").arg(reason);
        rawLog("zendleprobe: damaged\n");
        return false;
    case RawProbe::Verdict::Unavailable:
        break;
    }
    // A library without its checker (a stand-in, a partial copy) is asked
    // itself, as before there was one; said once per checker.
    static std::mutex toldMutex;
    // Shared by all objects, which may live on different threads, hence the mutex. Each checker
    // path is warned about once per process.
    static QSet<QString> told;
    std::lock_guard<std::mutex> lock(toldMutex);
    if (!told.contains(checker)) {
        told.insert(checker);
        qWarning().noquote() << QStringLiteral("RAW files are identified without protection: %1").arg(reason);
    }
    return true;
}

// Starts from a closed object; init() or close() brings it there. On false, m_file has not been
// set.
bool VEKRawEngine::initWithFile(const std::wstring &path)
{
    m_path = path;
    // Cleared here and not in close(), so the reason of a refusal can still be read after closing.
    m_refusal.clear();
    const QString name = lumetta::pathFromWide(path.c_str());
    const QByteArray utf8 = name.toUtf8();
    rawLog("VEKRawEngine::initWithFile:\n%s\n", utf8.constData());
    if (!m_library)
        return false;
    // LibRaw's identification may abort the process on a damaged file: it is
    // first tried in a process of its own.
    if (!mayOpenInProcess(name))
        return false;
    auto handles = ZENDLE(zendleHandlesFileW);
    if (!handles || !handles(path.c_str())) {
        rawLog("zendleHandlesFile fails\n");
        return false;
    }
    auto open = ZENDLE(zendleOpenFileW);
    const ZendleFile file = open ? open(path.c_str()) : 0;
    if (!file) {
        rawLog("zendleOpenFileW FAILS\n");
        return false;
    }
    rawLog("zendleOpenFileW OK\n");
    m_file = file;
    // This is the count the library announces; readExifItems() later replaces it by the number of
    // items really kept.
    if (auto count = ZENDLE(zendleGetExifCount))
        m_exifCount = count(m_file);
    m_hasLens = false;
    for (auto &t : m_lens)
        t.clear();
    auto getLens = ZENDLE(zendleGetLensInfo);
    // Lens information is optional: without it the file still counts as opened. The texts are
    // copied before the library's structure is destroyed.
    if (ZendleLensInfo *info = getLens ? getLens(m_file) : nullptr) {
        for (int i = 0; i < 3; ++i)
            m_lens[i] = cut(info->texts[i]);
        m_hasLens = true;
        if (auto destroy = ZENDLE(zendleDestroyLensInfo))
            destroy(info);
    }
    return true;
}

// Each setter is optional: one the library lacks is skipped without an error, and that setting
// then has no effect.
void VEKRawEngine::applySettings(const VEKRAWParams &s)
{
    const ZendleFile f = m_file;
    if (auto set = ZENDLE(zendleSetLensCorrectionEnabled))
        set(f, s.lensCorrection ? 1 : 0);
    if (auto set = ZENDLE(zendleSetBlacks))
        set(f, s.blacks);
    if (auto set = ZENDLE(zendleSetExposure))
        set(f, s.exposure);
    if (auto set = ZENDLE(zendleSetHighlights))
        set(f, s.highlights);
    if (auto set = ZENDLE(zendleSetHighlightRange))
        set(f, s.highlightRange);
    if (auto set = ZENDLE(zendleSetFillLight))
        set(f, s.fillLight);
    if (auto set = ZENDLE(zendleSetFillRange))
        set(f, s.fillRange);
    if (auto set = ZENDLE(zendleSetContrast))
        set(f, s.contrast);
    if (auto set = ZENDLE(zendleSetSharpen))
        set(f, s.sharpen);
    if (auto set = ZENDLE(zendleSetWB))
        set(f, s.whiteBalanceMode);
    if (auto set = ZENDLE(zendleSetProfile))
        set(f, s.profile);
    if (auto set = ZENDLE(zendleSetPreviewLongSide))
        set(f, m_previewLongSide);
    // The pair, or tint and temperature, is sent only in the mode that uses it; in other modes the
    // values in s are not passed on.
    if (s.whiteBalanceMode == VEKRAWParams::kCustomWhiteBalance) {
        if (auto set = ZENDLE(zendleSetCustomWB))
            set(f, s.customWhiteBalance[0], s.customWhiteBalance[1]);
    } else if (s.whiteBalanceMode == VEKRAWParams::kTintAndTemperature) {
        if (auto set = ZENDLE(zendleSetWB_Tint_and_Temperature))
            set(f, s.tint, s.temperature);
    }
}

// Preview and thumbnail have two ways, chosen by a 1 or 0 argument. The second is tried only if
// the first fails: previewFirstTry true means 1 then 0, false means 0 then 1.
bool VEKRawEngine::prepare(int kind, int thumbnailSize, bool previewFirstTry)
{
    if (kind == Final) {
        auto prep = ZENDLE(zendlePrepareFinalImage);
        return prep && prep(m_file);
    }
    if (kind == Preview) {
        auto prep = ZENDLE(zendlePreparePreviewImage);
        return prep && (prep(m_file, previewFirstTry ? 1 : 0) || prep(m_file, previewFirstTry ? 0 : 1));
    }
    auto prep = ZENDLE(zendlePrepareThumbnailImage);
    return prep && (prep(m_file, 1, thumbnailSize) || prep(m_file, 0, thumbnailSize));
}

// The image's channel pointers lead into storage, so storage must neither be resized nor freed
// while the image is in use. A failure once a file is open empties both.
bool VEKRawEngine::develop(int kind, int thumbnailSize, PlatformImage &image, std::vector<uint8_t> &storage,
                           VEKRAWParams &params)
{
    bool previewFirstTry = true;
    if (kind == Final && params.previewDevelop) {
        // A final image asked for with the preview method becomes a preview whose first attempt
        // passes 0 instead of 1.
        kind = Preview;
        previewFirstTry = false;
    }
    // A file without lens information develops like any other.
    if (!m_file)
        return false;
    // The engine gets the merged copy; the caller's params change only in tint and temperature, at
    // the end.
    const VEKRAWParams merged = mergeRawSettings(params);
    applySettings(merged);

    auto fail = [&] {
        storage.clear();
        storage.shrink_to_fit();
        image = PlatformImage();
        return false;
    };
    if (!prepare(kind, thumbnailSize, previewFirstTry))
        return fail();
    rawLog("zendle Deliver start\n");
    const size_t b = merged.outputDepth == 1 ? 2 : 1;
    // The size is asked after prepare(), as it belongs to the prepared image. Dividing the limit
    // by h tests the pixel count without a product that could overflow.
    const int w = imageWidth(), h = imageHeight();
    if (w <= 0 || h <= 0 || size_t(w) > ImageBuffer::kMaxPixels / size_t(h))
        return fail();
    const size_t stride = size_t(w) * 3 * b;
    // The stride is handed over as a 32-bit integer: at 6 bytes a pixel, widths up to 357913941
    // fit.
    if (stride > size_t(INT32_MAX))
        return fail();
    const size_t bytes = stride * size_t(h);
    // Storage only grows, so it can be reused for a smaller image; its size may therefore exceed
    // the image's bytes.
    if (storage.size() < bytes)
        storage.resize(bytes);
    image.depth = b == 2 ? 1 : 0;
    image.width = w;
    image.height = h;
    image.stride = int32_t(stride);
    image.bytesPerPixel = int32_t(3 * b);
    image.hasAlpha = 0;
    image.bgr = 0;
    // The channels are interleaved, each b bytes after the last: at 16 bits they start at bytes 0,
    // 2 and 4, with 6 bytes to the next pixel.
    image.channels[0] = storage.data();
    image.channels[1] = storage.data() + b;
    image.channels[2] = storage.data() + 2 * b;
    ZendleDelivery delivery{int32_t(stride),   int32_t(3 * b), 0, h, image.channels[0], image.channels[1],
                            image.channels[2], int32_t(8 * b)};
    auto deliver = ZENDLE(zendleDeliverImage);
    if (!deliver || !deliver(m_file, &delivery))
        return fail();
    rawLog("zendle Deliver OK\n");
    // With tint and temperature chosen by the caller, those values stand. Otherwise the ones the
    // engine reports are handed back through params.
    if (merged.whiteBalanceMode != VEKRAWParams::kTintAndTemperature) {
        if (auto getWb = ZENDLE(zendleGetWB)) {
            // Preset from the merged settings, so a value the call leaves alone keeps a meaningful
            // number.
            int known = 0, mode = 0, tint = merged.tint, temperature = merged.temperature;
            getWb(m_file, &known, &mode, &tint, &temperature);
            if ((known || params.whiteBalanceMode == 0) && mode != VEKRAWParams::kTintAndTemperature) {
                params.tint = tint;
                params.temperature = temperature;
            }
        }
    }
    return true;
}

void VEKRawEngine::readExifItems()
{
    if (m_itemsRead || !m_file)
        return;
    // Set before the work, so a library without these functions is asked only once per file.
    m_itemsRead = true;
    auto first = ZENDLE(zendleGetFirstExifIndex);
    auto get = ZENDLE(zendleGetExif);
    if (m_exifCount <= 0 || !first || !get) {
        m_exifCount = 0;
        return;
    }
    m_items.reserve(size_t(m_exifCount));
    int index = first(m_file);
    // Each get returns the index of the next item, and a negative one ends the chain. The
    // announced count caps the items kept; nameless ones are dropped.
    while (index >= 0 && int(m_items.size()) < m_exifCount) {
        ZendleExifItem item;
        std::memset(&item, 0, sizeof item);
        index = get(m_file, index, &item);
        if (item.name)
            m_items.push_back(item);
    }
    // With 10 announced and 8 kept the count becomes 8, so indexes 0 to 7 are exactly those
    // exifItem() accepts.
    m_exifCount = int(m_items.size());
}

int VEKRawEngine::exifCount()
{
    // Reading first makes the answer the final count and not the announced one.
    readExifItems();
    return m_file ? m_exifCount : 0;
}

bool VEKRawEngine::exifItem(int index, ExifValue &out)
{
    readExifItems();
    if (index < 0 || size_t(index) >= m_items.size())
        return false;
    mapExifItem(m_items[size_t(index)], out);
    return true;
}

// A null pointer skips that value, and a tag the file lacks leaves the caller's value alone. If a
// tag occurs twice, the last one wins. On false, nothing has been written.
bool VEKRawEngine::isoAndOrientation(int *iso, bool *flashFired, int *orientation)
{
    readExifItems();
    if (m_items.empty())
        return false;
    for (const ZendleExifItem &item : m_items) {
        if (item.type != ZendleExifInteger || !item.name)
            continue;
        if (iso && std::strcmp(item.name, "TIFFTAG_ISO") == 0)
            *iso = item.intValue;
        else if (orientation && std::strcmp(item.name, "TIFFTAG_ORIENTATION") == 0)
            *orientation = item.intValue;
    }
    if (flashFired)
        *flashFired = false;
    return true;
}

// Appends to out without clearing it: texts A and B add "A B". True only means that a file is
// open, even if it has no lens information.
bool VEKRawEngine::lensText(QByteArray &out) const
{
    if (!m_file)
        return false;
    if (m_hasLens)
        out += QByteArray::fromStdString(m_lens[0] + " " + m_lens[1]);
    return true;
}

bool VEKRawEngine::lensTexts(QByteArray &lens, QByteArray &third) const
{
    if (!m_file)
        return false;
    if (m_hasLens) {
        lens += QByteArray::fromStdString(m_lens[0] + " " + m_lens[1]);
        third += QByteArray::fromStdString(m_lens[2]);
    }
    return true;
}

// Zero stands for no open file as well as for a missing library function; develop() refuses such a
// size.
int VEKRawEngine::imageWidth()
{
    auto f = ZENDLE(zendleGetImageWidth);
    return m_file && f ? f(m_file) : 0;
}

int VEKRawEngine::imageHeight()
{
    auto f = ZENDLE(zendleGetImageHeight);
    return m_file && f ? f(m_file) : 0;
}

int VEKRawEngine::finalWidth()
{
    auto f = ZENDLE(zendleGetFinalWidth);
    return m_file && f ? f(m_file) : 0;
}

int VEKRawEngine::finalHeight()
{
    auto f = ZENDLE(zendleGetFinalHeight);
    return m_file && f ? f(m_file) : 0;
}

// Can be called repeatedly: a second call finds no items and no file. The library pointer stays,
// so another file can be opened afterwards.
void VEKRawEngine::close()
{
    // The items came from the library and go back to it before their file is closed.
    if (auto release = ZENDLE(zendleReleaseTagItem))
        for (ZendleExifItem &item : m_items)
            release(&item);
    m_items.clear();
    m_itemsRead = false;
    m_exifCount = 0;
    if (m_file) {
        // Forgetting needs the handle, so it comes before the file is closed.
        if (!m_keepFile)
            if (auto forget = ZENDLE(zendleForgetFile))
                forget(m_file);
        if (auto closeFile = ZENDLE(zendleCloseFile))
            closeFile(m_file);
        m_file = 0;
    }
    m_hasLens = false;
    for (auto &t : m_lens)
        t.clear();
    m_path.clear();
    // The wish to keep a file holds for that one file and does not carry over to the next.
    m_keepFile = false;
}
