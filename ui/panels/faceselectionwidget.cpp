/*
 * Lists the current photo's faces as thumbnails and steers the manual creation of a face. The
 * model is the source of truth: its signals rebuild the list, add or redraw single items, and
 * refresh the creation buttons, while button clicks go back to it as requests. m_faceItems maps
 * face ids to the list's items and must be kept in step with the list. updateCreationControls
 * derives the buttons and the application-wide cross cursor from the model, m_busy and two flags,
 * so it has to run after a change to any of these. The display switches go through
 * AppStateManager, whose signal brings the resulting state back.
 */
#include "ui/panels/faceselectionwidget.h"

#include "model/document/faceplatform.h"
#include "model/document/sfbfacesmodel.h"
#include "ui/state/appstatemanager.h"
#include "ui_faceselectionwidget.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QListWidgetItem>
#include <QSignalBlocker>

namespace
{
// Item data slot that holds the face id, which leads from a picked item back to the model's face.
constexpr int FaceIdRole = Qt::UserRole;

QRect roundedBox(const VEK_FACE &f)
{
    return QRectF(f.x, f.y, f.width, f.height).toRect();
}
} // namespace

FaceSelectionWidget::FaceSelectionWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(new Ui::FaceSelectionWidget)
{
    // setupUi also connects the on_<object>_<signal> slots by name. Renaming a widget in the form
    // or such a slot breaks the link without a compile error.
    ui->setupUi(this);
    setFixedWidth(305);
    protectFromWheel();
    setGroupButton(ui->faceRadioButton);
    addActivationGroup({ui->faceListWidget});
    addActivationGroup({ui->controlPointsCheckBox});
    addActivationGroup({ui->manuallyAddFaceButton});
    addActivationGroup({ui->fdCheckBox});
    setupExpansion(QStringLiteral("ShowFaceSelectionTool"), QKeySequence(Qt::Key_A), ui->showButton);

    connect(ui->faceRadioButton, &QAbstractButton::toggled, this,
            [this](bool b) { emit faceControlPointsToggled(b && ui->controlPointsCheckBox->isChecked()); });
    connect(ui->faceRadioButton, &QAbstractButton::toggled, this, [this](bool b) {
        // The panel stays on while it lists faces.
        if (!b && m_facesModel && !m_facesModel->faces().isEmpty()) {
            // This fires toggled again, and that nested run shows the help icon. The return keeps
            // the outer run, still holding false, from undoing it.
            ui->faceRadioButton->setChecked(true);
            return;
        }
        groupRadioButtonToggled(b);
    });
    // No model is set yet, so this puts the creation buttons into their idle state.
    updateCreationControls();
    connect(ui->helpButton, &QAbstractButton::clicked, this, &FaceSelectionWidget::helpButtonClicked);
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this,
            &FaceSelectionWidget::updateUiControls);
}

FaceSelectionWidget::~FaceSelectionWidget()
{
    // The cross is ours only while we show a creation.
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::CrossCursor &&
        m_facesModel && m_facesModel->isCreatingFace() && !m_busy)
        QApplication::restoreOverrideCursor();
}

void FaceSelectionWidget::setFacesModel(SFBFacesModel *model)
{
    // The former model may live on, so its connections are cut one by one; otherwise its faces
    // would keep arriving in this list.
    for (const QMetaObject::Connection &c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    m_facesModel = model;
    updateCreationControls();
    ui->faceListWidget->clearSelection();
    refreshFaceList();
    // With no model the list has been emptied and the title set to 0 by now, and there is nothing
    // to connect.
    if (!model)
        return;
    m_modelConnections
        << connect(model, &SFBFacesModel::requestFacelistChange, this, &FaceSelectionWidget::refreshFaceList)
        << connect(model, &SFBFacesModel::requestFaceAdd, this, &FaceSelectionWidget::modelFaceAdd)
        << connect(model, &SFBFacesModel::requestFaceChange, this, &FaceSelectionWidget::modelFaceUpdate)
        << connect(model, &SFBFacesModel::requestFaceCreationChange, this,
                   &FaceSelectionWidget::updateCreationControls);
}

void FaceSelectionWidget::setBusy(bool busy)
{
    // Set first, because updateCreationControls reads it for the buttons and the cursor.
    m_busy = busy;
    updateCreationControls();
}

void FaceSelectionWidget::setFaceListEnabled(bool enabled)
{
    if (!m_faceItems.isEmpty())
        ui->faceListWidget->setEnabled(enabled);
}

void FaceSelectionWidget::hideFdCheckBox()
{
    ui->fdCheckBox->hide();
    ui->verticalLayout_checkboxes->removeItem(ui->horizontalLayout_FD);
    // Out of its parent layout the row belongs to no one: it goes (its
    // spacer with it; the hidden switch stays a child of the panel).
    delete ui->horizontalLayout_FD;
    // The form's pointer would otherwise dangle.
    ui->horizontalLayout_FD = nullptr;
}

void FaceSelectionWidget::titleWithCount(int count)
{
    ui->faceRadioButton->setText(tr("FACE SELECTION (%1 found)").arg(count));
}

// Both platform calls report success as 0. A failure of either, an empty image or a width that is
// not positive gives a null image, so callers need to test just that.
QImage FaceSelectionWidget::fetchSourceImage() const
{
    FacePlatform *platform = m_facesModel ? m_facesModel->platform() : nullptr;
    if (!platform)
        return QImage();
    QImage image;
    if (platform->image(image, true, false) != 0 || image.isNull())
        return QImage();
    bool found = false;
    QByteArray lens, secondLens;
    int width = 0, height = 0;
    if (platform->rawInfo(&found, &lens, &secondLens, &width, &height) != 0 || width <= 0)
        return QImage();
    // A platform's view is valid only while it lives: keep our own pixels.
    image = image.copy();
    // The full width travels with the pixels, because face coordinates refer to the full-size
    // photo and setFaceItem has to scale them down to this preview.
    image.setText(QStringLiteral("fullWidth"), QString::number(width));
    return image;
}

void FaceSelectionWidget::refreshFaceList()
{
    ui->faceListWidget->clear();
    // clear() has deleted the items, so the pointers kept here must go as well.
    m_faceItems.clear();
    if (!m_facesModel) {
        titleWithCount(0);
        return;
    }
    const QImage image = fetchSourceImage();
    if (image.isNull())
        return;
    const QList<SFBFace> faces = m_facesModel->faces();
    titleWithCount(faces.size());
    if (!faces.isEmpty()) {
        ui->faceRadioButton->setChecked(true);
        // A face that is being edited but was not accepted yet gets no item; an accepted one keeps
        // its item while it is edited.
        for (const SFBFace &face : faces)
            if (!face.isEditing || face.isAccepted)
                addFaceItem(face, image);
        return;
    }
    // This placeholder is not entered in m_faceItems. An empty m_faceItems therefore means that
    // the list shows no face, even if it has an item.
    auto *none = new QListWidgetItem(tr("No faces detected"));
    none->setTextAlignment(Qt::AlignCenter);
    none->setSizeHint(QSize(280, 92));
    ui->faceListWidget->addItem(none);
}

void FaceSelectionWidget::addFaceItem(const SFBFace &face, const QImage &image)
{
    auto *item = new QListWidgetItem;
    setFaceItem(item, face, image);
    ui->faceListWidget->addItem(item);
    // The list widget owns the item; the hash just points to it.
    m_faceItems.insert(face.id, item);
}

void FaceSelectionWidget::setFaceItem(QListWidgetItem *item, const SFBFace &face, const QImage &image)
{
    // A face being dragged keeps the thumbnail of where it was accepted.
    const VEK_FACE &f = face.isEditing ? face.committedFace : face.currentFace;
    // A preview 1500 wide of a photo 6000 wide gives 0.25, so a face at x 2000 with width 800 is
    // cut at 500 with width 200. fetchSourceImage has ruled out a zero width, and the one factor
    // serves both axes.
    const float scale = float(image.width()) / image.text(QStringLiteral("fullWidth")).toFloat();
    const QRect cut = QRectF(f.x * scale, f.y * scale, f.width * scale, f.height * scale).toRect();
    const QPixmap thumb = QPixmap::fromImage(
        image.copy(cut).scaled(QSize(80, 80), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The same picture is set for the selected state, since QIcon would otherwise derive a tinted
    // one from the normal picture.
    QIcon icon;
    icon.addPixmap(thumb, QIcon::Normal);
    icon.addPixmap(thumb, QIcon::Selected);
    item->setIcon(icon);
    item->setSizeHint(QSize(92, 88));
    item->setData(FaceIdRole, face.id);
}

void FaceSelectionWidget::pickCurrentFace()
{
    QListWidgetItem *item = ui->faceListWidget->currentItem();
    if (!m_facesModel || !item)
        return;
    // The face is looked up afresh, so the emitted rectangle is its present position, and an item
    // whose face is gone emits nothing.
    const SFBFace face = m_facesModel->face(item->data(FaceIdRole).toInt());
    if (face.isNull())
        return;
    emit faceSelected(roundedBox(face.currentFace));
}

void FaceSelectionWidget::on_faceListWidget_itemSelectionChanged()
{
    pickCurrentFace();
}

// Clicking the item that is already selected changes no selection, so this slot is what asks for
// the zoom again.
void FaceSelectionWidget::on_faceListWidget_itemClicked(QListWidgetItem *)
{
    pickCurrentFace();
}

void FaceSelectionWidget::modelFaceAdd(SFBFace face)
{
    // A face still being created gets no thumbnail; it just decides whether the OK button can be
    // enabled.
    if (face.isEditing) {
        m_creatingFaceReady = face.hasBothEyes();
    } else {
        // With no face listed, the list can hold just the placeholder, which has to go before the
        // first thumbnail.
        if (m_faceItems.isEmpty())
            ui->faceListWidget->clear();
        const QImage image = fetchSourceImage();
        if (!image.isNull()) {
            addFaceItem(face, image);
            titleWithCount(m_faceItems.size());
            // Makes the reset button visible through updateCreationControls below.
            m_facesEditedByHand = true;
        }
    }
    updateCreationControls();
}

void FaceSelectionWidget::modelFaceUpdate(SFBFace face)
{
    // A listed face that is no longer being edited gets a new thumbnail in its existing item. The
    // other branch follows the face under creation, whose OK button waits for both eyes.
    if (!face.isEditing && m_faceItems.contains(face.id)) {
        const QImage image = fetchSourceImage();
        if (!image.isNull()) {
            setFaceItem(m_faceItems.value(face.id), face, image);
            m_facesEditedByHand = true;
        }
        updateCreationControls();
    } else if (m_facesModel && face.id == m_facesModel->creatingFaceId()) {
        m_creatingFaceReady = face.hasBothEyes();
        updateCreationControls();
    }
}

void FaceSelectionWidget::updateCreationControls()
{
    // The QPointer turns null when the model is destroyed, so a vanished model counts as none
    // here.
    const bool model = m_facesModel;
    const bool creating = model && m_facesModel->isCreatingFace();
    ui->cancelManuallyFaceAddButton->setVisible(creating);
    ui->cancelManuallyFaceAddButton->setEnabled(model && !m_busy);
    ui->okManuallyFaceAddButton->setVisible(creating);
    ui->okManuallyFaceAddButton->setEnabled(model && !m_busy && m_creatingFaceReady);
    ui->resetManuallyFaceAddButton->setVisible(!creating && m_facesEditedByHand);
    ui->resetManuallyFaceAddButton->setEnabled(model);
    ui->manuallyAddFaceButton->setVisible(!creating);
    ui->manuallyAddFaceButton->setEnabled(model && !m_busy);
    ui->instructionLabel->setVisible(creating);

    const QCursor *cursor = QApplication::overrideCursor();
    const bool cross = cursor && cursor->shape() == Qt::CrossCursor;
    // Override cursors form a stack. The cross is pushed only if it is not on top yet, so repeated
    // calls add no second one and a single restore removes it.
    if (creating && !m_busy) {
        if (!cross)
            QApplication::setOverrideCursor(Qt::CrossCursor);
    } else if (cross) {
        QApplication::restoreOverrideCursor();
    }
}

void FaceSelectionWidget::on_manuallyAddFaceButton_clicked()
{
    // If the switch was off, this runs its toggled slot and turns the control points on in
    // AppStateManager before the creation starts.
    ui->controlPointsCheckBox->setChecked(true);
    if (m_facesModel)
        m_facesModel->startFaceCreation();
}

void FaceSelectionWidget::on_okManuallyFaceAddButton_clicked()
{
    if (m_facesModel)
        m_facesModel->endFaceCreation(m_facesModel->creatingFaceId(), true);
    ui->controlPointsCheckBox->setChecked(true);
}

void FaceSelectionWidget::on_cancelManuallyFaceAddButton_clicked()
{
    if (m_facesModel)
        m_facesModel->endFaceCreation(m_facesModel->creatingFaceId(), false);
}

void FaceSelectionWidget::on_resetManuallyFaceAddButton_clicked()
{
    if (m_facesModel)
        m_facesModel->resetFaces();
    // Cleared after resetFaces, because face signals that arrive during the reset could set the
    // flag again.
    m_facesEditedByHand = false;
    updateCreationControls();
}

void FaceSelectionWidget::on_controlPointsCheckBox_toggled(bool bOn)
{
    // updateUiControls blocks the panel's signals but not the check box's, so this slot still runs
    // then. The test stops it from sending the state back to AppStateManager.
    if (!signalsBlocked())
        AppStateManager::instance()->setFaceState(true, bOn, false);
}

// The two switches exclude each other: each passes its own state and false in the other's place.
void FaceSelectionWidget::on_fdCheckBox_toggled(bool bOn)
{
    if (!signalsBlocked())
        AppStateManager::instance()->setFaceState(true, false, bOn);
}

void FaceSelectionWidget::updateUiControls()
{
    const QSignalBlocker blocker(this);
    const bool controlPointsEnabled = AppStateManager::instance()->controlPointsEnabled();
    const bool faceDetectionEnabled = AppStateManager::instance()->faceDetectionEnabled();
    // One label serves two texts: the note on detected faces while detection is on, otherwise the
    // instruction for clicking the eyes.
    ui->instructionLabel->setText(
        faceDetectionEnabled
            ? tr("<html><head/><body><p><br>Shows faces, eyes, and smiles detected by the Face Detection "
                 "library, "
                 "available in the Lumetta SDK.</p></body></html>")
            : tr("<html><head/><body><p><br>Click the left eye, then the right eye in a face that was not "
                 "automatically detected.</p></body></html>"));
    ui->controlPointsCheckBox->setChecked(controlPointsEnabled);
    ui->fdCheckBox->setChecked(faceDetectionEnabled);
    ui->instructionLabel->setVisible(faceDetectionEnabled);
}

void FaceSelectionWidget::helpButtonClicked()
{
    openHelpPage(QStringLiteral("v3-help-faceselectiongroup.html"));
}

void FaceSelectionWidget::groupRadioButtonToggled(bool b)
{
    showHelpIcon(ui->helpButton, b);
}
