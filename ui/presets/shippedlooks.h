#pragma once

#include <QString>

// The looks an installation brings, from the generated look tables of the
// plug-in folder's LUT library: when looksFolder + "/Output" does not exist, it
// is made from lutFolder + "/Film", "/Colour", "/Mono", "/Mood"; when
// looksFolder + "/Input" does not exist, it is made from the corrective filters
// of lutFolder + "/input" ("/Warming", "/Cooling", "/Light Sources"). Each group
// folder gets a "localize.xml" naming the group and its looks in English,
// French, German and Spanish. A folder is assembled beside its place and
// renamed into it, so an interrupted start leaves no half-made folder; an
// existing folder is never touched. True when both folders exist afterwards.
bool installShippedLooks(const QString &lutFolder, const QString &looksFolder);
