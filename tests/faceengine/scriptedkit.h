/*
 * Answers the engine's face kit calls with values a test has set, and records what the engine
 * passed in. The constructor installs three static entry points; they have no object of their own,
 * so callbacks that need the test's data find it through s_current. A create call hands out a
 * module with its operations table, and later calls on that module read their result codes and
 * answers from the kit. Set a field before the engine call it should affect, and have the engine
 * destroy its modules while the kit still lives, because the destroy callbacks count through
 * s_current too.
 */
#pragma once
// A face kit for tests: canned detector faces, landmark points and classifier
// values, chosen result codes at every call, and counts of every create and
// destroy. Installed in place of the facekit library while it lives, so the
// engine's entry points are tested without a model.

#include <cstring>
#include <vector>

#include "faceengine/kit/fkkit.h"

// Keep one kit alive at a time: a second would take over s_current, and whichever ended first
// would set it to null for both.
class ScriptedKit
{
  public:
    // Detector
    int createCode = 0;
    // Returned by detect after the image has been recorded, so a test can inspect the input of a
    // failing call as well.
    int detectCode = 0;
    std::vector<FKDetectedFace> faces;
    FKDetectorSettings seenSettings{};
    // Holds the angles without their end mark; refilled at each detector creation.
    std::vector<int16_t> seenAngles;
    FKDetectorImage seenImage{};
    std::vector<uint8_t> seenPlane0; // the reduced copy's first row, as the detector saw it
    int detectorsCreated = 0, detectorsDestroyed = 0;

    // Landmarks: one entry per added face (index order); a missing entry answers 97.
    struct Answer {
        // A nonzero code does not hold back the points: fetch hands out both, so a test can pair a
        // failure with data.
        int code = 0;
        std::vector<FKPoint> points;
        int32_t eyeSpread[2] = {0, 0}; // how unsure the module is of each eye (1/1024 of its width)
    };
    // Zero means success for all three. They come back from landmarksCreate, addFace and run in
    // that order.
    int landmarksCreateCode = 0, addCode = 0, runCode = 0;
    // Read when a landmarks module is created; changing it later does not alter a module already
    // handed out.
    bool tellsEyeSpread = false; // whether the module has the optional eye spread operation
    std::vector<Answer> answers;
    // Faces given to the most recently created landmarks module, as creation empties the list.
    std::vector<FKLandmarkFace> added;
    FKImage seenLandmarkImage{};
    int landmarksCreated = 0, landmarksDestroyed = 0;

    // Classifier
    int classifierCreateCode = 0, configureCode = 0, classifyCode = 0;
    std::vector<int32_t> classes;
    std::vector<FKClassifierFace> classified;
    FKImage seenClassifierImage{};
    int classifiersCreated = 0, classifiersDestroyed = 0;

    ScriptedKit()
    {
        // Set before the kit is installed, so no callback can run while the pointer is still null.
        s_current = this;
        FKKit kit;
        kit.detectorCreate = &ScriptedKit::detectorCreate;
        kit.landmarksEntry = &ScriptedKit::landmarksEntry;
        kit.classifierEntry = &ScriptedKit::classifierEntry;
        FK_InstallKit(&kit);
    }
    ~ScriptedKit()
    {
        // Uninstalled first, for the same reason in reverse: the entry points must be out of reach
        // before s_current becomes null.
        FK_InstallKit(nullptr);
        s_current = nullptr;
    }
    ScriptedKit(const ScriptedKit &) = delete;
    ScriptedKit &operator=(const ScriptedKit &) = delete;

    // Builds a detector face whose eyes and mouth follow from its box. For face(100, 50, 80, 80)
    // each eye is 16 x 8, the first at (112, 70) and the second at (152, 70), so their centres lie
    // at x 120 and 160; the mouth is 26 x 8 at (127, 110). Integer division rounds down, and eye
    // sizes are held to at least 1 so that tiny boxes still have eyes.
    static FKDetectedFace face(int x, int y, int w, int h, int roll = 0, int score = 50)
    {
        FKDetectedFace f{};
        f.x = x;
        f.y = y;
        f.width = w;
        f.height = h;
        f.roll = roll;
        f.score = score;
        // Eyes a quarter down the box, mouth three quarters down.
        const int ew = w / 5 > 0 ? w / 5 : 1, eh = h / 10 > 0 ? h / 10 : 1;
        const int firstEye[4] = {x + w / 4 - ew / 2, y + h / 4, ew, eh};
        const int secondEye[4] = {x + 3 * w / 4 - ew / 2, y + h / 4, ew, eh};
        const int mouth[4] = {x + w / 2 - w / 6, y + 3 * h / 4, w / 3, h / 10};
        std::memcpy(f.firstEye, firstEye, sizeof firstEye);
        std::memcpy(f.secondEye, secondEye, sizeof secondEye);
        std::memcpy(f.mouth, mouth, sizeof mouth);
        return f;
    }

    // Reaches 0 once each module created has been destroyed, which makes it a leak check. Failed
    // creations are not counted on either side.
    int liveModules() const
    {
        return (detectorsCreated - detectorsDestroyed) + (landmarksCreated - landmarksDestroyed) +
               (classifiersCreated - classifiersDestroyed);
    }

  private:
    static inline ScriptedKit *s_current = nullptr;

    // Keeps its own copy of the faces, so the pointers given out by next stay valid if the test
    // edits its list between calls.
    struct Detector : FKDetector {
        std::vector<FKDetectedFace> found;
    };
    struct Landmarks : FKLandmarks {
    };
    struct Classifier : FKClassifierInstance {
    };

    static int detectorCreate(void *, const FKDetectorSettings *settings, FKDetector **out)
    {
        ScriptedKit &k = *s_current;
        k.seenSettings = *settings;
        k.seenAngles.clear();
        // Copies the angles out so that they can be read after the call returns; a null list
        // leaves seenAngles empty.
        for (const int16_t *a = settings->angles; a && *a != FK_ANGLE_END; ++a)
            k.seenAngles.push_back(*a);
        // Fails only after the settings are recorded, and before anything is allocated or counted.
        if (k.createCode != 0)
            return k.createCode;
        // Static because the module keeps a pointer to the table long after this function has
        // returned.
        static const FKDetectorOps ops = {detectorDestroy, detect, next};
        auto *d = new Detector;
        d->ops = &ops;
        *out = d;
        ++k.detectorsCreated;
        return 0;
    }
    static void detectorDestroy(FKDetector *d)
    {
        ++s_current->detectorsDestroyed;
        // The cast back to the derived type makes delete free the vector of faces as well.
        delete static_cast<Detector *>(d);
    }
    static int detect(FKDetector *d, const FKDetectorImage *image, void *, void *)
    {
        ScriptedKit &k = *s_current;
        k.seenImage = *image;
        // Copies a whole stride, padding included, because the plane's memory belongs to the
        // caller.
        k.seenPlane0.assign(image->planes[0].data, image->planes[0].data + image->planes[0].stride);
        if (k.detectCode != 0)
            return k.detectCode;
        static_cast<Detector *>(d)->found = k.faces;
        return 0;
    }
    // Steps through the faces by address: null asks for the first, and null comes back after the
    // last. With two faces the calls give the first, the second, then null. The previous pointer
    // must come from the same detector's latest detect, as a new one replaces the array.
    static const FKDetectedFace *next(FKDetector *d, const FKDetectedFace *previous)
    {
        auto &found = static_cast<Detector *>(d)->found;
        if (found.empty())
            return nullptr;
        if (!previous)
            return found.data();
        return previous + 1 < found.data() + found.size() ? previous + 1 : nullptr;
    }

    static const FKLandmarksModule *landmarksEntry()
    {
        static const FKLandmarksModule module = {nullptr, nullptr, landmarksCreate};
        return &module;
    }
    static int landmarksCreate(void *, const int32_t *config, FKLandmarks **out)
    {
        ScriptedKit &k = *s_current;
        // A configuration other than 12, 0, 0 is refused before the scripted code is looked at, so
        // a wrong value shows up even in a test that expects success.
        if (config[0] != 12 || config[1] != 0 || config[2] != 0)
            return -4;
        if (k.landmarksCreateCode != 0)
            return k.landmarksCreateCode;
        static const FKLandmarksInstanceOps ops = {landmarksDestroy, addFace, count, nullptr,
                                                   nullptr,          run,     fetch};
        // Differs from the table above only in the fourth slot, which is null there to show that
        // the operation is absent.
        static const FKLandmarksInstanceOps withSpread = {landmarksDestroy, addFace, count, eyeSpread,
                                                          nullptr,          run,     fetch};
        auto *l = new Landmarks;
        l->ops = k.tellsEyeSpread ? &withSpread : &ops;
        *out = l;
        k.added.clear();
        ++k.landmarksCreated;
        return 0;
    }
    static void landmarksDestroy(FKLandmarks *l)
    {
        ++s_current->landmarksDestroyed;
        delete static_cast<Landmarks *>(l);
    }
    static int addFace(FKLandmarks *, const FKLandmarkFace *face)
    {
        // The face is recorded even when addCode reports a failure, so count includes it.
        s_current->added.push_back(*face);
        return s_current->addCode;
    }
    static int count(FKLandmarks *) { return int(s_current->added.size()); }
    static int run(FKLandmarks *, const FKImage *grey)
    {
        s_current->seenLandmarkImage = *grey;
        return s_current->runCode;
    }
    static int fetch(FKLandmarks *, int32_t index, const FKPoint **points, int32_t *n)
    {
        ScriptedKit &k = *s_current;
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        // The points pointer is left untouched here.
        if (index < 0 || size_t(index) >= k.answers.size()) {
            *n = 0;
            return 97;
        }
        const Answer &a = k.answers[size_t(index)];
        *points = a.points.data();
        *n = int32_t(a.points.size());
        return a.code;
    }

    // Fails with 97 for a missing entry, as fetch does, and otherwise returns that entry's own
    // code.
    static int eyeSpread(FKLandmarks *, int32_t index, int32_t spread[2])
    {
        ScriptedKit &k = *s_current;
        if (index < 0 || size_t(index) >= k.answers.size())
            return 97;
        spread[0] = k.answers[size_t(index)].eyeSpread[0];
        spread[1] = k.answers[size_t(index)].eyeSpread[1];
        return k.answers[size_t(index)].code;
    }

    static const FKClassifier *classifierEntry()
    {
        static const FKClassifier classifier = {nullptr, classifierCreate};
        return &classifier;
    }
    static int classifierCreate(void *, FKClassifierInstance **out)
    {
        ScriptedKit &k = *s_current;
        if (k.classifierCreateCode != 0)
            return k.classifierCreateCode;
        static const FKClassifierInstanceOps ops = {classifierDestroy, configure, classify, nullptr,
                                                    classFetch};
        auto *c = new Classifier;
        c->ops = &ops;
        *out = c;
        ++k.classifiersCreated;
        return 0;
    }
    static void classifierDestroy(FKClassifierInstance *c)
    {
        ++s_current->classifiersDestroyed;
        delete static_cast<Classifier *>(c);
    }
    static int configure(FKClassifierInstance *, const int32_t *config)
    {
        // Checked ahead of configureCode, in the same way as the landmarks configuration.
        if (config[0] != 12 || config[1] != 100 || config[2] != 1)
            return -4;
        return s_current->configureCode;
    }
    static int classify(FKClassifierInstance *, int32_t mode, const FKClassifierFace *faces, int32_t n,
                        const FKImage *grey)
    {
        ScriptedKit &k = *s_current;
        // Any other mode is refused with nothing recorded, so classified still shows the previous
        // accepted call.
        if (mode != 1)
            return -4;
        // Replaces the earlier batch instead of adding to it.
        k.classified.assign(faces, faces + n);
        k.seenClassifierImage = *grey;
        return k.classifyCode;
    }
    // Unlike fetch, a face without a scripted value succeeds and reads as 0. A negative index
    // becomes a huge size_t and takes the same path.
    static int classFetch(FKClassifierInstance *, int32_t index, int32_t *value, int32_t *second)
    {
        ScriptedKit &k = *s_current;
        *value = size_t(index) < k.classes.size() ? k.classes[size_t(index)] : 0;
        *second = 0;
        return 0;
    }
};
