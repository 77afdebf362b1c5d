#pragma once

#include "tasks/jobconfiguration.h"

#include <QString>
#include <QStringList>

// The options start-up builds from the command line and the settings, and the
// main window reads for its whole life (it owns the record and deletes it).
// The defaults are those of a bare record; start-up switches on what the
// ordinary application shows.
struct LaunchOptions {
    QStringList files;       // photo paths to open at start
    QString startPresetName; // preset given to photos opened at start
    bool companionMode = false;
    bool jobMode = false;
    bool sixUpPages = false;        // pages of six photos; the six-up button shows
    bool preloadNeighbours = false; // every page load drives the preload cache
    bool showMenuBar = false;       // else the menu bar is emptied and hidden, no drop picture
    bool useStartPreset = false;    // file browsing: start preset, browser and film strip
    bool faceDetectionAction = false;
    bool exportToApiAction = false;
    bool partnerBranding = false;
    bool rightToolBarToggle = true;
    bool presetMenuButton = true;
    bool hideFaceSelectionPanel = false;
    bool hideFacePanel = false;
    bool hideEyesPanel = false;
    bool hideSkinPanel = false;
    bool hideMakeupPanel = false;
    bool skipSkinEyesPresets = false;
    bool hideRawPanel = true;
    int preloadSizeRatio = 5; // preload ceil(page size x ratio) photos
    int maxPreloadedLow = 50;
    int maxPreloadedFull = 2;
    JobConfiguration job; // the job of jobMode
    bool companionInstalled = false;
};
