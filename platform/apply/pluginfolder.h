#pragma once

#include <QString>
#include <QStringList>

// The libraries an installed plug-in folder holds, checked without loading
// them and told in words a photographer reads: which file, what it does for
// the photos, and whether it is missing, damaged or was refused by the loader.
namespace PluginFolder
{

// One sentence per library of the folder that cannot be used, in a fixed
// order; one sentence alone when the folder itself is missing. Empty when
// every library is usable or no folder is named.
QStringList problems(const QString &folder);

// The same for the four correction libraries a photo needs to be opened.
QStringList correctionProblems(const QString &folder);

// The same for the RAW engine alone.
QStringList rawEngineProblems(const QString &folder);

} // namespace PluginFolder
