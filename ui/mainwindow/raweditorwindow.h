#pragma once

#include "model/document/vekimage.h"
#include "model/params/vekrawparams.h"

#include <QFuture>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>
#include <QSharedPointer>

class ImageLoader;
class OpenFileManager;

namespace Ui
{
class RawEditorWindow;
}

using RawEditorChanges = QMap<SharedVekImage, SharedVekImage>;

// The RAW editor: develops camera RAW photos before they are corrected. It
// works on private copies of the photos it is handed, shows one at a time
// developed without the automatic correction, beside the histogram and the RAW
// panel; the development settings can be copied, pasted and carried forward.
// On "Open" closed hands back every photo with its copy; on Cancel, Escape or
// the window's close button the map is empty and nothing changes.
class RawEditorWindow : public QMainWindow
{
    Q_OBJECT

  public:
    explicit RawEditorWindow(QWidget *parent = nullptr);
    ~RawEditorWindow() override;

    // Makes the working copies and shows the copy of current first.
    void setImages(const QList<SharedVekImage> &images, const SharedVekImage &current);

    // The copy the panels show; empty until it has been developed.
    SharedVekImage currentImage() const { return m_currentImage; }
    SharedVekImage developedImage() const { return m_developedImage; }
    OpenFileManager *openFileManager() const { return m_manager; }
    ImageLoader *imageLoader() const { return m_loader; }
    // The develop chain's end: finished once every page shown so far is developed.
    QFuture<void> developChain() const { return m_developChain; }

  signals:
    void closed(RawEditorChanges changes);

  public slots:
    void setCurrentImage();
    void updateControls(QSharedPointer<VEKRAWParams> params);
    void updateCurrentImageRawSettings();
    void toggleRightToolBar(bool visible);
    void on_actionCopySettings_triggered();
    void on_actionPasteSettings_triggered();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void installShortcuts();
    void connectParts();
    void developPage(const QList<SharedVekImage> &images);
    void showDeveloped(const SharedVekImage &image);
    void releaseCurrentImage();
    void connectCurrentImage(const SharedVekImage &image);
    void onCurrentImageChanged(VekImage::ImageTypes changes);
    void refreshRawInfo();
    void enableSync(int index);
    void toggleSidePanels();
    void reportFailedDevelop(const SharedVekImage &image);

    Ui::RawEditorWindow *ui;
    OpenFileManager *m_manager;
    ImageLoader *m_loader;
    QFuture<void> m_developChain;
    SharedVekImage m_currentImage;
    QList<QMetaObject::Connection> m_currentConnections;
    QMetaObject::Connection m_waitingConnection;
    RawEditorChanges m_changes;
    SharedVekImage m_developedImage;
    bool m_accepted = false;
    QSharedPointer<VEKRAWParams> m_clipboard;
};
