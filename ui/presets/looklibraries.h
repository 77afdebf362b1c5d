#pragma once

#include <QList>
#include <QString>

class LookGroup;

// The five look libraries the panels list, read once at start-up: the user's
// input (corrective filters) and output looks below the looks folder, and the
// plug-in's built-in sky, green foliage and brown foliage tables. The groups
// belong to the caller (the panels keep them for the life of the window).
struct LookLibraries {
    QList<LookGroup *> input;
    QList<LookGroup *> output;
    QList<LookGroup *> sky;
    QList<LookGroup *> greenFoliage;
    QList<LookGroup *> brownFoliage;

    QList<LookGroup *> all() const { return input + output + sky + greenFoliage + brownFoliage; }
};

// Installs the shipped looks where looksFolder has no "Output" or "Input" yet, then reads
// the five libraries in the order above. The built-in tables take the fixed
// identifiers of pluginPath + "/lut/manifest.txt", so stored corrections find
// them; a missing folder gives an empty list.
LookLibraries readLookLibraries(const QString &looksFolder, const QString &pluginPath);
