// Faces the face step finds with the real face kit in the photo's reduced
// copy: the small faces of a group photo, which the copy keeps only when its
// pixels are the mean of the photo's (a copy that picks one pixel a step
// hands the detector grain instead of eyes), a mid-size face of a photo
// stored sideways or upside down, and a face leaning an eighth of a turn.

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/facesearchcopy.h"
#include "faceengine/kit/fkkit.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceenginestate.h"
#include "platform/faces/faceretouching.h"

namespace
{

// The astronaut's head and shoulders, a face about 110 pixels wide.
QImage head()
{
    return QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
        .convertToFormat(QImage::Format_RGB888)
        .copy(130, 0, 190, 230);
}

// Grain of a high-sensitivity photo: each sample moved by up to `amount` levels.
void addGrain(QImage &image, int amount)
{
    uint32_t seed = 2024;
    for (int y = 0; y < image.height(); ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int moved = int(p[x]) + int(seed >> 24) % (2 * amount + 1) - amount;
            p[x] = uchar(std::clamp(moved, 0, 255));
        }
    }
}

// The faces the face step finds in the photo (reduced to the search's copy
// when larger), at the photo's size; empty when the analysis fails.
std::vector<SFBFaceRecord> facesIn(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB888);
    PlatformImage view;
    view.width = image.width();
    view.height = image.height();
    view.stride = int(image.bytesPerLine());
    view.bytesPerPixel = 3;
    for (int c = 0; c < 3; ++c)
        view.channels[c] = image.bits() + c;
    FaceEngineState state;
    state.create = &SFB_Create;
    state.faceRetouchingEnabled = true;
    if (!FaceRetouching::runFaceAnalysis(view, false, state) || !state.faces)
        return {};
    return std::vector<SFBFaceRecord>(state.faces, state.faces + state.faceCount);
}

int facesFound(const QImage &image)
{
    return int(facesIn(image).size());
}

QPointF eyesMiddle(const SFBFaceRecord &f)
{
    return QPointF(f.leftEyeX + f.rightEyeX, f.leftEyeY + f.rightEyeY) / 2;
}

} // namespace

class TestSmallFaces : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
            QSKIP("the landmark model (libdlib-data) is not installed");
        FK_SetKitFolder(LUMETTA_PLUGIN_DIR);
        QVERIFY(!head().isNull());
    }

    void smallFacesOfAGroupAreFoundInTheAveragedCopy_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("contrast"); // percent of the head's own
        // Each face about 110 pixels of a head 190 wide.
        QTest::newRow("faces a sixteenth of the long side") << 9 << 2 << 100;
        QTest::newRow("faces a twentieth of the long side") << 12 << 3 << 100;
        // 26 pixels of the copy: a little smaller than the detector's window
        // at the copy's largest enlargement.
        QTest::newRow("faces a twenty-fourth of the long side") << 14 << 3 << 100;
        // 20 pixels of the copy: two thirds of the window at the copy's
        // largest enlargement, where they score well under the threshold.
        QTest::newRow("faces a thirty-second of the long side") << 18 << 4 << 100;
        // 37 pixels of the copy, through haze: the faces score just under the
        // threshold at the copy's second and third levels.
        QTest::newRow("hazy faces a seventeenth of the long side") << 10 << 3 << 50;
    }

    // Rows of heads with a high-sensitivity photo's grain: each face 37
    // pixels of the copy or fewer, 21 at a sixteenth of the long side.
    void smallFacesOfAGroupAreFoundInTheAveragedCopy()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(int, contrast);
        const QImage one = head();
        QImage group(one.width() * cols, one.height() * rows, QImage::Format_RGB888);
        QPainter painter(&group);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                painter.drawImage(c * one.width(), r * one.height(), one);
        painter.end();
        for (int y = 0; y < group.height(); ++y) {
            uchar *p = group.scanLine(y);
            for (int x = 0; x < group.width() * 3; ++x)
                p[x] = uchar(128 + (int(p[x]) - 128) * contrast / 100);
        }
        addGrain(group, 40);
        const int found = facesFound(group);
        // The same photo reduced to the copy's size by picking one pixel a
        // step: grain where the eyes should be, and half as many faces found
        // or fewer.
        int w = 0, h = 0;
        QVERIFY(lumetta::px::faceSearchCopySize(group.width(), group.height(), &w, &h));
        const int picked = facesFound(group.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        qInfo("%d of %d faces found in the averaged copy, %d in the picked one", found, cols * rows, picked);
        QVERIFY(found <= cols * rows);
        QVERIFY(10 * found >= 9 * cols * rows);
        QVERIFY(2 * picked <= found);
    }

    void aMidSizeFaceOfAPhotoStoredTurnedIsFound_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("longSide");
        // The face is about 110 pixels wide: a ninth and a fourteenth of the long side.
        for (int longSide : {1000, 1540})
            for (const auto &[name, degrees] :
                 {std::make_pair("turned left", 90), std::make_pair("turned right", 270),
                  std::make_pair("upside down", 180)})
                QTest::addRow("%s, face 1/%d of the frame", name, (longSide + 55) / 110)
                    << degrees << longSide;
    }

    // One head on a wall, stored turned.
    void aMidSizeFaceOfAPhotoStoredTurnedIsFound()
    {
        QFETCH(int, degrees);
        QFETCH(int, longSide);
        QImage photo(longSide, longSide * 7 / 10, QImage::Format_RGB888);
        photo.fill(QColor(178, 168, 150));
        QPainter painter(&photo);
        const QImage one = head();
        painter.drawImage((photo.width() - one.width()) / 2, (photo.height() - one.height()) / 2, one);
        painter.end();
        QCOMPARE(facesFound(photo), 1);
        QCOMPARE(facesFound(photo.transformed(QTransform().rotate(degrees))), 1);
    }

    // An upside-down group of heads a thirteenth of the frame each, beside
    // one small head that stands upright: the upright one does not stand for
    // the photo's way up, and the group is found upside down.
    void anUpsideDownGroupIsFoundPastOneUprightHead()
    {
        const QImage one = head();
        const QImage turned = one.transformed(QTransform().rotate(180));
        QImage photo(1400, 700, QImage::Format_RGB888);
        photo.fill(QColor(178, 168, 150));
        QPainter painter(&photo);
        const int gap = (photo.width() - 5 * one.width()) / 6;
        for (int i = 0; i < 5; ++i)
            painter.drawImage(gap + i * (one.width() + gap), (photo.height() - one.height()) / 2,
                              i == 2 ? one : turned);
        painter.end();
        const std::vector<SFBFaceRecord> found = facesIn(photo);
        QCOMPARE(int(found.size()), 4);
        // Each found where an upside-down head is: none in the middle one.
        for (const SFBFaceRecord &f : found)
            QVERIFY2(std::abs(f.x + f.width / 2 - photo.width() / 2) > one.width(),
                     qPrintable(QStringLiteral("a face at %1").arg(f.x)));
    }

    void aLeaningFaceOfAPhotoIsFoundWhereItIs_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("height"); // of the upright portrait
        // Turned, 575 rows give a frame larger than the copy, which is then
        // halved; 363 a small photo, shrunk to the half's size.
        for (int height : {575, 363})
            for (int degrees : {45, -45, 135})
                QTest::addRow("%d, %d rows", degrees, height) << degrees << height;
    }

    // A portrait leaning an eighth of a turn or more: the face is found in
    // the search of the angles in between, which reads a copy at most 320
    // pixels long, and its eyes are placed where the turn takes those of the
    // upright face.
    void aLeaningFaceOfAPhotoIsFoundWhereItIs()
    {
        QFETCH(int, degrees);
        QFETCH(int, height);
        const QImage upright = head().scaledToHeight(height, Qt::SmoothTransformation);
        const std::vector<SFBFaceRecord> straight = facesIn(upright);
        QCOMPARE(int(straight.size()), 1);
        const QTransform turn =
            QImage::trueMatrix(QTransform().rotate(degrees), upright.width(), upright.height());
        const QImage turned = upright.transformed(turn, Qt::SmoothTransformation);
        const std::vector<SFBFaceRecord> found = facesIn(turned);
        QCOMPARE(int(found.size()), 1);
        const QPointF want = turn.map(eyesMiddle(straight[0]));
        const double eyeDistance = QLineF(QPointF(straight[0].leftEyeX, straight[0].leftEyeY),
                                          QPointF(straight[0].rightEyeX, straight[0].rightEyeY))
                                       .length();
        const double off = QLineF(eyesMiddle(found[0]), want).length();
        qInfo("eyes' middle %.1f pixels from where the turn takes them, eye distance %.1f", off, eyeDistance);
        QVERIFY(off < 0.15 * eyeDistance);
    }
};

QTEST_MAIN(TestSmallFaces)
#include "tst_smallfaces.moc"
