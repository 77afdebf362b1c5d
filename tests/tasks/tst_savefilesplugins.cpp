// The photo save task with the real platform and plug-ins: three photos of the
// test data saved beside copies of themselves.

#include "base/environment.h"
#include "model/presets/preset.h"
#include "platform/imaging/decodedimage.h"
#include "platform/imaging/imagedecoder.h"
#include "tasks/veksavefilestask.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Gives an empty array when the file cannot be opened. An original that has gone by the second
// call therefore differs from its first 32-byte digest and fails the test.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class SaveFilesPluginsTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The plug-in path is set before any photo or task exists, so nothing can look for
        // plug-ins in another place first.
        Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
        qRegisterMetaType<QList<SharedVekImage>>("QList<SharedVekImage>");
    }

    // Saves copies and not the test data itself, since the results are written beside their
    // sources. The digests taken before the run show at the end that the sources kept every byte.
    void threePhotosSavedUprightWithAProfile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<SharedVekImage> photos;
        QMap<QString, QByteArray> before;
        for (const char *name : {"rocket.jpg", "chelsea.png", "coffee.png"}) {
            const QString copy = dir.filePath(QLatin1String(name));
            QVERIFY(
                QFile::copy(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + QLatin1String(name), copy));
            before.insert(copy, digest(copy));
            SharedVekImage photo(new VekImage(copy), &QObject::deleteLater);
            photo->setPreset(QSharedPointer<Preset>::create(), QString(), PushNoRecord);
            photos << photo;
        }
        SaveDialogOptions options;
        options.saveColorSpaceOption = 2; // Adobe RGB: its profile goes into every file
        // The colour space is held in two fields, and they are given the same number, as they have
        // when the dialog's record is read back.
        options.outputSettings.colourSpaceCode = 2;
        QSharedPointer<VekSaveFilesTask> task(new VekSaveFilesTask(photos, options, false, false),
                                              &QObject::deleteLater);
        QList<QVariantList> finished;
        // With this object as the context the lambda runs on the test's thread, so the list needs
        // no lock.
        connect(task.data(), &SaveFilesTask::saveFinished, this,
                [&](const QList<SharedVekImage> &, const QList<QString> &paths, int failed) {
                    finished << QVariantList{QStringList(paths), failed};
                });
        task->start();
        // Real decoding and encoding can be slow, so the limit is two minutes. The wait ends as
        // soon as the signal arrives.
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000));
        QCOMPARE(finished.at(0).at(1).toInt(), 0);
        QStringList saved = finished.at(0).at(0).toStringList();
        // The paths come in the order the saves finish, which can change from run to run, so they
        // are sorted before the comparison.
        saved.sort();
        QCOMPARE(saved, (QStringList{dir.filePath("chelsea_Lumetta.jpg"), dir.filePath("coffee_Lumetta.jpg"),
                                     dir.filePath("rocket_Lumetta.jpg")}));
        for (const QString &path : saved) {
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone); // orientation 1
            DecodedImage decoded;
            QString error;
            QVERIFY2(ImageDecoder::decode(path, decoded, &error), qPrintable(error));
            QVERIFY2(!decoded.iccProfile.isEmpty(), "an ICC profile is embedded");
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(digest(it.key()), it.value());
    }
};

QTEST_MAIN(SaveFilesPluginsTest)
#include "tst_savefilesplugins.moc"
