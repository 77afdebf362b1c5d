/*
 * Covers three conversions and comparisons around photo metadata and RAW settings: turning a float
 * into a small fraction, translating a RAW engine's named items into EXIF tags, and deciding
 * whether two sets of RAW parameters differ in a way that counts. Each test is a pair of methods,
 * where the one ending in _data supplies rows and Qt Test calls the other once per row. Columns
 * are fetched by name and type, so both halves of a pair have to change together.
 */
#include "model/params/vekrawparams.h"
#include "platform/photoio/exifvalue.h"
#include "plugins/rawengine/zendleapi.h"

#include <QtTest>

#include <cstring>

class TestExifValue : public QObject
{
    Q_OBJECT

  private slots:
    void floatToRationalFindsTheClosestFraction_data();
    void floatToRationalFindsTheClosestFraction();
    void rawItemsMapToExifTags_data();
    void rawItemsMapToExifTags();
    void rawParamsCompareOnlyWhatDevelops_data();
    void rawParamsCompareOnlyWhatDevelops();
};

void TestExifValue::floatToRationalFindsTheClosestFraction_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("denominator");
    QTest::newRow("0.004") << 0.004 << qint64(1) << qint64(250);
    QTest::newRow("5.6") << 5.6 << qint64(28) << qint64(5);
    // 355/113 is 3.1415929, within 0.000003 of the input.
    QTest::newRow("3.14159") << 3.14159 << qint64(355) << qint64(113);
    QTest::newRow("zero") << 0.0 << qint64(0) << qint64(1);
    // Input outside the int range gives 0/1, the same answer as zero.
    QTest::newRow("below the int range") << -3e9 << qint64(0) << qint64(1);
    QTest::newRow("whole number") << 200.0 << qint64(200) << qint64(1);
    QTest::newRow("half") << 0.5 << qint64(1) << qint64(2);
    // The denominator stays under 1000, and 1/999 is about 0.001, farther from 0.000125 than 0 is.
    // The closest fraction is therefore 0/1.
    QTest::newRow("1/8000 s does not fit") << 0.000125 << qint64(0) << qint64(1);
    // The float is slightly above one third, and the search still has to settle on 1/3 instead of
    // following the rounding error.
    QTest::newRow("1/3 from float") << double(1.0f / 3.0f) << qint64(1) << qint64(3);
    // The sign belongs to the numerator; the denominator stays positive.
    QTest::newRow("negative exposure bias") << -0.7 << qint64(-7) << qint64(10);
    // Here a semiconvergent wins: the best fraction under 1000 (checked against
    // Python's Fraction.limit_denominator) is not a convergent.
    QTest::newRow("0.1234 takes the semiconvergent") << 0.1234 << qint64(106) << qint64(859);
}

void TestExifValue::floatToRationalFindsTheClosestFraction()
{
    QFETCH(double, value);
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    const Rational r = floatToRational(value);
    // Numerator and denominator are compared separately, so an unreduced 56/10 would not pass for
    // 28/5.
    QCOMPARE(qint64(r.numerator), numerator);
    QCOMPARE(qint64(r.denominator), denominator);
}

void TestExifValue::rawItemsMapToExifTags_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("intValue");
    QTest::addColumn<float>("floatValue");
    QTest::addColumn<bool>("mapped");
    // Holds the numeric value of the ExifValue kind, with 0 for an item that is not mapped.
    // Renumbering that enum means changing these rows.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("value");
    QTest::newRow("make") << QByteArray("TIFFTAG_MAKE") << 0 << 0.0f << true << 1 << 0x010F << "Lumetta";
    QTest::newRow("flash") << QByteArray("TIFFTAG_FLASH") << 0x10 << 0.0f << true << 2 << 0x9209 << "16";
    // Two item names can lead to one tag: this row and the one above both give 0x9209, and the
    // contrast and saturation pairs below do the same.
    QTest::newRow("flash mode") << QByteArray("TIFFTAG_FLASHMODE") << 1 << 0.0f << true << 2 << 0x9209 << "1";
    QTest::newRow("cont") << QByteArray("TIFFTAG_CONT") << 2 << 0.0f << true << 2 << 0xA408 << "2";
    QTest::newRow("ocontrast") << QByteArray("TIFFTAG_OCONTRAST") << 2 << 0.0f << true << 2 << 0xA408 << "2";
    QTest::newRow("sat") << QByteArray("TIFFTAG_SAT") << 1 << 0.0f << true << 2 << 0xA409 << "1";
    QTest::newRow("saturation") << QByteArray("TIFFTAG_SATURATION") << 1 << 0.0f << true << 2 << 0xA409
                                << "1";
    // 0x12345 does not fit a 16-bit tag value; the low half, 0x2345, is 9029.
    QTest::newRow("iso keeps low 16 bits")
        << QByteArray("TIFFTAG_ISO") << 0x12345 << 0.0f << true << 2 << 0x8827 << QString::number(0x2345);
    // The value is a single byte, so 0x101 is cut to 1.
    QTest::newRow("scene type low byte")
        << QByteArray("TIFFTAG_SCENETYPE") << 0x101 << 0.0f << true << 6 << 0xA301 << "1";
    // Names are matched exactly, as the row with a trailing space shows, so this spelling has to
    // stay as the mapping expects it.
    QTest::newRow("exposure time") << QByteArray("TIFFTAG_EXPOSEURETIME") << 0 << 0.004f << true << 4
                                   << 0x829A << "1/250";
    QTest::newRow("f-number") << QByteArray("TIFFTAG_FNUMBER") << 0 << 5.6f << true << 4 << 0x829D << "28/5";
    // This tag needs the signed kind, since a bias can be below zero.
    QTest::newRow("exposure bias") << QByteArray("TIFFTAG_EXPOSUREBIAS") << 0 << -0.5f << true << 9 << 0x9204
                                   << "-1/2";
    QTest::newRow("model is not mapped") << QByteArray("TIFFTAG_MODEL") << 0 << 0.0f << false << 0 << 0 << "";
    QTest::newRow("lens is not mapped") << QByteArray("TIFFTAG_LENS") << 0 << 0.0f << false << 0 << 0 << "";
    QTest::newRow("file type is not mapped")
        << QByteArray("EL_FILETYPE") << 0 << 0.0f << false << 0 << 0 << "";
    QTest::newRow("a near-miss is not mapped")
        << QByteArray("TIFFTAG_ISO ") << 0 << 0.0f << false << 0 << 0 << "";
}

void TestExifValue::rawItemsMapToExifTags()
{
    QFETCH(QByteArray, name);
    QFETCH(int, intValue);
    QFETCH(float, floatValue);
    QFETCH(bool, mapped);
    QFETCH(int, kind);
    QFETCH(int, tag);
    QFETCH(QString, value);
    ZendleExifItem item;
    // Clears the fields the test does not fill, so the mapping never reads stray memory.
    std::memset(&item, 0, sizeof item);
    // The item only borrows this pointer; name outlives the call to mapExifItem.
    item.name = name.constData();
    // Set for each row, numeric ones too, so the check further down can tell whether text leaks
    // into a value of another kind.
    item.text = "Lumetta";
    item.intValue = intValue;
    item.floatValue = floatValue;
    ExifValue out;
    QCOMPARE(mapExifItem(item, out), mapped);
    QCOMPARE(bool(out.notMapped), !mapped);
    QCOMPARE(int(out.kind), kind);
    QCOMPARE(int(out.tag), tag);
    // Stays empty for an unmapped item, which matches the empty value in those rows.
    QString got;
    // The kind decides which member is read, so a value stored in the wrong member shows up as a
    // wrong string.
    switch (out.kind) {
    case ExifValue::Text:
        got = QString::fromUtf8(out.text);
        break;
    case ExifValue::Short:
        got = QString::number(out.shortValue);
        break;
    case ExifValue::Byte:
        got = QString::number(out.byteValue);
        break;
    case ExifValue::UnsignedRational:
        got = QStringLiteral("%1/%2").arg(out.unsignedNumerator).arg(out.unsignedDenominator);
        break;
    case ExifValue::SignedRational:
        got = QStringLiteral("%1/%2").arg(out.signedNumerator).arg(out.signedDenominator);
        break;
    default:
        break;
    }
    QCOMPARE(got, value);
    // Nothing beyond the item's own kind is set.
    if (out.kind != ExifValue::Text)
        QVERIFY(!out.text);
    if (out.kind != ExifValue::UnsignedRational)
        QCOMPARE(out.unsignedDenominator, 0u);
}

void TestExifValue::rawParamsCompareOnlyWhatDevelops_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("output depth never counts") << 0 << "depth" << true;
    QTest::newRow("custom pair outside mode 128") << 0 << "custom" << true;
    QTest::newRow("custom pair in mode 128") << 128 << "custom" << false;
    // Uses 128, the mode right beside 129, to show that the temperature counts in that one mode
    // and not in its neighbour.
    QTest::newRow("temperature outside mode 129") << 128 << "temperature" << true;
    QTest::newRow("temperature in mode 129") << 129 << "temperature" << false;
    QTest::newRow("exposure") << 0 << "exposure" << false;
    QTest::newRow("preview flag") << 0 << "preview" << false;
}

void TestExifValue::rawParamsCompareOnlyWhatDevelops()
{
    QFETCH(int, mode);
    QFETCH(QString, change);
    QFETCH(bool, equal);
    VEKRAWParams a;
    a.whiteBalanceMode = mode;
    // Both sides share the mode, so the single change made below is their only difference.
    VEKRAWParams b = a;
    // The names must match the rows exactly: a misspelt one would change nothing, and a row
    // expecting equality would then pass without testing anything.
    if (change == "depth")
        b.outputDepth = 1;
    if (change == "custom")
        b.customWhiteBalance[1] = 77;
    if (change == "temperature")
        b.temperature = 3000;
    if (change == "exposure")
        b.exposure = 0.5f;
    if (change == "preview")
        b.previewDevelop = true;
    QCOMPARE(rawParamsEqual(a, b), equal);
    // Checked next to rawParamsEqual so that the two stay exact opposites for each row.
    QCOMPARE(rawParamsDiffer(a, b), !equal);
}

QTEST_GUILESS_MAIN(TestExifValue)
#include "tst_exifvalue.moc"
