// The Color, Details, Preprocess and Finishing tools panels stacked in one
// 305-pixel column beside a real photo, with the application style sheet,
// drawn by a real X server: every header carries the group colour, switched-on
// bodies draw enabled handles and switched-off bodies the disabled look.

#include "model/params/qvekparams.h"
#include "paneltestsupport.h"
#include "resources/styleresources.h"
#include "screentestsupport.h"
#include "ui/panels/colorwidget.h"
#include "ui/panels/detailswidget.h"
#include "ui/panels/finishingtoolswidget.h"
#include "ui/panels/preprocesswidget.h"
#include "ui/panels/sliderwrapper.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

// One test function builds the column, takes a single screen grab and then reads the colours from
// that image, so the panels must be fully set up and shown before the grab.
class TestPanelColumnScreen : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // Fails outright without a real X server, where the LOOK panel's screen test skips.
        QVERIFY2(installApplicationLook(), "this test draws on a real X server (run it under xvfb-run)");
    }

    void fourPanelsInAColumn()
    {
        // Declared before the window, so it outlives the panels built below.
        TemporarySettings settings;
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *photo = new QLabel(&window);
        const QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/chelsea.png"));
        QVERIFY(!source.isNull());
        // The 420 pixels of photo and the 305 of the column make 725, which leaves 55 of the
        // 780-pixel window for margins and spacing.
        photo->setPixmap(QPixmap::fromImage(source.scaledToWidth(420, Qt::SmoothTransformation)));
        layout->addWidget(photo, 0, Qt::AlignTop);
        auto *columnWidget = new QWidget(&window);
        columnWidget->setFixedWidth(305);
        auto *column = new QVBoxLayout(columnWidget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *color = new ColorWidget(columnWidget);
        auto *details = new DetailsWidget(columnWidget);
        auto *preprocess = new PreprocessWidget(columnWidget);
        auto *finishing = new FinishingToolsWidget(columnWidget);
        for (QWidget *panel : std::initializer_list<QWidget *>{color, details, preprocess, finishing})
            column->addWidget(panel);
        // Takes up any spare height below the panels instead of spreading it among them.
        column->addStretch();
        layout->addWidget(columnWidget, 0, Qt::AlignTop);

        // Looks with the identifiers the default parameters carry.
        FakeLook sky{QStringLiteral("Blue Sky"), QStringLiteral("11111111111111111111111111111111")};
        FakeLook green{QStringLiteral("Spring Green"), QStringLiteral("7215dd55be396c262099798f7d37f084")};
        FakeLook brown{QStringLiteral("Autumn Brown"), QStringLiteral("a5dc5b180d3e730407cdf780dd7e3a8c")};
        FakeGroup skies{QStringLiteral("Sky"), {&sky}};
        FakeGroup greens{QStringLiteral("Green"), {&green}};
        FakeGroup browns{QStringLiteral("Brown"), {&brown}};
        color->setSkyLuts(QList<FakeGroup *>{&skies});
        color->setFoliageLuts(QList<FakeGroup *>{&greens}, QList<FakeGroup *>{&browns});
        preprocess->setLuts(QList<FakeGroup *>{&skies, &greens});

        QVEKParams params;
        VEKParams &p = params.layerParams(0);
        // Color and Preprocess are switched on, group and control together; Details and Finishing
        // are switched off by their group flags. The handle colours expected at the end rest on
        // these flags.
        p.bGroupColor = true;
        p.TCCOn = true;
        p.TCC = 60;
        p.bGroupDetails = false;
        p.bGroupPreprocess = true;
        p.bNeutralDensity = true;
        // The finishing panel's group flag is set in that panel's own layer, not in layer 0.
        VEKParams &finish = params.layerParams(FinishingToolsWidget::kFinishingLayer);
        finish.bGroupFinishing = false;
        // The four panels load the same parameters through their common interface, before the
        // window is shown.
        for (VEKParamsFill *panel :
             std::initializer_list<VEKParamsFill *>{color, details, preprocess, finishing})
            panel->setParams(&params);

        window.resize(780, 1150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        QCoreApplication::processEvents();
        const QImage image = window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
        // Saved before the colour checks, so a failed check still leaves a picture to look at.
        image.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/panels-column.png"));
        const auto at = [&window](QWidget *widget, const QPoint &point) {
            return widget->mapTo(&window, point);
        };

        // The point lies halfway across the 420-pixel photo. A label that showed nothing but dark
        // background there would be close to (42, 42, 42) and fail.
        const QColor photoPixel = averageAround(image, at(photo, QPoint(210, 150)), 2);
        QVERIFY2(!near(photoPixel, QColor(42, 42, 42), 8), qPrintable(describe(photoPixel)));

        for (QWidget *panel : std::initializer_list<QWidget *>{color, details, preprocess, finishing}) {
            auto *header = panel->findChild<QFrame *>(QStringLiteral("frame"));
            // A header wider than 305 would not fit the column. Its colour is then sampled at half
            // its width, three pixels below its top edge.
            QVERIFY(header->width() <= 305);
            const QColor c = averageAround(image, at(header, QPoint(header->width() / 2, 3)));
            QVERIFY2(near(c, QColor(61, 61, 61), 3), qPrintable(panel->objectName() + describe(c)));
        }

        // Finds a slider by object name within its own panel and averages the grab around the
        // centre of its handle, translated from slider to window coordinates.
        const auto handleColour = [&](QWidget *panel, const char *sliderName) {
            auto *slider = panel->findChild<SliderWrapper *>(QLatin1String(sliderName));
            return averageAround(image, at(slider, sliderHandleRect(slider).center()));
        };
        // Enabled handles are expected at 222 and disabled ones at 110. The gap of 112 is far
        // beyond the tolerance of 6, so one state cannot pass for the other.
        const struct {
            QWidget *panel;
            const char *slider;
            QColor expected;
        } handles[] = {{color, "vibrancySlider", QColor(222, 222, 222)},
                       {preprocess, "ndStrengthSlider", QColor(222, 222, 222)},
                       {details, "sharpeningSlider", QColor(110, 110, 110)},
                       {details, "strengthSlider2", QColor(110, 110, 110)},
                       {finishing, "strengthSlider", QColor(110, 110, 110)}};
        for (const auto &handle : handles) {
            const QColor c = handleColour(handle.panel, handle.slider);
            QVERIFY2(near(c, handle.expected, 6), qPrintable(QLatin1String(handle.slider) + describe(c)));
        }
    }
};

QTEST_MAIN(TestPanelColumnScreen)
#include "tst_panelcolumnscreen.moc"
