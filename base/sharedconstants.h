#pragma once

// Constants several subsystems share. Header-only so that any library may use
// them without linking the application core.

#include <QSize>
#include <QtGlobal>

#include <array>
#include <limits>

namespace SharedConstants
{

// The application's version, as About, the window's button, the saved photos'
// software tag and the application object show it.
constexpr char kVersion[] = "3.6.1.1299";

// Base name of the log file in the shared folder.
constexpr char kLogBaseName[] = "LumettaBrisvelV3";

// The vignette a new preset starts with; translated like the vignette list's
// names when it is looked up.
constexpr char kDefaultVignetteName[] = QT_TRANSLATE_NOOP("QObject", "Light Portrait Vignette");

// Name of the favourites preset group.
constexpr char kFavoritesGroupName[] = "Favorites";

// Settings keys.
constexpr char kCropOverlayStyleSetting[] = "CropOverlayStyle"; // integer
constexpr char kShowFinishingToolsSetting[] = "ShowFinishingToolsTool";
constexpr char kShowGraduatedFilterSetting[] = "ShowGraduatedFilterTool";
constexpr char kShowGraduatedFilterFinishingSetting[] = "ShowGraduatedFilterFinishingToolsTool";

// Key of entry %2 of the remembered list %1.
constexpr char kListEntryKeyPattern[] = "%1-%2";

// Tool tips of the preset carousel.
constexpr char kToolTipStyleSheet[] =
    "QToolTip { width: 300px; color: rgba(0,0,0,255); background-color: rgba(70,210,242,255); "
    "font-family: \"Open Sans\"; font-size: 11px; padding: 3px; }";

// Film strip.
constexpr char kFilmStripBackgroundColor[] = "#3d3d3d";
// Behind the current photo.
constexpr char kFilmStripSelectedColor[] = "#D8D8D8";
constexpr QSize kFilmStripItemSize(100, 100);

constexpr QSize kCropHandleSize(5, 5);
constexpr QSize kPresetIconSize(36, 36);

// Upper bound of a custom aspect ratio.
constexpr double kAspectRatioUpperBound = std::numeric_limits<double>::infinity();

// Zoom factors of the image display, smallest first.
constexpr std::array<double, 17> kZoomSteps = {0.05, 0.1, 0.2,  0.3, 0.4,  0.5, 0.6, 0.7, 0.8,
                                               0.9,  1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

} // namespace SharedConstants
