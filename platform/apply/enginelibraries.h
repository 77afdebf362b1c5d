#pragma once

#include <QLibrary>
#include <QString>

#include <memory>

// The four outside libraries of a platform object, loaded by base name from
// the plug-in folder, with their exports bound by name. A library whose file
// is missing stays unloaded and an export it lacks stays null: every step that
// needs one is skipped.
class EngineLibraries
{
  public:
    // In load order.
    enum Library { Noise, Engine, FaceDetection, RedEye, LibraryCount };

#define PLATFORM_EXPORTS(X)                                                                                  \
    X(Engine, SetFilterRecord, "_SetFilterRecord")                                                           \
    X(Engine, SetParam, "VEK_SetParam")                                                                      \
    X(Engine, Apply, "VEK_Apply")                                                                            \
    X(Engine, Calc, "VEK_Calc")                                                                              \
    X(Engine, CreateEngine, "VEK_CreateEngine")                                                              \
    X(Engine, DestroyEngine, "VEK_DestroyEngine")                                                            \
    X(Engine, ReleaseProfile, "VEK_ReleaseProfile")                                                          \
    X(Engine, AbnormalTintDetected, "VEK_AbnormalTintDetected")                                              \
    X(Engine, FaeFaceCount, "VEK_FAEFaceCount")                                                              \
    X(Engine, EnumFaeFaceRect, "VEK_EnumFAEFaceRect")                                                        \
    X(Noise, NoiseDetect, "NoiseDetect")                                                                     \
    X(Noise, NoiseFilter, "NoiseFilter")                                                                     \
    X(Noise, PrefillParams, "PrefillParams")                                                                 \
    X(Noise, ScaledownNoiseProfile, "ScaledownNoiseProfile")                                                 \
    X(FaceDetection, FdDetectorCreate, "FdDetectorCreate")                                                   \
    X(RedEye, ReCorrectAuto, "ReCorrectAuto")                                                                \
    X(RedEye, ReDetectAutoEx, "ReDetectAutoEx")                                                              \
    X(RedEye, ReCorrectRegions, "ReCorrectRegions")                                                          \
    X(RedEye, ReListNext, "ReListNext")                                                                      \
    X(RedEye, ReListInsert, "ReListInsert")                                                                  \
    X(RedEye, ReListEmpty, "ReListEmpty")

#define PLATFORM_EXPORT_ENUM(library, name, symbol) name,
    enum Export { PLATFORM_EXPORTS(PLATFORM_EXPORT_ENUM) ExportCount };
#undef PLATFORM_EXPORT_ENUM

    EngineLibraries() = default;
    ~EngineLibraries();
    EngineLibraries(const EngineLibraries &) = delete;
    EngineLibraries &operator=(const EngineLibraries &) = delete;

    // Loads noise, engine, face detection and red-eye libraries, binds their
    // exports and creates the engine when it can. True when at least one loaded.
    bool load(const QString &pluginFolder);
    // Destroys the engine, then frees engine, red-eye, noise and face libraries.
    void unload();

    static const char *baseName(Library library);
    static const char *exportName(Export function);
    bool isLoaded(Library library) const
    {
        return m_libraries[library] != nullptr;
    }
    int loadedCount() const;
    QFunctionPointer function(Export function) const
    {
        return m_functions[function];
    }
    void *engineHandle() const
    {
        return m_engine;
    }

  private:
    std::unique_ptr<QLibrary> m_libraries[LibraryCount];
    QFunctionPointer m_functions[ExportCount] = {};
    void *m_engine = nullptr;
};
