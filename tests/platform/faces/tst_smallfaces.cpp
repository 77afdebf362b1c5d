// Faces the face step finds with the real face kit in the photo's reduced
// copy: the small faces of a group photo, which the copy keeps only when its
// pixels are the mean of the photo's (a copy that picks one pixel a step
// hands the detector grain instead of eyes), and a mid-size face of a photo
// stored sideways or upside down.

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QtTest>

#include <algorithm>
#include <cstdint>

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

// Faces the face step finds in the photo (reduced to the search's copy when larger).
int facesFound(QImage image)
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
    if (!FaceRetouching::runFaceAnalysis(view, false, state))
        return -1;
    return state.faceCount;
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

    // Nine heads a row, two rows, with a high-sensitivity photo's grain: each
    // face about a sixteenth of the long side, 21 pixels of the copy.
    void smallFacesOfAGroupAreFoundInTheAveragedCopy()
    {
        const QImage one = head();
        const int cols = 9, rows = 2;
        QImage group(one.width() * cols, one.height() * rows, QImage::Format_RGB888);
        QPainter painter(&group);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                painter.drawImage(c * one.width(), r * one.height(), one);
        painter.end();
        addGrain(group, 40);
        const int found = facesFound(group);
        // The same photo reduced to the copy's size by picking one pixel a
        // step: grain where the eyes should be, and few faces found.
        int w = 0, h = 0;
        QVERIFY(lumetta::px::faceSearchCopySize(group.width(), group.height(), &w, &h));
        const int picked = facesFound(group.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        qInfo("%d of %d faces found in the averaged copy, %d in the picked one", found, cols * rows, picked);
        QVERIFY(4 * found >= 3 * cols * rows);
        QVERIFY(2 * picked < cols * rows);
    }

    void aMidSizeFaceOfAPhotoStoredTurnedIsFound_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::newRow("turned left") << 90;
        QTest::newRow("turned right") << 270;
        QTest::newRow("upside down") << 180;
    }

    // One head on a wall, its face a ninth of the long side, stored turned.
    void aMidSizeFaceOfAPhotoStoredTurnedIsFound()
    {
        QFETCH(int, degrees);
        QImage photo(1000, 700, QImage::Format_RGB888);
        photo.fill(QColor(178, 168, 150));
        QPainter painter(&photo);
        painter.drawImage(420, 240, head());
        painter.end();
        QCOMPARE(facesFound(photo), 1);
        QCOMPARE(facesFound(photo.transformed(QTransform().rotate(degrees))), 1);
    }
};

QTEST_MAIN(TestSmallFaces)
#include "tst_smallfaces.moc"
