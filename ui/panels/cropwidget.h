#pragma once

#include "model/params/cropsettings.h"
#include "model/params/imageorientation.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/state/globaloperation.h"

#include <QPointer>
#include <QRectF>
#include <QSize>

#include <memory>

class CropOverlay;
class GlobalOperationsManager;

namespace Ui
{
class CropWidget;
}

// The CROP panel: the crop switch, flips, quarter turns and the crop rectangle
// of the photo's CropSettings. The rectangle is drawn in crop mode on a
// CropOverlay over the image area; crop mode is the modal operation on top of
// the operations manager, so the window's apply and cancel keys act on it.
// "Apply Crop" stores the rectangle; leaving crop mode any other way puts back
// the one in force before. Every change is announced with
// requestSettingsChange; the window stores the user's ones.
class CropWidget : public GenericToolWidget
{
    Q_OBJECT

  public:
    explicit CropWidget(QWidget *parent = nullptr);
    ~CropWidget() override;

    void setGlobalOperationsManager(GlobalOperationsManager *manager);
    void setImageArea(QWidget *area);

    // The ratio an aspect entry locks (-1 for "Free Resize" and "Custom"), and
    // the entry a ratio selects (the photo's own first, then its inverse, then
    // the fixed ones; "Free Resize" when none matches).
    static double ratioForAspectIndex(int index, QSizeF imageSize);
    static int aspectIndexForRatio(double ratio, QSizeF imageSize);

    CropSettings cropSettings() const;
    CropOverlay *overlay() const;
    bool isCropMode() const;
    GlobalOperation *cropOperation() const { return m_cropOperation.get(); }

  signals:
    void requestSettingsChange(CropSettings newSettings, bool userTriggered = true);
    void requestCropModeChange(bool enabled, bool userTriggered);

  public slots:
    void imageWillChange();
    void imageChanged(QSize size, CropSettings settings);
    void setCropSettings(CropSettings settings);

  private slots:
    void on_cropModeCheckBox_toggled(bool checked);
    void on_aspectRatioComboBox_currentIndexChanged(int index);
    void on_applyCropButton_clicked();
    void on_resetCropButton_clicked();
    void on_startCroppingButton_clicked();
    void on_helpButton_clicked();

  private:
    void setCropMode(bool enabled, bool userTriggered);
    // The overlay over the area, locked as the entry or the saved rectangle says;
    // askCustom: "Custom" opens its dialog.
    void createOverlay(bool askCustom);
    void applyAspectChoice(QSizeF displayedSize);
    QSizeF displayedSize() const;
    void changeOrientation(void (ImageOrientation::*change)());
    void rotate();
    void groupToggled(bool checked);
    void setOverlayStyle(int style);

    std::unique_ptr<Ui::CropWidget> ui;
    // Guarded: a re-host of the area or a rebuilt grid deletes its children.
    QPointer<QWidget> m_imageArea;
    QPointer<CropOverlay> m_overlay;
    ImageOrientation m_orientation;
    QSize m_imageSize;
    QRectF m_cropRect;
    QRectF m_savedCropRect;
    bool m_cropModeRequested = false;
    // Crop mode is on: the old rectangle is kept and the operation registered.
    bool m_cropModeActive = false;
    int m_overlayStyle = 1;
    QPointer<GlobalOperationsManager> m_operationsManager;
    std::unique_ptr<GlobalOperation> m_cropOperation;
};
