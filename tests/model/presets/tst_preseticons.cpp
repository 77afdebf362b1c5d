/*
 * Draws preset icons and inspects the resulting pixels and sizes. Two drawing sources, initials
 * and SVG data, are tested directly and then through a preset, which chooses between its icon
 * records and falls back to its initials. The fallback is recognised by size: initials come out at
 * 32x32, the test drawing at its own 64x64. White parts of a drawing stay white in the Off state
 * and take the accent colour in the On state. Expected warnings are announced before the call that
 * raises them, since QtTest matches only later messages.
 */
#include "model/presets/initialsicon.h"
#include "model/presets/preset.h"
#include "model/presets/preseticonresource.h"
#include "model/presets/svgicon.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The white area runs from 8 to 56, so the middle pixel (32, 32) is inside it and (1, 1) is in the
// transparent border. The fill is written in upper case, which the recolouring depends on.
const QByteArray kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
    "<rect x='8' y='8' width='48' height='48' fill='#FFFFFF'/></svg>";

// The midpoint is taken from the image received, not from the size asked for, because QIcon may
// deliver a smaller pixmap than requested.
QColor centre(const QIcon &icon, QIcon::State state, int size = 64)
{
    const QImage image = icon.pixmap(QSize(size, size), QIcon::Normal, state).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// An image without pixels also passes, so check the icon's size first.
bool allTransparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

// Counts pixels of roughly that colour (anti-aliased text has mixed edges).
int pixelsLike(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by at most 7 and the pixel must be opaque. For #46d2f2 the
            // red value is 70, so 77 still counts and 78 does not; white, with red 255, can never
            // be mistaken for it.
            if (c.alpha() == 255 && qAbs(c.red() - colour.red()) < 8 &&
                qAbs(c.green() - colour.green()) < 8 && qAbs(c.blue() - colour.blue()) < 8)
                ++count;
        }
    return count;
}

// The name is filed under "en" only. A null string still creates an entry, with an empty text.
QSharedPointer<Preset> named(const QString &name)
{
    QSharedPointer<Preset> p(new Preset);
    p->names.insert("en", name);
    return p;
}

} // namespace

class TestPresetIcons : public QObject
{
    Q_OBJECT

  private slots:
    // QtTest runs this before the first test, so the results do not depend on the language of the
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void initials_data();
    void initials();
    void emptyNameGivesTransparentSquare();
    void initialsAreWhiteOffAndAccentOn();
    void svgOnStateIsRecoloured();
    void lowerCaseWhiteKeepsItsColour();
    void missingFileGivesNullIconEveryTime();
    void svgRecordIsDrawnAtDefaultSize();
    void builtInRecordWinsOverSvgEvenWhenUnreadable();
    void diskPathsAreNeverRead_data();
    void diskPathsAreNeverRead();
    void drawingsReachingOutsideAreNotRendered_data();
    void drawingsReachingOutsideAreNotRendered();
    void cacheHoldsUntilCleared();
};

void TestPresetIcons::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Three letters from four words: "paris" no longer contributes.
    QTest::newRow("four words") << "golden hour in paris"
                                << "GHI";
    // Leading, trailing and repeated spaces must not produce empty words.
    QTest::newRow("runs of spaces") << "   soft    light  "
                                    << "SL";
    QTest::newRow("one word") << "aurelle"
                              << "A";
    // Upper-casing has to work beyond ASCII: é becomes É.
    QTest::newRow("accented") << "été doux"
                              << "ÉD";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPresetIcons::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(initialsOf(text), expected);
}

void TestPresetIcons::emptyNameGivesTransparentSquare()
{
    const QIcon icon = named(QString())->icon();
    // Even without letters the icon has a real size. This also gives the transparency checks below
    // actual pixels to look at.
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    QVERIFY(allTransparent(icon.pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off).toImage()));
    QVERIFY(allTransparent(icon.pixmap(QSize(32, 32), QIcon::Normal, QIcon::On).toImage()));
}

void TestPresetIcons::initialsAreWhiteOffAndAccentOn()
{
    InitialsIcon source("Warm Light", QSize());
    const QIcon icon = source.icon();
    const QImage off = icon.pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off).toImage();
    const QImage on = icon.pixmap(QSize(32, 32), QIcon::Normal, QIcon::On).toImage();
    // The count depends on the font installed, so only a low threshold is asked for, while the
    // other state's colour must be absent altogether.
    QVERIFY(pixelsLike(off, Qt::white) > 5);
    QCOMPARE(pixelsLike(off, QColor("#46d2f2")), 0);
    QVERIFY(pixelsLike(on, QColor("#46d2f2")) > 5);
    QCOMPARE(pixelsLike(on, Qt::white), 0);
}

void TestPresetIcons::svgOnStateIsRecoloured()
{
    // QSize() is invalid and so names no size; the drawing's own width and height of 64 are then
    // used.
    SvgIcon source(kSquare, QSize());
    const QIcon icon = source.icon();
    QCOMPARE(icon.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{QSize(64, 64)});
    QCOMPARE(centre(icon, QIcon::Off), QColor(Qt::white));
    // Same pixel, other state: #FFFFFF in the drawing has been replaced by the accent colour.
    QCOMPARE(centre(icon, QIcon::On), QColor("#46d2f2"));
    // outside the drawing the icon has no background
    QCOMPARE(icon.pixmap(QSize(64, 64), QIcon::Normal, QIcon::On).toImage().pixelColor(1, 1).alpha(), 0);
}

void TestPresetIcons::lowerCaseWhiteKeepsItsColour()
{
    QByteArray svg = kSquare;
    // Only the exact text #FFFFFF is recoloured. With #ffffff the drawing stays white in both
    // states.
    svg.replace("#FFFFFF", "#ffffff");
    // Here a size is given: the drawing shrinks by 20/64, its white area runs from 2.5 to 17.5,
    // and the sampled pixel (10, 10) is still inside.
    SvgIcon source(svg, QSize(20, 20));
    const QIcon icon = source.icon();
    QCOMPARE(centre(icon, QIcon::Off, 20), QColor(Qt::white));
    QCOMPARE(centre(icon, QIcon::On, 20), QColor(Qt::white));
}

void TestPresetIcons::missingFileGivesNullIconEveryTime()
{
    // Asked twice because a failed read must not leave anything behind that makes a later call
    // answer differently.
    SvgIcon source(QStringLiteral("/no/such/icon.svg"), QSize());
    QVERIFY(source.icon().isNull());
    QVERIFY(source.icon().isNull());
}

void TestPresetIcons::svgRecordIsDrawnAtDefaultSize()
{
    const QSharedPointer<Preset> p = named("Square");
    p->icons = {{"svg", kSquare}};
    const QIcon icon = p->icon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(64, 64)});
    QCOMPARE(centre(icon, QIcon::On), QColor("#46d2f2"));
}

void TestPresetIcons::builtInRecordWinsOverSvgEvenWhenUnreadable()
{
    const QSharedPointer<Preset> p = named("Fallback Name");
    // The path has the right folder but names no resource. Although the SVG record is usable and
    // listed first, the builtIn record is chosen, and its failure leads to the initials.
    p->icons = {{"svg", kSquare}, {"builtIn", ":/Style/preset_icons/no-such-icon.svg"}};
    // ignoreMessage also fails the test if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no such embedded icon"));
    const QIcon icon = p->icon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)}); // the initials, not the SVG record
}

void TestPresetIcons::diskPathsAreNeverRead_data()
{
    QTest::addColumn<QString>("path");
    // %1 stands for the temporary directory, which is known only when the test runs.
    QTest::newRow("absolute disk path") << "%1/icon.svg";
    QTest::newRow("other resource") << ":/Style/other.svg";
    // Starts with the permitted folder, so comparing the beginning of the path alone would not
    // reject it.
    QTest::newRow("climbing out") << ":/Style/preset_icons/../../%1/icon.svg";
    QTest::newRow("relative") << "icon.svg";
    QTest::newRow("url") << "file://%1/icon.svg";
}

void TestPresetIcons::diskPathsAreNeverRead()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    QFile file(dir.filePath("icon.svg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds a valid drawing: had it been read, the icon would be 64x64 instead of the
    // 32x32 of the initials.
    file.write(kSquare);
    file.close();
    const QSharedPointer<Preset> p = named("Disk Icon");
    p->icons = {{"builtIn", QString(path).replace("%1", dir.path()).toUtf8()}};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not an embedded preset icon"));
    const QIcon icon = p->icon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    // Filled beforehand to show that a refused path also empties the caller's buffer.
    QByteArray data = "untouched";
    // Each ignoreMessage covers one message, so the second refusal needs its own.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not an embedded preset icon"));
    QVERIFY(!readPresetIconResource(QString(path).replace("%1", dir.path()), data));
    QVERIFY(data.isEmpty());
}

void TestPresetIcons::drawingsReachingOutsideAreNotRendered_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::newRow("image from disk") << QByteArray(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='64' "
        "height='64'>"
        "<image width='64' height='64' xlink:href='/etc/hostname'/></svg>");
    QTest::newRow("plain href") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='64' "
                                              "height='64'><image href='file:///etc/hostname'/></svg>");
    // A valid drawing followed by kMaxPresetIconBytes spaces, which puts it over the limit by
    // exactly the length of kSquare.
    QTest::newRow("oversized") << QByteArray(kSquare).append(QByteArray(int(kMaxPresetIconBytes), ' '));
    // The rect is never closed. This row and the oversized one refer to nothing outside, yet they
    // are refused with the same warning.
    QTest::newRow("not xml") << QByteArray("<svg><rect></svg>");
}

void TestPresetIcons::drawingsReachingOutsideAreNotRendered()
{
    QFETCH(QByteArray, svg);
    QVERIFY(!svgIsSelfContained(svg));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SvgIcon::icon : drawing refers outside"));
    SvgIcon source(svg, QSize());
    QVERIFY(source.icon().isNull());
    const QSharedPointer<Preset> p = named("Hostile");
    p->icons = {{"svg", svg}};
    // The preset tries the SVG record itself and warns again before it turns to the initials.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SvgIcon::icon : drawing refers outside"));
    QCOMPARE(p->icon().availableSizes(), QList<QSize>{QSize(32, 32)});
    // inline references stay allowed
    QVERIFY(svgIsSelfContained(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
        "<defs><rect id='r' width='4' height='4'/></defs><use xlink:href='#r'/></svg>"));
}

void TestPresetIcons::cacheHoldsUntilCleared()
{
    const QSharedPointer<Preset> p = named("Cached");
    QCOMPARE(p->icon().availableSizes(), QList<QSize>{QSize(32, 32)});
    // Assigning the records directly does not drop the icon already drawn, so the old 32x32 one is
    // still returned until clearIconCache is called.
    p->icons = {{"svg", kSquare}};
    QCOMPARE(p->icon().availableSizes(), QList<QSize>{QSize(32, 32)});
    p->clearIconCache();
    QCOMPARE(p->icon().availableSizes(), QList<QSize>{QSize(64, 64)});
}

// Starts a GUI application, which QPixmap needs. The moc include after it is required because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPresetIcons)
#include "tst_preseticons.moc"
