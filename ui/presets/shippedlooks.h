#pragma once

#include <QString>

// The looks an installation brings: when looksFolder + "/Output" does not exist,
// it is made from the generated look tables of the plug-in folder's LUT library
// (lutFolder + "/Film", "/Colour", "/Mono", "/Mood"), each group folder with a
// "localize.xml" naming the group and its looks in English, French, German and
// Spanish. The folder is assembled beside its place and renamed into it, so an
// interrupted start leaves no half-made folder; an existing folder is never
// touched. True when the folder exists afterwards.
bool installShippedLooks(const QString &lutFolder, const QString &looksFolder);
