#pragma once

#include "model/document/vekdetector.h"
#include "model/document/vekimage.h"
#include "model/document/vekimagestate.h"
#include "model/params/cropsettings.h"
#include "tasks/jobconfiguration.h"
#include "tasks/savefilestask.h"
#include "ui/mainwindow/launchoptions.h"
#include "ui/mainwindow/raweditorlauncher.h"
#include "ui/panels/quickcorrectaction.h"

#include <QAtomicInt>
#include <QFuture>
#include <QKeySequence>
#include <QList>
#include <QLocale>
#include <QMainWindow>
#include <QMetaObject>
#include <QRect>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class AppTrackWriter;
class FloatingWidget;
class GenericToolWidget;
class GlobalOperationsManager;
class ImageArea;
class ImageLoader;
class JobSaveFilesTask;
class KVApp;
class LookGroup;
class NewPresetDialog;
class OpenFileManager;
class Preset;
class PresetGroup;
class PresetManager;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QImage;
class QPainter;
class QProgressDialog;
class QUndoGroup;
class QVEKParams;
class QVEKPlatform;
class WaitingSpinnerWidget;
struct GlobalOperation;
namespace Ui
{
class MainWindow;
}

// The application's main window and the hub between the open-file list, the
// image loader, the presets, the correction panels, the display and the usage
// metrics. The constructor builds the form, configures it from the launch
// options, wires everything, loads the presets and starts the usage session,
// then routes the start: the start preset and the start photos (file browsing),
// or the one photo a caller hands in (single-photo mode).
//
// When the start cannot go on (no preset at all, every start photo unsupported)
// the window is left not ready with exit code 2: start-up then shows nothing,
// skips the event loop and shuts down.
//
// Main thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT

  public:
    // Takes ownership of options. platform and params serve the single-photo
    // mode only (file browsing switched off).
    MainWindow(QVEKPlatform *platform, QVEKParams *params, LaunchOptions *options, QWidget *parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // False when the start cannot go on; exitCode() then says with which code.
    bool isReady() const { return m_exitCode == 0; }
    int exitCode() const { return m_exitCode; }

    // Opens the photos (a dropped or handed-in list, or the open queue).
    void openFiles(const QStringList &paths, bool select);
    // Job mode: dropped paths start a job (a folder, or files with a fixed source).
    void openDroppedFiles(const QStringList &paths);
    // A job handed in from outside: checked, then the open photos make way for it.
    void startJobFromManifest(JobConfiguration job);
    const JobConfiguration &jobSettings() const { return m_jobSettings; }
    // The RAW editor the window opens; one for the whole application.
    static void setRawEditorLauncher(RawEditorLauncher launcher);
    // The window as the save button shows it in this application: Cancel
    // hidden, Save All shown, Apply reads "Save", the crop panel shown.
    void setupSaveButtons();
    bool v3AdjustmentsDisabled() const { return m_disableV3Adjustments; }
    // Unloads every open photo; start-up calls it after the event loop. The
    // returned future finishes once every unload has.
    QFuture<void> unloadAllImages();

    OpenFileManager *openFileManager() const { return m_openFileManager; }
    ImageLoader *imageLoader() const { return m_imageLoader; }
    PresetManager *presetManager() const { return m_presetManager; }
    QUndoGroup *undoGroup() const { return m_undoGroup; }
    SharedVekImage currentImage() const { return m_currentImage; }
    LaunchOptions *launchOptions() const { return m_launchOptions; }
    Ui::MainWindow *form() const { return ui; }
    KVApp *tracker() const { return m_tracker; }
    // The image area of the page's current cell.
    ImageArea *currentImageArea() const;
    // The region shown for a chosen face: twice its size around it, kept
    // inside the photo's top and left edges.
    static QRect faceZoomRegion(QRect face);
    // The batch product's button: its text's width and a margin, at least 100.
    static int skeldirButtonWidth(int textWidth);
    // The language of the home screen's drop picture: the country's own for
    // France, Germany and Spain, English anywhere else.
    static QString homeScreenLanguage(QLocale::Country country);
    // The progress dialog of job mode's last Save All; null before the first.
    QProgressDialog *saveProgress() const { return m_saveProgress; }
    // The image on the painter's device as the current cell shows it: its
    // oriented crop, as large as fits, centred.
    void printImage(QPainter *painter, const QImage &image);

  signals:
    void applyActivated();
    void cancelActivated();
    void requestSaveFiles(QList<SharedVekImage> images, bool forceDialog = false);
    void pageSizeChanged(int newPageSize);
    void pageLoaded(QList<SharedVekImage> imagesOnPage);
    // A job's photos are saved and may go to the photo lab; nothing here uploads.
    void requestUploadQuorlab(QList<QString> savedPaths, JobConfigurationUploadQuorlab uploadConfiguration,
                              bool withProgressDialog);

  public slots:
    void appEventTriggered(std::string category, std::string name);
    void appNumEventTriggered(std::string category, std::string name, double value);
    void appTxtEventTriggered(std::string category, std::string name, std::string text);
    void appTxtEventTriggeredImageSaved(QSharedPointer<Preset> preset, bool cropOn);
    void onExportToAPI(QWidget *parent);
    void onExportToQuarn(QWidget *parent);
    void showPage(QList<SharedVekImage> images);
    void activeImageAreaChanged(int idxOnPage, ImageArea *newArea, ImageArea *oldArea);
    void updatePreloadCache(QList<SharedVekImage> images, bool preloadOnlyPassedImages);

  private slots:
    void createPreset(PresetGroup *group = nullptr, QString defaultName = QString());
    void deletePreset(QSharedPointer<Preset> preset);
    void deleteGroup(PresetGroup *group);
    void on_learnButton_clicked();
    void on_aboutButton_clicked();
    void on_actionAbout_triggered();
    void on_actionUserManual_triggered();
    void on_actionGetSupport_triggered();
    void on_skeldirButton_clicked();
    void on_settingsChanged(bool moving = false);
    void on_settingsChanged_raw();
    void mainCancelClicked();
    void mainApplyClicked();
    void on_actionCopySettings_triggered();
    void on_actionPasteSettings_triggered();
    void on_uberChanged(int value, bool moving);
    void disableV3Adjustments(bool bDisable);
    void doLowResPostApply(SharedVekImage image);
    void on_applyProgress(int current, int total);
    void updateProgressIndicator(int iCur, int iTotal);
    void on_actionPrint_triggered();
    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionSaveAll_triggered();
    void on_closeAndSaveButton_clicked();
    void on_actionOpen_triggered();
    void on_actionClose_triggered();
    void on_actionCloseAll_triggered();
    void on_leftToolBarToggled(bool show);
    void on_rightToolBarToggled(bool show);
    void on_histogramClippingChanged(bool bShowWhitesClipping, bool bShowBlacksClipping);
    void on_activeImageArea_zoomChanged(float zoom);
    void on_toggleQuickCorrectButton_toggled(bool checked);
    // Quick corrections of the current photo (keys and quick-correct clicks).
    void nudgeUber(int step);
    void setUberTo(int value);
    void nudgeExposure(int value, bool absolute);
    void setExposureToDefault();
    void nudgeColorDelta(int channel, int step);
    void setColorDelta(int channel, int value);
    void resetQuickCorrect();
    // A quick-correct button click: the group's action by button and modifiers.
    void dispatchQuickCorrectClick(QuickCorrectAction action, Qt::MouseButton button,
                                   Qt::KeyboardModifiers modifiers);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Quitting asks first when a photo has unsaved edits (see closeAfterAsking).
    void closeEvent(QCloseEvent *event) override;
    // Saves photos a close waits for, through the window's save flow; done
    // says whether every one was written (false also when the user canceled
    // the save). This window has no save flow: it asks for a save with
    // requestSaveFiles and reports false.
    virtual void saveBeforeClosing(const QList<SharedVekImage> &photos,
                                   const std::function<void(bool)> &done);

  private:
    enum class UnsavedChoice { Save, Discard, Cancel };

    // Closing: runs `close` at once when none of the photos has unsaved
    // edits; otherwise asks (save, discard, cancel) and runs it on Discard,
    // or on Save once the save wrote every edited photo. Cancel, a canceled
    // save or a photo not written leaves everything open.
    void closeAfterAsking(const QList<SharedVekImage> &photos, bool quitting,
                          const std::function<void()> &close);
    UnsavedChoice askAboutUnsavedEdits(const QList<SharedVekImage> &edited, bool quitting);
    // Closes every photo and unloads every loaded one, without a question.
    void closeAllPhotos();

    // Construction, in the order the constructor calls them.
    void setupUndoActions();
    void applyCompanionOrStandardConfiguration();
    void hideOptionalPanels();
    void connectPaging();
    void connectFileBrowsing();
    void connectStrength();
    void connectDisplay();
    void loadLutLibraries();
    void connectPanels();
    void connectViewControls();
    void loadPresets();
    // Names the user's preset files that were skipped or shown read-only.
    void tellPresetFolderProblems(const QStringList &problems);
    void connectPresetsAndCurrentPhoto();
    // Writes a changed user preset group to its file about a second after the
    // change (a deleted group's file goes at once), so a crash loses no preset.
    void keepUserPresetsSaved();
    void startUsageMetrics();
    void routeStart(QVEKPlatform *platform, QVEKParams *params);
    void routeStartPreset();
    void routeStartFiles();
    void routeSinglePhoto(QVEKPlatform *platform, QVEKParams *params);
    void restoreAtEndOfConstruction();
    // The modal box about paths of formats the application does not open; an
    // empty text stands for the standard one.
    void showUnsupportedFormats(const QString &text);
    // Leaves the window not ready: start-up shows nothing and ends with code.
    void failStart(int code);

    // Tool bars, home screen and window state.
    void applyStandardConfiguration();
    void buildHomeScreen();
    void showHomeScreen(bool show, bool showDropPicture, bool showSpinner);
    void restoreViewSettings();
    void restoreToolBars();
    void positionFloatingWidget();
    void setImageActionsEnabled(bool hasCurrent);
    void updateQuickCorrectVisibility();
    void updateSkeldirButton();
    void setupShortcuts();
    // A key that appears in no menu: an action without text attached to a widget.
    QAction *addHiddenAction(const QList<QKeySequence> &keys, QWidget *attachedTo,
                             const std::function<void(bool)> &operation, bool checkable = false,
                             Qt::ShortcutContext context = Qt::WindowShortcut);
    // Full screen hides both tool bars, leaving it shows them.
    void toggleFullScreen();
    // Anything shown hides everything; nothing shown shows everything.
    void toggleAllPanels();
    // Both, right only, left only, both again.
    void cycleToolBars();
    // The five nudge groups of seven actions and the quick-correct clicks.
    void setupNudgeShortcuts();

    // Paging and the current photo.
    void finishPageLoad(const QList<SharedVekImage> &page);
    void layOutPage(const QList<SharedVekImage> &page);
    QList<SharedVekImage> preloadCandidates(const QList<SharedVekImage> &images) const;
    void startPreload(const QList<SharedVekImage> &images, const QList<SharedVekImage> &wanted);
    void finishPreload(const QList<SharedVekImage> &images);
    void setCurrentImage();
    void connectCurrentImage();
    void disconnectCurrentImage();
    void onCurrentFileWillChange();
    void rebuildUndoGroup(const QList<SharedVekImage> &images);
    void updateNavigationActions();
    void updatePageTexts(int pageSize);
    void showUberValue(int value);
    void refreshPanels();
    void updateRawInfo();
    void updateHistogram();
    void refreshBrowserThumbnails();
    void applyAutoCollapseAll();
    void refreshSaveProgress();

    // Saving in job mode.
    void updateCloseAndSaveText(int pageSize);
    QSharedPointer<JobSaveFilesTask> makeJobSaveTask(const QList<SharedVekImage> &photos,
                                                     const JobConfiguration &job);
    void saveAllForJob(const QList<SharedVekImage> &photos, const JobConfiguration &job);
    void runJobSave(const QList<SharedVekImage> &photos, const JobConfiguration &job);
    // Tells the program that handed the job in that it is done, once no photo is open.
    void createCompletionMarker(const JobConfiguration &job);
    // Tells the user which photos a job save did not write and why; they are
    // open, so the save can be tried again.
    void reportUnsavedPhotos(const QList<SharedVekImage> &photos,
                             const QList<SaveFilesTask::Failure> &failures);

    // View modes, crop mode and the zoom commands.
    void connectViewModes();
    void setSingleView();
    void setDualView();
    void setSixUpView();
    void resetView();
    // Every cell to fill when zoom to fill is on, else to the current area's mode.
    void applyZoomModeToCells();
    void onCropModeChanged(bool on, bool userTriggered);
    void setZoomActionsEnabled(bool enabled);
    void zoomCurrentIn();
    void zoomCurrentOut();
    void zoomCurrentToFit();
    void zoomCurrentToPixels();
    void toggleFitZoom();
    void zoomToFace(QRect face);
    void setZoomToFill(bool on);
    void setZoomLock(bool on);
    void setClippingWarnings(bool on);

    // Edits of the current photo.
    void onStateChanged(SharedVekImageState state, VekImage::StateProperties flags);
    void applyCropEdit(CropSettings settings, bool userTriggered);
    // The panel's controls written into a copy of the photo's parameters and
    // handed to the photo as one undoable step.
    void applyPanelEdit(QObject *panel, bool moving);
    // The LOOKs panel changed: the floating window's LOOKs slider follows it.
    void onLooksChanged(bool moving);

    // Opening: the file dialog, RAW photos offered to the RAW editor, jobs.
    void openFileDialog();
    void checkOpenedRawFiles(const QStringList &paths);
    // A single folder stands for its files (not its sub-folders), sorted by
    // name without regard to case; any other list is returned as it is.
    static QStringList expandFolder(const QStringList &paths);
    void promptRawDevelop(const QList<SharedVekImage> &raws);
    void openRawEditor(const QList<SharedVekImage> &photos);
    void openRawEditor(const QList<SharedVekImage> &photos, const SharedVekImage &current);
    void applyRawEditorChanges(const QList<SharedVekImage> &photos, const RawEditorChanges &changes);
    // The RAW panel's request: the current photo (0) or every open RAW photo
    // from the current one on (1).
    void openRawEditorRequested(int which);
    bool startNewJob(const QString &folder, bool folderEditable);
    void openJobFolder(const QString &folder);
    void openJobFiles(const QStringList &paths);
    void applyJobPreset();
    void onImageChanged(VekImage::ImageTypes types);
    void onStrengthReset();
    void setCurrentParams(QVEKParams *params);
    void activatePreset(QSharedPointer<Preset> preset, const QString &commandName);
    // The name a new preset is offered under; for a writable latest preset
    // also its icon, description and group go to the dialog.
    QString proposedPresetName(PresetGroup *group, NewPresetDialog *dialog) const;

    // The correction panels that show and fill parameters, in refresh order.
    QList<QWidget *> parameterPanels() const;
    // The panels that fold by the auto-collapse rule when a preset is chosen.
    QList<GenericToolWidget *> collapsiblePanels() const;

    OpenFileManager *m_openFileManager;
    LaunchOptions *m_launchOptions;
    bool m_disableV3Adjustments = false;
    QProgressDialog *m_saveProgress = nullptr;
    QAtomicInt m_pendingSaves = 0;
    // Close and Save runs whose page has not loaded yet, so whose save has not
    // started: the job's completion marker waits for them too.
    int m_savesAwaitingPage = 0;
    Ui::MainWindow *ui;
    AppTrackWriter *m_trackWriter = nullptr;
    KVApp *m_tracker = nullptr;
    PresetManager *m_presetManager;
    double m_devicePixelRatio = 1.0;
    bool m_singleImageMode = false;
    QSharedPointer<Preset> m_latestPersistentPreset;
    QVEKParams *m_copiedParams = nullptr;
    FloatingWidget *m_floatingWidget;
    JobConfiguration m_jobSettings;
    WaitingSpinnerWidget *homeScreenSpinner = nullptr;
    QGraphicsPixmapItem *dropPictureItem = nullptr;
    QGraphicsScene *m_homeScene = nullptr;
    QUndoGroup *m_undoGroup;
    QList<QAction *> zoomActions;
    // The looks browser's groups, deleted after the form that shows them.
    QList<LookGroup *> m_outputLookGroups;
    // The checkable keys that mirror their buttons (@, ! and #).
    QAction *m_zoomToFillAction = nullptr;
    QAction *m_zoomLockAction = nullptr;
    QAction *m_clippingAction = nullptr;
    QAction *m_nudgeActions[5][7] = {};
    GlobalOperationsManager *m_globalOperations;
    GlobalOperation *m_mainOperation = nullptr;
    SharedVekImage m_currentImage;
    QList<QMetaObject::Connection> m_currentImageConnections;
    QMetaObject::Connection m_waitForPageConnection;
    // The current photo's RAW settings changed: the browsers' thumbnails are
    // drawn again once it has been developed anew and is corrected again.
    bool m_thumbnailsAwaitDevelop = false;
    QSet<SharedVekImage> m_pageImages;
    bool m_pageLoading = false;
    ImageLoader *m_imageLoader;
    QMetaObject::Connection m_zoomConnection;
    int m_exitCode = 0;
    // The user's answer allowed this close of the window: the next close
    // event passes without a question.
    bool m_closeConfirmed = false;
    // The analysis record of the single-photo mode's photo (a photo does not own it).
    std::unique_ptr<VEKDetector> m_singlePhotoDetector;
};
