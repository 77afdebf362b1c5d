#pragma once

#include "model/document/vekimage.h"
#include "ui/display/imagearea.h"
#include "ui/panels/quickcorrectaction.h"
#include "ui/panels/vekparamsfill.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QRectF>
#include <QWidget>

class PageItemWidget;
class QGridLayout;
class SingleImageArea;

// The current page of open photos as a grid of page cells (one for the single
// and the side-by-side view, three by two for six-up). One cell is current and
// outlined when there are several; clicking another cell asks the owner to make
// its photo current; with the zoom lock on every cell shows the same relative
// part of its photo and its split slider at the same fraction. As a correction
// panel it fills and shows the current cell's quick-correct values.
class PageGridView : public QWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    explicit PageGridView(QWidget *parent = nullptr);
    ~PageGridView() override;

    // The current cell's area takes the mode; the zoom lock goes off.
    void setViewMode(ImageArea::ViewMode mode);
    void setZoomMode(AbstractImageArea::ZoomMode mode);
    void setZoomLocked(bool locked);
    bool isZoomLocked() const { return m_zoomLocked; }
    QList<ImageArea *> imageAreas() const;
    QList<PageItemWidget *> cells() const { return m_cells; }
    PageItemWidget *currentCell() const { return m_currentCell; }
    void clearImages();
    void setCurrentQuickCorrectButtonsVisible(bool visible, bool retainSizeWhenHidden);
    void setQuickCorrectButtonsVisible(bool visible, bool retainSizeWhenHidden);
    // Shows a value on the current cell's quick-correct button, raising no edit.
    void setActionValue(QuickCorrectAction action, int value);

    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

  public slots:
    void displayImages(QList<SharedVekImage> images, int nrColumns, int nrRows,
                       ImageArea::ViewMode viewMode = ImageArea::SingleView);
    void setCurrentImage(SharedVekImage image);
    void imageAreaSelected(SingleImageArea *selection);
    void currentFileIndexChanged(int index, int pageNumber, int idxOnPage);
    void setupFaceLayers();

  signals:
    void changed(bool moving);
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);
    void requestCurrentImageChange(int idxOnPage, SharedVekImage image);
    void activeImageAreaChanged(int idxOnPage, ImageArea *newArea, ImageArea *oldArea);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private slots:
    void synchronizeShownRegion(QRectF shownRegion);
    void synchronizeSliderPosition(double pos);

  private:
    // A quick correction asked on a cell that was not current: it applies once
    // that cell becomes current, and is dropped at any other change.
    struct PendingQuickCorrect {
        PageItemWidget *cell = nullptr;
        QuickCorrectAction action = QuickCorrectStrength;
        Qt::MouseButton button = Qt::NoButton;
        Qt::KeyboardModifiers modifiers;
    };

    void rebuildGrid(int columns, int rows, ImageArea::ViewMode viewMode);
    void selectCell(int idxOnPage);
    // The hosted area's selection and value signals, made again whenever the
    // cell's image area hosts another area.
    void connectHostedArea(PageItemWidget *cell);
    void connectCurrentArea();
    void disconnectCurrentArea();
    void onQuickCorrect(PageItemWidget *cell, int index, QuickCorrectAction action, Qt::MouseButton button,
                        Qt::KeyboardModifiers modifiers);
    SharedVekImage shownImage(int index) const;

    QGridLayout *m_layout = nullptr;
    QList<PageItemWidget *> m_cells;
    PageItemWidget *m_currentCell = nullptr;
    int m_columns = 0;
    int m_rows = 0;
    int m_autoStrength = 0;
    bool m_autoStrengthValid = false;
    bool m_zoomLocked = false;
    // The photos given to the cells, in cell order; held weakly, so a photo
    // closed and destroyed while shown simply drops out.
    QList<QWeakPointer<VekImage>> m_images;
    QHash<PageItemWidget *, QList<QMetaObject::Connection>> m_hostedConnections;
    QList<QMetaObject::Connection> m_currentConnections;
    PendingQuickCorrect m_pending;
};
