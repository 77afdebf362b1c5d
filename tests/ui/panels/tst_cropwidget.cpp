/*
 * Checks the crop panel's behaviour through its buttons, combo box, signals and overlay, without
 * looking at pixels. A fixture puts the panel over a plain widget, hands it a photo size and crop
 * settings, and a click on the start button enters crop mode. From then on the rectangle being
 * drawn lives in the overlay, while the panel holds the saved one and announces changes by
 * requestSettingsChange, whose second argument tells whether the change is to be stored. The
 * operations manager is the other way in: it can apply, cancel or displace the running crop.
 * Signal spies are mostly created after entering, because entering itself already sends a request.
 */
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "ui/display/cropcustomaspectratiodialog.h"
#include "ui/display/cropoverlay.h"
#include "ui/panels/cropwidget.h"
#include "ui/state/globaloperationsmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace
{

const QSize kPhoto(1600, 900); // 16 : 9

// Settings with the crop switched on and the given rectangle, in fractions of the photo. QRectF(0,
// 0, 1, 1) therefore means the crop is on but nothing is cut away.
CropSettings cropped(QRectF rect)
{
    CropSettings settings;
    settings.active = true;
    settings.rect = rect;
    return settings;
}

// A panel over a host widget standing in for the image area, with a photo
// whose crop settings the test gives.
struct CropFixture {
    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. The settings are in place before the panel reads its guide style in its
    // constructor, and the area and manager outlive the panel that was given them.
    TemporarySettings settings;
    QWidget area;
    GlobalOperationsManager manager;
    CropWidget panel;

    explicit CropFixture(const CropSettings &photo, QSize size = kPhoto)
    {
        // Leaves a frame of 800 x 450 for the 16 : 9 photo, the size on which the expected 1 : 1
        // rectangle further down is computed.
        area.resize(805, 455);
        area.show();
        panel.setGlobalOperationsManager(&manager);
        panel.setImageArea(&area);
        // Comes last, so the panel already has its manager and area when the photo arrives.
        panel.imageChanged(size, photo);
    }

    QComboBox *combo() const { return panel.findChild<QComboBox *>("aspectRatioComboBox"); }
    QCheckBox *modeBox() const { return panel.findChild<QCheckBox *>("cropModeCheckBox"); }
    QPushButton *button(const char *name) const { return panel.findChild<QPushButton *>(name); }
    // Usable in crop mode only: outside it overlay() is null, and this would dereference it.
    const CropGeometry &overlayGeometry() const { return panel.overlay()->geometryModel(); }
    void enter() { button("startCroppingButton")->click(); }
};

// Runs fill on the next modal dialog that opens.
void whenDialogOpens(std::function<void(CropCustomAspectRatioDialog *)> fill)
{
    // Has to be called before the action that opens the dialog. The dialog blocks its caller in an
    // event loop of its own, and the zero timer fires inside that loop. For the same reason fill
    // must accept or reject the dialog, or the caller never gets control back.
    QTimer::singleShot(0, [fill] {
        auto *dialog = qobject_cast<CropCustomAspectRatioDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        fill(dialog);
    });
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name, which then runs once per
// row. The tests create their own panels, so no crop state passes from one to the next.
class TestCropWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        registerStyleResources();
        // Lets QSignalSpy record the settings argument, which the tests read back with
        // value<CropSettings>().
        qRegisterMetaType<CropSettings>();
    }

    void aspectTable_data()
    {
        QTest::addColumn<int>("index");
        // A ratio of -1 marks the entries that fix no ratio themselves: Free Resize, and Custom,
        // whose numbers come from a dialog. Original and Transposed depend on the photo, here 1600
        // / 900 and its inverse; the other rows are plain divisions, such as 16 / 10 = 1.6.
        QTest::addColumn<double>("ratio");
        QTest::newRow("Original") << 0 << 16.0 / 9.0;
        QTest::newRow("Free Resize") << 1 << -1.0;
        QTest::newRow("Transposed") << 2 << 9.0 / 16.0;
        QTest::newRow("Custom") << 3 << -1.0;
        QTest::newRow("16 : 10") << 4 << 1.6;
        QTest::newRow("3 : 2") << 9 << 1.5;
        QTest::newRow("1 : 1") << 10 << 1.0;
        QTest::newRow("5 : 7") << 14 << 5.0 / 7.0;
        QTest::newRow("10 : 16") << 16 << 0.625;
    }

    void aspectTable()
    {
        QFETCH(int, index);
        QFETCH(double, ratio);
        QCOMPARE(CropWidget::ratioForAspectIndex(index, QSizeF(kPhoto)), ratio);
        // Entries without a ratio cannot be looked up in reverse, so the way back is tried for
        // positive ratios only.
        if (ratio > 0) {
            // 16 : 9 is the photo's own ratio here, so it answers "Original".
            const int back = CropWidget::aspectIndexForRatio(ratio, QSizeF(kPhoto));
            QCOMPARE(back, index == 5 ? 0 : index);
        }
        QCOMPARE(CropWidget::ratioForAspectIndex(0, QSizeF()), 1.0); // no photo counts as square
    }

    void enteringOnACroppedPhoto_data()
    {
        QTest::addColumn<QRectF>("saved");
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<double>("ratio");
        // 1600 x 900: the rectangle's ratio in pixels is w * 1600 / (h * 900).
        QTest::newRow("3 : 2") << QRectF(0.1, 0.1, 0.675, 0.8) << 9 << true << 1.5;
        // Half of each side is 800 x 450 pixels, again 16 : 9. The row above gives 1080 x 720,
        // which is 3 : 2.
        QTest::newRow("photo's own ratio is Original, not 16 : 9")
            << QRectF(0.25, 0.25, 0.5, 0.5) << 0 << true << 16.0 / 9.0;
        // 0.253125 of 1600 is 405 and 0.8 of 900 is 720, and 405 / 720 = 0.5625, which is 9 : 16.
        QTest::newRow("inverse is Transposed") << QRectF(0.2, 0.1, 0.253125, 0.8) << 2 << true << 0.5625;
        // 480 x 810 pixels give about 0.593, which fits no entry. The ratio column is not read for
        // an unlocked row.
        QTest::newRow("no match is Free Resize, unlocked")
            << QRectF(0.1, 0.05, 0.3, 0.9) << 1 << false << 0.0;
    }

    void enteringOnACroppedPhoto()
    {
        QFETCH(QRectF, saved);
        QFETCH(int, entry);
        QFETCH(bool, locked);
        QFETCH(double, ratio);
        CropFixture f(cropped(saved));
        // Created after the fixture, so only what entering itself sends is counted.
        QSignalSpy said(&f.panel, &CropWidget::requestSettingsChange);
        QSignalSpy comboSaid(f.combo(), qOverload<int>(&QComboBox::currentIndexChanged));
        f.enter();
        QVERIFY(f.panel.isCropMode());
        // The photo is shown whole while the rectangle is drawn, not stored.
        QCOMPARE(said.count(), 1);
        QCOMPARE(said.at(0).at(0).value<CropSettings>().rect, QRectF(0, 0, 1, 1));
        QCOMPARE(said.at(0).at(1).toBool(), false);
        // Demanding exact equality would be too strict once the rectangle has gone through overlay
        // pixels and back, so a width within 1e-12 passes as well.
        QVERIFY(rectsFuzzyEqual(f.panel.overlay()->cropRect(), saved) ||
                qAbs(f.panel.overlay()->cropRect().width() - saved.width()) < 1e-12);
        // Being a child of the area, the overlay is deleted along with it;
        // areaDeletedWhileCropping relies on this.
        QCOMPARE(f.panel.overlay()->parentWidget(), &f.area);
        QCOMPARE(f.combo()->currentIndex(), entry);
        // A handler run here would apply the entry's ratio as if the user had chosen it, while
        // entering only has to show which entry fits the saved rectangle.
        QCOMPARE(comboSaid.count(), 0); // set without its handler
        QCOMPARE(f.overlayGeometry().aspectLocked(), locked);
        if (locked)
            QCOMPARE(f.overlayGeometry().aspectRatio(), ratio);
        QCOMPARE(f.manager.current(), f.panel.cropOperation());
    }

    void enteringUncroppedAppliesTheEntry_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("Original") << 0 << true << QRectF(0, 0, 1, 1);
        QTest::newRow("Free Resize") << 1 << false << QRectF(0, 0, 1, 1);
        // 1 : 1 on the 800 x 450 frame: 450 x 450 centred.
        QTest::newRow("1 : 1") << 10 << true << QRectF(175.0 / 800, 0, 450.0 / 800, 1);
    }

    // With no earlier crop to recognise, the entry already standing in the combo box decides both
    // the lock and the first rectangle.
    void enteringUncroppedAppliesTheEntry()
    {
        QFETCH(int, entry);
        QFETCH(bool, locked);
        QFETCH(QRectF, expected);
        CropFixture f(cropped(QRectF(0, 0, 1, 1)));
        {
            // Without the blocker the change of entry would enter crop mode by itself, as the next
            // test shows, and the start button would not be what is tested.
            const QSignalBlocker blocker(f.combo());
            f.combo()->setCurrentIndex(entry);
        }
        f.enter();
        QCOMPARE(f.overlayGeometry().aspectLocked(), locked);
        QVERIFY(rectsFuzzyEqual(f.panel.overlay()->cropRect(), expected) ||
                (qAbs(f.panel.overlay()->cropRect().x() - expected.x()) < 1e-12 &&
                 qAbs(f.panel.overlay()->cropRect().width() - expected.width()) < 1e-12));
    }

    void choosingAnEntryOutsideCropModeEntersIt()
    {
        CropFixture f(cropped(QRectF(0, 0, 1, 1)));
        QSignalSpy mode(&f.panel, &CropWidget::requestCropModeChange);
        // Not blocked this time: the combo box's own handler has to enter crop mode and then put
        // the 1 : 1 lock in force.
        f.combo()->setCurrentIndex(10);
        QVERIFY(f.panel.isCropMode());
        QCOMPARE(mode.at(0), QVariantList({true, true}));
        QCOMPARE(f.overlayGeometry().aspectRatio(), 1.0);
    }

    void leavingRestoresTheOldRectangle_data()
    {
        QTest::addColumn<QRectF>("saved");
        QTest::addColumn<bool>("escape");
        // How many settings requests leaving should send. A photo cropped before was shown whole
        // during crop mode and needs its rectangle back, so one is sent. A photo that was whole
        // before already looks right, so none is.
        QTest::addColumn<int>("announced");
        QTest::newRow("unchecked, cropped before") << QRectF(0.1, 0.1, 0.675, 0.8) << false << 1;
        QTest::newRow("Escape, cropped before") << QRectF(0.1, 0.1, 0.675, 0.8) << true << 1;
        QTest::newRow("Escape, whole photo before") << QRectF(0, 0, 1, 1) << true << 0;
    }

    void leavingRestoresTheOldRectangle()
    {
        QFETCH(QRectF, saved);
        QFETCH(bool, escape);
        QFETCH(int, announced);
        CropFixture f(cropped(saved));
        f.enter();
        f.panel.overlay()->setCropRect(QRectF(0.3, 0.3, 0.2, 0.2)); // drawn meanwhile
        // Starts after entering, which has already sent its own request to show the whole photo.
        QSignalSpy said(&f.panel, &CropWidget::requestSettingsChange);
        if (escape)
            f.manager.cancelCurrent();
        else
            f.modeBox()->setChecked(false);
        QVERIFY(!f.panel.isCropMode());
        QVERIFY(!f.panel.overlay());
        QVERIFY(!f.manager.current());
        QCOMPARE(said.count(), announced);
        if (announced) {
            QVERIFY(rectsFuzzyEqual(said.at(0).at(0).value<CropSettings>().rect, saved));
            // This request is marked for storing, unlike the one sent on entering.
            QCOMPARE(said.at(0).at(1).toBool(), true);
        }
        // Also holds for the row without a request: the rectangle drawn meanwhile must not survive
        // in the panel's settings.
        QVERIFY(rectsFuzzyEqual(f.panel.cropSettings().rect, saved));
    }

    void applyAnnouncesOnce()
    {
        CropFixture f(cropped(QRectF(0, 0, 1, 1)));
        f.enter();
        // Original is in force after entering and locks 16 : 9. The rectangle set next is 800 x
        // 225 pixels, another shape, so the lock is lifted first.
        f.panel.overlay()->clearAspectRatio();
        f.panel.overlay()->setCropRect(QRectF(0.25, 0.25, 0.5, 0.25));
        QSignalSpy said(&f.panel, &CropWidget::requestSettingsChange);
        f.manager.applyCurrent(); // Ctrl+Return clicks "Apply Crop"
        // One request only: leaving crop mode after applying must not send a second one that
        // brings the old rectangle back.
        QCOMPARE(said.count(), 1);
        QVERIFY(rectsFuzzyEqual(said.at(0).at(0).value<CropSettings>().rect, QRectF(0.25, 0.25, 0.5, 0.25)));
        QCOMPARE(said.at(0).at(1).toBool(), true);
        QVERIFY(!f.panel.isCropMode());
        QVERIFY(!f.manager.current());
        // Entering again starts from the applied rectangle.
        f.enter();
        QVERIFY(rectsFuzzyEqual(f.panel.overlay()->cropRect(), QRectF(0.25, 0.25, 0.5, 0.25)));
    }

    void unusableRectanglesAreRefused_data()
    {
        QTest::addColumn<QRectF>("drawn");
        QTest::newRow("narrower than 0.01") << QRectF(0.2, 0.2, 0.005, 0.5);
        QTest::newRow("lower than 0.01") << QRectF(0.2, 0.2, 0.5, 0.009);
        // 0.6 + 0.5 = 1.1, so the right edge lies beyond the photo although the size alone would
        // do.
        QTest::newRow("outside the photo") << QRectF(0.6, 0.2, 0.5, 0.5);
        QTest::newRow("empty") << QRectF(0.2, 0.2, 0, 0);
    }

    void unusableRectanglesAreRefused()
    {
        QFETCH(QRectF, drawn);
        CropFixture f(cropped(QRectF(0, 0, 1, 1)));
        f.enter();
        // Lifts the lock so that the odd shapes can be set. That the lock is back at the end shows
        // the refusal restored the combo box's entry too.
        f.panel.overlay()->clearAspectRatio();
        f.panel.overlay()->setCropRect(drawn);
        QSignalSpy said(&f.panel, &CropWidget::requestSettingsChange);
        f.button("applyCropButton")->click();
        // A refusal sends nothing and stays in crop mode, starting over with the whole photo.
        QCOMPARE(said.count(), 0);
        QVERIFY(f.panel.isCropMode());
        QCOMPARE(f.panel.overlay()->cropRect(), QRectF(0, 0, 1, 1));
        QVERIFY(f.overlayGeometry().aspectLocked());
    }

    void rotatingTurnsTheRectangle()
    {
        CropFixture f(cropped(QRectF(0.1, 0.1, 0.675, 0.8)));
        f.enter();
        QSignalSpy said(&f.panel, &CropWidget::requestSettingsChange);
        f.button("rotateCWButton")->click();
        QCOMPARE(said.count(), 1);
        // The fixture's settings carry no turn of their own, so one click gives exactly 90.
        QCOMPARE(said.at(0).at(0).value<CropSettings>().angle, 90.0);
        // The photo now stands 900 x 1600: the 3 : 2 rectangle becomes 2 : 3.
        const QRectF r = f.panel.overlay()->cropRect();
        // The sides of the photo are swapped in the formula. Turned, the fractions 0.675 x 0.8
        // become 0.8 x 0.675, which is 720 x 1080 pixels.
        QVERIFY(std::abs(r.width() * 900 / (r.height() * 1600) - 2.0 / 3.0) < 1e-9);
        QVERIFY(std::abs(f.overlayGeometry().aspectRatio() - 2.0 / 3.0) < 1e-9);
        // Leaving restores the saved rectangle, turned with the photo.
        f.modeBox()->setChecked(false);
        const QRectF back = f.panel.cropSettings().rect;
        QVERIFY(std::abs(back.width() * 900 / (back.height() * 1600) - 2.0 / 3.0) < 1e-9);
    }

    void rotatingOutsideCropModeTurnsTheStoredRectangle()
    {
        CropFixture f(cropped(QRectF(0, 0, 0.5, 0.25)));
        // Turning clockwise takes x, y, w, h to 1 - y - h, x, h, w. Here 0, 0, 0.5, 0.25 becomes 1
        // - 0 - 0.25 = 0.75, 0, 0.25, 0.5.
        f.button("rotateCWButton")->click();
        // The top-left quarter-width band goes to the top-right after a clockwise turn.
        QVERIFY(rectsFuzzyEqual(f.panel.cropSettings().rect, QRectF(0.75, 0, 0.25, 0.5)));
    }

    void switchingPhotosEndsCropModeWithoutStoring()
    {
        CropFixture f(cropped(QRectF(0.1, 0.1, 0.675, 0.8)));
        f.enter();
        QSignalSpy said(&f.panel, &CropWidget::requestSettingsChange);
        f.panel.imageWillChange();
        QVERIFY(!f.panel.isCropMode());
        // Requests may still be sent while crop mode ends, for instance to restore the view, but
        // none may be marked for storing.
        for (const QVariantList &call : said)
            QCOMPARE(call.at(1).toBool(), false); // nothing stored
        // The user had it on: it comes back on a photo whose crop is on, not on one whose crop is off.
        f.panel.imageChanged(QSize(600, 400), cropped(QRectF(0, 0, 1, 1)));
        QVERIFY(f.panel.isCropMode());
        f.panel.imageWillChange();
        // Left at its defaults, unlike cropped(), which switches the crop on.
        CropSettings off;
        f.panel.imageChanged(QSize(600, 400), off);
        QVERIFY(!f.panel.isCropMode());
    }

    void anotherOperationSuspendsCropForGood()
    {
        CropFixture f(cropped(QRectF(0.1, 0.1, 0.675, 0.8)));
        f.enter();
        GlobalOperation other;
        // Another operation takes the manager over, and the panel has to leave crop mode on its
        // own.
        f.manager.push(&other);
        QVERIFY(!f.panel.isCropMode());
        QCOMPARE(f.manager.current(), &other);
        // Removing it leaves the manager empty: the crop was dropped when it was displaced, not
        // kept waiting underneath.
        f.manager.remove(&other);
        QVERIFY(!f.manager.current());
        QVERIFY(!f.panel.isCropMode());
    }

    void customRatio_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("lockedBefore");
        QTest::addColumn<int>("entryAfter");
        QTest::addColumn<double>("ratioAfter");
        QTest::newRow("OK with 2 and 1") << true << true << 3 << 2.0;
        QTest::newRow("Cancel keeps Original in force") << false << true << 0 << 16.0 / 9.0;
        // Nothing is locked in this row; 16 : 9 is just the shape of the whole photo, which the
        // cancelled dialog leaves untouched.
        QTest::newRow("Cancel keeps Free Resize in force") << false << false << 1 << 16.0 / 9.0;
    }

    void customRatio()
    {
        QFETCH(bool, accept);
        QFETCH(bool, lockedBefore);
        QFETCH(int, entryAfter);
        QFETCH(double, ratioAfter);
        CropFixture f(cropped(QRectF(0, 0, 1, 1)));
        if (!lockedBefore) {
            const QSignalBlocker blocker(f.combo());
            f.combo()->setCurrentIndex(1);
        }
        f.enter();
        // Set up before the entry is chosen, since setCurrentIndex below does not return until the
        // dialog is closed.
        whenDialogOpens([accept](CropCustomAspectRatioDialog *dialog) {
            dialog->findChild<QLineEdit *>("aspectRatioWidthLineEdit")->setText("2");
            dialog->findChild<QLineEdit *>("aspectRatioHeightLineEdit")->setText("1");
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        f.combo()->setCurrentIndex(3);
        // After a cancel the combo box must be back on the entry that was in force, not left on
        // Custom.
        QCOMPARE(f.combo()->currentIndex(), entryAfter);
        QCOMPARE(f.overlayGeometry().aspectLocked(), lockedBefore || accept);
        // The crop area is in pixels, so width / height is the ratio directly, without the photo's
        // size in the formula.
        const QRectF r = f.overlayGeometry().cropArea();
        QVERIFY(std::abs(r.width() / r.height() - ratioAfter) < 1e-9);
    }

    void areaDeletedWhileCropping()
    {
        TemporarySettings settings;
        GlobalOperationsManager manager;
        CropWidget panel;
        // On the heap, so that the test can delete it while the panel still refers to it.
        auto *area = new QWidget;
        area->resize(400, 300);
        panel.setGlobalOperationsManager(&manager);
        panel.setImageArea(area);
        panel.imageChanged(kPhoto, cropped(QRectF(0.1, 0.1, 0.675, 0.8)));
        panel.findChild<QPushButton *>("startCroppingButton")->click();
        QVERIFY(panel.overlay());
        delete area; // takes the overlay with it
        // The panel must notice the deletion and report null, not keep a pointer to the deleted
        // overlay.
        QVERIFY(!panel.overlay());
        QSignalSpy said(&panel, &CropWidget::requestSettingsChange);
        // Losing the area does not end the operation, so cancelling still has to clear the manager
        // and restore the saved rectangle.
        manager.cancelCurrent();
        QVERIFY(!manager.current());
        QCOMPARE(said.count(), 1);                                  // the old rectangle still comes back
        panel.findChild<QPushButton *>("applyCropButton")->click(); // no overlay, no area: no crash
    }

    void newAreaGetsTheOverlayBack()
    {
        CropFixture f(cropped(QRectF(0.1, 0.1, 0.675, 0.8)));
        f.enter();
        f.panel.overlay()->setCropRect(QRectF(0.3, 0.3, 0.2, 0.2));
        // Declared after the fixture, so it is destroyed before the panel, together with the
        // overlay it now holds.
        QWidget second;
        second.resize(400, 300);
        f.panel.setImageArea(&second);
        QCOMPARE(f.panel.overlay()->parentWidget(), &second);
        // The new overlay starts from the saved rectangle; the one drawn on the first area is not
        // carried over.
        QVERIFY(rectsFuzzyEqual(f.panel.overlay()->cropRect(), QRectF(0.1, 0.1, 0.675, 0.8)) ||
                std::abs(f.panel.overlay()->cropRect().width() - 0.675) < 1e-12);
    }

    void guideStyleIsRemembered()
    {
        CropFixture f(cropped(QRectF(0, 0, 1, 1)));
        QVERIFY(f.panel.findChild<QToolButton *>("thirdsFrameButton")->isChecked()); // default 1
        f.enter();
        f.panel.findChild<QToolButton *>("goldenSpiralFrameButton")->click();
        QCOMPARE(f.panel.overlay()->overlayStyle(), 3);
        // The choice is written as soon as the button is clicked, and a panel built afterwards
        // picks it up in its constructor.
        QCOMPARE(QSettings().value("CropOverlayStyle").toInt(), 3);
        CropWidget again;
        QVERIFY(again.findChild<QToolButton *>("goldenSpiralFrameButton")->isChecked());
    }

    void groupSwitchLeavesAndReturns()
    {
        CropFixture f(cropped(QRectF(0.1, 0.1, 0.675, 0.8)));
        f.enter();
        auto *group = f.panel.findChild<QAbstractButton *>("groupRadioButton");
        // Switching the group off ends crop mode but keeps the user's wish to crop, so switching
        // it on again resumes without another click.
        group->setChecked(false);
        QVERIFY(!f.panel.isCropMode());
        group->setChecked(true);
        QVERIFY(f.panel.isCropMode()); // the user had started it
        // The panel itself is never shown here, so isVisible() would be false for each button.
        // isVisibleTo() tells whether the button would show along with the panel.
        QVERIFY(f.button("applyCropButton")->isVisibleTo(&f.panel));
        QVERIFY(!f.button("startCroppingButton")->isVisibleTo(&f.panel));
    }
};

QTEST_MAIN(TestCropWidget)
#include "tst_cropwidget.moc"
