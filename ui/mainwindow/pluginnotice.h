#pragma once

#include <QString>

class QWidget;

// Tells the photographer which libraries of the plug-in folder cannot be used
// (missing, damaged or refused by the loader) in one message over the window
// that leaves it usable, shown once the window's events run. Nothing is shown
// when every library can be used.
void announcePluginProblems(QWidget *window, const QString &pluginFolder);
