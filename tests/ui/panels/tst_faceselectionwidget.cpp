// The FACE SELECTION panel over a scripted photo: the title and the list,
// thumbnails cut from the uncorrected preview, picking a face, creating one
// from two eye clicks with its buttons and cursor, and the face display
// switches.

#include "../../model/document/scriptedfaceplatform.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekimage.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/panels/faceselectionwidget.h"
#include "ui/state/appstatemanager.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>

namespace
{
// A preview whose every pixel differs from its neighbours', so a cut from the
// wrong place cannot pass for the right one.
QImage patternedPreview(QSize size)
{
    // Red steps by one per column and green by one per row, so a cut shifted by fewer than 256
    // pixels in either direction changes every pixel before scaling. RGB32 is also the format the
    // comparisons convert to.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return image;
}

// The platform is declared before the document because the document gets a raw pointer to it.
// Members are destroyed in reverse order, so the platform is still there while this struct lets go
// of the document.
struct Photo {
    ScriptedFacePlatform platform;
    SharedVekImage document{new VekImage(QStringLiteral("faces.png"))};
    SFBFacesModel *model = nullptr;

    // Face boxes are in full photo pixels, and thumbnails come from the preview. With the defaults
    // the factor between them is 1200 / 4000 = 0.3. An empty preview size gives the platform a
    // null image, and a full width of 0 leaves no factor to work with.
    explicit Photo(const QList<VEK_FACE> &faces, QSize preview = QSize(1200, 800), int fullWidth = 4000)
    {
        platform.faces = faces;
        platform.preview = preview.isEmpty() ? QImage() : patternedPreview(preview);
        platform.fullWidth = fullWidth;
        // The platform is filled and attached before the model is built, so the model finds the
        // scripted faces and preview from its first look.
        document->setPlatform(&platform);
        model = new SFBFacesModel(document, document.data());
    }
};

// Searches the whole widget tree by object name. A missing name aborts the run through qFatal,
// because QVERIFY leaves a function with a plain return and cannot be used in one that returns a
// pointer. Callers can therefore use the result without a null check.
template <class T> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// QImage counts two images of different formats as unequal even when their pixels agree, so both
// sides of a comparison are brought to RGB32. QIcon does not enlarge a pixmap, so a stored
// thumbnail smaller than 80 x 80 would also fail the comparison.
QImage iconImage(QListWidgetItem *item)
{
    return item->icon().pixmap(QSize(80, 80)).toImage().convertToFormat(QImage::Format_RGB32);
}

bool crossShown()
{
    // overrideCursor() is null while no override is set, so the pointer is tested before its shape
    // is read. Only the top of the cursor stack is looked at.
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::CrossCursor;
}
} // namespace

// Qt Test runs the private slots in order of declaration, with init() before and cleanup() after
// each test. The application state and the cursor stack belong to the whole process, so these two
// have to bring them back to a known start.
class TestFaceSelectionWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // Runs once, before any panel is built, so the style resources are there when the first
        // widget asks for them.
        registerStyleResources();
        // Qt needs the type registered by run time to carry an SFBFace in queued signals or to
        // record it in a QSignalSpy.
        qRegisterMetaType<SFBFace>();
    }
    void init()
    {
        m_settings.reset(new TemporarySettings);
        // The arguments are the face tool, the control points and the face detection, in that
        // order. The manager is a single instance, so switches left on by one test would otherwise
        // show up in the next panel.
        AppStateManager::instance()->setFaceState(false, false, false);
    }
    void cleanup()
    {
        m_settings.reset();
        // A failed check leaves its test at once, possibly in the middle of a creation. Override
        // cursors form a stack, so entries are popped until none is left for the next test to
        // inherit.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    void withoutModelNothingCanBeDone()
    {
        FaceSelectionWidget panel;
        panel.setFacesModel(nullptr);
        QCOMPARE(child<QRadioButton>(&panel, "faceRadioButton")->text(),
                 QStringLiteral("FACE SELECTION (0 found)"));
        // A null model leaves the list without rows, while a model without faces gives one
        // placeholder row, as the next test shows.
        QCOMPARE(child<QListWidget>(&panel, "faceListWidget")->count(), 0);
        QVERIFY(!child<QToolButton>(&panel, "manuallyAddFaceButton")->isEnabled());
        // This panel is never shown, so isVisible() would be false for every child and prove
        // nothing. isVisibleTo() tells whether the button would appear once the panel does.
        QVERIFY(!child<QToolButton>(&panel, "cancelManuallyFaceAddButton")->isVisibleTo(&panel));
        QVERIFY(!child<QToolButton>(&panel, "okManuallyFaceAddButton")->isVisibleTo(&panel));
        QVERIFY(!child<QToolButton>(&panel, "resetManuallyFaceAddButton")->isVisibleTo(&panel));
    }

    void aPhotoWithoutFaces()
    {
        Photo photo({});
        FaceSelectionWidget panel;
        // The panel has to be on screen and laid out, because the click further down takes its
        // position from the rectangle of the list row.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setFacesModel(photo.model);
        auto *radio = child<QRadioButton>(&panel, "faceRadioButton");
        QCOMPARE(radio->text(), QStringLiteral("FACE SELECTION (0 found)"));
        QVERIFY(!radio->isChecked());
        auto *list = child<QListWidget>(&panel, "faceListWidget");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("No faces detected"));
        // The placeholder row is wide enough for its text, unlike the 92 x 88 cell that a
        // thumbnail gets.
        QCOMPARE(list->item(0)->sizeHint(), QSize(280, 92));
        // The switch may go off while no face is listed.
        radio->setChecked(true);
        QVERIFY(child<QToolButton>(&panel, "manuallyAddFaceButton")->isEnabled());
        radio->setChecked(false);
        QVERIFY(!radio->isChecked());
        // Switched on again before the click, so the missing signal is due to the placeholder row
        // and not to a switch that is off.
        radio->setChecked(true);
        QSignalSpy selected(&panel, &FaceSelectionWidget::faceSelected);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(selected.count(), 0);
        // Nothing to enable while no face is listed.
        panel.setFaceListEnabled(false);
        QVERIFY(list->isEnabled());
    }

    // A 400 x 400 box in a photo 4000 wide over a 1200 preview: a 120 x 120
    // cut at (240, 120), shown at 80 x 80.
    void thumbnailsAreCutFromThePreview()
    {
        // The box is given as id, x, y, width and height. Times 0.3, x 800 becomes 240, y 400
        // becomes 120 and the side of 400 becomes 120.
        Photo photo({ScriptedFacePlatform::boxFace(3, 800, 400, 400, 400)});
        FaceSelectionWidget panel;
        panel.setFacesModel(photo.model);
        auto *radio = child<QRadioButton>(&panel, "faceRadioButton");
        QCOMPARE(radio->text(), QStringLiteral("FACE SELECTION (1 found)"));
        // Listing a face turns the switch on by itself; with no faces it starts off.
        QVERIFY(radio->isChecked());
        auto *list = child<QListWidget>(&panel, "faceListWidget");
        QCOMPARE(list->count(), 1);
        QListWidgetItem *item = list->item(0);
        // The row carries the face's id, not its position: the only row is 0, but the id is 3.
        QCOMPARE(item->data(Qt::UserRole).toInt(), 3);
        QCOMPARE(item->sizeHint(), QSize(92, 88));
        const QImage expected = photo.platform.preview.copy(240, 120, 120, 120)
                                    .scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(iconImage(item), expected);
        // QIcon makes a tinted copy for the selected state when it was given no pixmap for it.
        // Equality here means that picking a face does not change the colours of its thumbnail.
        QCOMPARE(item->icon()
                     .pixmap(QSize(80, 80), QIcon::Selected)
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32),
                 expected);
        // While faces are listed the switch cannot be turned off.
        radio->setChecked(false);
        QVERIFY(radio->isChecked());
        panel.setFaceListEnabled(false);
        QVERIFY(!list->isEnabled());
        panel.setFaceListEnabled(true);
        QVERIFY(list->isEnabled());
    }

    void withoutPreviewTheListStaysEmpty()
    {
        // The model does hold a face, but there is no image to cut from. The title then drops its
        // count altogether instead of saying "0 found".
        Photo photo({ScriptedFacePlatform::boxFace(3, 800, 400, 400, 400)}, QSize());
        FaceSelectionWidget panel;
        panel.setFacesModel(photo.model);
        QCOMPARE(child<QListWidget>(&panel, "faceListWidget")->count(), 0);
        QCOMPARE(child<QRadioButton>(&panel, "faceRadioButton")->text(), QStringLiteral("FACE SELECTION"));
        // Here the preview exists but the full width is 0, so a box cannot be converted to preview
        // pixels. The result has to be an empty list again, not a division by zero.
        Photo noWidth({ScriptedFacePlatform::boxFace(3, 800, 400, 400, 400)}, QSize(1200, 800), 0);
        panel.setFacesModel(noWidth.model);
        QCOMPARE(child<QListWidget>(&panel, "faceListWidget")->count(), 0);
    }

    void aClickPicksTheFace()
    {
        Photo photo({ScriptedFacePlatform::boxFace(1, 100, 100, 300, 300),
                     ScriptedFacePlatform::boxFace(2, 1000, 200, 200, 200)});
        FaceSelectionWidget panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setFacesModel(photo.model);
        auto *list = child<QListWidget>(&panel, "faceListWidget");
        // The spy starts after the model is set, so signals from filling the list are not counted.
        QSignalSpy selected(&panel, &FaceSelectionWidget::faceSelected);
        const QPoint second = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(selected.count(), 2); // the selection change and the click
        // The rectangle is in full photo pixels. In the preview the same face would be at (300,
        // 60) with a side of 60.
        QCOMPARE(selected.at(0).at(0).toRect(), QRect(1000, 200, 200, 200));
        QCOMPARE(selected.at(1).at(0).toRect(), QRect(1000, 200, 200, 200));
        // The row is already selected, so only the click reports this time and the count rises by
        // one. Clicking the current face again still announces it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(selected.count(), 3);
    }

    void creatingAFace()
    {
        Photo photo({ScriptedFacePlatform::boxFace(1, 100, 100, 300, 300),
                     ScriptedFacePlatform::boxFace(2, 1000, 200, 200, 200)});
        FaceSelectionWidget panel;
        panel.setFacesModel(photo.model);
        auto *add = child<QToolButton>(&panel, "manuallyAddFaceButton");
        auto *ok = child<QToolButton>(&panel, "okManuallyFaceAddButton");
        auto *cancel = child<QToolButton>(&panel, "cancelManuallyFaceAddButton");
        auto *reset = child<QToolButton>(&panel, "resetManuallyFaceAddButton");
        // The button is used instead of the model's startFaceCreation(), because the button also
        // switches the face tool and the control points on in the application's state.
        add->click();
        // Adding a face shows the control points, through the application's state.
        QVERIFY(child<QCheckBox>(&panel, "controlPointsCheckBox")->isChecked());
        QVERIFY(AppStateManager::instance()->faceToolActive());
        QVERIFY(AppStateManager::instance()->controlPointsEnabled());
        QVERIFY(photo.model->isCreatingFace());
        QVERIFY(!add->isVisibleTo(&panel));
        QVERIFY(cancel->isVisibleTo(&panel) && cancel->isEnabled());
        // OK is on view from the start but stays disabled until both eyes are placed, so a face
        // with one eye cannot be accepted.
        QVERIFY(ok->isVisibleTo(&panel) && !ok->isEnabled());
        QVERIFY(child<QLabel>(&panel, "instructionLabel")->isVisibleTo(&panel));
        QVERIFY(crossShown());

        // A refresh during the creation counts the face but shows no thumbnail for it.
        photo.model->reloadFaces();
        // The title counts two detected faces and the unfinished one, 2 + 1 = 3, while the list
        // keeps its two rows. After OK both say 3.
        QCOMPARE(child<QRadioButton>(&panel, "faceRadioButton")->text(),
                 QStringLiteral("FACE SELECTION (3 found)"));
        QCOMPARE(child<QListWidget>(&panel, "faceListWidget")->count(), 2);

        // Eye positions are in full photo pixels. The first call places one eye and the second
        // completes the pair, which enables OK.
        photo.model->addEye({2000, 1000});
        QVERIFY(!ok->isEnabled());
        photo.model->addEye({2100, 1000});
        QVERIFY(ok->isEnabled());
        ok->click();
        QVERIFY(!photo.model->isCreatingFace());
        QVERIFY(!crossShown());
        QCOMPARE(child<QListWidget>(&panel, "faceListWidget")->count(), 3);
        QCOMPARE(child<QRadioButton>(&panel, "faceRadioButton")->text(),
                 QStringLiteral("FACE SELECTION (3 found)"));
        QVERIFY(add->isVisibleTo(&panel));
        QVERIFY(reset->isVisibleTo(&panel));

        // "Reset Faces" stays for the next photo until it is used.
        Photo other({});
        panel.setFacesModel(other.model);
        QVERIFY(reset->isVisibleTo(&panel));
        reset->click();
        // The click reaches the platform of the current photo exactly once, and using the button
        // also hides it.
        QCOMPARE(other.platform.redetects, 1);
        QVERIFY(!reset->isVisibleTo(&panel));
    }

    void cancellingDropsTheFace()
    {
        Photo photo({ScriptedFacePlatform::boxFace(1, 100, 100, 300, 300)});
        FaceSelectionWidget panel;
        panel.setFacesModel(photo.model);
        child<QToolButton>(&panel, "manuallyAddFaceButton")->click();
        // One eye is placed before cancelling, so a half-made face is what has to be dropped.
        photo.model->addEye({2000, 1000});
        child<QToolButton>(&panel, "cancelManuallyFaceAddButton")->click();
        QVERIFY(!photo.model->isCreatingFace());
        QCOMPARE(photo.model->faces().size(), 1);
        // The scripted platform keeps its own list of faces. Checking it as well as the model
        // shows that nothing of the cancelled face stays underneath.
        QCOMPARE(photo.platform.faces.size(), 1);
        QVERIFY(!crossShown());
        QVERIFY(!child<QToolButton>(&panel, "resetManuallyFaceAddButton")->isVisibleTo(&panel));
    }

    void busyStopsCreation()
    {
        Photo photo({});
        FaceSelectionWidget panel;
        panel.setFacesModel(photo.model);
        // Creation is started on the model, not with the button, so the cross proves that the
        // panel follows the model's signals.
        photo.model->startFaceCreation();
        QVERIFY(crossShown());
        panel.setBusy(true);
        QVERIFY(!crossShown());
        QVERIFY(!child<QToolButton>(&panel, "cancelManuallyFaceAddButton")->isEnabled());
        QVERIFY(!child<QToolButton>(&panel, "manuallyAddFaceButton")->isEnabled());
        // Being busy takes the cursor away but does not end the creation. The cross therefore
        // comes back afterwards, and the creation still has to be ended through the model.
        panel.setBusy(false);
        QVERIFY(crossShown());
        photo.model->endFaceCreation(photo.model->creatingFaceId(), false);
        QVERIFY(!crossShown());
        // Stricter than the check above: no override of any shape may remain, so every cursor the
        // panel set has been restored.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // A dragged face keeps the thumbnail of its accepted place until the drag ends.
    void aDraggedFaceKeepsItsThumbnail()
    {
        Photo photo({ScriptedFacePlatform::face(1, {1000, 1000}, {1200, 1000})});
        FaceSelectionWidget panel;
        panel.setFacesModel(photo.model);
        auto *list = child<QListWidget>(&panel, "faceListWidget");
        const QImage before = iconImage(list->item(0));
        photo.model->startFaceEdit(1);
        // The false picks the right eye, as the committed position below confirms. The move from x
        // 1200 to 1400 is only provisional until endFaceEdit().
        photo.model->moveEye(1, false, {1400, 1000});
        QCOMPARE(iconImage(list->item(0)), before);
        photo.model->endFaceEdit(1);
        const VEK_FACE moved = photo.model->face(1).committedFace;
        QCOMPARE(moved.rightEye.x, 1400);
        const QRect cut =
            QRectF(moved.x * 0.3f, moved.y * 0.3f, moved.width * 0.3f, moved.height * 0.3f).toRect();
        const QImage expected = photo.platform.preview.copy(cut)
                                    .scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(iconImage(list->item(0)), expected);
        // Without this, a move too small to alter the cut would let the test pass on the old
        // thumbnail.
        QVERIFY(expected != before);
        // Moving a detected face counts as a manual change, so "Reset Faces" is offered just as
        // after adding one.
        QVERIFY(child<QToolButton>(&panel, "resetManuallyFaceAddButton")->isVisibleTo(&panel));
    }

    // The two switches exclude each other through the application's state,
    // which the panel mirrors back without echoing it.
    void faceDisplaySwitches()
    {
        Photo photo({});
        FaceSelectionWidget panel;
        panel.setFacesModel(photo.model);
        AppStateManager *state = AppStateManager::instance();
        QSignalSpy changes(state, &AppStateManager::faceStateChanged);
        auto *points = child<QCheckBox>(&panel, "controlPointsCheckBox");
        auto *fd = child<QCheckBox>(&panel, "fdCheckBox");
        // The first change switches the points on. The second switches the detection on and the
        // points off in a single step, so two signals are expected, not three.
        points->setChecked(true);
        QVERIFY(state->controlPointsEnabled());
        fd->setChecked(true);
        QVERIFY(state->faceDetectionEnabled());
        QVERIFY(!state->controlPointsEnabled());
        QVERIFY(!points->isChecked()); // mirrored back
        QCOMPARE(changes.count(), 2);  // the mirroring set nothing again
        auto *label = child<QLabel>(&panel, "instructionLabel");
        QVERIFY(label->isVisibleTo(&panel));
        QVERIFY(label->text().contains(QStringLiteral("Face Detection library")));
        // A model signal outside a creation hides the label again.
        photo.model->startFaceCreation();
        photo.model->endFaceCreation(photo.model->creatingFaceId(), false);
        QVERIFY(!label->isVisibleTo(&panel));
        // A state set elsewhere shows in the panel.
        state->setFaceState(true, true, false);
        QVERIFY(points->isChecked());
        QVERIFY(!fd->isChecked());
        QVERIFY(label->text().contains(QStringLiteral("Click the left eye")));
        QCOMPARE(changes.count(), 3);
        fd->setChecked(false); // already off: no toggle
        points->setChecked(false);
        QVERIFY(!state->controlPointsEnabled() && !state->faceDetectionEnabled());
    }

    void controlPointsFollowTheSwitch()
    {
        FaceSelectionWidget panel;
        // The signal carries the switch and the box combined. Switch on with the box off gives
        // false, switch off gives false, and switch on with the box on gives true. Ticking the box
        // adds no signal, which is why four changes give three.
        QSignalSpy toggled(&panel, &FaceSelectionWidget::faceControlPointsToggled);
        auto *radio = child<QRadioButton>(&panel, "faceRadioButton");
        radio->setChecked(true);
        child<QCheckBox>(&panel, "controlPointsCheckBox")->setChecked(true);
        radio->setChecked(false);
        radio->setChecked(true);
        QCOMPARE(toggled.count(), 3);
        QCOMPARE(toggled.at(0).at(0).toBool(), false);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
        QCOMPARE(toggled.at(2).at(0).toBool(), true);
    }

    void hidingTheDetectionSwitch()
    {
        FaceSelectionWidget panel;
        // isVisible() is used here, so the panel must really be shown; otherwise both boxes would
        // count as hidden.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.hideFdCheckBox();
        QVERIFY(!child<QCheckBox>(&panel, "fdCheckBox")->isVisible());
        QVERIFY(child<QCheckBox>(&panel, "controlPointsCheckBox")->isVisible());
    }

    void theKeyAStoresItsSetting()
    {
        FaceSelectionWidget panel;
        panel.show();
        // Key events need an active window, so the test waits for activation before pressing the
        // key.
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        auto *show = child<QToolButton>(&panel, "showButton");
        QVERIFY(show->isChecked());
        QTest::keyClick(&panel, Qt::Key_A);
        QVERIFY(!show->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("ShowFaceSelectionTool")).toBool(), false);
        // The button is checked when nothing is stored, so an unchecked one in a new panel can
        // only come from the saved value.
        FaceSelectionWidget again;
        QVERIFY(!child<QToolButton>(&again, "showButton")->isChecked());
    }

  private:
    // Made anew in init() and released in cleanup(), so the value stored by the key test does not
    // reach another test. Releasing first matters because reset(new ...) builds the new object
    // before it deletes the old one.
    std::unique_ptr<TemporarySettings> m_settings;
};

// Creates the QApplication that widgets need and runs the slots. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFaceSelectionWidget)
#include "tst_faceselectionwidget.moc"
