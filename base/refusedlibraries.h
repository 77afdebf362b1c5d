#pragma once

#include <QString>
#include <QStringList>

// The plug-in libraries whose files were found damaged and so never handed to
// the dynamic loader (see libraryfile.h), and those the loader could not load
// although whole, kept for the user to be told. Process-wide and safe from any
// thread.
class RefusedLibraries
{
  public:
    // What stands in the way of one library.
    struct Problem {
        enum Kind { None, Missing, Damaged, NotLoaded };
        Kind kind = None;
        // The file checked; for a missing library the file the folder should hold.
        QString file;
        // Why it is damaged or was not loaded (no capital, no full stop).
        QString reason;
    };

    // Whether the library that path names (with or without prefix and suffix)
    // may be loaded: true when its file is whole, and when there is no file
    // (the loader then fails on its own, as for any missing library). file
    // receives the file that was checked, to be loaded by that exact name;
    // empty when none was found. A damaged file is logged and recorded, once
    // per file, and gives false.
    static bool mayLoad(const QString &path, QString *file = nullptr);

    // Records that the loader refused a whole file (its reason), once per file.
    static void noteNotLoaded(const QString &file, const QString &reason);

    // The library that path names as it stands now: missing, damaged, refused
    // by the loader earlier in this process, or None. Reads the file's headers,
    // loads nothing.
    static Problem problemOf(const QString &path);

    // One sentence for the user per refused file, in the order they were met.
    static QStringList sentences();
};
