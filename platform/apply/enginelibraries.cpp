#include "platform/apply/enginelibraries.h"

#include "base/refusedlibraries.h"
#include "plugins/engine/vekengineapi.h"

#include <QDir>

namespace
{

struct ExportEntry {
    EngineLibraries::Library library;
    const char *symbol;
};

#define PLATFORM_EXPORT_ENTRY(library, name, symbol) {EngineLibraries::library, symbol},
constexpr ExportEntry kExports[] = {PLATFORM_EXPORTS(PLATFORM_EXPORT_ENTRY)};
#undef PLATFORM_EXPORT_ENTRY

} // namespace

EngineLibraries::~EngineLibraries()
{
    unload();
}

const char *EngineLibraries::baseName(Library library)
{
    static const char *const names[LibraryCount] = {"VEKNoise18", "LumettaPro64", "Face", "redeye"};
    return names[library];
}

const char *EngineLibraries::exportName(Export function)
{
    return kExports[function].symbol;
}

bool EngineLibraries::load(const QString &pluginFolder)
{
    unload();
    const QDir folder(pluginFolder);
    for (int i = 0; i < LibraryCount; ++i) {
        // The base name takes the platform's prefix and suffix; a missing file
        // simply does not load, and a damaged one is never handed to the loader.
        const QString path = folder.absoluteFilePath(QLatin1String(baseName(Library(i))));
        QString file;
        if (!RefusedLibraries::mayLoad(path, &file))
            continue;
        auto library = std::make_unique<QLibrary>(file.isEmpty() ? path : file);
        if (library->load())
            m_libraries[i] = std::move(library);
        else if (!file.isEmpty())
            RefusedLibraries::noteNotLoaded(file, library->errorString());
    }
    for (int f = 0; f < ExportCount; ++f) {
        const QLibrary *library = m_libraries[kExports[f].library].get();
        m_functions[f] = library ? const_cast<QLibrary *>(library)->resolve(kExports[f].symbol) : nullptr;
    }
    // Called through its own type: a call through any other is undefined.
    if (auto create = reinterpret_cast<VEK_CreateEngineFn>(m_functions[CreateEngine]))
        m_engine = create();
    return loadedCount() > 0;
}

void EngineLibraries::unload()
{
    if (m_engine) {
        if (auto destroy = reinterpret_cast<VEK_DestroyEngineFn>(m_functions[DestroyEngine]))
            destroy(static_cast<VEKEngineHandle>(m_engine));
        m_engine = nullptr;
    }
    for (QFunctionPointer &f : m_functions)
        f = nullptr;
    // The libraries stay mapped until the process ends: platforms are made and
    // dropped on several pool threads at once (loads, saves, film-strip
    // thumbnails), and an unload racing another thread's load of the same file
    // closed a handle twice. Keeping them mapped also spares every short-lived
    // platform a full reload.
    for (Library library : {Engine, RedEye, Noise, FaceDetection})
        m_libraries[library].reset();
}

int EngineLibraries::loadedCount() const
{
    int count = 0;
    for (const auto &library : m_libraries)
        count += library ? 1 : 0;
    return count;
}
