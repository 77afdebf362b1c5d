#pragma once
// The face kit as the engine reaches it: three entry points of the facekit
// library, loaded once from the plug-in folder, or a kit a test installs in
// its place.

#include "base/facekitapi.h"

struct FKKit {
    FKDetectorCreateFn detectorCreate = nullptr;
    FKLandmarksEntryFn landmarksEntry = nullptr;
    FKClassifierEntryFn classifierEntry = nullptr;
    FKPrepareFn prepare = nullptr; // optional
};

// The kit in use: an installed one, else the library (loaded on first use;
// members stay null when it is missing, which is logged once).
FKKit FK_Kit();
// Loads the kit and has it read what its first search needs and start its
// threads. Slow (tens of milliseconds): for a thread that is not waited on.
void FK_Prepare();
// Puts a kit in place of the library for every engine; null restores the library.
void FK_InstallKit(const FKKit *kit);
// The folder the library is loaded from; set by the platform before the first
// face call (a new folder is tried when the last one lacked the kit). Unset,
// the environment's plug-in path, then LUMETTA_PLUGIN_DIR, then LXPlugin
// beside the executable are tried.
void FK_SetKitFolder(const char *folder);
