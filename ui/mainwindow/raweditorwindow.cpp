/*
 * Runs the RAW editor as two paths that start from the file manager's signals. A page change makes
 * developPage queue a development, whose end runs showDeveloped; an index change makes
 * setCurrentImage wait for the photo's load status and then bind the histogram and the RAW panel
 * to it. Panel edits go back to the working copy as new parameter objects, and m_changes holds
 * those same copies, so closing has nothing to collect. m_currentImage is the photo the panels
 * edit, m_developedImage the one last developed; the two can differ while pages are turned.
 */
#include "ui/mainwindow/raweditorwindow.h"

#include "model/presets/preset.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/asyncfuture.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/display/imagearea.h"
#include "ui_raweditorwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>

#include <functional>

using AsyncFuture::observe;

namespace
{
// Copies by value, so setting the flag leaves the params passed in as they were; setImages depends
// on this when it passes the params of the caller's photo.
QSharedPointer<VEKRAWParams> previewCopy(const VEKRAWParams &params)
{
    auto copy = QSharedPointer<VEKRAWParams>::create(params);
    copy->previewDevelop = true;
    return copy;
}
} // namespace

// The develop chain starts out completed, so the first developPage has a future to follow and need
// not wait. setupUi must run before installShortcuts and connectParts, because both reach into its
// widgets.
RawEditorWindow::RawEditorWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::RawEditorWindow), m_manager(new OpenFileManager(this, 1)),
      m_loader(new ImageLoader(false, this)), m_developChain(AsyncFuture::completed())
{
    // Queued connections and signal spies know the map by the signal's name for it.
    qRegisterMetaType<RawEditorChanges>("RawEditorChanges");
    ui->setupUi(this);
    installShortcuts();
    // The editor develops; the quick corrections belong to the main window.
    ui->pageGridView->setQuickCorrectButtonsVisible(false, false);
    connectParts();
}

RawEditorWindow::~RawEditorWindow()
{
    delete ui;
    // A page still developing must not reach a window that is gone; the
    // subscriptions are tied to the window, the loader and manager go later.
    m_manager->setParent(nullptr);
    // Deleted from the event loop. Left as children, the manager and the loader would be destroyed
    // together with the window instead.
    m_manager->deleteLater();
    m_loader->setParent(nullptr);
    m_loader->deleteLater();
    for (const QMetaObject::Connection &connection : qAsConst(m_currentConnections))
        disconnect(connection);
    disconnect(m_waitingConnection);
}

// Plain Left and Right step by file and are bound to the page grid and its children, so the arrow
// keys keep their own use in the side panels. The other keys work wherever the focus is in the
// window.
void RawEditorWindow::installShortcuts()
{
    auto add = [this](QWidget *owner, const QKeySequence &key, Qt::ShortcutContext context,
                      std::function<void()> effect) {
        auto *action = new QAction(owner);
        action->setShortcut(key);
        action->setShortcutContext(context);
        connect(action, &QAction::triggered, this, std::move(effect));
        // A shortcut fires only for an action that has been added to a widget; being its child is
        // not enough.
        owner->addAction(action);
    };
    add(this, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut, [this] { close(); });
    add(this, QKeySequence(Qt::Key_Tab), Qt::WindowShortcut, [this] { toggleSidePanels(); });
    add(ui->pageGridView, QKeySequence(Qt::Key_Right), Qt::WidgetWithChildrenShortcut,
        [this] { m_manager->selectNextFile(); });
    add(ui->pageGridView, QKeySequence(Qt::Key_Left), Qt::WidgetWithChildrenShortcut,
        [this] { m_manager->selectPreviousFile(); });
    add(this, QKeySequence(Qt::SHIFT | Qt::Key_Right), Qt::WindowShortcut,
        [this] { m_manager->selectNextPage(); });
    add(this, QKeySequence(Qt::SHIFT | Qt::Key_Left), Qt::WindowShortcut,
        [this] { m_manager->selectPreviousPage(); });
    add(this, QKeySequence(Qt::SHIFT | Qt::Key_Up), Qt::WindowShortcut,
        [this] { m_manager->selectFirstFile(); });
    add(this, QKeySequence(Qt::SHIFT | Qt::Key_Down), Qt::WindowShortcut,
        [this] { m_manager->selectLastPage(); });
}

// The index change drives setCurrentImage and enableSync, the page change drives developPage.
// Neither path calls the other: they meet through the photo's load status, which the development
// moves on and setCurrentImage watches.
void RawEditorWindow::connectParts()
{
    OpenFileBrowserWidget *browser = ui->openFileBrowser;
    connect(m_manager, &OpenFileManager::openFilesChanged, browser, &OpenFileBrowserWidget::setOpenFiles);
    connect(m_manager, &OpenFileManager::currentFileIndexChanged, browser,
            [browser](int index) { browser->setCurrentFileIndex(index); });
    connect(browser, &OpenFileBrowserWidget::requestSetCurrentFileIndex, m_manager,
            &OpenFileManager::setCurrentFileIndex);
    connect(browser, &OpenFileBrowserWidget::requestNextPage, m_manager, &OpenFileManager::selectNextPage);
    connect(browser, &OpenFileBrowserWidget::requestPreviousPage, m_manager,
            &OpenFileManager::selectPreviousPage);
    connect(m_manager, &OpenFileManager::currentFileWillChange, this, &RawEditorWindow::releaseCurrentImage);
    connect(m_manager, &OpenFileManager::currentFileIndexChanged, this, &RawEditorWindow::setCurrentImage);
    connect(m_manager, &OpenFileManager::currentPageChanged, this, &RawEditorWindow::developPage);
    connect(ui->RawWidget, &RAWWidget::changed, this, &RawEditorWindow::updateCurrentImageRawSettings);
    connect(ui->histogram, &HistogramWidget::changed, this, [this](bool whites, bool blacks) {
        for (ImageArea *area : ui->pageGridView->imageAreas())
            area->setWhitesBlacksClipping(whites, blacks);
    });
    connect(ui->rightToolBarToggle, &QToolButton::toggled, this, &RawEditorWindow::toggleRightToolBar);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->openButton, &QPushButton::clicked, this, [this] {
        // Set before close(), because closeEvent reads it to choose between the changes and an
        // empty map.
        m_accepted = true;
        close();
    });
    connect(ui->syncTopButton, &QPushButton::clicked, m_manager,
            &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(ui->syncButton, &QPushButton::clicked, m_manager,
            &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(ui->actionSync, &QAction::triggered, m_manager,
            &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(m_manager, &OpenFileManager::currentFileIndexChanged, this, &RawEditorWindow::enableSync);
    ui->filmStripWidget->setOpenFileManager(m_manager);
}

// Replaces whatever the editor held. A photo without RAW params gets a copy without them too; the
// first edit in the panel then starts from the defaults.
void RawEditorWindow::setImages(const QList<SharedVekImage> &images, const SharedVekImage &current)
{
    m_changes.clear();
    QList<SharedVekImage> copies;
    for (const SharedVekImage &image : images) {
        SharedVekImage copy(new VekImage(image->filePath()), &QObject::deleteLater);
        copy->setPreset(image->preset(), QString(), PushNoRecord);
        if (const QSharedPointer<VEKRAWParams> raw = image->rawParams())
            copy->setCorrectionParamsRaw(previewCopy(*raw));
        // The map and the file list share one copy object, so later edits show up in m_changes
        // without being written back.
        m_changes.insert(image, copy);
        copies << copy;
    }
    m_manager->closeAllFiles();
    m_manager->addFiles(copies, true);
    // The manager holds copies, not the photos passed in, so current is looked up by its place in
    // images; copies were appended in that same order.
    if (current)
        m_manager->setCurrentFileIndex(images.indexOf(current));
}

// Adds one step to the end of the chain and returns at once. With A, B and C shown quickly, B
// starts only after A has settled and C after B. Only the first image of the page is used, as the
// grid shows a single photo.
void RawEditorWindow::developPage(const QList<SharedVekImage> &images)
{
    if (images.isEmpty())
        return;
    const SharedVekImage photo = images.first();
    // Pages develop strictly one after another, in the order they were shown;
    // a withdrawn step does not stop the ones after it.
    m_developChain = observe(AsyncFuture::settled(m_developChain))
                         .subscribe(this,
                                    [this, photo] {
                                        // Done inside the step, not when the page changes, so the
                                        // grid does not switch while an earlier photo is still
                                        // developing.
                                        ui->pageGridView->displayImages({photo}, 1, 1, ImageArea::SingleView);
                                        ui->pageGridView->setCurrentImage(photo);
                                        photo->setVisibilityStatus(VekImage::LoadingForPage);
                                        // Returning the load's future makes the chain wait for it
                                        // before showDeveloped runs.
                                        return AsyncFuture::settled(m_loader->load(photo));
                                    })
                         .subscribe(this, [this, photo] { showDeveloped(photo); })
                         .future();
}

// Finishes a chain step. The grid can have no area, in which case value(0) gives null and the
// display setup is skipped.
void RawEditorWindow::showDeveloped(const SharedVekImage &photo)
{
    photo->setVisibilityStatus(VekImage::PageLoadEnded);
    if (ImageArea *area = ui->pageGridView->imageAreas().value(0)) {
        area->setDisplayMode(AbstractImageArea::ShowOriginal);
        area->setOverlayTarget(AbstractImageArea::OverlayOnOriginal);
        area->enableWheelEvents(false);
        area->setZoomMode(AbstractImageArea::ZoomFit);
    }
    refreshRawInfo();
    // The previous photo is unloaded only now that its successor is ready. Going from A to B
    // unloads A; showing B again unloads nothing, or the photo on display would be lost.
    if (m_developedImage && m_developedImage != photo) {
        m_developedImage->setVisibilityStatus(VekImage::NotOnPage);
        m_loader->queueUnload(m_developedImage);
    }
    m_developedImage = photo;
}

// Runs on an index change and again on load status changes while waiting. Dropping the old waiting
// connection first leaves at most one wait, on the newest file, so paging quickly past a photo
// does not bind it later.
void RawEditorWindow::setCurrentImage()
{
    const SharedVekImage file = m_manager->currentFile();
    if (!file)
        return;
    disconnect(m_waitingConnection);
    switch (file->loadStatus()) {
    case VekImage::CorrectionsStarted:
        m_currentImage = file;
        ui->pageGridView->setCurrentImage(file);
        connectCurrentImage(file);
        break;
    case VekImage::LoadFailed:
        // Waiting would never end: the photo is named, paging goes on.
        reportFailedDevelop(file);
        break;
    default:
        // Not ready yet: the next status change calls this method again, which either binds the
        // photo, reports the failure or waits once more.
        m_waitingConnection =
            connect(file.data(), &VekImage::requestLoadStatusChange, this, &RawEditorWindow::setCurrentImage);
        break;
    }
}

// The failed photo does not become m_currentImage, so the panel has nothing to edit. The text
// stays in the label until releaseCurrentImage resets it.
void RawEditorWindow::reportFailedDevelop(const SharedVekImage &image)
{
    const QString name = QFileInfo(image->filePath()).fileName();
    qWarning().noquote() << "RAW editor: could not develop" << image->filePath();
    ui->rawModeLabel->setText(tr("RAW Editor") + QStringLiteral(" \u2014 ") +
                              tr("Could not develop %1").arg(name));
}

// The label is reset before the early return, because after a failed development there is no
// current image but the failure text is still showing. With m_currentImage empty, edits, copy and
// paste do nothing until the next photo is bound.
void RawEditorWindow::releaseCurrentImage()
{
    ui->rawModeLabel->setText(tr("RAW Editor"));
    if (!m_currentImage)
        return;
    for (const QMetaObject::Connection &connection : qAsConst(m_currentConnections))
        disconnect(connection);
    m_currentConnections.clear();
    m_currentImage.clear();
}

// Ties the panels to one photo. Leftover connections are dropped first, or changes of two photos
// would drive the same controls.
void RawEditorWindow::connectCurrentImage(const SharedVekImage &image)
{
    if (!m_currentConnections.isEmpty()) {
        for (const QMetaObject::Connection &connection : qAsConst(m_currentConnections))
            disconnect(connection);
        m_currentConnections.clear();
        qDebug() << "RawEditorWindow::connectCurrentImage : Already connected";
    }
    m_currentConnections << connect(image.data(), &VekImage::requestStateChange, this,
                                    [this](SharedVekImageState state, VekImage::StateProperties props) {
                                        if (state && props.testFlag(VekImage::RAW))
                                            updateControls(state->rawParams);
                                    });
    // The signal reports only later changes, so the controls are filled once by hand here; the
    // histogram below is handled the same way.
    updateControls(image->rawParams());
    m_currentConnections << connect(image.data(), &VekImage::requestImageChange, this,
                                    &RawEditorWindow::onCurrentImageChanged);
    ui->histogram->updateHistogram(image->platform(), true, nullptr);
}

// Lets through only changes of the corrected low-resolution image while corrections are running;
// other image changes leave the histogram and camera data alone.
void RawEditorWindow::onCurrentImageChanged(VekImage::ImageTypes changes)
{
    if (!m_currentImage || m_currentImage->loadStatus() != VekImage::CorrectionsStarted ||
        !changes.testFlag(VekImage::CorrectedLowRes))
        return;
    ui->histogram->updateHistogram(m_currentImage->platform(), true, nullptr);
    refreshRawInfo();
}

// Called both when a development ends and when the current image changes, since either can come
// first. Without a current image it does nothing.
void RawEditorWindow::refreshRawInfo()
{
    if (!m_currentImage)
        return;
    bool found = false;
    QByteArray camera;
    QByteArray lens;
    int width = 0;
    int height = 0;
    QVEKPlatform *platform = m_currentImage->platform();
    // A missing platform or a nonzero result counts as no RAW info, whatever the call left in
    // found.
    if (!platform || platform->rawInfo(&found, &camera, &lens, &width, &height) != 0)
        found = false;
    ui->RawWidget->setRawInfo(found, QString::fromUtf8(camera), QString::fromUtf8(lens));
    ui->RawWidget->applyRawTintTemperature(m_currentImage->rawParams());
}

void RawEditorWindow::updateControls(QSharedPointer<VEKRAWParams> params)
{
    ui->RawWidget->setRawParams(params);
}

// Starts from a copy of the photo's own params, so values the panel does not fill in are kept, and
// hands over a new object instead of changing the one the photo holds.
void RawEditorWindow::updateCurrentImageRawSettings()
{
    if (!m_currentImage)
        return;
    const QSharedPointer<VEKRAWParams> own = m_currentImage->rawParams();
    const QSharedPointer<VEKRAWParams> params =
        own ? previewCopy(*own) : previewCopy(*makeDefaultRawParams());
    ui->RawWidget->fillRawParams(params);
    m_currentImage->setCorrectionParamsRaw(params);
}

void RawEditorWindow::on_actionCopySettings_triggered()
{
    if (!m_currentImage || !m_currentImage->rawParams())
        return;
    // A copy by value: later edits to the photo do not reach the clipboard. Paste is enabled from
    // here on and stays so when the photo changes.
    m_clipboard = QSharedPointer<VEKRAWParams>::create(*m_currentImage->rawParams());
    ui->actionPasteSettings->setEnabled(true);
}

// setupUi connects this slot by its name, so renaming it would silently break the action. Each
// paste makes its own copy, so photos do not share one params object.
void RawEditorWindow::on_actionPasteSettings_triggered()
{
    if (!m_currentImage || !m_clipboard)
        return;
    m_currentImage->setCorrectionParamsRaw(QSharedPointer<VEKRAWParams>::create(*m_clipboard));
}

// Carrying settings forward needs a file after the current one: with three files, indexes 0 and 1
// enable it, index 2 and -1 do not.
void RawEditorWindow::enableSync(int index)
{
    const bool follows = index >= 0 && index < m_manager->files().size() - 1;
    ui->syncTopButton->setEnabled(follows);
    ui->syncButton->setEnabled(follows);
    ui->actionSync->setEnabled(follows);
}

void RawEditorWindow::toggleRightToolBar(bool visible)
{
    ui->rightToolBar->setVisible(visible);
    ui->rightToolBarToggle->setArrowType(visible ? Qt::RightArrow : Qt::LeftArrow);
}

// One visible panel is enough to hide both: with the tool bar shown and the film strip off, the
// first Tab hides the bar and the next shows both.
void RawEditorWindow::toggleSidePanels()
{
    const bool hide = !ui->rightToolBar->isHidden() || ui->filmStripWidget->isFilmStripToggleChecked();
    // The toggle drives the bar and its arrow.
    ui->rightToolBarToggle->setChecked(!hide);
    // setChecked emits toggled only when the state changes, so the bar is also set directly in
    // case the button already had that state.
    toggleRightToolBar(!hide);
    ui->filmStripWidget->setFilmStripToggleChecked(!hide);
}

void RawEditorWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event, and on each close, so whoever waits for the
    // editor gets an answer even without changes.
    emit closed(m_accepted ? m_changes : RawEditorChanges());
    QMainWindow::closeEvent(event);
}
