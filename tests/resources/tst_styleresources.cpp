/*
 * Checks the embedded pictures, style sheets and English plural texts by using them as the program
 * would: drawing, styling widgets and translating. initTestCase registers the resources before the
 * other tests open them. renderSvg supplies the bitmaps whose pixels are examined, while the style
 * sheet test swaps in a message handler and reads the warnings it gathered in g_styleWarnings.
 * That list is the one piece of data shared outside a test, and it is cleared before use.
 */
#include "base/environment.h"
#include "resources/styleresources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace
{

// Global because a Qt message handler is a plain function with no argument through which a test
// could pass its own list.
QStringList g_styleWarnings;

// Qt reports a style sheet it cannot parse through a logged warning, not a return value, so the
// text of the message is searched. Messages that do not match are dropped, not passed on, while
// this handler is installed.
void catchStyleWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && message.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
        g_styleWarnings << message;
}

QImage renderSvg(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Clearing it gives unpainted pixels alpha 0, which the
    // tests for blank pictures and for the area outside the disc depend on.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    // With no bounds given, the view box is stretched over the whole image: a 25 by 25 drawing on
    // a 250 by 250 image is scaled by 10.
    renderer.render(&painter);
    return image;
}

} // namespace

// Stands in for the panels' button class, which the style sheet selects by name.
class ModifierButton : public QPushButton
{
    Q_OBJECT

  public:
    using QPushButton::QPushButton;
};

class TestStyleResources : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }

    void everyPictureDrawsSomething()
    {
        int seen = 0;
        for (const QString &folder : {QStringLiteral(":/Style/Images"), QStringLiteral(":/images")}) {
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                ++seen;
                QImage image;
                // The tiles' loading animation is a GIF under the name they load it by.
                const bool animation = path.endsWith(QLatin1String("/loading.svg"));
                if (path.endsWith(QLatin1String(".svg")) && !animation) {
                    QSvgRenderer renderer(path);
                    // Tested before drawing, so a file that does not parse is reported by its path
                    // and not as a blank picture.
                    QVERIFY2(renderer.isValid(), qPrintable(path));
                    image = renderSvg(path, QSize(64, 64));
                } else {
                    QVERIFY2(image.load(path), qPrintable(path));
                    // Formats without transparency become fully opaque here, so such a picture
                    // passes the alpha test at its first pixel.
                    image = image.convertToFormat(QImage::Format_ARGB32);
                }
                bool painted = false;
                // One pixel with any alpha above 0 is enough, and the search ends there.
                for (int y = 0; y < image.height() && !painted; ++y)
                    for (int x = 0; x < image.width() && !painted; ++x)
                        painted = qAlpha(image.pixel(x, y)) > 0;
                QVERIFY2(painted, qPrintable(path + QLatin1String(" draws nothing")));
            }
        }
        // An iterator over a missing or empty folder yields nothing and would pass unnoticed. The
        // count covers both folders together, so it fails only when neither holds a file.
        QVERIFY(seen > 0);
        // Every picture the panels and the display name is there.
        for (const char *name :
             {"handle.svg", "question-on.svg", "question-off.svg", "golden-ratio-spiral-outlined.svg",
              "crop.svg", "crop-on.svg", "rotate-CW.svg", "horizontal-double-arrow.svg",
              "horizontal-double-arrow-gray.svg", "vertical-double-arrow.svg", "grid-frame.svg",
              "grid-frame-on.svg", "thirds-frame.svg", "thirds-frame-on.svg", "golden-ratio-frame.svg",
              "golden-ratio-frame-on.svg", "golden-spiral-frame.svg", "golden-spiral-frame-on.svg",
              "radial.png", "linear.png", "crosshair.png",
              // the preset and look browsers, the film strip and the thumbnail tiles
              "button_gear.png", "dropdown_arrow_left.svg", "dropdown_arrow_left_black.svg",
              "dropdown_arrow_right.svg", "dropdown_arrow_right_black.svg", "grid-off.svg", "grid-on.svg",
              "line_arrow_down.png", "line_arrow_right.png", "list-off.svg", "list-on.svg", "loading.svg",
              "plus-61.svg", "radio_button_125.svg", "radio_button_blue.svg", "star-off.svg", "star-on.svg",
              "trashcan.svg", "warning-on.svg", "x-white.svg"})
            QVERIFY2(QFile::exists(QStringLiteral(":/Style/Images/") + QLatin1String(name)), name);
        for (const char *name :
             {"vek-icon.png", "facekit-logo.png", "tessaro-icon.png", "Vantrel/icon-32.png",
              "Vantrel/logo-128.png", "Vantrel/facekit-logo-whitetext.png"})
            QVERIFY2(QFile::exists(QStringLiteral(":/images/") + QLatin1String(name)), name);
    }

    void splitHandleIsABlueDiscWithWhiteArrows()
    {
        QSvgRenderer renderer(QStringLiteral(":/Style/Images/handle.svg"));
        QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 25, 25));
        const QImage image = renderSvg(QStringLiteral(":/Style/Images/handle.svg"), QSize(250, 250));
        // One drawing unit is 10 pixels here, so (125, 40) lies at (12.5, 4) in the view box and
        // (170, 125) at (17, 12.5). The colours must match exactly, so keep the sample points away
        // from blended edges.
        QCOMPARE(QColor(image.pixel(125, 40)), QColor(0x3F, 0xA9, 0xF5)); // disc above the arrows
        QCOMPARE(QColor(image.pixel(170, 125)), QColor(Qt::white));       // the right arrow
        QCOMPARE(QColor(image.pixel(60, 125)), QColor(Qt::white));        // the left arrow
        // QColor made from a pixel value ignores its alpha, so transparency is tested on the raw
        // pixel.
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0);                           // outside the disc
    }

    void goldenSpiralIsLandscape()
    {
        QSvgRenderer renderer(QStringLiteral(":/Style/Images/golden-ratio-spiral-outlined.svg"));
        // 902.9 by 559.3 is wider than high, with a ratio of about 1.61.
        QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 902.9, 559.3));
    }

    void styleSheetsParse_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("application") << QStringLiteral(":/Style/stylesheet.css");
        QTest::newRow("quick corrections") << QStringLiteral(":/Style/quickcorrect-styles.css");
        QTest::newRow("crop") << QStringLiteral(":/Style/crop-tool-styles.css");
        QTest::newRow("thumbnails") << QStringLiteral(":/Style/thumbnail-view-styles.css");
    }

    void styleSheetsParse()
    {
        QFETCH(QString, path);
        const QString text = readStyleSheet(path);
        // An empty sheet would produce no warnings and pass the check at the end, so it is ruled
        // out first.
        QVERIFY(!text.isEmpty());
        g_styleWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(catchStyleWarnings);
        QLabel label;
        label.setStyleSheet(text);
        // Makes Qt apply the style to the label without showing it, while the handler is still
        // installed.
        label.ensurePolished();
        // Put back before the check, because a failing QVERIFY2 returns at once and would leave
        // the handler in place for later tests.
        qInstallMessageHandler(previous);
        QVERIFY2(g_styleWarnings.isEmpty(), qPrintable(g_styleWarnings.join(QLatin1Char('\n'))));
    }

    void quickCorrectButtonsHaveTheirColours()
    {
        // The red channel button of the page cells and the panel.
        QWidget panel;
        panel.setStyleSheet(readStyleSheet(QStringLiteral(":/Style/quickcorrect-styles.css")));
        // The sheet is set on the parent and reaches the button as its child. The panel is
        // declared first so that the button is destroyed before it; in the other order the panel
        // would delete a stack object.
        ModifierButton red(QStringLiteral("R: 0"), &panel);
        // Set before grab() polishes the button, since a later change of name would not by itself
        // apply the sheet again.
        red.setObjectName(QStringLiteral("redChannelButton"));
        red.resize(60, 22);
        QImage grab = red.grab().toImage();
        QCOMPARE(QColor(grab.pixel(30, 4)), QColor(91, 46, 46));
    }

    void unreadableStyleSheetIsEmpty()
    {
        // A missing file gives empty text, which is why styleSheetsParse rejects an empty result.
        QVERIFY(readStyleSheet(QStringLiteral(":/Style/none.css")).isEmpty());
    }

    void englishPluralsComeFromTheEmbeddedTranslation_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one saved") << "Corrections complete, %n photo(s) saved." << 1
                                   << "Corrections complete, 1 photo saved.";
        QTest::newRow("two saved") << "Corrections complete, %n photo(s) saved." << 2
                                   << "Corrections complete, 2 photos saved.";
        QTest::newRow("one not saved") << "%n photo(s) not saved." << 1 << "1 photo not saved.";
        // The source has no %n, yet the expected text contains the 3, so the number comes from the
        // translation. %1 must come through untouched for the caller to fill in.
        QTest::newRow("close three")
            << "Click below to close the photo(s) you just saved, or click 'Done' to "
               "leave them open in %1."
            << 3
            << "Click below to close the 3 photos you just saved, or click 'Done' to "
               "leave them open in %1.";
        QTest::newRow("close one")
            << "Click below to close the photo(s) you just saved, or click 'Done' to "
               "leave them open in %1."
            << 1
            << "Click below to close the photo you just saved, or click 'Done' to leave it "
               "open in %1.";
        // The source is the lookup key, so it must match the translated string to the letter,
        // including the two spaces after "saved."
        QTest::newRow("warning one") << "Warning: %n photo(s) was not saved.  Click 'Leave Photo(s) Open' "
                                        "and save again - and verify the "
                                        "folder where the images will be saved."
                                     << 1
                                     << "Warning: 1 photo was not saved.  Click 'Leave photo Open' and save "
                                        "again - and verify the folder "
                                        "where the image will be saved.";
        QTest::newRow("leave two") << "Leave photo(s) open" << 2 << "Leave photos open";
        QTest::newRow("close one button") << "Close photo(s)" << 1 << "Close Photo";
        QTest::newRow("close two buttons") << "Close photo(s)" << 2 << "Close Photos";
        // A text without plural forms stays the same whatever the count.
        QTest::newRow("done") << "Done" << 2 << "Done";
    }

    void englishPluralsComeFromTheEmbeddedTranslation()
    {
        QFETCH(QString, source);
        QFETCH(int, n);
        QFETCH(QString, expected);
        // The returned translator is owned here and deleted when the test row ends.
        std::unique_ptr<QTranslator> translator(Environment::appTranslator(QLocale(QLocale::English)));
        QVERIFY(translator);
        QCoreApplication::installTranslator(translator.get());
        // Without a matching entry, translate() returns the source with %n replaced, such as "1
        // photo(s) not saved.", so the plural rows fail if the translation is absent.
        const QString text =
            QCoreApplication::translate("VEKMainWindow", source.toUtf8().constData(), nullptr, n);
        QCoreApplication::removeTranslator(translator.get());
        QCOMPARE(text, expected);
    }
};

// Provides the application object that the widgets above need before they can be created.
QTEST_MAIN(TestStyleResources)
#include "tst_styleresources.moc"
