// Edits of the current photo through the main window, offscreen with the fake
// platform: which panel hands which part of the stack, with which push option;
// presets chosen in the browsers; the quick-correct nudges; paste; crop edits
// that must not leave an undo step; the V3 switch re-applying the photo.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "model/document/basecommand.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "tasks/imageloader.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/panels/cropwidget.h"
#include "ui/panels/finishingtoolswidget.h"
#include "ui/panels/graduatedfilterwidget.h"
#include "ui/panels/lookswidget.h"
#include "ui/panels/strengthwidget.h"
#include "ui/panels/tonewidget.h"
#include "ui/presets/presetcarousel.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetwidget.h"
#include "ui_mainwindow.h"

#include <QSlider>
#include <QThreadPool>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>

namespace
{

// A pool task can end by queuing a signal to this thread, and the slot that takes it may start
// another task. So waiting for the pool and running the event loop alternate, and ten rounds let
// such a chain run out. One wait alone would miss work started by the other half.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        // A timeout of -1 waits without limit, so a pool task that never ends hangs the test here.
        QThreadPool::globalInstance()->waitForDone(-1);
        QTest::qWait(10);
    }
}

// The undo steps a photo gained since the log began: their command names and
// push options (a merged drag stays one step).
struct CommandLog {
    // Borrowed from the photo, so the log must not be used after the photo is gone.
    QUndoStack *stack;
    // Number of commands present when the log began. Whatever sits at this index or above was
    // pushed later; a command merged into an older one adds no index and does not show up in the
    // lists.
    int start;
    explicit CommandLog(VekImage *image) : stack(image->undoStack()), start(image->undoStack()->count()) {}
    QStringList names() const
    {
        QStringList out;
        for (int i = start; i < stack->count(); ++i) {
            const auto *c = dynamic_cast<const BaseCommand<VekImageState> *>(stack->command(i));
            // A command of another type gives an empty name instead of being skipped, so the
            // length of the list still equals the number of new steps and an unexpected step makes
            // the comparison fail.
            out << (c ? c->name() : QString());
        }
        return out;
    }
    QList<int> options() const
    {
        QList<int> out;
        for (int i = start; i < stack->count(); ++i) {
            const auto *c = dynamic_cast<const BaseCommand<VekImageState> *>(stack->command(i));
            // A command of another type gives -1 here and keeps its place, so entry i of this list
            // and entry i of names() describe the same step.
            out << (c ? int(c->option()) : -1);
        }
        return out;
    }
};

} // namespace

// Each test opens its own window and closes it at the end, while the fake hub and the photo files
// are made once and shared. Counts taken from the hub therefore include calls of earlier tests and
// mean something only as differences.
class TestMainWindowEdits : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    // Handed by address to each window, so it has to outlive them; as a member it does.
    QVEKParams m_defaults{4};
    QTemporaryDir m_folder;
    QStringList m_paths;

    // A window with the photos open and the first current and attached.
    std::unique_ptr<MainWindow> openWindow()
    {
        auto window = std::make_unique<MainWindow>(nullptr, &m_defaults, ordinaryOptions());
        window->openFiles(m_paths, true);
        // The QTRY macro leaves its function with a plain return, which does not compile in a
        // function that returns a pointer. The lambda returns void and takes that return. On a
        // timeout the test is marked as failed, but the window still comes back to the caller.
        [&] {
            // The current photo may still be null while files are opening, so that is tested
            // before its status is read.
            QTRY_VERIFY_WITH_TIMEOUT(window->currentImage() &&
                                         window->currentImage()->loadStatus() == VekImage::CorrectionsStarted,
                                     20000);
        }();
        // Lets work set off by loading arrive before the caller starts a log or reads the photo.
        settle();
        return window;
    }

    // The order matters: photos are unloaded first, then work still under way may finish and
    // deliver its signals while the window exists, and the window is destroyed last. The caller's
    // pointer is null afterwards.
    void closeWindow(std::unique_ptr<MainWindow> &window)
    {
        window->unloadAllImages();
        settle();
        window.reset();
    }

    // Layer 0 of the current photo with one change, made current without a step.
    static void setBase(MainWindow &window, const std::function<void(VEKParams &)> &change)
    {
        SharedVekImage photo = window.currentImage();
        // A copy, so the change reaches the photo through setCorrectionParams and not by writing
        // into the preset's own block.
        VEKParams block = *photo->preset()->layerParams(0);
        change(block);
        photo->setCorrectionParams(block, QString(), PushNoRecord);
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
        // Makes the type known to Qt's meta-object system, so that it can travel in queued signals
        // and variants.
        qRegisterMetaType<PushOption>();
        m_paths = makePhotos(m_folder.path(), 3);
    }

    // Runs before each data row as well. Without it, a setting stored by one test, such as
    // DisableV3Adjustments, would be there when the next window starts.
    void init() { QSettings().clear(); }

    // "moving" is the argument of the panel's changed signal: true while a control is dragged,
    // false on release. "option" is the push option the resulting step must carry, merging for the
    // first and recording for the second.
    void panelEditsHandTheirPartOfTheStack_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<int>("option");
        QTest::newRow("tone drag") << "toneWidget" << true << int(PushMerge);
        QTest::newRow("tone release") << "toneWidget" << false << int(PushRecord);
        QTest::newRow("graduated filter") << "graduatedFilterWidget" << false << int(PushRecord);
        QTest::newRow("finishing") << "finishingToolsWidget" << true << int(PushMerge);
    }

    // The panel is shown a stack that differs from the photo's in layer 0's
    // contrast, in the layers' switch and in the finishing layer's mask; what
    // reaches the photo tells which part of the stack the window handed on:
    // the base block only, or the whole stack with its masks.
    void panelEditsHandTheirPartOfTheStack()
    {
        QFETCH(QString, panel);
        QFETCH(bool, moving);
        QFETCH(int, option);
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        // Copied by value, because the edit below changes the photo's stack and the old values are
        // still needed for comparison.
        const QVEKParams before = *photo->preset()->params();
        // The shown stack turns the layers on, so the photo's must be off for the switch to tell
        // whether it was handed over.
        QVERIFY(!before.layersEnabled());
        QVEKParams shown(4);
        shown = before;
        // Picks a contrast that is sure to differ: 0.3 normally, or 0.4 if the photo already has
        // 0.3.
        shown.layerParams(0).contrast = qFuzzyCompare(before.layerParams(0).contrast, 0.3f) ? 0.4f : 0.3f;
        shown.setLayersEnabled(true);
        shown.layerParams(3).bGroupFinishing = true;
        shown.layerMask(3).type = MASK_ALL;
        shown.layerMask(3).transparency = 0.5f;
        QWidget *widget = window->form()->rightToolbarScrollAreaContents->findChild<QWidget *>(panel);
        // Null both when no widget has that name and when the widget does not offer this
        // interface; the check below catches either.
        auto *fill = qobject_cast<VEKParamsFill *>(widget);
        QVERIFY(fill);
        // The panel is filled before the log starts, so a step caused by the filling itself would
        // not be counted.
        fill->setParams(&shown);
        CommandLog log(photo.data());
        // Emits the signal by name, since the panel is known here just as a QWidget. Sender and
        // receiver share a thread, so the step is on the stack when the call returns and no
        // waiting is needed.
        QMetaObject::invokeMethod(widget, "changed", Q_ARG(bool, moving));
        QCOMPARE(log.names(), QStringList{QStringLiteral("settings")});
        QCOMPARE(log.options(), QList<int>{option});
        const QVEKParams &after = *photo->preset()->params();
        // Layer 0's contrast and the layers' switch tell the cases apart. The tone panel moves the
        // contrast and leaves the switch off.
        if (panel == QLatin1String("toneWidget")) {
            QCOMPARE(after.layerParams(0).contrast, shown.layerParams(0).contrast);
            QVERIFY(!after.layersEnabled());
        } else if (panel == QLatin1String("graduatedFilterWidget")) {
            // Here it is the reverse: the switch arrives, while the differing contrast of layer 0
            // is held back.
            QVERIFY(after.layersEnabled());
            QCOMPARE(after.layerParams(0).contrast, before.layerParams(0).contrast);
        } else {
            // The mask of layer 3 comes through, and layer 0 again keeps the photo's contrast.
            QCOMPARE(after.layerMask(3).transparency, 0.5f);
            QCOMPARE(after.layerParams(0).contrast, before.layerParams(0).contrast);
        }
        closeWindow(window);
    }

    void presetsChosenInTheBrowsersBecomeThePhotos_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("command");
        QTest::newRow("carousel") << "presetCarousel"
                                  << "carousel";
        QTest::newRow("preset browser") << "presetWidget"
                                        << "presetWidget";
    }

    void presetsChosenInTheBrowsersBecomeThePhotos()
    {
        QFETCH(QString, browser);
        QFETCH(QString, command);
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        QSharedPointer<Preset> chosen;
        // Takes the first preset with a name other than the current one. The checks below go by
        // name, so one with the same name could not show that anything changed.
        for (PresetGroup *group : window->presetManager()->presetGroups())
            for (const QSharedPointer<Preset> &p : group->presets())
                if (!chosen && p->name() != photo->preset()->name())
                    chosen = p;
        QVERIFY(chosen);
        CommandLog log(photo.data());
        QObject *sender = window->findChild<QObject *>(browser);
        // The two browsers are of different classes, so the signal is called by name. invokeMethod
        // returns false if the name or argument type does not match, which keeps a renamed signal
        // from passing unnoticed.
        QVERIFY(QMetaObject::invokeMethod(sender, "requestActivatePreset",
                                          Q_ARG(QSharedPointer<Preset>, chosen)));
        QCOMPARE(log.names(), QStringList{command});
        QCOMPARE(photo->preset()->name(), chosen->name());
        // The whole count, not a difference: opening the photo must have left no step of its own.
        QCOMPARE(photo->undoStack()->count(), 1);
        // Undo goes through the group, so this also needs the current photo's stack to be the
        // group's active one.
        window->undoGroup()->undo();
        QVERIFY(photo->preset()->name() != chosen->name());
        closeWindow(window);
    }

    // Actions 2, 3 and 4 are red, green and blue. The left button raises and the right lowers, by
    // 5 or with Shift by 1; Alt with the left button jumps to -255, and Ctrl takes 40 back to 0.
    // The middle button must change nothing.
    void quickCorrectClicksNudgeWithinTheirLimits_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        const int left = Qt::LeftButton;
        const int right = Qt::RightButton;
        // Red +5 ten times from 250 stops at 255; -5 from -253 stops at -255.
        QTest::newRow("red +5 x10") << 2 << left << 0 << 10 << 250 << 255;
        QTest::newRow("red -5") << 2 << right << 0 << 1 << -253 << -255;
        QTest::newRow("green shift +1") << 3 << left << int(Qt::ShiftModifier) << 1 << 7 << 8;
        QTest::newRow("blue alt minimum") << 4 << left << int(Qt::AltModifier) << 1 << 9 << -255;
        // Shift wins over Alt.
        QTest::newRow("blue shift+alt -1")
            << 4 << right << int(Qt::ShiftModifier | Qt::AltModifier) << 1 << 9 << 8;
        QTest::newRow("red ctrl default") << 2 << right << int(Qt::ControlModifier) << 1 << 40 << 0;
        QTest::newRow("middle button") << 2 << int(Qt::MiddleButton) << 0 << 1 << 40 << 40;
    }

    void quickCorrectClicksNudgeWithinTheirLimits()
    {
        QFETCH(int, action);
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        QFETCH(int, start);
        QFETCH(int, expected);
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        // One member pointer serves both to set the start value and to read the result, so a row
        // cannot write one channel and check another.
        int VEKParams::*field = action == 2   ? &VEKParams::iDeltaR
                                : action == 3 ? &VEKParams::iDeltaG
                                              : &VEKParams::iDeltaB;
        setBase(*window, [&](VEKParams &b) { b.*field = start; });
        for (int i = 0; i < clicks; ++i)
            emit window->form()->pageGridView->quickCorrectChanged(
                QuickCorrectAction(action), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(photo->preset()->layerParams(0)->*field, expected);
        // The group must be switched on by a real change. The middle-button row, which expects its
        // start value back, makes no demand on the flag.
        if (expected != start)
            QVERIFY(photo->preset()->layerParams(0)->bGroupQuickCorrect);
        closeWindow(window);
    }

    // Strength runs from 0 to 150. 148 + 5 = 153 stops at 150. 3 - 5 = -2 goes below zero, so
    // strength becomes 0, exposure is switched off and the remaining -2 moves to the finishing
    // exposure.
    void exposureNudgesCrossTheNeutralPoint_data()
    {
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("newStrength");
        QTest::addColumn<bool>("exposureOn");
        QTest::addColumn<int>("finishExposure");
        QTest::newRow("+5 from 148") << 148 << int(Qt::LeftButton) << 150 << true << 0;
        QTest::newRow("-5 from 3") << 3 << int(Qt::RightButton) << 0 << false << -2;
    }

    void exposureNudgesCrossTheNeutralPoint()
    {
        QFETCH(int, strength);
        QFETCH(int, button);
        QFETCH(int, newStrength);
        QFETCH(bool, exposureOn);
        QFETCH(int, finishExposure);
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        // Sets the fields the nudge touches, so the outcome does not depend on the preset the
        // photo opened with.
        setBase(*window, [&](VEKParams &b) {
            b.ASSOn = false;
            b.strength = strength;
            b.exposureOn = true;
            b.bFinishExposure = false;
            b.bGroupFinishing = false;
            b.iFinishExposure = 0;
        });
        CommandLog log(photo.data());
        emit window->form()->pageGridView->quickCorrectChanged(QuickCorrectExposure, Qt::MouseButton(button),
                                                               Qt::NoModifier);
        const VEKParams &after = *photo->preset()->layerParams(0);
        QCOMPARE(log.names(), QStringList{QStringLiteral("exposure")});
        QCOMPARE(after.strength, newStrength);
        QCOMPARE(after.exposureOn, exposureOn);
        QCOMPARE(after.iFinishExposure, finishExposure);
        // Exposure and finishing exposure take turns: both finishing flags must be the opposite of
        // exposureOn.
        QCOMPARE(after.bFinishExposure, !exposureOn);
        QCOMPARE(after.bGroupFinishing, !exposureOn);
        QVERIFY(!after.ASSOn);
        closeWindow(window);
    }

    void exposureDefaultNeedsALatestPersistentPreset()
    {
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        // The photo has announced no latest persistent preset: Ctrl-click does nothing.
        CommandLog log(photo.data());
        emit window->form()->pageGridView->quickCorrectChanged(QuickCorrectExposure, Qt::LeftButton,
                                                               Qt::ControlModifier);
        QVERIFY(log.names().isEmpty());
        closeWindow(window);
    }

    void pasteGivesANamedPresetOrTheWholeStack()
    {
        auto window = openWindow();
        Ui::MainWindow *ui = window->form();
        QVERIFY(!ui->actionPasteSettings->isEnabled());
        SharedVekImage first = window->currentImage();
        const QString presetName = first->preset()->name();
        ui->actionCopySettings->trigger();
        QVERIFY(ui->actionPasteSettings->isEnabled());

        // The second photo gets other settings first, then the copied ones.
        window->openFileManager()->setCurrentFileIndex(1);
        // While the photos change over, the current one may be null, which also differs from the
        // first; the second condition rules that out.
        QTRY_VERIFY_WITH_TIMEOUT(window->currentImage() != first && window->currentImage() &&
                                     window->currentImage()->loadStatus() == VekImage::CorrectionsStarted,
                                 20000);
        SharedVekImage second = window->currentImage();
        // 77 marks the second photo, so that finding the first photo's value there after the paste
        // shows the copied settings arrived.
        setBase(*window, [](VEKParams &b) { b.iDeltaG = 77; });
        CommandLog log(second.data());
        ui->actionPasteSettings->trigger();
        QCOMPARE(log.names(), QStringList{QStringLiteral("setCurrentParams")});
        QCOMPARE(second->preset()->name(), presetName);
        QCOMPARE(second->preset()->layerParams(0)->iDeltaG, first->preset()->layerParams(0)->iDeltaG);

        // Settings of no preset: the whole stack, layers and their switch.
        setBase(*window, [](VEKParams &b) { b.iDeltaG = 77; });
        // Builds a stack that holds the marker 77 and has its layers switched on, and gives it to
        // the second photo without an undo step, so that the next copy takes both.
        QVEKParams mixed(4);
        mixed = *second->preset()->params();
        mixed.setLayersEnabled(true);
        second->setCorrectionParamsGF(mixed, QString(), PushNoRecord);
        ui->actionCopySettings->trigger();
        window->openFileManager()->setCurrentFileIndex(0);
        QTRY_VERIFY_WITH_TIMEOUT(
            window->currentImage() == first && first->loadStatus() == VekImage::CorrectionsStarted, 20000);
        settle();
        ui->actionPasteSettings->trigger();
        QCOMPARE(first->preset()->layerParams(0)->iDeltaG, 77);
        QVERIFY(first->preset()->params()->layersEnabled());
        closeWindow(window);
    }

    // The LOOKs strength moved in the panel is what the floating window's LOOKs
    // slider shows, and the photo records it.
    void floatingLooksSliderFollowsThePanel()
    {
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        auto *slider =
            window->form()->looksWidget->findChild<QSlider *>(QStringLiteral("lookStrengthSliderOut"));
        auto *floating = window->findChild<FloatingWidget *>()->findChild<StrengthWidget *>(
            QStringLiteral("looksStrength"));
        QVERIFY(slider && floating);
        // Differs from the value shown now, so the comparisons below cannot pass before the slider
        // has moved.
        const int target = floating->value() == 37 ? 38 : 37;
        // A release on the slider turns the LOOKs group and the panel's look on.
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(2, slider->height() / 2));
        // A disabled widget ignores keys, so the presses must wait until the click has taken
        // effect.
        QTRY_VERIFY(slider->isEnabled());
        // Home goes to the minimum and each Right adds one step, so with a minimum of 0 and a
        // target of 37, 37 presses land on it exactly.
        QTest::keyClick(slider, Qt::Key_Home);
        for (int i = slider->minimum(); i < target; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        QTRY_COMPARE(window->form()->looksWidget->strength(), target);
        QTRY_COMPARE(floating->value(), target);
        QTRY_COMPARE(photo->preset()->layerParams(0)->iOutLUTstrength, target);
        closeWindow(window);
    }

    void cropEditsRecordOnlyTheUsersChanges_data()
    {
        QTest::addColumn<bool>("userTriggered");
        QTest::addColumn<bool>("sameCrop");
        QTest::addColumn<int>("steps");
        QTest::newRow("user's new crop") << true << false << 1;
        QTest::newRow("panel's own change") << false << false << 0;
        QTest::newRow("user's equal crop") << true << true << 0;
    }

    void cropEditsRecordOnlyTheUsersChanges()
    {
        QFETCH(bool, userTriggered);
        QFETCH(bool, sameCrop);
        QFETCH(int, steps);
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        CropSettings crop = photo->cropSettings();
        if (!sameCrop) {
            crop.active = true;
            crop.rect = QRectF(0.1, 0.1, 0.5, 0.5);
        }
        const int before = photo->undoStack()->count();
        emit window->form()->cropWidget->requestSettingsChange(crop, userTriggered);
        // A difference of counts. An equal crop leaves no step even when the user asked for it.
        QCOMPARE(photo->undoStack()->count() - before, steps);
        // The panel's own change must not only go unrecorded but leave the photo's crop as it was:
        // with both flags false, the photo has to differ from the crop that was sent.
        QCOMPARE(photo->cropSettings() == crop, sameCrop || userTriggered);
        closeWindow(window);
    }

    void disablingNewAdjustmentsReappliesBothResolutions()
    {
        auto window = openWindow();
        SharedVekImage photo = window->currentImage();
        // Preview renders run as Process calls, full-size ones asynchronously.
        auto renders = [this](bool fullSize) {
            if (fullSize)
                return m_hub->count(FakeOp::ProcessAsync);
            int n = 0;
            for (const FakeCall &call : m_hub->calls(FakeOp::Process))
                n += call.fullSize ? 0 : 1;
            return n;
        };
        // The photo is wanted at full size (as for a zoom to 100 %).
        photo->setShouldComputeFullRes(true);
        QTRY_VERIFY_WITH_TIMEOUT(photo->availableImages().testFlag(VekImage::CorrectedFullRes), 20000);
        // Renders still running must end before the counts are taken, or a late one would pass for
        // the re-applying checked below.
        settle();
        const int low = renders(false);
        const int full = renders(true);
        // setChecked emits toggled but not clicked, so this works through a connection to the
        // toggled signal.
        window->form()->uniqueV3Button->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(renders(false) > low, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(renders(true) > full, 20000);
        QVERIFY(window->v3AdjustmentsDisabled());
        QCOMPARE(QSettings().value(QStringLiteral("DisableV3Adjustments")).toBool(), true);
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowEdits)
#include "tst_mainwindowedits.moc"
