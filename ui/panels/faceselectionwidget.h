#pragma once

#include "model/document/sfbface.h"
#include "model/document/sfbfacesmodel.h"
#include "ui/panels/generictoolwidget.h"

#include <QHash>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QRect>

#include <memory>

class QListWidgetItem;

namespace Ui
{
class FaceSelectionWidget;
}

// The FACE SELECTION panel: a thumbnail of every face of the current photo,
// cut from its uncorrected preview; picking one asks the window to zoom to it.
// It starts and ends the creation of a face from two eye clicks, resets the
// faces to the detection, and switches between the eye control points and
// the face-detection boxes. It works on the current photo's face list model,
// which the main window hands it, and fills no correction parameters.
// The two display switches set and show the application's face display
// state (AppStateManager).
class FaceSelectionWidget : public GenericToolWidget
{
    Q_OBJECT

  public:
    explicit FaceSelectionWidget(QWidget *parent = nullptr);
    ~FaceSelectionWidget() override;

    // Follows a photo's faces (null: none). A face creation of the previous
    // model is the window's to end before it lets go of that photo.
    void setFacesModel(SFBFacesModel *model);
    SFBFacesModel *facesModel() const { return m_facesModel; }
    // While the crop tool is active: no creation, no cross cursor.
    void setBusy(bool busy);
    // Enables the thumbnail list; acts only while it holds a face.
    void setFaceListEnabled(bool enabled);
    // Removes the face-detection switch and its row.
    void hideFdCheckBox();

  signals:
    void faceSelected(QRect faceRect);
    void faceControlPointsToggled(bool bControlPointsEnabled);
    void fdToggled(bool bEnabled);

  private slots:
    void on_manuallyAddFaceButton_clicked();
    void on_faceListWidget_itemSelectionChanged();
    void on_faceListWidget_itemClicked(QListWidgetItem *item);
    void on_okManuallyFaceAddButton_clicked();
    void on_cancelManuallyFaceAddButton_clicked();
    void on_resetManuallyFaceAddButton_clicked();
    void on_controlPointsCheckBox_toggled(bool bOn);
    void on_fdCheckBox_toggled(bool bOn);
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void modelFaceAdd(SFBFace face);
    void modelFaceUpdate(SFBFace face);
    // Shows the application's face display state, with the panel's signals
    // blocked so the switches echo nothing back.
    void updateUiControls();

  private:
    void refreshFaceList();
    void updateCreationControls();
    // The uncorrected preview with its full-resolution width as the text
    // "fullWidth"; null when either cannot be had.
    QImage fetchSourceImage() const;
    void addFaceItem(const SFBFace &face, const QImage &image);
    void setFaceItem(QListWidgetItem *item, const SFBFace &face, const QImage &image);
    void pickCurrentFace();
    void titleWithCount(int count);

    std::unique_ptr<Ui::FaceSelectionWidget> ui;
    QPointer<SFBFacesModel> m_facesModel;
    QList<QMetaObject::Connection> m_modelConnections;
    QHash<int, QListWidgetItem *> m_faceItems;
    bool m_facesEditedByHand = false;
    bool m_creatingFaceReady = false;
    bool m_busy = false;
};
