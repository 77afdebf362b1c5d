/*
 * Builds the main window and joins its parts: the constructor runs one numbered sequence of set-up
 * steps, most of them in the methods below, and later work arrives through the signal connections
 * these make. Photo and page changes come from the open file manager and fan out to the views, the
 * browser and the undo group. Edits in the panels converge on a few settings slots of the window,
 * and presets pass through the preset manager to the browser and the carousel. The launch options
 * decide which parts are hidden or left unconnected. The order of steps matters, since some steps
 * read state that earlier ones set, and signals must be connected before the data that triggers
 * them arrives.
 */
#include "ui/mainwindow/mainwindow.h"

#include "base/environment.h"
#include "base/settingsstore.h"
#include "base/sharedconstants.h"
#include "metrics/apptrackwriter.h"
#include "metrics/kvapp.h"
#include "model/params/metricspayload.h"
#include "model/params/qvekparams.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/display/histogramwidget.h"
#include "ui/display/imagearea.h"
#include "ui/display/imagenavigator.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/openfilebrowserwidget.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/mainwindow/pageitemwidget.h"
#include "ui/mainwindow/pluginnotice.h"
#include "ui/mainwindow/spacebarfilter.h"
#include "ui/panels/colorwidget.h"
#include "ui/panels/cropwidget.h"
#include "ui/panels/detailswidget.h"
#include "ui/panels/eyeswidget.h"
#include "ui/panels/faceselectionwidget.h"
#include "ui/panels/facewidget.h"
#include "ui/panels/finishingtoolswidget.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/graduatedfilterwidget.h"
#include "ui/panels/lookswidget.h"
#include "ui/panels/makeupwidget.h"
#include "ui/panels/preprocesswidget.h"
#include "ui/panels/quickcorrectwidget.h"
#include "ui/panels/rawadjustmentswidget.h"
#include "ui/panels/skinwidget.h"
#include "ui/panels/strengthwidget.h"
#include "ui/panels/tonewidget.h"
#include "ui/panels/wheeleventfilter.h"
#include "ui/presets/filmstripwidget.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looklibraries.h"
#include "ui/presets/looksviewwidget.h"
#include "ui/presets/presetcarousel.h"
#include "ui/presets/presetfilecontents.h"
#include "ui/presets/presetfolder.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetwidget.h"
#include "ui/state/appstatemanager.h"
#include "ui/state/globaloperationsmanager.h"

#include "ui_mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>

#include <cmath>

namespace
{

// The application name for the usage metrics: the name less its version suffix.
QString metricsAppName()
{
    // The suffix includes its leading blank, so no trailing space is left behind: "Studio v3"
    // loses three characters and gives "Studio". A name that doesn't end this way is returned as
    // it is.
    QString name = Environment::displayName();
    const QString suffix = QStringLiteral(" v3");
    if (name.endsWith(suffix))
        name.chop(suffix.size());
    return name;
}

} // namespace

// A null `options` is replaced by a bare record, so the code may read m_launchOptions without a
// check. A record passed in belongs to the window from here on, so the caller must have created it
// with new and must not delete it. Steps of the body rely on earlier ones; check what a step reads
// before moving it.
MainWindow::MainWindow(QVEKPlatform *platform, QVEKParams *params, LaunchOptions *options, QWidget *parent)
    : QMainWindow(parent, Qt::WindowFlags()), m_openFileManager(new OpenFileManager(this, 1)),
      m_launchOptions(options ? options : new LaunchOptions), ui(new Ui::MainWindow),
      m_presetManager(new PresetManager), m_floatingWidget(new FloatingWidget(this)),
      m_undoGroup(new QUndoGroup(this)), m_globalOperations(new GlobalOperationsManager),
      m_imageLoader(new ImageLoader(true, this))
{
    // The panels and switches restore and record their settings as they are
    // built; the file is written once, when the window stands.
    SettingsStore::Batch settingsBatch;
    // 2. The form.
    ui->setupUi(this);

    // 3. Film strip and browsers.
    ui->filmStripWidget->setOpenFileManager(m_openFileManager);
    connect(ui->openFileBrowser, &OpenFileBrowserWidget::filenameComboBoxChanged, ui->filmStripWidget,
            &FilmStripWidget::centerScrollList);
    ui->presetWidget->updateSizePolicy();
    ui->looksViewWidget->updateSizePolicy();

    // 4. Unloads take effect at once: the window never queues them.
    const int pageCapacity = m_launchOptions->sixUpPages ? 6 : 1;
    // The factor is 0.0, so the limit is 0 for either capacity: 6 x 0.0 and 1 x 0.0 both round up
    // to 0. The capacity would count only with another factor.
    m_imageLoader->setMaxQueuedUnloads(int(std::ceil(pageCapacity * 0.0)));

    // 5. The window's own modal operation stays at the bottom of the stack, so
    // the apply and cancel keys reach it whenever no tool holds one.
    m_mainOperation = new GlobalOperation;
    // The four callbacks are filled in before the push, so the manager receives a complete
    // operation.
    m_mainOperation->apply = [this] { mainApplyClicked(); };
    m_mainOperation->cancel = [this] { mainCancelClicked(); };
    // The window has nothing to put away or bring back, but the callbacks are still set, so they
    // can be called like those of any other operation.
    m_mainOperation->suspend = [] {};
    m_mainOperation->resume = [] {};
    // Pushed before the crop and graduated filter panels are given the manager, so whatever they
    // push lands above it.
    m_globalOperations->push(m_mainOperation);
    ui->cropWidget->setGlobalOperationsManager(m_globalOperations);
    ui->graduatedFilterWidget->setGlobalOperationsManager(m_globalOperations);

    // 6.
    updateQuickCorrectVisibility();
    // 7.
    connect(m_openFileManager, &OpenFileManager::openImagesChanged, this,
            [this](QList<SharedVekImage> images) { rebuildUndoGroup(images); });
    // 8.
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
    // 9.
    setupUndoActions();
    // 10. The histogram's switches drive the clipping button.
    ui->cropWidget->hide();
    connect(ui->cropWidget, &CropWidget::requestCropModeChange, this, &MainWindow::onCropModeChanged);
    // The button stands for both warnings together: with whites on and blacks off it is unchecked,
    // and it is checked when both are on.
    connect(ui->histogram, &HistogramWidget::changed, this,
            [this](bool whites, bool blacks) { ui->clippingWarningButton->setChecked(whites && blacks); });
    // 11.
    applyCompanionOrStandardConfiguration();
    // 13.
    ui->progressLabel->setText(QString());
    ui->rightToolbarScrollAreaContents->setFixedWidth(300);
    // Scrolling the panel column changes no value on the way (the panels
    // without a guard of their own, the strength box among them).
    (new WheelEventFilter(this))->installOnDescendants(ui->rightToolbarScrollAreaContents);
    // 14.
    setWindowIcon(QIcon(QStringLiteral(":/images/tessaro-icon.png")));
    setWindowTitle(Environment::displayName());
    // 15.
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The zoom slider divides by this ratio, so a start without any screen falls back to 1.0 and
    // not to 0. With several screens the first in Qt's list counts.
    m_devicePixelRatio = screens.isEmpty() ? 1.0 : screens.first()->devicePixelRatio();
    // 16.
    if (!m_launchOptions->showMenuBar) {
        // Where the platform shows a menu bar outside the window, as macOS does, the bar must
        // first become an ordinary widget for hiding it to work. Clearing it takes off the menus
        // but leaves the actions inside them alive, and later steps still connect and hide those.
        ui->menubar->setNativeMenuBar(false);
        ui->menubar->clear();
        ui->menubar->hide();
    }
    // 17.
    buildHomeScreen();
    // Sets the state for the files known now; the connection below decides again whenever the list
    // of open images changes. An empty list passes true as the first argument, a list with one
    // photo or more passes false.
    showHomeScreen(m_openFileManager->files().isEmpty(), m_launchOptions->showMenuBar, false);
    ui->homeScreen->installEventFilter(this);
    connect(m_openFileManager, &OpenFileManager::openImagesChanged, this,
            [this](QList<SharedVekImage> images) {
                showHomeScreen(images.isEmpty(), m_launchOptions->showMenuBar, false);
            });
    // 18.
    hideOptionalPanels();
    // 19.
    updateSkeldirButton();
    if (!m_launchOptions->presetMenuButton)
        ui->presetWidget->hidePresetMenuButton();
    if (!m_launchOptions->rightToolBarToggle) {
        ui->rightToolBarToggle->setVisible(false);
        // Called directly, because the toggle's signal is connected to this slot further down,
        // after the view settings are restored, and hiding a button emits no toggled signal.
        on_rightToolBarToggled(false);
    }
    ui->actionHelpVantrel->setVisible(false);
    ui->nUpViewButton->setVisible(m_launchOptions->sixUpPages);
    // 20.
    connectPaging();
    // 21.
    connectFileBrowsing();
    // 22.
    if (!m_singleImageMode) {
        // m_singleImageMode is set by connectFileBrowsing() just above, so this test can't move
        // before that step. In single image mode both buttons keep the texts they have. The count
        // is that of the start files: two paths give "Save All", one path or none gives "Save".
        ui->cancelButton->setText(tr("Close"));
        ui->applyButton->setText(m_launchOptions->files.size() > 1 ? tr("Save All") : tr("Save"));
    }
    // 23.
    connectStrength();
    showUberValue(100);
    m_floatingWidget->setLooksDefaultValue(0);
    // 24.
    connectDisplay();
    // 25.
    loadLutLibraries();
    // 26.
    connectPanels();
    // 27.
    connectViewControls();
    // 28.
    restoreViewSettings();
    // Connected after restoreViewSettings(), so a toggle that is changed there doesn't run these
    // slots through these connections.
    connect(ui->leftToolBarToggle, SIGNAL(toggled(bool)), this, SLOT(on_leftToolBarToggled(bool)));
    connect(ui->rightToolBarToggle, SIGNAL(toggled(bool)), this, SLOT(on_rightToolBarToggled(bool)));
    // 29.
    loadPresets();
    announcePluginProblems(this, Environment::pluginPath());
    // 30.
    connectPresetsAndCurrentPhoto();
    // Qt runs slots in the order they were connected, so the clipping button from step 10 is
    // already up to date when this slot runs. The connection also comes after
    // restoreViewSettings(), so changes made there don't arrive here.
    connect(ui->histogram, &HistogramWidget::changed, this, &MainWindow::on_histogramClippingChanged);
    // 31.
    startUsageMetrics();
    // 32.
    routeStart(platform, params);
    // 33.
    connect(ui->presetWidget, &PresetWidget::requestCreateNewPreset, this, &MainWindow::createPreset);
    connect(ui->presetWidget, &PresetWidget::requestDeletePreset, this, &MainWindow::deletePreset);
    connect(ui->presetWidget, &PresetWidget::requestDeleteGroup, this, &MainWindow::deleteGroup);
    // 34.
    ui->aboutButton->setText(tr("About v:") + QLatin1String(SharedConstants::kVersion));
    // 35.
    setupShortcuts();
    // 36. Space shows the uncorrected photo wherever the focus is.
    auto *spaceBar = new SpaceBarFilter(this);
    // A filter on the application object sees key events before the widgets do. It is a child of
    // the window, so it is destroyed with it, and Qt then drops it from the application's filters.
    QCoreApplication::instance()->installEventFilter(spaceBar);
    // The image area is looked up at each press and not captured, since another cell may have
    // become current in the meantime. Without a current cell the key changes nothing.
    connect(spaceBar, &SpaceBarFilter::spacePressed, this, [this] {
        if (ImageArea *a = currentImageArea())
            a->setDisplayMode(AbstractImageArea::ShowOriginal);
    });
    connect(spaceBar, &SpaceBarFilter::spaceReleased, this, [this] {
        if (ImageArea *a = currentImageArea())
            a->setDisplayMode(AbstractImageArea::ShowSplit);
    });
    // 37.
    restoreAtEndOfConstruction();
}

// Both actions come from the undo group, so they act on whichever stack is active and enable or
// disable themselves with it. The menu and the tool buttons share the same two actions, so a state
// or shortcut is set in one place.
void MainWindow::setupUndoActions()
{
    QAction *undo = m_undoGroup->createUndoAction(this, QString());
    QAction *redo = m_undoGroup->createRedoAction(this, QString());
    undo->setShortcut(QKeySequence::Undo);
    // The icon has to be copied before setDefaultAction() below, which makes the button take over
    // the action's icon; without the copy the button would lose the one from the form.
    undo->setIcon(ui->undoButton->icon());
    redo->setShortcut(QKeySequence::Redo);
    redo->setIcon(ui->redoButton->icon());
    // An empty menu is handled apart because there is no first action to insert before, and
    // first() must not be called on an empty list.
    if (ui->menuEdit->actions().isEmpty()) {
        ui->menuEdit->addAction(undo);
        ui->menuEdit->addAction(redo);
        ui->menuEdit->addSeparator();
    } else {
        // insertAction() puts the new action directly before `first`, so three calls in this order
        // keep their order: a menu of A, B becomes undo, redo, separator, A, B.
        QAction *first = ui->menuEdit->actions().first();
        auto *separator = new QAction(this);
        separator->setSeparator(true);
        ui->menuEdit->insertAction(first, undo);
        ui->menuEdit->insertAction(first, redo);
        ui->menuEdit->insertAction(first, separator);
    }
    ui->undoButton->setDefaultAction(undo);
    ui->redoButton->setDefaultAction(redo);
    ui->undoButton->setEnabled(undo->isEnabled());
    ui->redoButton->setEnabled(redo->isEnabled());
    // The changed signal carries no value and also fires for a new text, so the lambda reads the
    // enabled state again each time; setting the same value twice does no harm. With the button as
    // context, the connection ends when the button is destroyed.
    connect(undo, &QAction::changed, ui->undoButton,
            [this, undo] { ui->undoButton->setEnabled(undo->isEnabled()); });
    connect(redo, &QAction::changed, ui->redoButton,
            [this, redo] { ui->redoButton->setEnabled(redo->isEnabled()); });
}

// Chooses between two ways of saving. In companion mode the apply button and the Save and Save As
// entries go, and the close-and-save button stays as the way out. Otherwise that button is hidden
// and applyStandardConfiguration() sets up the rest. The crop panel's connection at the end is
// made in both modes.
void MainWindow::applyCompanionOrStandardConfiguration()
{
    if (m_launchOptions->companionMode) {
        ui->learnButton->hide();
        ui->applyButton->hide();
        // removeAction() takes the entry out of the menu without deleting the action, so the
        // pointers in `ui` stay valid for other code.
        ui->menuFile->removeAction(ui->actionSaveAs);
        ui->menuFile->removeAction(ui->actionSave);
        // The menu entry presses the button instead of calling a slot of its own, so both take one
        // path. A disabled button ignores click(), so the entry then does nothing either.
        connect(ui->actionSaveAndClose, &QAction::triggered, ui->closeAndSaveButton, &QPushButton::click);
    } else {
        applyStandardConfiguration();
        ui->closeAndSaveButton->hide();
    }
    // 12.
    connect(m_openFileManager, &OpenFileManager::currentFileWillChange, ui->cropWidget,
            &CropWidget::imageWillChange);
}

// Removes what the launch options switch off. The widgets are hidden, not deleted, because
// connectPanels() and the panel lists still use them whether they show or not.
void MainWindow::hideOptionalPanels()
{
    if (!m_launchOptions->faceDetectionAction) {
        ui->faceSelectionWidget->hideFdCheckBox();
        ui->actionShow_Face_Detection->setVisible(false);
    }
    if (!m_launchOptions->exportToApiAction)
        ui->actionExport_To_API->setVisible(false);
    // Pairs each option with its panel, so another optional panel needs one more row and no new
    // code. With a bare record just the last row applies, since hideRawPanel is the one flag here
    // that defaults to true.
    const struct {
        bool hide;
        QWidget *panel;
    } optional[] = {
        {m_launchOptions->hideEyesPanel, ui->eyesWidget},
        {m_launchOptions->hideFacePanel, ui->faceWidget},
        {m_launchOptions->hideFaceSelectionPanel, ui->faceSelectionWidget},
        {m_launchOptions->hideMakeupPanel, ui->makeupWidget},
        {m_launchOptions->hideSkinPanel, ui->skinWidget},
        {m_launchOptions->hideRawPanel, ui->RawAdjustmentsWidget},
    };
    for (const auto &o : optional) {
        if (!o.hide)
            continue;
        // Both calls are needed: removeWidget() alone leaves the panel visible where it was, as it
        // changes neither its visibility nor its parent. To show such a panel again, it would
        // first have to go back into the layout.
        o.panel->hide();
        ui->rightToolbarScrollAreaContents->layout()->removeWidget(o.panel);
    }
}

// The connections are queued, so the slots run from the event loop after the sender has returned,
// not in the middle of its page change. The image lists are copied into the queued event, so their
// type must be known to Qt's meta-type system.
void MainWindow::connectPaging()
{
    // The cache is driven from two sides, told apart by the second argument: a loaded page passes
    // false, a request of the file manager passes true. Without preloadNeighbours just the second
    // of these connections is made.
    if (m_launchOptions->preloadNeighbours)
        connect(
            this, &MainWindow::pageLoaded, this,
            [this](QList<SharedVekImage> images) { updatePreloadCache(images, false); },
            Qt::QueuedConnection);
    connect(m_openFileManager, &OpenFileManager::currentPageChanged, this, &MainWindow::showPage,
            Qt::QueuedConnection);
    connect(
        m_openFileManager, &OpenFileManager::requestPreloadImages, this,
        [this](QList<SharedVekImage> images) { updatePreloadCache(images, true); }, Qt::QueuedConnection);
}

// Either sets up browsing between files or turns the window into one for a single image. The early
// return leaves the browser, sync and page actions unconnected here, not merely hidden.
// m_singleImageMode is read later by the button texts and by startUsageMetrics(), so this has to
// run before both.
void MainWindow::connectFileBrowsing()
{
    if (!m_launchOptions->useStartPreset) {
        m_singleImageMode = true;
        ui->openFileBrowser->setVisible(false);
        ui->syncButton->setVisible(false);
        ui->filmStripWidget->setVisible(false);
        ui->actionSync->setVisible(false);
        return;
    }
    OpenFileManager *files = m_openFileManager;
    connect(files, &OpenFileManager::openFilesChanged, ui->openFileBrowser,
            &OpenFileBrowserWidget::setOpenFiles);
    // The index travels in a circle: the browser asks the file manager for another file, and the
    // manager reports the new index back to the browser. Index changes from the page actions reach
    // the browser by the same signal.
    connect(files, &OpenFileManager::currentFileIndexChanged, ui->openFileBrowser,
            &OpenFileBrowserWidget::setCurrentFileIndex);
    connect(ui->openFileBrowser, &OpenFileBrowserWidget::requestSetCurrentFileIndex, files,
            &OpenFileManager::setCurrentFileIndex);
    connect(ui->openFileBrowser, &OpenFileBrowserWidget::requestNextPage, files,
            &OpenFileManager::selectNextPage);
    connect(ui->openFileBrowser, &OpenFileBrowserWidget::requestPreviousPage, files,
            &OpenFileManager::selectPreviousPage);
    connect(ui->actionNextPage, &QAction::triggered, files, &OpenFileManager::selectNextPage);
    connect(ui->actionPreviousPage, &QAction::triggered, files, &OpenFileManager::selectPreviousPage);
    connect(ui->actionFirstImage, &QAction::triggered, files, &OpenFileManager::selectFirstFile);
    connect(ui->actionLastImage, &QAction::triggered, files, &OpenFileManager::selectLastFile);
    connect(ui->syncButton, &QPushButton::clicked, files, &OpenFileManager::synchronizeCurrentPresetForward);
    connect(ui->actionSync, &QAction::triggered, files, &OpenFileManager::synchronizeCurrentPresetForward);
}

// The floating box and the strength panel report to one slot, so a change is handled alike
// wherever it was made. A reset has a handler of its own.
void MainWindow::connectStrength()
{
    connect(m_floatingWidget, &FloatingWidget::uberChanged, this, &MainWindow::on_uberChanged);
    connect(ui->strengthWidget, &StrengthWidget::valueChanged, this, &MainWindow::on_uberChanged);
    connect(ui->strengthWidget, &StrengthWidget::strengthReset, this, [this] { onStrengthReset(); });
}

// Connects the page grid, navigator and zoom controls. For a change of the active image area the
// window's slot is connected first, so the crop panel and the navigator have the new area before
// the graduated filter panel gets it.
void MainWindow::connectDisplay()
{
    connect(ui->pageGridView, &PageGridView::requestCurrentImageChange, m_openFileManager,
            [this](int idxOnPage) { m_openFileManager->selectFileByIndexOnCurrentPage(idxOnPage); });
    connect(ui->pageGridView, &PageGridView::activeImageAreaChanged, this,
            &MainWindow::activeImageAreaChanged);
    connect(ui->pageGridView, &PageGridView::activeImageAreaChanged, ui->graduatedFilterWidget,
            [this](int idxOnPage, ImageArea *newArea) {
                ui->graduatedFilterWidget->activeImageAreaChanged(idxOnPage, newArea);
            });
    // The grid's signal reports later changes, so the area that is current now is handed over by
    // hand. The zoom connection is kept in a member so that activeImageAreaChanged() can cut
    // exactly this one when another area takes over.
    ImageArea *area = currentImageArea();
    ui->navigator->setImageArea(area, false);
    ui->graduatedFilterWidget->activeImageAreaChanged(0, area);
    m_zoomConnection =
        connect(area, &ImageArea::zoomChanged, this, &MainWindow::on_activeImageArea_zoomChanged);
    // The slider counts in percent of device pixels, so its value is divided by 100 and by the
    // pixel ratio: 100 gives a zoom of 1.0 at ratio 1, and 0.5 at ratio 2.
    connect(ui->zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        if (ImageArea *a = currentImageArea())
            a->setZoom(float(value / (m_devicePixelRatio * 100.0)));
    });
    connect(ui->zoomInButton, &QPushButton::clicked, this, &MainWindow::zoomCurrentIn);
    connect(ui->zoomOutButton, &QPushButton::clicked, this, &MainWindow::zoomCurrentOut);
    connect(ui->faceSelectionWidget, &FaceSelectionWidget::faceSelected, this, &MainWindow::zoomToFace);
}

// Reads the libraries once and shares them out. The output groups must outlive this call, as the
// looks browser shows them; the other four lists are freed at the end. Code that hands one of
// those four to a further panel belongs before the deleting loop, and the panel must copy what it
// needs.
void MainWindow::loadLutLibraries()
{
    // The shipped looks are installed on first use, and the built-in sky and
    // foliage tables carry the identifiers stored corrections name them by.
    const LookLibraries libraries = readLookLibraries(Environment::looksFolder(), Environment::pluginPath());
    ui->preprocessWidget->setLuts(libraries.input);
    ui->looksViewWidget->setLookGroups(libraries.output);
    // The browser shows the output groups but does not own them.
    m_outputLookGroups = libraries.output;
    // The LOOK panel and the browser show one current look: they share its model.
    ui->looksWidget->setLooksModel(ui->looksViewWidget->looksModel());
    // The colour and graduated filter panels get the same sky and foliage lists, so an identifier
    // means the same table in both.
    ui->colorWidget->setSkyLuts(libraries.sky);
    ui->colorWidget->setFoliageLuts(libraries.greenFoliage, libraries.brownFoliage);
    ui->graduatedFilterWidget->setSkyLuts(libraries.sky);
    ui->graduatedFilterWidget->setFoliageLuts(libraries.greenFoliage, libraries.brownFoliage);
    // The panels keep copies of the names and identifiers; these groups are
    // nobody's once handed over (the looks browser keeps the output groups).
    for (const QList<LookGroup *> *groups :
         {&libraries.input, &libraries.sky, &libraries.greenFoliage, &libraries.brownFoliage})
        qDeleteAll(*groups);
}

// Lists the places where photo settings are edited, whether their panels are hidden or not. The
// type is plain QWidget because the page grid stands beside the tool panels. The RAW panel is
// absent; its changes take a separate route through on_settingsChanged_raw().
QList<QWidget *> MainWindow::parameterPanels() const
{
    return {ui->toneWidget,
            ui->colorWidget,
            ui->looksWidget,
            ui->looksViewWidget,
            ui->detailsWidget,
            ui->faceWidget,
            ui->eyesWidget,
            ui->skinWidget,
            ui->makeupWidget,
            ui->preprocessWidget,
            ui->pageGridView,
            ui->finishingToolsWidget,
            ui->graduatedFilterWidget,
            ui->quickCorrectWidget};
}

// These nine share the GenericToolWidget base. The auto-collapse switch in connectPanels() reaches
// the same nine and also the RAW panel, so a new folding panel has to be entered in both places.
QList<GenericToolWidget *> MainWindow::collapsiblePanels() const
{
    return {ui->colorWidget,   ui->faceWidget,           ui->eyesWidget,
            ui->detailsWidget, ui->makeupWidget,         ui->skinWidget,
            ui->toneWidget,    ui->finishingToolsWidget, ui->graduatedFilterWidget};
}

// Leads the panels' edits to the window. Most end in on_settingsChanged(); the LOOK panel has
// onLooksChanged() and the RAW panel on_settingsChanged_raw(). A panel missing here can still be
// moved by the user, but the window wouldn't hear of it through these connections.
void MainWindow::connectPanels()
{
    connect(ui->toneWidget, &GenericToolWidget::changed, this, &MainWindow::on_settingsChanged);
    connect(ui->colorWidget, &GenericToolWidget::changed, this, &MainWindow::on_settingsChanged);
    connect(ui->looksWidget, &GenericToolWidget::changed, this, &MainWindow::onLooksChanged);
    // The strengths of the browser and of the floating box go into the LOOK panel and not to the
    // window, so the LOOK panel remains the place that holds the look's strength and reports it.
    connect(ui->looksViewWidget, &LooksViewWidget::strengthChanged, ui->looksWidget,
            &LooksWidget::setStrength);
    connect(m_floatingWidget, &FloatingWidget::looksChanged, ui->looksWidget, &LooksWidget::setStrength);
    // The casts give the braced list one element type, without which the loop wouldn't compile;
    // they convert to a base class and cost nothing.
    for (GenericToolWidget *panel :
         {static_cast<GenericToolWidget *>(ui->detailsWidget),
          static_cast<GenericToolWidget *>(ui->faceWidget), static_cast<GenericToolWidget *>(ui->eyesWidget),
          static_cast<GenericToolWidget *>(ui->skinWidget),
          static_cast<GenericToolWidget *>(ui->makeupWidget),
          static_cast<GenericToolWidget *>(ui->preprocessWidget)})
        connect(panel, &GenericToolWidget::changed, this, &MainWindow::on_settingsChanged);
    connect(ui->pageGridView, &PageGridView::changed, this, &MainWindow::on_settingsChanged);
    connect(ui->finishingToolsWidget, &GenericToolWidget::changed, this, &MainWindow::on_settingsChanged);
    connect(ui->graduatedFilterWidget, &GenericToolWidget::changed, this, &MainWindow::on_settingsChanged);
    connect(ui->quickCorrectWidget, &QuickCorrectWidget::changed, this, &MainWindow::on_settingsChanged);
    connect(ui->RawAdjustmentsWidget, &RAWAdjustmentsWidget::changed, this,
            &MainWindow::on_settingsChanged_raw);
    connect(ui->RawAdjustmentsWidget, &RAWAdjustmentsWidget::requestEditor, this,
            [this](RAWAdjustmentsWidget::EditorMode mode) { openRawEditorRequested(int(mode)); });
    connect(ui->cancelButton, &QPushButton::clicked, this, &MainWindow::mainCancelClicked);
    connect(ui->applyButton, &QPushButton::clicked, this, &MainWindow::mainApplyClicked);
    // The slot is named as a string because QWidget, the common type of the list, has no
    // setAutoCollapse. The name is looked up at run time: a panel without that slot compiles and
    // merely gives a warning when it is connected.
    for (QWidget *panel :
         {static_cast<QWidget *>(ui->colorWidget), static_cast<QWidget *>(ui->detailsWidget),
          static_cast<QWidget *>(ui->eyesWidget), static_cast<QWidget *>(ui->toneWidget),
          static_cast<QWidget *>(ui->faceWidget), static_cast<QWidget *>(ui->makeupWidget),
          static_cast<QWidget *>(ui->skinWidget), static_cast<QWidget *>(ui->finishingToolsWidget),
          static_cast<QWidget *>(ui->graduatedFilterWidget),
          static_cast<QWidget *>(ui->RawAdjustmentsWidget)})
        connect(ui->autoCollapseButton, SIGNAL(toggled(bool)), panel, SLOT(setAutoCollapse(bool)));
    // This is connected before restoreViewSettings() runs, so a switch flipped there also reaches
    // the panels and the store. The settings batch in the constructor gathers such writes.
    connect(ui->autoCollapseButton, &QRadioButton::toggled,
            [](bool on) { SettingsStore::write(QStringLiteral("AutoCollapse"), on); });
    connect(ui->uniqueV3Button, SIGNAL(toggled(bool)), this, SLOT(disableV3Adjustments(bool)));
    connect(ui->uniqueV3Button, &QRadioButton::toggled,
            [](bool on) { SettingsStore::write(QStringLiteral("DisableV3Adjustments"), on); });
}

void MainWindow::connectViewControls()
{
    connect(ui->showButton, &QToolButton::toggled,
            [](bool shown) { SettingsStore::write(QStringLiteral("ShowNavigator"), shown); });
    // The file manager is connected first, so it already has the new page size when the two slots
    // that update texts run.
    connect(this, &MainWindow::pageSizeChanged, m_openFileManager, &OpenFileManager::setPageSize);
    connect(this, &MainWindow::pageSizeChanged, this, &MainWindow::updateCloseAndSaveText);
    connect(this, &MainWindow::pageSizeChanged, this, [this](int size) { updatePageTexts(size); });
    // The menu entries press the view buttons, so the buttons stay the one place where a view is
    // chosen and their checked state follows.
    connect(ui->actionSingleView, &QAction::triggered, ui->singleViewButton, &QToolButton::click);
    connect(ui->actionDualView, &QAction::triggered, ui->doubleViewButton, &QToolButton::click);
    connect(ui->actionSixUpView, &QAction::triggered, ui->nUpViewButton, &QToolButton::click);
    connectViewModes();
    connect(ui->actionShow_Face_Detection, &QAction::triggered,
            [](bool checked) { AppStateManager::instance()->setFaceDetectionEnabled(checked); });
    // The menu entry follows the shared state even when something else changes it. This can't run
    // in a circle: setChecked() emits toggled, whereas the connection above listens to triggered,
    // which comes from the user's choice.
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this, [this] {
        ui->actionShow_Face_Detection->setChecked(AppStateManager::instance()->faceDetectionEnabled());
    });
    connect(ui->actionExport_To_API, &QAction::triggered, this, [this] { onExportToAPI(this); });
}

// Gathers the shipped groups first and the user's groups behind them, then hands the whole list to
// the preset manager in one call. The views are connected before that call and get their groups
// through the manager's signals.
void MainWindow::loadPresets()
{
    QStringList files = {QStringLiteral(":/presets/brisvel.preset"),
                         QStringLiteral(":/presets/castrel_detail.preset"),
                         QStringLiteral(":/presets/castrel_color.preset"),
                         QStringLiteral(":/presets/castrel_exposure.preset")};
    // The skin and eyes presets sit between the shipped groups, so they are added here to keep the
    // order: eight files are read with them, six without.
    if (!m_launchOptions->skipSkinEyesPresets)
        files << QStringLiteral(":/presets/castrel_skin.preset")
              << QStringLiteral(":/presets/castrel_eyes.preset");
    files << QStringLiteral(":/presets/outdoors.preset")
          << QStringLiteral(":/presets/castrel_lifestyle.preset");
    QList<PresetGroup *> groups;
    for (const QString &file : files)
        groups += readPresetFile(file, true, true).groups();
    ui->presetWidget->setPresetManager(m_presetManager);
    PresetFolder user;
    user.load();
    groups += user.groups();
    if (!user.problems().isEmpty()) {
        // Once per start, when the window is up; the files stay as they are.
        const QStringList problems = user.problems();
        // The list is copied into the lambda because `user` is a local object and is gone when the
        // timer fires. A delay of 0 means the next turn of the event loop, after the constructor
        // has returned.
        QTimer::singleShot(0, this, [this, problems] { tellPresetFolderProblems(problems); });
    }
    PresetCarousel *carousel = ui->presetCarousel;
    connect(m_presetManager, &PresetManager::presetGroupsChanged, carousel, &PresetCarousel::setPresetGroups);
    connect(m_presetManager, &PresetManager::presetAdded, carousel, &PresetCarousel::presetAdded);
    connect(m_presetManager, &PresetManager::presetChanged, carousel, &PresetCarousel::presetChanged);
    connect(m_presetManager, &PresetManager::presetGroupAboutToBeRemoved, carousel,
            &PresetCarousel::presetGroupAboutToBeRemoved);
    connect(m_presetManager, &PresetManager::presetRemoved, carousel, &PresetCarousel::presetRemoved);
    connect(m_presetManager, &PresetManager::presetGroupsChanged, ui->presetWidget,
            &PresetWidget::setPresetGroups);
    // The carousel keeps the browser's favourites group apart from the others.
    connect(ui->presetWidget, &PresetWidget::favoritesGroupChanged, carousel,
            &PresetCarousel::setFavoritesGroup);
    // Has to come last: the carousel and the preset browser must be connected by now, or they
    // would miss the first set of groups.
    m_presetManager->setPresetGroups(groups);
}

// Joins the preset manager, the preset views and the current photo. It runs after loadPresets(),
// so nothing connected here hears the first load, and before routeStart(), so a photo opened at
// start already finds its slots.
void MainWindow::connectPresetsAndCurrentPhoto()
{
    // Listens to the signal sent before the removal, while the group still exists. The remembered
    // preset may be empty, so that is tested before its group is read.
    connect(m_presetManager, &PresetManager::presetGroupAboutToBeRemoved, this, [this](PresetGroup *group) {
        if (m_latestPersistentPreset && m_latestPersistentPreset->group == group)
            m_latestPersistentPreset.clear();
    });
    // Compares shared pointers, that is, the very object and not its contents. Without the clear,
    // the member would keep a removed preset alive and in use.
    connect(m_presetManager, &PresetManager::presetRemoved, this, [this](QSharedPointer<Preset> preset) {
        if (m_latestPersistentPreset == preset)
            m_latestPersistentPreset.clear();
    });
    keepUserPresetsSaved();
    // The crop panel was connected to this signal in step 12, so it is told about the coming
    // change before the window handles it.
    connect(m_openFileManager, &OpenFileManager::currentFileWillChange, this,
            [this] { onCurrentFileWillChange(); });
    connect(m_openFileManager, &OpenFileManager::currentFileIndexChanged, this,
            [this] { setCurrentImage(); });
    // A new group goes round through the manager: the browser asks for it, and the manager's
    // presetGroupAdded then reaches carousel and browser alike, so the two views show the same
    // groups.
    connect(m_presetManager, &PresetManager::presetGroupAdded, ui->presetCarousel,
            &PresetCarousel::insertGroup);
    connect(ui->presetWidget, &PresetWidget::requestAppendPresetGroup, m_presetManager,
            &PresetManager::appendGroup);
    connect(m_presetManager, &PresetManager::presetGroupAdded, ui->presetWidget,
            &PresetWidget::insertPresetGroup);
    connect(m_presetManager, &PresetManager::presetGroupAboutToBeRemoved, ui->presetWidget,
            &PresetWidget::presetGroupAboutToBeRemoved);
    connect(m_presetManager, &PresetManager::presetAboutToBeRemoved, ui->presetWidget,
            &PresetWidget::presetAboutToBeRemoved);
    // Usage events; the LOOK panel's join after the browser's with the panel.
    connect(ui->presetWidget, &PresetWidget::appEventGenerated, this, &MainWindow::appEventTriggered);
    connect(ui->looksViewWidget, &LooksViewWidget::appEventGenerated, this, &MainWindow::appEventTriggered);
    connect(ui->presetWidget, &PresetWidget::appNumEventGenerated, this, &MainWindow::appNumEventTriggered);
    connect(ui->presetWidget, &PresetWidget::appTxtEventGenerated, this, &MainWindow::appTxtEventTriggered);
}

// Creates both folders before the writers get their paths; mkpath() also succeeds when a folder
// exists. The tracker is started before its first event. The opening event depends on
// m_singleImageMode, which connectFileBrowsing() has set by now.
void MainWindow::startUsageMetrics()
{
    const QString trackFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                QStringLiteral("/korvane/apptrack/");
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(trackFolder);
    QDir().mkpath(dataFolder);
    m_trackWriter = new AppTrackWriter(trackFolder.toStdString(), metricsAppName().toStdString(),
                                       QCoreApplication::applicationVersion().toStdString(), "v3");
    m_tracker = new KVApp((dataFolder + QStringLiteral("/metrics.db")).toStdString());
    m_tracker->Start();
    if (m_singleImageMode)
        m_tracker->EventTrack("import", "image_opened", std::string("1"));
}

// Just records the code; nothing is closed or interrupted here, so the caller must return by
// itself and the start-up code has to look at the value.
void MainWindow::failStart(int code)
{
    m_exitCode = code;
}

// Returns null when the grid has no current cell. The result holds until another cell becomes
// current, so callers ask again instead of keeping it.
ImageArea *MainWindow::currentImageArea() const
{
    PageItemWidget *cell = ui->pageGridView->currentCell();
    return cell ? cell->imageArea() : nullptr;
}

// The three event slots are connected one step before the tracker is made, so an event without a
// tracker is dropped and not an error.
void MainWindow::appEventTriggered(std::string category, std::string name)
{
    if (m_tracker)
        m_tracker->EventTrack(category, name);
}

void MainWindow::appNumEventTriggered(std::string category, std::string name, double value)
{
    if (m_tracker)
        m_tracker->EventTrack(category, name, value);
}

void MainWindow::appTxtEventTriggered(std::string category, std::string name, std::string text)
{
    if (m_tracker)
        m_tracker->EventTrack(category, name, text);
}

// Sends the payload through the text event slot, so the rule for a missing tracker applies here
// too.
void MainWindow::appTxtEventTriggeredImageSaved(QSharedPointer<Preset> preset, bool cropOn)
{
    appTxtEventTriggered("export", "image_saved", metricsPresetPayload(preset, cropOn).toStdString());
}

// Moves everything tied to the active image area from the old one to the new one. Either pointer
// may be null: without an old area there is nothing to cut, and without a new one no zoom
// connection is made.
void MainWindow::activeImageAreaChanged(int, ImageArea *newArea, ImageArea *oldArea)
{
    if (oldArea)
        disconnect(m_zoomConnection);
    // The old connection is cut first, so the zoom display follows one area at a time. Keeping the
    // new handle is what lets the next change cut it again.
    if (newArea)
        m_zoomConnection =
            connect(newArea, &ImageArea::zoomChanged, this, &MainWindow::on_activeImageArea_zoomChanged);
    // zoomChanged reports later changes only, so the slot is called once by hand; otherwise the
    // zoom controls would go on showing the previous area's value.
    if (ImageArea *area = currentImageArea())
        on_activeImageArea_zoomChanged(area->zoom());
    ui->cropWidget->setImageArea(newArea);
    ui->navigator->activeImageAreaChanged(newArea, oldArea);
    updateQuickCorrectVisibility();
}
