#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QTranslator;

// Stateless helpers and the few process-wide values that start-up sets once on
// the main thread, before any background work, and everything else only reads:
// folders, identity, the log, languages, extension lists, a few settings.
namespace Environment
{

// Per-user locations (XDG on Linux).
QString appDataPath();
QString genericCachePath();
// Generic cache + "/" + organisation + "/apptrack/": usage-metrics output.
QString appTrackFolder();

// The shared folder of the product family is the organisation's folder (the
// parent of the application-data folder) + "/Lumetta Shared/".
QString logFilePath();        // shared + "LumettaBrisvelV3.log"
QString presetsFolder();      // shared + "presets-v3/"
QString looksFolder();        // shared + "Looks/"
QString uploadsFolder();      // shared + "PendingUploads/"
QString rawEngineFolder();    // shared + "rawengine"
QString lastUsedPresetPath(); // application data + "/lastused.preset"

// The system temporary folder, created when missing; kept after the first call.
QString tempFolder();

// Creates with all missing parents, in this order: the per-user cache, the
// application data, the generic cache, the usage-metrics folder, presets,
// looks, RAW-engine and uploads folders. False when one could not be made.
bool createDataFolders();

// Qt organisation name, application name and version, in that order.
void setIdentity(const QString &organisation, const QString &applicationName, const QString &version);
QString displayName();

// A heap copy of the application name in UTF-8 (null until set).
void setAppNameUtf8(const char *name);
const char *appNameUtf8();
QString appNameString(); // "unsupported" while unset

void setPluginPath(const QString &path);
QString pluginPath();

// Handle of the loaded RAW-engine library, null when not loaded.
void setRawEnginePath(void *handle);
void *rawEnginePath();

// True when the environment variable LUMETTA_DEBUG is set to anything but
// "0": the diagnostic lines of the usage metrics and the RAW-engine wrapper are
// then written to the terminal; a normal run writes none. Read on each call,
// so a test can switch it.
constexpr char kDebugVariable[] = "LUMETTA_DEBUG";
bool debugLinesEnabled();

// Deletes a log grown past 1,000,000 bytes, then installs messageHandler.
void installLogHandler();

// The user's chosen locale ("SelectedLocale" of the maker's application
// manager settings), else the system locale.
QLocale selectedLocale();
// Its BCP-47 name up to the first "-"; "en" when nothing is left.
QString uiLanguage();

// A translator loaded for the locale's languages from fileName + "_" + language
// + ".qm" in folder, or null (the caller owns it).
QTranslator *loadTranslator(const QLocale &locale, const QString &fileName, const QString &folder);
QTranslator *qtTranslator(const QLocale &locale);
QTranslator *appTranslator(const QLocale &locale);

void setSupportedExtensions(const QStringList &extensions);
QStringList supportedExtensions();
// The supported list spelt out for opening: "jpg", "jpeg" for JPEG; "tif",
// "tiff" for TIFF; everything else as it stands.
QStringList fileDialogExtensions();
// True when the openable list is empty or holds the suffix (any case).
bool isOpenableExtension(const QString &suffix);
// The 15 camera RAW extensions.
QStringList rawExtensions();
bool isRawExtension(const QString &suffix);

// The folder of the last save (setting "sLastSaveFolder").
QString lastSaveFolder();
void setLastSaveFolder(const QString &folder);

// Where the folder-watching product is installed, from its own settings; empty
// for a product this application does not know or when it is not installed.
QString companionExecutablePath(const QString &productName);

// The help site every help page hangs from, set in one place: the setting
// "HelpAddress" (kHelpAddressKey), e.g. "https://help.lumetta.org". Empty while
// it is unset, not an address with a host, or a placeholder on the reserved
// ".example" domain, where no page answers.
constexpr char kHelpAddressKey[] = "HelpAddress";
QString helpAddress();
// True for an address on the reserved ".example" domain.
bool isPlaceholderAddress(const QString &address);

// Web pages of the help menu, under the help site; empty while it has none.
QString learnMoreUrl(); // the site itself
QString supportUrl();   // + "/support/"
QString manualUrl();    // + "/manual/"
// A panel's help page: + "/assets/redirect/" + page ("v3-help-tonegroup.html").
QString panelHelpUrl(const QString &page);

} // namespace Environment

// The Qt message handler: one line per message appended to the log file.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
