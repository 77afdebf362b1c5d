// The colour pickers of the makeup panel: the swatch chooser with its two
// fixed variants and its painter, and the hue, saturation and brightness
// picker with its groove gradients.

#include "paneltestsupport.h"
#include "ui/panels/blushwidget.h"
#include "ui/panels/colorsamplerdelegate.h"
#include "ui/panels/foundationwidget.h"
#include "ui/panels/hsbcolorwidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolButton>

namespace
{
// The lookup matches both object name and type, so a control of another class under that name
// counts as missing. A miss ends the whole test program through qFatal, which is why callers use
// the result without a null check.
template <class T> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// One swatch painted into a 38 x 38 image on a grey ground.
QImage paintSwatch(const QColor &color, const QString &name, bool hovered)
{
    QStandardItemModel model;
    auto *item = new QStandardItem;
    item->setData(QBrush(color), Qt::BackgroundRole);
    // A null name leaves the display role unset, which is how a swatch without a name looks to the
    // delegate.
    if (!name.isNull())
        item->setData(name, Qt::DisplayRole);
    // The model takes ownership of the item here, so it is freed with the model and needs no
    // delete.
    model.appendRow(item);
    // RGB32 pixels read back with full alpha, so they can be compared directly with the rgb() of
    // an opaque colour. The grey ground differs from the colours the tests look for, so a spot the
    // delegate leaves bare shows up.
    QImage image(38, 38, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 38, 38);
    option.state = hovered ? QStyle::State_MouseOver : QStyle::State_None;
    ColorSamplerDelegate().paint(&painter, option, model.index(0, 0));
    // Painting ends before the image is handed back, so the caller gets finished pixels with no
    // painter still attached.
    painter.end();
    return image;
}

// Counts the pixels of the area that are not exactly the given colour. QRect's bottom() and
// right() are the last row and column inside it, hence the <=: QRect(2, 2, 34, 34) runs from 2 to
// 35 both ways, 1156 pixels.
int pixelsUnlike(const QImage &image, const QRect &area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != colour;
    return count;
}
} // namespace

// Each test builds its own widget, so nothing carries over and the order of the tests doesn't
// matter. A slot ending in _data only supplies the rows for the slot of the same name.
class TestColorPickers : public QObject
{
    Q_OBJECT

  private slots:
    void samplerStartsWithoutColour()
    {
        FoundationWidget sampler;
        QVERIFY(!sampler.currentColor().isValid());
        QCOMPARE(sampler.currentRow(), -1);
        QVERIFY(child<QPushButton>(&sampler, "currentColorLabel")->styleSheet().isEmpty());
        // The sampler is never shown here, so isVisible() would be false for the list in any case.
        // isVisibleTo() asks whether the list would appear once the sampler does.
        QVERIFY(!child<QListView>(&sampler, "colorList")->isVisibleTo(&sampler));
    }

    void settersNeverEmit()
    {
        BlushWidget sampler;
        // The spy listens from before the first setter to the end, so the single count at the
        // bottom covers the whole sequence.
        QSignalSpy spy(&sampler, &ColorSamplerWidget::currentColorChanged);
        sampler.setCurrentRow(3);
        QCOMPARE(sampler.currentRow(), 3);
        QCOMPARE(sampler.currentColor(), QColor(203, 136, 120));
        QCOMPARE(child<QPushButton>(&sampler, "currentColorLabel")->styleSheet(),
                 QStringLiteral("background-color: rgb(203, 136, 120); border-radius:4px"));
        // The colour already shown keeps the swatch; a new one leaves none selected.
        sampler.setCurrentColor(QColor(203, 136, 120));
        QCOMPARE(sampler.currentRow(), 3);
        sampler.setCurrentColor(QColor(1, 2, 3));
        QCOMPARE(sampler.currentRow(), -1);
        QCOMPARE(sampler.currentColor(), QColor(1, 2, 3));
        // A row outside the list: no colour, shown as black.
        sampler.setCurrentRow(12);
        // The blush list has rows 0 to 11, so 12 is the first one past its end. The colour is
        // reported as invalid, not as black, even though the chip's style sheet says rgb(0, 0, 0).
        QVERIFY(!sampler.currentColor().isValid());
        QCOMPARE(child<QPushButton>(&sampler, "currentColorLabel")->styleSheet(),
                 QStringLiteral("background-color: rgb(0, 0, 0); border-radius:4px"));
        QCOMPARE(spy.count(), 0);
    }

    void aSwatchClickEmitsOnce_data()
    {
        // The blush column picks which of the two variants is built; row is the swatch to click
        // and colour is what that click must report.
        QTest::addColumn<bool>("blush");
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("blush 7") << true << 7 << QColor(229, 126, 189);
        QTest::newRow("blush 11") << true << 11 << QColor(228, 120, 154);
        QTest::newRow("foundation Pale") << false << 1 << QColor(214, 155, 146);
        QTest::newRow("foundation own colour") << false << 4 << QColor(228, 144, 112);
    }

    void aSwatchClickEmitsOnce()
    {
        QFETCH(bool, blush);
        QFETCH(int, row);
        QFETCH(QColor, colour);
        // Holding the base class lets one test body drive both variants through the same
        // interface.
        std::unique_ptr<ColorSamplerWidget> sampler;
        if (blush)
            sampler = std::make_unique<BlushWidget>();
        else
            sampler = std::make_unique<FoundationWidget>();
        sampler->show();
        // The clicks below rely on real geometry, so the window has to be on screen before
        // positions are taken.
        QVERIFY(QTest::qWaitForWindowExposed(sampler.get()));
        // The chip opens the list as the arrow does, and the arrow turns down.
        QTest::mouseClick(child<QPushButton>(sampler.get(), "currentColorLabel"), Qt::LeftButton);
        auto *list = child<QListView>(sampler.get(), "colorList");
        QVERIFY(list->isVisible());
        QCOMPARE(child<QToolButton>(sampler.get(), "showButton")->arrowType(), Qt::DownArrow);
        // Created only after the list is open, so the count below belongs to the swatch click and
        // not to the opening.
        QSignalSpy spy(sampler.get(), &ColorSamplerWidget::currentColorChanged);
        // An item view receives its mouse events on the viewport, and visualRect() is given in
        // viewport coordinates; aiming at the list itself would miss the swatch.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QColor>(), colour);
        QCOMPARE(sampler->currentRow(), row);
        QCOMPARE(sampler->currentColor(), colour);
        QTest::mouseClick(child<QToolButton>(sampler.get(), "showButton"), Qt::LeftButton);
        QVERIFY(!list->isVisible());
        QCOMPARE(child<QToolButton>(sampler.get(), "showButton")->arrowType(), Qt::LeftArrow);
    }

    void blushSwatchesStandFourToARow()
    {
        BlushWidget sampler;
        sampler.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sampler));
        // The list is opened first because the checks below read the positions of laid out
        // swatches.
        QTest::mouseClick(child<QToolButton>(&sampler, "showButton"), Qt::LeftButton);
        auto *list = child<QListView>(&sampler, "colorList");
        QCOMPARE(list->model()->rowCount(), 12);
        // Index 3 level with index 0 and index 4 below it together pin the row length at four,
        // which puts the 12 swatches in three rows.
        QCOMPARE(list->visualRect(list->model()->index(3, 0)).top(),
                 list->visualRect(list->model()->index(0, 0)).top());
        QVERIFY(list->visualRect(list->model()->index(4, 0)).top() >
                list->visualRect(list->model()->index(0, 0)).top());
        // The last swatch ends above the list's lower edge, so the whole set fits without
        // scrolling.
        QVERIFY(list->visualRect(list->model()->index(11, 0)).bottom() < list->height());
        QVERIFY(list->model()->index(0, 0).data(Qt::DisplayRole).toString().isNull());
    }

    void delegatePaintsSwatchOutlineAndName()
    {
        const QColor fill(20, 40, 200);
        const QImage plain = paintSwatch(fill, QString(), false);
        QCOMPARE(QColor(plain.pixel(1, 1)), QColor(Qt::white));
        // The outline is sampled at (1, 1) and the fill in the middle of the 38 pixel square.
        QCOMPARE(QColor(plain.pixel(19, 19)), fill);
        // No name: the inside is the colour alone.
        QCOMPARE(pixelsUnlike(plain, QRect(2, 2, 34, 34), fill.rgb()), 0);
        const QImage hovered = paintSwatch(fill, QString(), true);
        // Hovering shows in the outline: the same pixel that was white is now light blue.
        QCOMPARE(QColor(hovered.pixel(1, 1)), QColor(70, 210, 242));
        // A name is drawn from 5 pixels right and 20 down: ink there, none above.
        const QImage named = paintSwatch(fill, QStringLiteral("Warm"), false);
        // The shape of the letters depends on the font, so only some ink is asked for. The three
        // areas together stay within the 34 x 34 inside, so outline pixels are never counted as
        // ink.
        QVERIFY(pixelsUnlike(named, QRect(5, 20, 30, 16), fill.rgb()) > 0);
        QCOMPARE(pixelsUnlike(named, QRect(2, 2, 34, 17), fill.rgb()), 0);
        QCOMPARE(pixelsUnlike(named, QRect(2, 20, 3, 16), fill.rgb()), 0);
    }

    void hsbShowsAColourQuietly()
    {
        HsbColorWidget picker;
        QSignalSpy spy(&picker, &HsbColorWidget::currentColorChanged);
        picker.setCurrentColor(QColor::fromHsv(200, 128, 255));
        QCOMPARE(child<SliderWrapper>(&picker, "hSlider")->value(), 200);
        // The text carries the degree sign, so it is compared as text, while the other boxes are
        // compared by value.
        QCOMPARE(child<SpinBoxWrapper>(&picker, "hSpinBox")->text(), QStringLiteral("200°"));
        QCOMPARE(child<SpinBoxWrapper>(&picker, "sSpinBox")->value(), 128);
        QCOMPARE(child<SliderWrapper>(&picker, "sSlider")->value(), 128);
        QCOMPARE(child<SpinBoxWrapper>(&picker, "bSpinBox")->value(), 255);
        // The hue groove takes the colour's own saturation, 128, but a fixed brightness of 178 and
        // not the colour's 255. The saturation groove below does the same with hue 200.
        QCOMPARE(
            child<SliderWrapper>(&picker, "hSlider")->styleSheet(),
            QStringLiteral("QSlider::groove:horizontal {background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                           "stop:0 hsv(0, 128, 178), stop:0.5 hsv(180, 128, 178), stop:1 hsv(359, 128, "
                           "178));}"));
        QCOMPARE(
            child<SliderWrapper>(&picker, "sSlider")->styleSheet(),
            QStringLiteral("QSlider::groove:horizontal {background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                           "stop:0 hsv(200, 0, 178), stop:1 hsv(200, 255, 178));}"));
        QVERIFY(child<SliderWrapper>(&picker, "bSlider")->styleSheet().isEmpty());
        QCOMPARE(spy.count(), 0);
    }

    void sameColourDoesNothing_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        // A picker that was never given a colour treats black as the one it already shows.
        QTest::newRow("black before any colour") << QColor() << QColor(0, 0, 0);
        QTest::newRow("alpha only") << QColor(10, 200, 90) << QColor(10, 200, 90, 30);
    }

    void sameColourDoesNothing()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        HsbColorWidget picker;
        if (first.isValid())
            picker.setCurrentColor(first);
        auto *hue = child<SliderWrapper>(&picker, "hSlider");
        const QString groove = hue->styleSheet();
        hue->setValue(7); // would be overwritten by a colour that is taken
        picker.setCurrentColor(second);
        // Had the second colour been taken, the slider would have left 7: for 0 with black, or for
        // about 145, the hue of (10, 200, 90).
        QCOMPARE(hue->value(), 7);
        QCOMPARE(hue->styleSheet(), groove);
    }

    void aGreyShowsHueZero()
    {
        HsbColorWidget picker;
        picker.setCurrentColor(QColor(128, 128, 128));
        // Qt reports hue -1 for a grey. The slider shows that as 0, while the gradient text keeps
        // the raw -1.
        QCOMPARE(child<SliderWrapper>(&picker, "hSlider")->value(), 0);
        QVERIFY(child<SliderWrapper>(&picker, "sSlider")
                    ->styleSheet()
                    .contains(QStringLiteral("hsv(-1, 0, 178)")));
    }

    void slidersMakeTheColour()
    {
        HsbColorWidget picker;
        picker.setCurrentColor(QColor::fromHsv(100, 50, 60));
        QSignalSpy spy(&picker, &HsbColorWidget::currentColorChanged);
        auto *saturation = child<SliderWrapper>(&picker, "sSlider");
        // A slider action stands for a user's step, unlike the quiet setCurrentColor above. One
        // step takes saturation from 50 to 51, and as the handle isn't held down the second signal
        // argument is false.
        saturation->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QColor>(), QColor::fromHsv(100, 51, 60));
        QCOMPARE(spy.at(0).at(1).toBool(), false);
        QCOMPARE(child<SpinBoxWrapper>(&picker, "sSpinBox")->value(), 51);
        QCOMPARE(picker.currentColor(), QColor::fromHsv(100, 51, 60));
        // A typed number moves the slider without making a colour.
        child<SpinBoxWrapper>(&picker, "bSpinBox")->QSpinBox::setValue(90);
        QCOMPARE(child<SliderWrapper>(&picker, "bSlider")->value(), 90);
        QCOMPARE(spy.count(), 1);
    }

    void movingFlagFollowsTheDrag()
    {
        HsbColorWidget picker;
        picker.resize(259, 114);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.setCurrentColor(QColor::fromHsv(100, 50, 60));
        QSignalSpy spy(&picker, &HsbColorWidget::currentColorChanged);
        // The brightness slider keeps the style's own groove and handle.
        dragHandle(child<SliderWrapper>(&picker, "bSlider"), 5);
        // How many values five pixels cross depends on the slider's width, so only one emission is
        // demanded.
        QVERIFY(spy.count() >= 1);
        // dragHandle also lets go of the button, so an emission with the flag false on release
        // would fail here as well.
        for (const QList<QVariant> &args : spy)
            QCOMPARE(args.at(1).toBool(), true);
    }
};

QTEST_MAIN(TestColorPickers)
#include "tst_colorpickers.moc"
