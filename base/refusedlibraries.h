#pragma once

#include <QString>
#include <QStringList>

// The plug-in libraries whose files were found damaged and so never handed to
// the dynamic loader (see libraryfile.h), kept for the user to be told.
// Process-wide and safe from any thread.
class RefusedLibraries
{
  public:
    // Whether the library that path names (with or without prefix and suffix)
    // may be loaded: true when its file is whole, and when there is no file
    // (the loader then fails on its own, as for any missing library). file
    // receives the file that was checked, to be loaded by that exact name;
    // empty when none was found. A damaged file is logged and recorded, once
    // per file, and gives false.
    static bool mayLoad(const QString &path, QString *file = nullptr);

    // One sentence for the user per refused file, in the order they were met.
    static QStringList sentences();
};
