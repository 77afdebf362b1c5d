// The end of the main window's construction (the start-up routing and the
// restored switches) and its destruction.

#include "base/environment.h"
#include "base/settingsstore.h"
#include "metrics/apptrackwriter.h"
#include "metrics/kvapp.h"
#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksviewwidget.h"
#include "ui/presets/presetfolder.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetwidget.h"
#include "ui/state/globaloperationsmanager.h"

#include "ui_mainwindow.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QXmlStreamReader>

namespace
{

// The last profile of the file's first level; null when there is none or the
// file cannot be read whole.
QSharedPointer<Preset> readLastUsedPreset(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QXmlStreamReader reader(&file);
    QSharedPointer<Preset> profile;
    // An empty file, or one that is not XML, has no root element and ends here with null.
    if (!reader.readNextStartElement())
        return {};
    // The loop steps through the children of the root and ends at the root's closing tag. Each
    // later profile replaces the earlier one. Other elements are skipped whole, or the next call
    // would go down into their children instead of on to the next sibling.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("profile"))
            profile = readProfile(reader, false, true);
        else
            reader.skipCurrentElement();
    }
    // The loop above stops on a parse error just as it does at the root's end, so this check is
    // what drops a profile taken from a file that breaks off further down.
    if (reader.hasError())
        return {};
    return profile;
}

} // namespace

void MainWindow::routeStart(QVEKPlatform *platform, QVEKParams *params)
{
    if (m_singleImageMode) {
        routeSinglePhoto(platform, params);
        return;
    }
    routeStartPreset();
    // routeStartPreset() returns nothing and may have called failStart(), so the window's state is
    // asked before files are opened.
    if (!isReady())
        return;
    routeStartFiles();
}

// The choice falls in this order: the preset named at launch, then the profile of the last
// session, then the first preset. A name that is not found goes on to the first preset and does
// not try the last profile.
void MainWindow::routeStartPreset()
{
    QSharedPointer<Preset> preset;
    const QString name = m_launchOptions->startPresetName;
    if (!name.isEmpty()) {
        preset = m_presetManager->findPreset(name);
        if (!preset) {
            qDebug().noquote() << "Chosen preset not found:" << name;
            preset = m_presetManager->firstPreset();
        }
    } else if (QSharedPointer<Preset> profile = readLastUsedPreset(Environment::lastUsedPresetPath())) {
        // A stored profile with the same parameters as a loaded preset is swapped for that preset,
        // so the manager's own object becomes the current one. The profile itself serves only when
        // nothing matches.
        preset = m_presetManager->findPresetByParams(profile->params());
        if (!preset)
            preset = profile;
    } else {
        preset = m_presetManager->firstPreset();
        if (!preset) {
            qDebug() << "No presets loaded";
            failStart(2);
            return;
        }
    }
    m_openFileManager->setPreset(preset);
}

void MainWindow::routeStartFiles()
{
    QStringList paths;
    if (m_launchOptions->jobMode) {
        // A job handed in starts here; start files are ignored.
        if (m_launchOptions->files.isEmpty() && !m_launchOptions->job.presetName.isEmpty())
            startJobFromManifest(m_launchOptions->job);
        // Read after the job has had its chance to start, because the enabling of the actions
        // below depends on which files the manager holds by now.
        paths = m_openFileManager->filePaths();
    } else if (!m_launchOptions->files.isEmpty()) {
        // A folder given alone opens its photos, as it does when handed over later.
        const QStringList given = expandFolder(m_launchOptions->files);
        paths = OpenFileManager::filterSupportedFiles(given);
        // With five files given and three supported, 3 < 5 shows the milder message. The second
        // test is for a folder that expands to nothing: 0 < 0 is false, yet the start still has to
        // end with a message.
        if (paths.size() < given.size() || paths.isEmpty()) {
            showUnsupportedFormats(paths.isEmpty()
                                       ? tr("Files are in unsupported format, the application will close")
                                       : tr("One or more files are in unsupported format"));
        }
        if (paths.isEmpty()) {
            qDebug() << "Files are in unsupported format";
            failStart(2);
            return;
        }
        m_tracker->EventTrack("import", "image_opened", std::to_string(paths.size()));
        m_openFileManager->setFiles(paths);
        // RAW photos given at start are offered for developing as later ones
        // are, once the window is up.
        QTimer::singleShot(0, this, [this, given] { checkOpenedRawFiles(given); });
    }
    ui->actionSync->setEnabled(!paths.isEmpty());
    ui->syncButton->setEnabled(!paths.isEmpty());
    setImageActionsEnabled(!paths.isEmpty());
    // Connected after setFiles(), so signals sent while the start files are put in do not reach
    // updateNavigationActions() through these connections.
    connect(m_openFileManager, &OpenFileManager::currentFileIndexChanged, this,
            [this] { updateNavigationActions(); });
    connect(m_openFileManager, &OpenFileManager::openImagesChanged, this,
            [this] { updateNavigationActions(); });
}

void MainWindow::routeSinglePhoto(QVEKPlatform *platform, QVEKParams *params)
{
    m_openFileManager->setPreset(m_presetManager->defaultPreset());
    if (!platform)
        return;
    // The image has no path, since its pixels come from the platform handed in. With deleteLater
    // as the deleter, dropping the last reference leaves the destruction to the event loop, so the
    // image may be released from inside one of its own signals.
    SharedVekImage image(new VekImage(QString()), &QObject::deleteLater);
    // The order of the tests matters: the layer count is checked before layer 0 is read. An
    // opacity of -1 in that layer counts as no parameters given, and the default preset is used.
    const bool unset = !params || params->layerCount() == 0 || params->layerParams(0).lxOpacity == -1;
    if (unset) {
        image->setPreset(m_openFileManager->preset(), QString(), PushNoRecord);
    } else if (QSharedPointer<Preset> match = m_presetManager->findPresetByParams(params)) {
        image->setPreset(match, QString(), PushNoRecord);
    } else {
        image->setCorrectionParamsGF(*params, QString(), PushNoRecord);
    }
    image->setPlatform(platform);
    // The window owns the detector and the image gets a bare pointer, so the member must not be
    // reset while the image can still use it.
    m_singlePhotoDetector = std::make_unique<VEKDetector>();
    image->setDetector(m_singlePhotoDetector.get());
    image->setImageSizes(platform->fullSize(), platform->previewSize());
    image->setLoadStatus(VekImage::Loaded);
    const VekImage::ImageTypes both(VekImage::UncorrectedLowRes | VekImage::UncorrectedFullRes);
    image->setAvailableImages(both);
    image->setImages(both);
    // The image is handed over last, when its platform, detector, sizes and load status are in
    // place, because the manager's listeners may look at it at once.
    m_openFileManager->addFiles({image}, true);
}

void MainWindow::restoreAtEndOfConstruction()
{
    // The mode is restored by clicking its button, which runs the slot joined to it in
    // connectViewModes(), so that must have been called before. A stored value other than 0, 1 or
    // 2 clicks nothing.
    const int viewMode =
        SettingsStore::read(QStringLiteral("ViewMode"), m_launchOptions->companionMode ? 2 : 0).toInt();
    if (viewMode == 0)
        ui->singleViewButton->click();
    else if (viewMode == 1)
        ui->doubleViewButton->click();
    else if (viewMode == 2)
        ui->nUpViewButton->click();
    ui->autoCollapseButton->setChecked(SettingsStore::read(QStringLiteral("AutoCollapse"), true).toBool());
    m_disableV3Adjustments = SettingsStore::read(QStringLiteral("DisableV3Adjustments"), false).toBool();
    // setChecked() signals only a change of state, so the call after it applies the setting even
    // when the button already stood that way.
    ui->uniqueV3Button->setChecked(m_disableV3Adjustments);
    disableV3Adjustments(m_disableV3Adjustments);
    ui->presetWidget->loadFavorites();
    ui->looksViewWidget->loadFavorites();
}

MainWindow::~MainWindow()
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    // Presets and favourites are saved first, while the preset manager and the form's pointers
    // still exist.
    savePresetGroups(m_presetManager->presetGroups(), QString());
    ui->presetWidget->saveFavorites();
    ui->looksViewWidget->saveFavorites();
    // This frees only the generated struct of pointers. The widgets are children of the window and
    // live until the base class destructor, so saveState() further down still finds the tool bars.
    delete ui;
    ui = nullptr;
    qDeleteAll(m_outputLookGroups);
    delete m_copiedParams;
    // Taken off the manager before it is deleted, so the manager is not left with a dangling
    // pointer.
    m_globalOperations->remove(m_mainOperation);
    delete m_mainOperation;
    m_globalOperations->deleteLater();
    if (m_tracker) {
        // The tracker is stopped before it is written out, and both objects are needed for that,
        // so they are deleted only further down.
        m_tracker->Stop();
        if (m_trackWriter)
            m_trackWriter->persist(m_tracker, true);
    }
    // restoreViewSettings() reads these same two keys and passes the same version 0 to
    // restoreState(). A key or version changed in one place alone would lose the saved layout.
    SettingsStore::write(
        {{QStringLiteral("WindowGemetry"), saveGeometry()}, {QStringLiteral("WindowState"), saveState(0)}});
    delete m_presetManager;
    delete m_tracker;
    delete m_trackWriter;
    delete m_launchOptions;
}
