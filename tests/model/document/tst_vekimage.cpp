/*
 * Checks how a VekImage handles edits: a changed value replaces the whole state object, leaves the
 * replaced one as it was, and is announced through requestStateChange with bits for what differs.
 * The editing cases start from a Photo, attach a QSignalSpy, apply one or more edits, then compare
 * state, signals and undo count. The undo clock reads m_now, so a test moves time forward by hand.
 * Later cases feed pictures through a FakeDocumentPlatform and look up thumbnails in QPixmapCache,
 * which is global and so has to be cleared between tests.
 */
#include "fakedocumentplatform.h"

#include "model/document/imagemodel.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/undoclock.h"
#include "model/document/vekdetector.h"
#include "model/document/vekimage.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"

#include <QPixmapCache>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <functional>

// Lets a QTest data column hold the callable. The macro specialises a template in the global
// namespace, so it has to stay outside the anonymous namespace below. Edit is an alias of this
// same type and needs no declaration of its own.
Q_DECLARE_METATYPE(std::function<void(VekImage &)>)

namespace
{

using Edit = std::function<void(VekImage &)>;

// The result belongs to no group until PresetGroup::addPreset() takes it, and that decides how
// setPreset() treats it. A strength of 60 gives a contrast of 0.6, the value sliderDragIsOneStep()
// expects to get back after its last undo.
QSharedPointer<Preset> makePreset(const QString &name, int strength)
{
    auto preset = QSharedPointer<Preset>::create();
    preset->names[QStringLiteral("en")] = name;
    preset->layerParams(0)->strength = strength;
    // The strength counts only while automatic strength selection is off; the
    // contrast always tells two presets apart.
    preset->layerParams(0)->contrast = strength / 100.0f;
    return preset;
}

// A photo as the open-file manager leaves it: its first preset set without an
// undo step, so the uber block is seeded.
struct Photo {
    // Declared first and therefore destroyed last: the image and the two preset handles go before
    // the group they are tied to.
    PresetGroup group{QStringLiteral("Lumetta Ondrima")};
    QSharedPointer<Preset> first = makePreset("Aurelle", 60);
    QSharedPointer<Preset> second = makePreset("Vivid", 80);
    VekImage image{QStringLiteral("/photos/one.jpg")};

    Photo()
    {
        // The group is read-only before the presets go in, and the tests still count on
        // addPreset() linking them, since they check hasGroup() on the image's preset.
        group.setReadOnly(true);
        group.addPreset(first);
        group.addPreset(second);
        // PushNoRecord keeps the undo stack at 0, so the counts in the tests cover their own edits
        // alone. A spy attached after construction does not see this change either.
        image.setPreset(first, QString(), PushNoRecord);
    }
};

int stateSignals(const QSignalSpy &spy)
{
    return spy.count();
}

// Reads the second argument of the latest requestStateChange; the first is the new state. At least
// one signal must have arrived, because last() may not be called on an empty list, so check the
// count first.
VekImage::StateProperties lastProps(const QSignalSpy &spy)
{
    return spy.last().at(1).value<VekImage::StateProperties>();
}

} // namespace

class TestVekImage : public QObject
{
    Q_OBJECT

  private slots:
    // Runs before each test function and before each row of a data-driven one, so neither the
    // clock nor cached pixmaps carry over.
    void init()
    {
        m_now = 5000000;
        // The lambda captures this and not the number, so a later m_now += 300 in a test is what
        // the clock reports next.
        UndoClock::setSource([this] { return m_now; });
        // The rows of thumbnailSizes() share one path as cache key. Without the clearing, a row
        // could find the pixmap of the row before it and pass without having made one.
        QPixmapCache::clear();
    }
    // Replaces the lambda that holds this with an empty function, so the static clock keeps no
    // pointer to the test object after a test.
    void cleanup() { UndoClock::setSource({}); }

    // Builds the image directly and not through Photo, because Photo has already set a preset and
    // the values wanted here are those of the bare constructor.
    void newPhotoHasDefaults()
    {
        VekImage image("/photos/new.jpg");
        QCOMPARE(image.index(), -1);
        QCOMPARE(image.loadStatus(), VekImage::NotLoaded);
        QCOMPARE(image.visibilityStatus(), VekImage::NotOnPage);
        QCOMPARE(image.undoStack()->undoLimit(), 99);
        QVERIFY(image.rawParams());
        VEKRAWParams defaults;
        setDefaultRawParams(defaults);
        QVERIFY(rawParamsEqual(*image.rawParams(), defaults));
        // The comparison above takes its expected record from setDefaultRawParams(), so it would
        // still hold if that default changed. This line pins one number independently.
        QCOMPARE(image.rawParams()->temperature, 6500);
        QCOMPARE(image.uberParams()->uber, 100);
        QCOMPARE(image.uberParams()->uberOffset, 0);
    }

    // The props column holds the exact bit mask to be announced, not a minimum. keepsGroup tells
    // whether the preset is still linked to its group afterwards; of these edits only the crop
    // leaves that link alone.
    void editReplacesStateWhole_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("props");
        QTest::addColumn<bool>("keepsGroup");

        QTest::newRow("crop") << Edit([](VekImage &i) {
            CropSettings crop;
            crop.active = true;
            crop.rect = QRectF(0.1, 0.1, 0.5, 0.5);
            i.setCropSettings(crop);
        }) << "crop" << int(VekImage::CROP)
                              << true;
        // Contrast goes from 0.6 to 0.2 in layer 0. The uber block holds a copy of layer 0's
        // parameters, so the change shows up there as well and both bits are expected.
        QTest::newRow("correction") << Edit([](VekImage &i) {
            VEKParams p = *i.preset()->layerParams(0);
            p.contrast = 0.2f;
            i.setCorrectionParams(p, "settings");
        }) << "settings" << int(VekImage::CORRECTIONS | VekImage::UBER)
                                    << false;
        // Flips the layer switch and leaves the block of layer 0 as it is, so the uber block has
        // nothing new to take over and UBER stays out of the mask.
        QTest::newRow("gradient layer") << Edit([](VekImage &i) {
            QVEKParams stack = *i.preset()->params();
            stack.setLayersEnabled(!stack.layersEnabled());
            i.setCorrectionParamsGF(stack, "settings");
        }) << "settings" << int(VekImage::CORRECTIONS)
                                        << false;
        // The preset loses its group here although RAW is the sole bit announced: the group link
        // is not covered by the mask, as equalStatesGiveNoProps() also shows.
        QTest::newRow("raw") << Edit([](VekImage &i) {
            auto raw = makeDefaultRawParams();
            raw->exposure = 1.5f;
            i.setCorrectionParamsRaw(raw);
        }) << "RAWParams" << int(VekImage::RAW)
                             << false;
        // 150 differs from the 100 a new photo starts with. The strength is worked into layer 0 as
        // well as kept in the uber block, hence two bits.
        QTest::newRow("strength") << Edit([](VekImage &i) { i.setUberValue(150); }) << "uber"
                                  << int(VekImage::CORRECTIONS | VekImage::UBER) << false;
        // makePreset() returns a preset without a group, so the photo has none afterwards.
        QTest::newRow("other preset")
            << Edit([](VekImage &i) { i.setPreset(makePreset("Loose", 30), "presetWidget"); })
            << "presetWidget" << int(VekImage::CORRECTIONS | VekImage::UBER) << false;
    }
    // Catches writes into a shared state by holding it twice: before points to the live object,
    // snapshot is a separate copy taken at the same moment. If an edit changed the old object in
    // place instead of replacing it, before would drift away from snapshot. Comparing before with
    // itself would show nothing.
    void editReplacesStateWhole()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, command);
        QFETCH(int, props);
        QFETCH(bool, keepsGroup);

        Photo photo;
        const SharedVekImageState before = photo.image.state();
        const SharedVekImageState snapshot = photo.image.cloneState();
        QSignalSpy changes(&photo.image, &VekImage::requestStateChange);

        edit(photo.image);

        QCOMPARE(stateSignals(changes), 1);
        QCOMPARE(int(lastProps(changes)), props);
        // Compares the pointers, not the contents: a new state object must be in place. The next
        // line then requires the signal to carry that very object.
        QVERIFY(photo.image.state() != before);
        QCOMPARE(changes.last().at(0).value<SharedVekImageState>(), photo.image.state());
        QCOMPARE(photo.image.undoStack()->count(), 1);
        QCOMPARE(photo.image.preset()->hasGroup(), keepsGroup);
        // The replaced state is exactly as it was: the undo history and tasks hold it.
        QVERIFY(presetsEqual(*before->preset, *snapshot->preset));
        QVERIFY(before->preset->hasGroup());
        QVERIFY(rawParamsEqual(*before->rawParams, *snapshot->rawParams));
        QCOMPARE(before->crop, snapshot->crop);
        QCOMPARE(before->uberParams->uber, snapshot->uberParams->uber);
        QVERIFY(paramsEqual(before->uberParams->params, snapshot->uberParams->params));

        // ...and undo brings it back.
        photo.image.undoStack()->undo();
        // Undo steps back within the stack without removing the command, which stays for redo, so
        // the count is still 1. The signal total is 2: one for the edit, one for the undo.
        QCOMPARE(photo.image.undoStack()->count(), 1);
        QCOMPARE(stateSignals(changes), 2);
        // Undo swaps the same two states in the other direction, so the difference between them
        // gives the same bits.
        QCOMPARE(int(lastProps(changes)), props);
        QVERIFY(!presetDiffers(*photo.image.preset(), *snapshot->preset));
        QCOMPARE(photo.image.cropSettings(), snapshot->crop);
        QVERIFY(rawParamsEqual(*photo.image.rawParams(), *snapshot->rawParams));
    }

    // Holds edits whose result equals the current state, and null arguments. The setters have to
    // drop them before they make a state, a signal or an undo step.
    void unchangedEditRecordsNothing_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("same layer 0")
            << Edit([](VekImage &i) { i.setCorrectionParams(*i.preset()->layerParams(0), "settings"); });
        QTest::newRow("same stack") << Edit(
            [](VekImage &i) { i.setCorrectionParamsGF(*i.preset()->params(), "settings"); });
        QTest::newRow("same crop") << Edit([](VekImage &i) { i.setCropSettings(i.cropSettings()); });
        // makeDefaultRawParams() returns a new object, so this is recognised by content and not by
        // pointer. The photo still has its default RAW record, which makes the two equal.
        QTest::newRow("same raw") << Edit(
            [](VekImage &i) { i.setCorrectionParamsRaw(makeDefaultRawParams()); });
        // A null record or preset is ignored; it neither clears the current one nor resets it to
        // defaults.
        QTest::newRow("null raw") << Edit([](VekImage &i) { i.setCorrectionParamsRaw({}); });
        QTest::newRow("same strength") << Edit([](VekImage &i) { i.setUberValue(100); });
        QTest::newRow("held preset object")
            << Edit([](VekImage &i) { i.setPreset(i.preset(), "presetWidget"); });
        QTest::newRow("null preset") << Edit([](VekImage &i) { i.setPreset({}, "presetWidget"); });
    }
    void unchangedEditRecordsNothing()
    {
        QFETCH(Edit, edit);
        Photo photo;
        const SharedVekImageState before = photo.image.state();
        QSignalSpy changes(&photo.image, &VekImage::requestStateChange);
        edit(photo.image);
        QCOMPARE(stateSignals(changes), 0);
        // Pointer equality again: the state must be the same object, not an equal copy of it.
        QCOMPARE(photo.image.state(), before);
        QCOMPARE(photo.image.undoStack()->count(), 0);
    }

    // The image keeps its own copy of a group's preset, so passing first again hands over a
    // different object from the held one, unlike the "held preset object" row. It still has to
    // count as the same choice, while second gives a step.
    void rechoosingGroupPresetRecordsNothing()
    {
        Photo photo;
        photo.image.setPreset(photo.first, "presetWidget");
        QCOMPARE(photo.image.undoStack()->count(), 0);
        photo.image.setPreset(photo.second, "presetWidget");
        QCOMPARE(photo.image.undoStack()->count(), 1);
    }

    // Losing the group is a change worth a signal, but no bit stands for it and the contents
    // match, so the mask is 0. Code that receives requestStateChange must therefore cope with an
    // empty mask.
    void equalStatesGiveNoProps()
    {
        Photo photo;
        auto modifiedCopy = QSharedPointer<Preset>::create();
        modifiedCopy->copyFrom(photo.image.preset());
        modifiedCopy->group = nullptr; // a modified preset: no group, same content
        QSignalSpy changes(&photo.image, &VekImage::requestStateChange);
        photo.image.setPreset(modifiedCopy, "setCurrentParams");
        QCOMPARE(stateSignals(changes), 1);
        QCOMPARE(int(lastProps(changes)), 0);
    }

    // PushNoRecord leaves out the undo command and nothing else: the new state takes effect, here
    // with strength 80, and is announced as usual.
    void noRecordOptionStillAnnounces()
    {
        Photo photo;
        QSignalSpy changes(&photo.image, &VekImage::requestStateChange);
        photo.image.setPreset(photo.second, QString(), PushNoRecord);
        QCOMPARE(photo.image.undoStack()->count(), 0);
        QCOMPARE(stateSignals(changes), 1);
        QCOMPARE(photo.image.preset()->layerParams(0)->strength, 80);
    }

    // Five pushes with PushMerge, 300 apart on the clock, end up as one command running from
    // contrast 0.6 to 0.5. The later push to 0.55 comes 300 + 701 = 1001 after the last of them
    // and gets its own command. Two undos then lead from 0.55 to 0.5 and on to 0.6, without the
    // values in between.
    void sliderDragIsOneStep()
    {
        Photo photo;
        VEKParams p = *photo.image.preset()->layerParams(0);
        // Counting in whole numbers avoids adding up rounding errors: the last value is 50 /
        // 100.0f, the 0.5f expected after the first undo.
        for (int s = 10; s <= 50; s += 10) {
            p.contrast = s / 100.0f;
            photo.image.setCorrectionParams(p, "settings", PushMerge);
            m_now += 300;
        }
        photo.image.setCorrectionParams(p, "settings", PushRecord); // the drag's end: no change
        QCOMPARE(photo.image.undoStack()->count(), 1);
        m_now += 701;
        p.contrast = 0.55f;
        photo.image.setCorrectionParams(p, "settings", PushMerge);
        QCOMPARE(photo.image.undoStack()->count(), 2);
        photo.image.undoStack()->undo();
        QCOMPARE(photo.image.preset()->layerParams(0)->contrast, 0.5f);
        photo.image.undoStack()->undo();
        QCOMPARE(photo.image.preset()->layerParams(0)->contrast, 0.6f);
    }

    // Whether the preset has a group decides the outcome. With a group, the strength goes from 150
    // back to 100 and the preset becomes the latest persistent one, with a signal. Without one, as
    // for "modified", the strength of 120 stays and the latest persistent preset is still second.
    void groupPresetResetsStrengthAndBecomesLatest()
    {
        Photo photo;
        photo.image.setUberValue(150);
        QCOMPARE(photo.image.uberParams()->uber, 150);
        QSignalSpy latest(&photo.image, &VekImage::requestLatestPersistentPresetChange);

        photo.image.setPreset(photo.second, "presetWidget");
        QCOMPARE(photo.image.uberParams()->uber, 100);
        QCOMPARE(latest.count(), 1);
        // This is the group's own object, whereas preset() is a copy. Callers can compare it by
        // pointer with the presets of a group.
        QCOMPARE(photo.image.latestPersistentPreset(), photo.second);
        QVERIFY(photo.image.preset() != photo.second); // a copy of its own
        QVERIFY(photo.image.preset()->hasGroup());

        photo.image.setUberValue(120);
        photo.image.setPreset(makePreset("modified", 10), "setCurrentParams");
        QCOMPARE(photo.image.uberParams()->uber, 120);
        QCOMPARE(latest.count(), 1);
        QCOMPARE(photo.image.latestPersistentPreset(), photo.second);
    }

    // Follows a strength of 80 that the detector overrides with 37. storeEffectiveStrength() has
    // to write 37 into the current state without reaching three holders of the 80: the group's
    // preset, a state held by a task and the states in the undo history. It makes no undo step and
    // sends no signal.
    void storingEffectiveStrengthTouchesNoSharedObject()
    {
        Photo photo;
        photo.image.setPreset(photo.second, "presetWidget");
        VEKDetector detector;
        detector.autoStrengthAvailable = true;
        detector.autoStrength = 37;
        photo.image.setDetector(&detector);
        // makePreset() does not set ASSOn, so it is on by default. That is why the detector's 37
        // wins over the preset's 80 in the next line.
        QVERIFY(photo.image.preset()->layerParams(0)->ASSOn);
        QCOMPARE(photo.image.effectiveStrength(), 37);

        // Holds the state as a task would. If the store wrote into the shared preset, the strength
        // read through this pointer would turn from 80 to 37.
        const SharedVekImageState taskState = photo.image.state(); // what a running task reads
        QSignalSpy changes(&photo.image, &VekImage::requestStateChange);
        photo.image.storeEffectiveStrength();

        QCOMPARE(photo.image.preset()->layerParams(0)->strength, 37);
        QCOMPARE(photo.image.uberParams()->params.strength, 37);
        QCOMPARE(photo.second->layerParams(0)->strength, 80);      // the read-only group's preset
        QCOMPARE(taskState->preset->layerParams(0)->strength, 80); // the state a task holds
        QCOMPARE(changes.count(), 0);
        // The one step is the setPreset() above; the store adds none.
        QCOMPARE(photo.image.undoStack()->count(), 1);
        // The history's states are untouched too: undo and redo bring back 80.
        photo.image.undoStack()->undo();
        photo.image.undoStack()->redo();
        QCOMPARE(photo.image.preset()->layerParams(0)->strength, 80);

        // The uber block is seeded once per state or detection record: a later
        // store leaves it.
        photo.image.storeEffectiveStrength();
        QCOMPARE(photo.image.uberParams()->params.strength, 37);
        // Changes the record the image already points to. The preset follows to 44 because the
        // image reads the detector at the time of the call, while the uber block, seeded once for
        // this record, keeps 37.
        detector.autoStrength = 44;
        photo.image.storeEffectiveStrength();
        QCOMPARE(photo.image.preset()->layerParams(0)->strength, 44);
        QCOMPARE(photo.image.uberParams()->params.strength, 37);
        // The pointer is the same as before. The call itself marks a new detection, so
        // setDetector() must not skip an unchanged pointer, or the uber block would stay at 37.
        photo.image.setDetector(&detector); // a new detection record seeds again
        photo.image.storeEffectiveStrength();
        QCOMPARE(photo.image.uberParams()->params.strength, 44);
    }

    // The detector's value needs both ASSOn and autoStrengthAvailable. The first half turns off
    // the one, the second half the other, and both times the result is the preset's own 60 and not
    // 37.
    void effectiveStrengthWithoutAutomaticSelection()
    {
        Photo photo;
        VEKDetector detector;
        detector.autoStrengthAvailable = true;
        detector.autoStrength = 37;
        photo.image.setDetector(&detector);
        VEKParams p = *photo.image.preset()->layerParams(0);
        p.ASSOn = false;
        photo.image.setCorrectionParams(p, "settings");
        QCOMPARE(photo.image.effectiveStrength(), 60);
        detector.autoStrengthAvailable = false;
        p.ASSOn = true;
        photo.image.setCorrectionParams(p, "settings");
        QCOMPARE(photo.image.effectiveStrength(), 60);
    }

    void rawSettingsAreCopied()
    {
        Photo photo;
        auto raw = makeDefaultRawParams();
        raw->exposure = 1.0f;
        photo.image.setCorrectionParamsRaw(raw);
        raw->exposure = 2.0f; // the RAW panel goes on editing its record
        QCOMPARE(photo.image.rawParams()->exposure, 1.0f);
        // The value check alone shows that the edit did not get through; this one shows why: the
        // image holds a record of its own.
        QVERIFY(photo.image.rawParams() != raw);
    }

    // Strength 150 scales layer 0, then the crop adds a second step, whose undo returns to the
    // scaled state. The uber block now takes the scaled parameters as its base, so its offset
    // becomes 150 - 100 = 50. With an offset of 0 the strength would be applied a second time to
    // parameters that already contain it.
    void undoToStrengthStepReseeds()
    {
        Photo photo;
        photo.image.setUberValue(150);
        const VEKParams scaled = *photo.image.preset()->layerParams(0);
        CropSettings crop;
        crop.active = true;
        photo.image.setCropSettings(crop);
        photo.image.undoStack()->undo();
        QCOMPARE(photo.image.uberParams()->uber, 150);
        QCOMPARE(photo.image.uberParams()->uberOffset, 50);
        QVERIFY(paramsEqual(photo.image.uberParams()->params, scaled));
        // the slider at the same place now reproduces the restored parameters
        QVERIFY(paramsEqual(applyUberStrength(*photo.image.uberParams()), scaled));
    }

    // The list leaves out NotLoaded, because the image starts there and setting it would give no
    // signal. Five values, each set twice, must give five signals in list order. Going back from
    // CorrectionsStarted to Loaded is allowed.
    void loadStatusMovesThroughItsValues()
    {
        VekImage image("/photos/a.jpg");
        QSignalSpy spy(&image, &VekImage::requestLoadStatusChange);
        const QList<VekImage::LoadStatus> road = {VekImage::Loaded, VekImage::CorrectionsStarted,
                                                  VekImage::Loaded, VekImage::Unloaded, VekImage::LoadFailed};
        for (VekImage::LoadStatus status : road) {
            image.setLoadStatus(status);
            image.setLoadStatus(status); // no second signal
        }
        QCOMPARE(spy.count(), road.size());
        for (int i = 0; i < road.size(); ++i)
            QCOMPARE(spy.at(i).at(0).value<VekImage::LoadStatus>(), road.at(i));
        // Fixes both ends of the enumeration's numbers, so that inserting or reordering a value is
        // noticed.
        QCOMPARE(int(VekImage::NotLoaded), 0);
        QCOMPARE(int(VekImage::LoadFailed), 4);
    }

    // Calls each setter twice with the same value. A count of 1 means that the second call was
    // recognised as no change; the 2 for the faces means that setSFBFaces() announces without
    // comparing.
    void smallSettersSignalOnlyOnChange()
    {
        VekImage image("/photos/a.jpg");
        QSignalSpy index(&image, &VekImage::requestIndexChange);
        QSignalSpy sizes(&image, &VekImage::requestImageSizeChange);
        QSignalSpy faces(&image, &VekImage::requestSfbFacesChange);
        QSignalSpy facesModel(&image, &VekImage::requestSFBFacesModelChange);
        image.setIndex(3);
        image.setIndex(3);
        image.setImageSizes(QSize(4000, 3000), QSize(1200, 900));
        image.setImageSizes(QSize(4000, 3000), QSize(1200, 900));
        VEK_FACE face{};
        face.id = 1;
        image.setSFBFaces({face});
        image.setSFBFaces({face});
        SFBFacesModel model;
        image.setSFBFacesModel(&model);
        image.setSFBFacesModel(&model);
        QCOMPARE(index.count(), 1);
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(faces.count(), 2); // always
        QCOMPARE(facesModel.count(), 1);
        QCOMPARE(image.sfbFaces().size(), 1);
    }

    void imagesWithoutPlatformAreEmptied()
    {
        VekImage image("/photos/a.jpg");
        FakeDocumentPlatform platform;
        // The key pair reads as uncorrected, then full resolution: {true, false} serves
        // UncorrectedLowRes, {true, true} UncorrectedFullRes and {false, false} CorrectedLowRes in
        // these tests.
        platform.images[{true, false}] = solid(QSize(30, 20), Qt::blue);
        image.setPlatform(&platform);
        image.setImages(VekImage::UncorrectedLowRes);
        QVERIFY(!image.image(VekImage::UncorrectedLowRes).isNull());
        image.setPlatform(nullptr);
        QSignalSpy spy(&image, &VekImage::requestImageChange);
        // Without a platform the request is not ignored: it empties the picture and announces
        // that, so a view does not go on showing the old one.
        image.setImages(VekImage::UncorrectedLowRes);
        QVERIFY(image.image(VekImage::UncorrectedLowRes).isNull());
        QCOMPARE(spy.count(), 1);
        // image() wants exactly one type. 3 has two bits set and 16 lies above the four type bits,
        // which add up to 15; both give a null picture.
        QVERIFY(image.image(VekImage::ImageTypes(3)).isNull());
        QVERIFY(image.image(VekImage::ImageTypes(16)).isNull());
    }

    // A picture shown straight from the platform changes when its buffer is written again.
    // cacheImages() makes copies owned by the app, and image() prefers such a copy until
    // deleteCachedImages() drops it; after that the buffer's current red shows through.
    void cachedCopiesOutliveThePlatformBuffer()
    {
        VekImage image("/photos/a.jpg");
        FakeDocumentPlatform platform;
        platform.images[{true, true}] = solid(QSize(30, 20), Qt::green);
        image.setPlatform(&platform);
        image.setImages(VekImage::UncorrectedFullRes);
        QSignalSpy spy(&image, &VekImage::requestImageChange);
        image.cacheImages();
        QCOMPARE(spy.count(), 1);
        // 15 = 1 + 2 + 4 + 8, the four image types, announced in one signal even though the
        // platform supplied just one of them.
        QCOMPARE(int(spy.at(0).at(0).value<VekImage::ImageTypes>()), 15);
        platform.images[{true, true}].fill(Qt::red); // the platform reuses its buffer
        const QImage shown = image.image(VekImage::UncorrectedFullRes);
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::green));
        // The text entry marks the app's own copy, which the colour alone could not prove.
        QCOMPARE(shown.text("owned"), QString("app"));
        image.deleteCachedImages(VekImage::UncorrectedFullRes);
        QCOMPARE(image.image(VekImage::UncorrectedFullRes).pixelColor(5, 5), QColor(Qt::red));
    }

    // The sides keep the preview's ratio: 94 * 200 / 300 = 62.7, rounded to 63, for landscape, and
    // 62 * 300 / 200 = 93 for portrait.
    void thumbnailSizes_data()
    {
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QSize>("cached");
        QTest::newRow("3:2 landscape") << QSize(300, 200) << QSize(94, 63);
        QTest::newRow("2:3 portrait") << QSize(200, 300) << QSize(62, 93);
        QTest::newRow("square") << QSize(120, 120) << QSize(94, 94);
    }
    void thumbnailSizes()
    {
        QFETCH(QSize, preview);
        QFETCH(QSize, cached);
        VekImage image("/photos/thumb.jpg");
        ImageModel model;
        model.setSize(preview, preview * 10);
        FakeDocumentPlatform platform;
        platform.images[{false, false}] = solid(preview, Qt::red);
        image.setPlatform(&platform);
        image.setImageModel(&model);
        QSignalSpy thumbs(&image, &VekImage::requestThumbChanged);

        // Setting the corrected small picture is enough to make the thumbnail; there is no
        // separate call to createAndCacheThumbnail(). Platform and model have to be attached
        // before it.
        image.setImages(VekImage::CorrectedLowRes);

        QCOMPARE(thumbs.count(), 1);
        QCOMPARE(thumbs.at(0).at(0).toString(), QString("/photos/thumb.jpg"));
        QPixmap thumb;
        QVERIFY(QPixmapCache::find("/photos/thumb.jpg", &thumb));
        QCOMPARE(thumb.width(), cached.width());
        // The width must match exactly, but the height may be one pixel off, since a value such as
        // 62.7 can be rounded either way.
        QVERIFY(qAbs(thumb.height() - cached.height()) <= 1);
        QCOMPARE(thumb.toImage().pixelColor(thumb.width() / 2, thumb.height() / 2), QColor(Qt::red));
    }

    // The first call has neither picture nor model, the second has the model but still no picture.
    // Both must report false.
    void thumbnailNeedsImageAndModel()
    {
        VekImage image("/photos/t.jpg");
        QVERIFY(!image.createAndCacheThumbnail());
        ImageModel model;
        model.setSize(QSize(30, 20), QSize(300, 200));
        image.setImageModel(&model);
        QVERIFY(!image.createAndCacheThumbnail());
    }

  private:
    // RGB888 takes three bytes a pixel and QImage pads rows to four-byte steps, so a row of 30
    // pixels has 90 bytes of colour in 92. Code that copies such a picture has to go by
    // bytesPerLine().
    static QImage solid(QSize size, Qt::GlobalColor color)
    {
        QImage image(size, QImage::Format_RGB888);
        image.fill(color);
        return image;
    }

    qint64 m_now = 0;
};

// QPixmap and QPixmapCache need a running GUI application, which this macro sets up; the appless
// variant would not do here.
QTEST_MAIN(TestVekImage)
#include "tst_vekimage.moc"
