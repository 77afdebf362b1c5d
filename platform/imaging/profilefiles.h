#pragma once

#include <QByteArray>
#include <QString>

// The working-space profiles of the plug-in folder: index 0 sRGB, 1 ProPhoto
// RGB compatible, 2 Adobe RGB (1998) compatible, under supportfiles/Profiles.
class ProfileFiles
{
  public:
    // folder + "/supportfiles/Profiles/<name>" for indexes 0..2; the folder alone otherwise.
    static QString path(const QString &folder, int index);
    // The whole file; empty when it is missing, empty or cannot be read in full.
    static QByteArray readWholeFile(const QString &path);
    // Writes each of the three generated profiles that is missing (a read-only
    // folder is not an error: the profiles are then used from memory).
    static void install(const QString &folder);
};
