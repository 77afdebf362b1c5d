// Both RAW panels fed by the real platform and RAW engine, as the windows
// feed them: the camera the engine reads from a DNG, and the tint and
// temperature a develop with a preset white balance reports back.

#include "paneltestsupport.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/qvekplatform.h"
#include "rawpaneltestsupport.h"
#include "resources/styleresources.h"
#include "tests/platform/fixturewriter.h"
#include "ui/panels/rawadjustmentswidget.h"
#include "ui/panels/rawwidget.h"
#include "ui/panels/spinboxwrapper.h"

#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QTemporaryDir>

// Runs an image through the platform with the loaded RAW library and checks that the panels show
// what comes back. initTestCase loads the library and writes one small DNG, which both tests open;
// cleanupTestCase unloads the library after their platform objects are gone. One test carries the
// camera name from rawInfo to both panels. The other goes full circle: the editor fills a record,
// the develop writes its tint and temperature into it, and the editor shows them and fills the
// same values again.
class TestRawPanelsPlatform : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        registerStyleResources();
        QVERIFY(m_dir.isValid());
        m_raw = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
        QVERIFY(m_raw);
        m_path = m_dir.filePath(QStringLiteral("camera.dng"));
        // The make and model written here are joined by a space in the name the labels are
        // expected to show.
        QVERIFY(FixtureWriter::writeDng(m_path, 120, 80, FixtureWriter::gradient(120, 80), "Lumetta",
                                        "Test Body"));
    }

    void cleanupTestCase() { VEKPlatformUnloadRawLibrary(m_raw); }

    void panelsShowTheCameraTheEngineRead()
    {
        TemporarySettings settings;
        QVEKPlatform platform("Lumetta", QStringLiteral(LUMETTA_STUB_PLUGIN_DIR "/complete"),
                              m_dir.filePath(QStringLiteral("temp")), m_dir.filePath(QStringLiteral("looks")),
                              0);
        float factor = 1.0f;
        // A null record opens the photo without develop settings from a panel. A return of 0 is
        // success here and for rawInfo.
        QCOMPARE(platform.openImage(m_path, 1200, &factor, m_raw, nullptr, {}), 0);
        bool supported = false;
        QByteArray camera, lens;
        int width = 0, height = 0;
        QCOMPARE(platform.rawInfo(&supported, &camera, &lens, &width, &height), 0);
        QVERIFY(supported);

        RAWAdjustmentsWidget adjustments;
        RAWWidget editor;
        adjustments.setRawInfo(supported, QString::fromUtf8(camera), QString::fromUtf8(lens));
        editor.setRawInfo(supported, QString::fromUtf8(camera), QString::fromUtf8(lens));
        QCOMPARE(rawChild<QLabel>(&adjustments, "RawCameraLabel")->text(),
                 QStringLiteral("Lumetta Test Body"));
        QCOMPARE(rawChild<QLabel>(&editor, "RawCameraLabel")->text(), QStringLiteral("Lumetta Test Body"));
        QVERIFY(adjustments.isSupported());
        QVERIFY(editor.isSupported());
    }

    void aSunnyDevelopShowsThePairItUsed()
    {
        TemporarySettings settings;
        QVEKPlatform platform("Lumetta", QStringLiteral(LUMETTA_STUB_PLUGIN_DIR "/complete"),
                              m_dir.filePath(QStringLiteral("temp")), m_dir.filePath(QStringLiteral("looks")),
                              0);
        RAWWidget editor;
        // The names are left empty because this test is about the white balance; the photo just
        // has to count as supported.
        editor.setRawInfo(true, QString(), QString());
        auto record = makeDefaultRawParams();
        editor.setRawParams(record);
        rawChild<QComboBox>(&editor, "RawWBComboBox")->setCurrentIndex(RAWWidget::Sunny);
        // What the RAW editor window does on changed.
        record->previewDevelop = true;
        editor.fillRawParams(record);
        QCOMPARE(record->whiteBalanceMode, 3);
        QVERIFY(record->valid && record->whiteBalanceOn);
        // Marker values show whether the develop writes back. A temperature of 1 lies outside 1500
        // to 10000, so the range check fails if it stays. A tint of 99 lies inside -150 to 150, so
        // it needs the extra check that it changed.
        record->tint = 99;
        record->temperature = 1;

        float factor = 1.0f;
        // The record is passed as a plain pointer and updated in place, so it has to outlive the
        // call.
        QCOMPARE(platform.openImage(m_path, 1200, &factor, m_raw, record.data(), {}), 0);
        QVERIFY2(record->temperature >= 1500 && record->temperature <= 10000,
                 qPrintable(QString::number(record->temperature)));
        QVERIFY2(record->tint >= -150 && record->tint <= 150, qPrintable(QString::number(record->tint)));
        QVERIFY(record->tint != 99);

        // Showing the reported pair must not count as a manual edit, which is why the box still
        // has to read Sunny.
        editor.applyRawTintTemperature(record);
        QCOMPARE(rawChild<SpinBoxWrapper>(&editor, "RawTempSpinBox")->value(), record->temperature);
        QCOMPARE(rawChild<SpinBoxWrapper>(&editor, "RawTintSpinBox")->value(), record->tint);
        QCOMPARE(rawChild<QComboBox>(&editor, "RawWBComboBox")->currentText(), QStringLiteral("Sunny"));
        // The next edit writes what the controls show, still as Sunny.
        auto next = QSharedPointer<VEKRAWParams>::create(*record);
        // An empty list means the controls returned each compared field unchanged, so showing and
        // refilling loses nothing to rounding or limits.
        editor.fillRawParams(next);
        QCOMPARE(rawFieldsDiffering(*record, *next), QStringList());
    }

  private:
    QTemporaryDir m_dir;
    // Comes from the platform's load function and goes back through its unload function, not
    // through delete.
    QLibrary *m_raw = nullptr;
    QString m_path;
};

QTEST_MAIN(TestRawPanelsPlatform)
#include "tst_rawpanelsplatform.moc"
