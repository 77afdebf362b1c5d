#pragma once

#include "model/document/vekimage.h"

#include <QList>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class FilmStripThumbsCache;
class OpenFileManager;
class QStandardItem;
class QStandardItemModel;

namespace Ui
{
class FilmStripWidget;
}

// The strip of thumbnails of a window's open photos, in its OpenFileManager's
// order, with the current photo selected. A click makes a photo current, the
// next and previous commands bring the new current photo to the middle, the
// toggle above collapses it to a thin bar (remembered in "filmStripBar"), and one
// second after the last scroll or resize it tells the manager which photos are
// in view so they can be preloaded. Main thread only.
class FilmStripWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit FilmStripWidget(QWidget *parent = nullptr);
    ~FilmStripWidget() override;

    // Binds the strip to its window's manager; called once, after construction.
    void setOpenFileManager(OpenFileManager *manager);
    void setFilmStripToggleChecked(bool checked);
    bool isFilmStripToggleChecked() const;

  public slots:
    void centerScrollList(int index);
    bool isIndexVisible(int index);
    // True when the row is in view and the pixmap cache has nothing under the path.
    bool shouldProcess(QString filePath, int index);
    void onThumbUpdated(QString filePath);
    void setNavigationsButtonsVisibility();
    void onFilmStripToggleChecked(bool checked);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void setImages(const QList<SharedVekImage> &images);
    // Marks the photo's cell with the reason its load failed, or clears the mark.
    static void showLoadFailure(QStandardItem *item, const VekImage *image);
    // The rows at the view's top-left and top-right corners, -1 where none lies.
    int leftRow() const;
    int rightRow() const;
    // Hands the rows in view to the thumbnail tasks, which cannot ask the view.
    void publishVisibleRange();
    void reportVisibleRange();

    std::unique_ptr<Ui::FilmStripWidget> ui;
    QSharedPointer<FilmStripThumbsCache> m_cache;
    QTimer m_visibleRangeTimer;
    OpenFileManager *m_manager = nullptr;
    QStandardItemModel *m_model = nullptr;
};
