// The landmark model as the kit runs it, from the flat block of its trees
// (packed here or mapped from the file the build writes): the same points as
// dlib's own shape predictor on Debian's model, and a clear refusal of files
// that are not such a block. Skipped where the model is not installed.

#include "plugins/facekit/landmarkmodel.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>

using facekit::GreyImage;
using facekit::LandmarkModel;

namespace
{

const char kModel[] = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

GreyImage astronautGrey()
{
    const QImage photo = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                             .convertToFormat(QImage::Format_Grayscale8);
    GreyImage g;
    g.set_size(photo.height(), photo.width());
    for (long y = 0; y < g.nr(); ++y)
        std::memcpy(&g[y][0], photo.constScanLine(int(y)), size_t(g.nc()));
    return g;
}

void writeWords(const QString &path, const std::vector<uint32_t> &words, size_t count)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char *>(words.data()), std::streamsize(count * 4));
}

} // namespace

class TestLandmarkModel : public QObject
{
    Q_OBJECT

    std::vector<uint32_t> m_packed;
    QTemporaryDir m_dir;

  private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QString::fromLatin1(kModel)))
            QSKIP("the landmark model (libdlib-data) is not installed");
        QVERIFY(m_dir.isValid());
        m_packed = facekit::packDlibShapeModel(kModel);
    }

    // The boxes: the astronaut's face as the detector frames it, a box far too
    // large, one reaching past the image's corner, and a small one.
    void samePointsAsDlib()
    {
        dlib::shape_predictor reference;
        dlib::deserialize(kModel) >> reference;
        const QString file = m_dir.filePath(QStringLiteral("landmarks68.bin"));
        writeWords(file, m_packed, m_packed.size());
        const std::unique_ptr<LandmarkModel> mapped = LandmarkModel::open(file.toStdString());
        const std::unique_ptr<LandmarkModel> packedHere = LandmarkModel::open(kModel);
        const GreyImage grey = astronautGrey();
        for (const dlib::rectangle &box :
             {dlib::rectangle(172, 68, 277, 173), dlib::rectangle(100, 20, 399, 319),
              dlib::rectangle(-40, -30, 120, 130), dlib::rectangle(190, 85, 229, 124)}) {
            const dlib::full_object_detection want = reference(grey, box);
            const LandmarkModel::Shape fromFile = (*mapped)(grey, box), fromDat = (*packedHere)(grey, box);
            QCOMPARE(want.num_parts(), 68ul);
            for (unsigned long i = 0; i < 68; ++i) {
                QCOMPARE(fromFile[i], want.part(i));
                QCOMPARE(fromDat[i], want.part(i));
            }
        }
    }

    void filesThatAreNoModelAreRefused_data()
    {
        QTest::addColumn<int>("cut");  // words left off the end
        QTest::addColumn<int>("word"); // a word to spoil, or -1
        QTest::addColumn<uint32_t>("value");
        QTest::newRow("cut short") << 1000 << -1 << 0u;
        QTest::newRow("header only") << -8 << -1 << 0u;
        QTest::newRow("another version") << 0 << 1 << 2u;
        QTest::newRow("a feature index past the features") << 0 << -2 << 0xFFFFu;
        QTest::newRow("too many parts") << 0 << 2 << 69u;
    }

    void filesThatAreNoModelAreRefused()
    {
        QFETCH(int, cut);
        QFETCH(int, word);
        QFETCH(uint32_t, value);
        std::vector<uint32_t> words = m_packed;
        facekit::ShapeModelLayout layout;
        QVERIFY(layout.read(words.data(), words.size()));
        if (word == -2)
            word = int(layout.treesAt()); // the first split's first feature
        if (word >= 0)
            words[size_t(word)] = value;
        const size_t count = cut < 0 ? size_t(-cut) : words.size() - size_t(cut);
        const QString file = m_dir.filePath(QStringLiteral("spoilt.bin"));
        writeWords(file, words, count);
        QVERIFY_EXCEPTION_THROWN(LandmarkModel::open(file.toStdString()), std::runtime_error);
    }

    void missingFileIsRefused()
    {
        QVERIFY_EXCEPTION_THROWN(
            LandmarkModel::open(m_dir.filePath(QStringLiteral("none.bin")).toStdString()),
            std::runtime_error);
    }
};

QTEST_GUILESS_MAIN(TestLandmarkModel)
#include "tst_landmarkmodel.moc"
