// Paging, preloading and the current photo: the page the open-file list
// announces is loaded and shown, photos around it are kept loaded, and one
// photo is the current one whose undo stack, panels and signals are attached.

#include "base/settingsstore.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "model/params/uberparams.h"
#include "model/presets/preset.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/combinator.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/display/histogramwidget.h"
#include "ui/display/imagearea.h"
#include "ui/display/imagenavigator.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/panels/cropwidget.h"
#include "ui/panels/faceselectionwidget.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/graduatedfilterwidget.h"
#include "ui/panels/quickcorrectaction.h"
#include "ui/panels/quickcorrectwidget.h"
#include "ui/panels/rawadjustmentswidget.h"
#include "ui/panels/strengthwidget.h"
#include "ui/panels/vekparamsfill.h"
#include "ui/presets/filmstripwidget.h"
#include "ui/presets/looksviewwidget.h"
#include "ui/presets/presetcarousel.h"
#include "ui/presets/presetwidget.h"

#include "ui_mainwindow.h"

#include <QDebug>
#include <QScrollBar>
#include <QUndoGroup>
#include <QUndoStack>

// Runs page loading, preloading and the attachment of the current photo as steps joined by futures
// and signals. A page is laid out and its loads started, and when they have ended finishPageLoad()
// either announces it or starts over for the page that is current by then. Preloading waits for
// such loads, frees photos above the limits, then loads the wanted ones. m_pageLoading keeps page
// loads from overlapping, and m_currentImage is attached only when its visibility status is
// PageLoadEnded. Its connections are gathered in m_currentImageConnections and must be cut before
// another photo takes over.
void MainWindow::showPage(QList<SharedVekImage> images)
{
    // A request dropped here is not lost: finishPageLoad() compares its page with the list's
    // current one and loads that if they differ.
    if (m_pageLoading) {
        qDebug() << "m_pageLoading=true, numPendingLoads=" << m_imageLoader->activeLoadCount();
        return;
    }
    m_pageLoading = true;
    ui->progressLabel->setText(tr("loading..."));
    AsyncFuture::Combinator page = AsyncFuture::combine();
    // An empty page adds no loads; this finished entry gives the combination something to complete
    // on, so that finishPageLoad() still runs.
    page << AsyncFuture::completed();
    layOutPage(images);
    // Page photos go ahead of everything queued, the first one foremost. Six photos with no
    // priority above 1000 get 1006 down to 1001; if 1006 is already in use, start is 6 + 1 + 1006
    // = 1013 and they get 1013 down to 1008.
    int start = images.size() + 1000;
    if (m_imageLoader->maxLoadPriority() > 1000)
        start = images.size() + 1 + m_imageLoader->maxLoadPriority();
    for (int i = 0; i < images.size(); ++i) {
        const SharedVekImage &image = images.at(i);
        image->setVisibilityStatus(VekImage::LoadingForPage);
        image->setLoadPriority(start - i);
        // A photo can come through here on many page changes; the unique connection keeps its
        // thumbnail update from running several times.
        connect(image.data(), &VekImage::requestThumbChanged, ui->filmStripWidget,
                &FilmStripWidget::onThumbUpdated, Qt::UniqueConnection);
        page << AsyncFuture::settled(m_imageLoader->load(image));
    }
    // The list is captured by value, so finishPageLoad() knows which page was loaded even if the
    // open-file list has moved on.
    page.subscribe(this, [this, images] { finishPageLoad(images); });
}

// Only page sizes 1 and 6 have a layout, and double view exists just for a single photo. Another
// size leaves the cells as they are.
void MainWindow::layOutPage(const QList<SharedVekImage> &page)
{
    if (page.isEmpty()) {
        ui->pageGridView->clearImages();
        return;
    }
    const int pageSize = m_openFileManager->pageSize();
    if (pageSize == 1)
        ui->pageGridView->displayImages(
            page, 1, 1, ui->doubleViewButton->isChecked() ? ImageArea::DoubleView : ImageArea::SingleView);
    else if (pageSize == 6)
        ui->pageGridView->displayImages(page, 3, 2, ImageArea::SingleView);
    ui->pageGridView->setCurrentImage(m_currentImage);
}

// Handles a page whose loads have ended. The user may have paged on or closed photos meanwhile, so
// the result counts only if the list still shows the same page.
void MainWindow::finishPageLoad(const QList<SharedVekImage> &page)
{
    refreshSaveProgress();
    m_pageImages = QSet<SharedVekImage>(page.begin(), page.end());
    // Has to be cleared before the comparison, because showPage() refuses to start while it is
    // set.
    m_pageLoading = false;
    if (page != m_openFileManager->currentPageFiles()) {
        showPage(m_openFileManager->currentPageFiles());
        return;
    }
    if (page.isEmpty()) {
        ui->histogram->clearHistogram();
    } else {
        // The status change is what setCurrentImage() waits for when the current photo was not
        // ready, so that photo may be attached from within this loop.
        for (const SharedVekImage &image : page)
            image->setVisibilityStatus(VekImage::PageLoadEnded);
        if (ImageArea *area = currentImageArea()) {
            ui->cropWidget->setImageArea(area);
            // All cells get one mode: split when zoom to fill is checked, otherwise the mode of
            // the current photo's cell.
            const AbstractImageArea::DisplayMode mode =
                ui->zoomToFillButton->isChecked() ? AbstractImageArea::ShowSplit : area->displayMode();
            for (ImageArea *cellArea : ui->pageGridView->imageAreas())
                cellArea->setDisplayMode(mode);
        }
        ui->pageGridView->setupFaceLayers();
        on_histogramClippingChanged(
            SettingsStore::read(QStringLiteral("ShowWhitesClipping"), false).toBool(),
            SettingsStore::read(QStringLiteral("ShowBlacksClipping"), false).toBool());
    }
    // Sent for an empty page too, but not for one that was overtaken, as that case has returned
    // above.
    emit pageLoaded(page);
}

// Picks the photos that follow the last one passed, wrapping to the start of the list. With ten
// files, a page ending at index 8 and n = 3, it returns those at 9, 0 and 1.
QList<SharedVekImage> MainWindow::preloadCandidates(const QList<SharedVekImage> &images) const
{
    const int n = m_launchOptions->sixUpPages ? m_launchOptions->preloadSizeRatio * 6
                                              : m_launchOptions->preloadSizeRatio;
    const QList<SharedVekImage> all = m_openFileManager->files();
    QList<SharedVekImage> result;
    if (all.isEmpty() || images.isEmpty())
        return result;
    // A photo no longer in the list gives -1. The walk then starts at index 0, never meets k, and
    // is ended by the contains() test after one round at the latest.
    const int k = all.indexOf(images.last());
    int i = (k + 1) % all.size();
    while (i != k) {
        if (result.contains(all.at(i)) || result.size() >= n)
            break;
        result << all.at(i);
        i = (i + 1) % all.size();
    }
    return result;
}

// Trims the loaded photos and then preloads. With preloadOnlyPassedImages the passed photos
// themselves are wanted, otherwise the ones after them. It does nothing while any load is running,
// so the counts below are not taken in the middle of one.
void MainWindow::updatePreloadCache(QList<SharedVekImage> images, bool preloadOnlyPassedImages)
{
    if (m_pageLoading || m_imageLoader->activeLoadCount() > 0)
        return;
    const QList<SharedVekImage> wanted = preloadOnlyPassedImages ? images : preloadCandidates(images);
    const QList<SharedVekImage> loaded = m_imageLoader->loadedImages();
    const QList<SharedVekImage> pageFiles = m_openFileManager->currentPageFiles();
    const QList<SharedVekImage> open = m_openFileManager->files();
    // Starts as everything loaded and loses the page, the wanted photos and, further down, those
    // in full resolution. What remains may be freed under the low-resolution limit.
    QSet<SharedVekImage> toUnload(loaded.begin(), loaded.end());
    for (const SharedVekImage &image : pageFiles)
        toUnload.remove(image);
    for (const SharedVekImage &image : wanted)
        toUnload.remove(image);
    // Counts all loaded photos, including those on the page and those in full resolution.
    int numPreloaded = loaded.size();
    qDebug() << "numPreloaded=" << numPreloaded;
    int numFull = 0;
    QSet<SharedVekImage> fullSet;
    for (const SharedVekImage &image : loaded) {
        if (!(image->availableImages() & VekImage::UncorrectedFullRes))
            continue;
        // Full-resolution photos on the page count towards the limit but never enter fullSet, so
        // they are not freed. The others leave toUnload, so that a photo falls under one of the
        // two limits and is not unloaded twice.
        ++numFull;
        if (!pageFiles.contains(image)) {
            fullSet.insert(image);
            toUnload.remove(image);
        }
    }
    qDebug() << "numPreloadedFull=" << numFull;
    AsyncFuture::Combinator unloads = AsyncFuture::combine();
    unloads << AsyncFuture::completed();
    // Open photos off the page give up their full-resolution request and are marked as not on the
    // page, whether or not they are unloaded below.
    for (const SharedVekImage &image : open) {
        if (pageFiles.contains(image))
            continue;
        image->setShouldComputeFullRes(false);
        image->setVisibilityStatus(VekImage::NotOnPage);
    }
    // Loaded photos that have left the open list go regardless of the limits, and the matching
    // count drops so that the checks below see what is left.
    for (const SharedVekImage &image : loaded) {
        if (open.contains(image))
            continue;
        unloads << AsyncFuture::settled(m_imageLoader->unload(image));
        if (fullSet.contains(image))
            --numFull;
        else
            --numPreloaded;
    }
    // Trimming starts above the limit but goes on down to half of it, so that it does not recur
    // with every further photo. With a limit of 4 and 5 loaded, three are unloaded, leaving 2; the
    // earliest in the list go first.
    if (numFull > m_launchOptions->maxPreloadedFull) {
        for (const SharedVekImage &image : open) {
            if (numFull <= m_launchOptions->maxPreloadedFull / 2)
                break;
            if (!fullSet.contains(image) || m_pageImages.contains(image))
                continue;
            unloads << AsyncFuture::settled(m_imageLoader->unload(image));
            --numFull;
            qDebug() << "UNLOAD FULL=" << image->filePath();
        }
    }
    // Same scheme for the remaining photos, except that those visible in the filmstrip stay as
    // well. The count can therefore end above half the limit when too few may be freed.
    if (numPreloaded > m_launchOptions->maxPreloadedLow) {
        const QList<SharedVekImage> strip = m_openFileManager->filmstripVisibleFiles();
        for (const SharedVekImage &image : open) {
            if (numPreloaded <= m_launchOptions->maxPreloadedLow / 2)
                break;
            if (!toUnload.contains(image) || m_pageImages.contains(image) || strip.contains(image))
                continue;
            unloads << AsyncFuture::settled(m_imageLoader->unload(image));
            --numPreloaded;
            qDebug() << "UNLOAD LOW=" << image->filePath();
        }
    }
    // Loading begins after the unloads have ended, so the room is made before it is filled again.
    unloads.subscribe(this, [this, images, wanted] { startPreload(images, wanted); });
}

// Loads the wanted photos that are still open. Priorities run 500, 499 and so on, so nearer photos
// come first and all stay below a page's, which begin above 1000.
void MainWindow::startPreload(const QList<SharedVekImage> &images, const QList<SharedVekImage> &wanted)
{
    AsyncFuture::Combinator loads = AsyncFuture::combine();
    loads << AsyncFuture::completed();
    // The photos were chosen before the unloads ended; one closed meanwhile
    // (Close All) must not be loaded, as nothing would ever unload it.
    const QList<SharedVekImage> open = m_openFileManager->files();
    for (int i = 0; i < wanted.size(); ++i) {
        const SharedVekImage &image = wanted.at(i);
        if (!open.contains(image))
            continue;
        image->setLoadPriority(500 - i);
        image->setVisibilityStatus(VekImage::LoadingForPage);
        connect(image.data(), &VekImage::requestThumbChanged, ui->filmStripWidget,
                &FilmStripWidget::onThumbUpdated, Qt::UniqueConnection);
        loads << AsyncFuture::settled(m_imageLoader->load(image));
    }
    // Passes on the photos the round was asked for, not the ones just preloaded; finishPreload()
    // sets the status of the former.
    loads.subscribe(this, [this, images] { finishPreload(images); });
}

// Ends a preload round and looks at the filmstrip. One visible photo that is not loaded starts
// another round for the whole strip; when all are loaded, the chain stops.
void MainWindow::finishPreload(const QList<SharedVekImage> &images)
{
    for (const SharedVekImage &image : images)
        image->setVisibilityStatus(VekImage::PageLoadEnded);
    const QList<SharedVekImage> strip = m_openFileManager->filmstripVisibleFiles();
    const QList<SharedVekImage> loaded = m_imageLoader->loadedImages();
    for (const SharedVekImage &image : strip) {
        if (!loaded.contains(image)) {
            updatePreloadCache(strip, true);
            return;
        }
    }
}

// Can run twice for one photo. If its page is still loading, it only records the photo and waits
// for a status change; that change calls it again, and it waits anew until the status is
// PageLoadEnded.
void MainWindow::setCurrentImage()
{
    const SharedVekImage image = m_openFileManager->currentFile();
    if (!image)
        return;
    // Drops the wait for an earlier photo, and on the second run the wait that led here, so that
    // at most one is pending.
    disconnect(m_waitForPageConnection);
    m_currentImage = image;
    if (image->visibilityStatus() != VekImage::PageLoadEnded) {
        // Attached once its page has loaded.
        m_waitForPageConnection = connect(image.data(), &VekImage::requestVisibilityStatusChange, this,
                                          [this] { setCurrentImage(); });
        return;
    }
    ui->pageGridView->setCurrentImage(image);
    // A photo that could not be opened has nothing to edit: its page says why,
    // and the panels neither keep the previous photo's values nor take edits.
    const bool failed = image->loadStatus() == VekImage::LoadFailed;
    ui->rightToolbarScrollArea->setEnabled(!failed);
    ui->looksViewWidget->setEnabled(!failed);
    if (failed) {
        // Cut here because connectCurrentImage(), which would otherwise replace old connections,
        // is not reached for a failed photo.
        disconnectCurrentImage();
        ui->navigator->setImage(image);
        ui->histogram->clearHistogram();
        refreshPanels();
        refreshBrowserThumbnails();
    }
    // Full attachment happens only in this state. The strength shown is 100 for a photo without
    // uberParams, and the undo group switches to this photo's own stack.
    if (image->loadStatus() == VekImage::CorrectionsStarted) {
        ui->navigator->setImage(image);
        showUberValue(image->uberParams() ? image->uberParams()->uber : 100);
        m_undoGroup->setActiveStack(image->undoStack());
        refreshBrowserThumbnails();
        updateRawInfo();
        connectCurrentImage();
        ui->cropWidget->imageChanged(image->fullResSize(), image->cropSettings());
    }
}

// Ties the panels to m_currentImage, which must be set. Where a signal reports later changes only,
// the present value is also pushed by hand, as with the faces model, crop and preset.
void MainWindow::connectCurrentImage()
{
    // Without this, a second call for the same photo would leave each handler connected twice, and
    // one preset click would be applied two times.
    if (!m_currentImageConnections.isEmpty()) {
        disconnectCurrentImage();
        qDebug() << "MainWindow::connectCurrentImage : Already connected";
    }
    VekImage *image = m_currentImage.data();
    m_currentImageConnections << connect(image, &VekImage::requestSFBFacesModelChange,
                                         ui->faceSelectionWidget, &FaceSelectionWidget::setFacesModel);
    ui->faceSelectionWidget->setFacesModel(image->sfbFacesModel());
    m_currentImageConnections << connect(ui->cropWidget, &CropWidget::requestSettingsChange, this,
                                         &MainWindow::applyCropEdit);
    ui->cropWidget->setCropSettings(image->cropSettings());
    updateHistogram();
    // The mask shows while the graduated filter's handles move; not recorded,
    // so they stay until the photo goes (Qt drops them with it).
    connect(ui->graduatedFilterWidget, &GraduatedFilterWidget::maskChanging, image, &VekImage::showMask,
            Qt::UniqueConnection);
    connect(ui->graduatedFilterWidget, &GraduatedFilterWidget::maskChangeFinished, image, &VekImage::hideMask,
            Qt::UniqueConnection);
    m_currentImageConnections << connect(
        ui->presetCarousel, &PresetCarousel::requestActivatePreset, this,
        [this](QSharedPointer<Preset> p) { activatePreset(p, QStringLiteral("carousel")); });
    m_currentImageConnections << connect(
        ui->presetWidget, &PresetWidget::requestActivatePreset, this,
        [this](QSharedPointer<Preset> p) { activatePreset(p, QStringLiteral("presetWidget")); });
    m_currentImageConnections << connect(
        image, &VekImage::requestStateChange, this,
        [this](SharedVekImageState state, VekImage::StateProperties flags) { onStateChanged(state, flags); });
    ui->presetCarousel->setCurrentPreset(image->preset());
    ui->presetWidget->setCurrentPreset(image->preset());
    refreshPanels();
    // With auto-collapse on, the panels open and fold by this photo's switches.
    applyAutoCollapseAll();
    // Qt calls slots in the order they were connected, so these run after the activatePreset()
    // handlers above and the panels fold by the new preset's values.
    m_currentImageConnections << connect(ui->presetCarousel, &PresetCarousel::requestActivatePreset, this,
                                         [this] { applyAutoCollapseAll(); });
    m_currentImageConnections << connect(ui->presetWidget, &PresetWidget::requestActivatePreset, this,
                                         [this] { applyAutoCollapseAll(); });
    m_currentImageConnections << connect(image, &VekImage::requestImageChange, this,
                                         [this](VekImage::ImageTypes types) { onImageChanged(types); });
    // Developed anew after a change of its RAW settings: the thumbnails show
    // the new development.
    m_currentImageConnections << connect(
        image, &VekImage::requestLoadStatusChange, this, [this](VekImage::LoadStatus status) {
            // refreshBrowserThumbnails() clears the flag, so one awaited development redraws the
            // thumbnails once.
            if (status == VekImage::CorrectionsStarted && m_thumbnailsAwaitDevelop)
                refreshBrowserThumbnails();
        });
    doLowResPostApply(m_currentImage);
    if (image->loadStatus() == VekImage::Loaded || image->loadStatus() == VekImage::CorrectionsStarted) {
        if (QVEKPlatform *platform = image->platform())
            m_currentImageConnections
                << connect(platform, &QVEKPlatform::progress, this, &MainWindow::updateProgressIndicator);
    }
    m_currentImageConnections << connect(
        image, &VekImage::requestLatestPersistentPresetChange, this,
        [this](QSharedPointer<Preset> preset) { m_latestPersistentPreset = preset; });
}

// Emptying the list makes a repeated call harmless. The faces model is taken away as well, so that
// the widget does not hold on to one whose photo may go.
void MainWindow::disconnectCurrentImage()
{
    ui->faceSelectionWidget->setFacesModel(nullptr);
    for (const QMetaObject::Connection &c : qAsConst(m_currentImageConnections))
        disconnect(c);
    m_currentImageConnections.clear();
}

// Must run while the old photo is still set. A face still being created is ended first, then the
// connections go; with m_currentImage cleared, the refresh methods return early until
// setCurrentImage() runs.
void MainWindow::onCurrentFileWillChange()
{
    if (!m_currentImage)
        return;
    if (SFBFacesModel *faces = m_currentImage->sfbFacesModel()) {
        if (faces->creatingFaceId() >= 0)
            faces->endFaceCreation(faces->creatingFaceId(), false);
    }
    disconnectCurrentImage();
    m_currentImage.clear();
}

// Leaves the group with exactly the stacks of the passed photos. stacks() returns a copy, so
// removing inside the loop is fine. No stack is active afterwards until setCurrentImage() chooses
// one.
void MainWindow::rebuildUndoGroup(const QList<SharedVekImage> &images)
{
    for (QUndoStack *stack : m_undoGroup->stacks())
        m_undoGroup->removeStack(stack);
    for (const SharedVekImage &image : images)
        m_undoGroup->addStack(image->undoStack());
}

void MainWindow::updateNavigationActions()
{
    const int index = m_openFileManager->currentFileIndex();
    const int count = m_openFileManager->files().size();
    // Sync needs a photo after the current one: with five open, indexes 0 to 3 enable it, while 4
    // and the -1 of no current photo disable it.
    const bool follows = index >= 0 && index < count - 1;
    ui->actionSync->setEnabled(follows);
    ui->syncButton->setEnabled(follows);
    setImageActionsEnabled(index >= 0);
    if (!m_openFileManager->currentFile()) {
        // Without a photo there is neither a file nor a loaded platform to draw the tiles from.
        ui->presetWidget->generateThumbnails(QString(), nullptr);
        ui->looksViewWidget->generateThumbnails(QString(), nullptr);
    }
}

// The page size is passed as the count, so a translation can choose between singular and plural.
void MainWindow::updatePageTexts(int pageSize)
{
    ui->actionNextPage->setText(tr("Next Image(s)", nullptr, pageSize));
    ui->actionPreviousPage->setText(tr("Previous Image(s)", nullptr, pageSize));
}

// Keeps four displays of the strength in step, limited to 0 to 200; a value of 250 is shown as 200
// in each.
void MainWindow::showUberValue(int value)
{
    const int v = qBound(0, value, 200);
    ui->strengthWidget->setValue(v);
    m_floatingWidget->setUberValue(v);
    ui->pageGridView->setActionValue(QuickCorrectStrength, v);
    ui->quickCorrectWidget->setActionValue(QuickCorrectStrength, v);
}

// Fills the panels from the current photo's preset. Without a photo or a preset they keep what
// they show.
void MainWindow::refreshPanels()
{
    if (!m_currentImage || !m_currentImage->preset())
        return;
    QVEKParams *params = m_currentImage->preset()->params();
    QScrollBar *bar = ui->rightToolbarScrollArea->verticalScrollBar();
    // Filling can change the panels' height and move the scroll bar, so the position is saved and
    // put back.
    const int position = bar->value();
    for (QWidget *panel : parameterPanels())
        if (auto *fill = qobject_cast<VEKParamsFill *>(panel))
            fill->setParams(params);
    bar->setValue(position);
    // The layer count is tested first, as layer 0 may be read only when there is one.
    m_floatingWidget->showLooks(params->layerCount() > 0 &&
                                !guidEqual(params->layerParams(0).outLUT, zeroGuid()));
    // The floating LOOKs slider shows the photo's look strength as the panel
    // does, after Undo or a change of photo as after a drag.
    m_floatingWidget->setLooksValue(ui->looksWidget->strength());
    ui->RawAdjustmentsWidget->setRawParams(m_currentImage->rawParams());
}

// Chooses what the looks and preset tiles are drawn from: the file path alone, the loaded photo's
// platform alone for a developed RAW, or neither when loading failed.
void MainWindow::refreshBrowserThumbnails()
{
    if (!m_currentImage)
        return;
    // A photo that could not be opened has no picture to show looks and presets
    // on: the tiles keep their names and nothing of the previous photo.
    const bool failed = m_currentImage->loadStatus() == VekImage::LoadFailed;
    m_thumbnailsAwaitDevelop = false;
    // A RAW photo with settings of its own is drawn as developed: from a copy
    // of its loaded photo, not from the file developed afresh.
    const bool developed = m_currentImage->rawParams() && m_currentImage->platform() &&
                           (m_currentImage->loadStatus() == VekImage::Loaded ||
                            m_currentImage->loadStatus() == VekImage::CorrectionsStarted);
    // An empty path stands for two cases, failed and developed; the next line tells them apart and
    // passes the platform only for the second.
    const QString path = failed || developed ? QString() : m_currentImage->filePath();
    QVEKPlatform *platform = path.isEmpty() && !failed ? m_currentImage->platform() : nullptr;
    ui->looksViewWidget->generateThumbnails(path, platform);
    ui->presetWidget->generateThumbnails(path, platform);
}

// A result other than 0 from rawInfo() counts as unsupported, and so does a photo without a
// platform. Width and height are needed for the call only.
void MainWindow::updateRawInfo()
{
    if (!m_currentImage)
        return;
    QVEKPlatform *platform = m_currentImage->platform();
    bool supported = false;
    QByteArray camera;
    QByteArray lens;
    if (platform) {
        int width = 0;
        int height = 0;
        if (platform->rawInfo(&supported, &camera, &lens, &width, &height) != 0)
            supported = false;
    }
    ui->RawAdjustmentsWidget->setRawInfo(supported, QString::fromUtf8(camera), QString::fromUtf8(lens));
}

void MainWindow::applyAutoCollapseAll()
{
    for (GenericToolWidget *panel : collapsiblePanels())
        panel->applyAutoCollapse();
}

// Without a photo or platform the histogram keeps its last picture.
void MainWindow::updateHistogram()
{
    if (!m_currentImage)
        return;
    QVEKPlatform *platform = m_currentImage->platform();
    if (!platform)
        return;
    const CropSettings crop = m_currentImage->cropSettings();
    // A crop counts only when it is active and has an area; otherwise the null pointer asks for no
    // region.
    if (crop.active && !crop.rect.isEmpty()) {
        VEKCropParams region = crop.toCropParams();
        ui->histogram->updateHistogram(platform, false, &region);
    } else {
        ui->histogram->updateHistogram(platform, false, nullptr);
    }
}
