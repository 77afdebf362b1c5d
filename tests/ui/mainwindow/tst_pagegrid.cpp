/*
 * Tests a single page cell first and then the grid with several cells, using flat-coloured photos
 * made in memory. The fixture owns the photos while their documents are handed to the widgets, and
 * it drops them after each run. The grid tests often emit a cell's or image area's signal by hand,
 * record the grid's answer with spies, and then play the owner by calling setCurrentImage or
 * currentFileIndexChanged. That round trip matters because the grid asks for a new current image
 * and does not switch by itself.
 */
#include "../testphoto.h"
#include "model/document/vekdetector.h"
#include "model/params/uberparams.h"
#include "model/presets/preset.h"
#include "resources/styleresources.h"
#include "ui/display/singleimagearea.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/mainwindow/pageitemwidget.h"
#include "ui/panels/modifierbutton.h"

#include <QApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

// Gives the mouse button the meta type used by the data column and by reading it back from a spy's
// arguments.
Q_DECLARE_METATYPE(Qt::MouseButton)

// The page cells with their quick-correct buttons and the grid that lays them
// out, keeps one current, forwards clicks and keeps zoom-locked cells in step.
class PageGridTest : public QObject
{
    Q_OBJECT

  private:
    // Photos shown through a fake platform: plain previews of a size.
    std::vector<std::unique_ptr<TestPhoto>> m_photos;

    // Returns the documents in cell order, while m_photos keeps their owners until cleanup, so the
    // list is meant for use within one test function. The red part tells the photos apart: 0, 40,
    // 80 and so on. Six photos reach 200; an eighth would ask for 280, beyond the 255 a colour
    // channel can hold.
    QList<SharedVekImage> photos(int count, QSize size = QSize(400, 300))
    {
        QList<SharedVekImage> list;
        for (int i = 0; i < count; ++i) {
            auto photo = std::make_unique<TestPhoto>();
            photo->load(size, size, TestPhoto::plain(size, QColor(40 * i, 90, 160)),
                        TestPhoto::plain(size, QColor(40 * i, 120, 200)));
            list << photo->document;
            // The move comes last because photo is empty afterwards and its document is read
            // above.
            m_photos.push_back(std::move(photo));
        }
        return list;
    }

    // Sets layer 0 and the overall strength of a photo as an edit would.
    static void setValues(const SharedVekImage &image, std::function<void(VEKParams &)> edit, int uber = 100)
    {
        // The edit works on the state from cloneState, and the photo receives it through one
        // setState call once both the layer and uber are set.
        SharedVekImageState state = image->cloneState();
        edit(*state->preset->layerParams(0));
        state->uberParams->uber = uber;
        image->setState(state, QStringLiteral("test"), PushNoRecord);
    }

    // Reads the captions in the order S, E, R, G, B, which the expected lists must follow. The
    // buttons are found by object name, so renaming one in the cell means renaming it here too.
    static QStringList captions(PageItemWidget &cell)
    {
        QStringList texts;
        for (const char *name : {"strengthButton", "exposureButton", "redChannelButton", "greenChannelButton",
                                 "blueChannelButton"})
            texts << cell.findChild<ModifierButton *>(QLatin1String(name))->text();
        return texts;
    }

    // Waits for the window to be exposed, because the tests go on to read sizes, positions and
    // visibility that depend on a laid-out grid.
    static void showGrid(PageGridView &grid, QSize size = QSize(900, 600))
    {
        grid.resize(size);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

  private slots:
    // Runs after each test function and each data row. The widgets are locals of the test and are
    // gone by then, so the photos outlive them.
    void cleanup() { m_photos.clear(); }

    // Cells.

    void newCellShowsZeroes()
    {
        PageItemWidget cell;
        QCOMPARE(captions(cell), (QStringList{"S: 0", "E: 0", "R: 0", "G: 0", "B: 0"}));
        // Indexes 0 to 4 are the five buttons; -1 and 5 lie just outside and read as 0 too.
        for (int i = -1; i <= 5; ++i)
            QCOMPARE(cell.quickCorrectValue(i), 0);
    }

    void photoValuesAreShown_data()
    {
        QTest::addColumn<bool>("exposureOn");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("finishExposure");
        QTest::addColumn<QStringList>("expected");
        // With exposure on, the E button shows the layer's strength, capped at 150: 170 becomes
        // 150, while 60 in the next row passes unchanged.
        QTest::newRow("effective strength 170 shows 150")
            << true << 170 << 0 << QStringList{"S: 130", "E: 150", "R: 4", "G: -3", "B: 7"};
        QTest::newRow("strength 60") << true << 60 << 0
                                     << QStringList{"S: 130", "E: 60", "R: 4", "G: -3", "B: 7"};
        // With exposure off, the strength of 60 is ignored and E shows iFinishExposure, which may
        // be negative.
        QTest::newRow("negative quick exposure while exposure is off")
            << false << 60 << -40 << QStringList{"S: 130", "E: -40", "R: 4", "G: -3", "B: 7"};
    }

    void photoValuesAreShown()
    {
        QFETCH(bool, exposureOn);
        QFETCH(int, strength);
        QFETCH(int, finishExposure);
        QFETCH(QStringList, expected);
        SharedVekImage image = photos(1).first();
        setValues(
            image,
            [&](VEKParams &p) {
                p.exposureOn = exposureOn;
                p.strength = strength;
                // The flag follows the number, so it is set just in the row that gives -40.
                p.bFinishExposure = finishExposure != 0;
                p.iFinishExposure = finishExposure;
                p.iDeltaR = 4;
                p.iDeltaG = -3;
                p.iDeltaB = 7;
            },
            130);
        // S comes from the uber value of 130 passed to setValues and not from the layer's
        // strength, which is why it is the same in the three rows.
        PageItemWidget cell;
        cell.setQuickCorrectValues(image);
        QCOMPARE(captions(cell), expected);
    }

    void singleValuesAreLimitedAndOutOfRangeIgnored()
    {
        PageItemWidget cell;
        // Index 1 is E, where 200 is cut to 150. Index 2 is R, which takes -12 as it is. Indexes 5
        // and -1 have no button, so their 9 must not turn up in a caption.
        cell.setQuickCorrectValue(1, 200);
        cell.setQuickCorrectValue(2, -12);
        cell.setQuickCorrectValue(5, 9);
        cell.setQuickCorrectValue(-1, 9);
        QCOMPARE(cell.quickCorrectValue(1), 150);
        QCOMPARE(cell.quickCorrectValue(2), -12);
        QCOMPARE(captions(cell), (QStringList{"S: 0", "E: 150", "R: -12", "G: 0", "B: 0"}));
    }

    void clickReportsActionButtonAndModifiers_data()
    {
        // The button is given by its object name and the action as an int, which the test casts
        // back to QuickCorrectAction before comparing.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("action");
        QTest::addColumn<Qt::MouseButton>("mouse");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("right with shift on G") << "greenChannelButton" << int(QuickCorrectGreen)
                                               << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("left on S") << "strengthButton" << int(QuickCorrectStrength) << Qt::LeftButton
                                   << Qt::KeyboardModifiers();
        QTest::newRow("left with ctrl on E") << "exposureButton" << int(QuickCorrectExposure)
                                             << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier);
    }

    void clickReportsActionButtonAndModifiers()
    {
        QFETCH(QString, button);
        QFETCH(int, action);
        QFETCH(Qt::MouseButton, mouse);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        PageItemWidget cell;
        // The cell gets a size and is shown first, so that the simulated click meets a button that
        // is visible and laid out.
        cell.resize(528, 300);
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        QSignalSpy spy(&cell, &PageItemWidget::quickCorrectChanged);
        QTest::mouseClick(cell.findChild<ModifierButton *>(button), mouse, modifiers);
        // One click gives exactly one signal, with the right mouse button as well as the left. Its
        // arguments are the action, the mouse button and the modifiers, in that order.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().at(0).value<QuickCorrectAction>(), QuickCorrectAction(action));
        QCOMPARE(spy.first().at(1).value<Qt::MouseButton>(), mouse);
        QCOMPARE(spy.first().at(2).value<Qt::KeyboardModifiers>(), modifiers);
    }

    void hidingTheRowKeepingItsRoomKeepsTheImageHeight()
    {
        PageItemWidget cell;
        cell.resize(528, 300);
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        // The height with the buttons showing is the reference. Hiding them with true as the
        // second argument keeps it, while false gives their room to the image.
        const int before = cell.imageArea()->height();
        cell.setQuickCorrectButtonsVisible(false, true);
        // The layout reacts through posted events. Without this call the old height could be read,
        // and the comparison would pass without proving anything.
        QApplication::processEvents();
        QCOMPARE(cell.imageArea()->height(), before);
        cell.setQuickCorrectButtonsVisible(false, false);
        QApplication::processEvents();
        QVERIFY(cell.imageArea()->height() > before);
    }

    // Grid.

    void photosFillCellsRowByRowAndHiddenCellsKeepTheShape()
    {
        PageGridView grid;
        showGrid(grid);
        // Four photos in 3 columns and 2 rows make six cells: 0 to 3 are shown, 4 and 5 exist but
        // stay hidden.
        grid.displayImages(photos(4), 3, 2);
        QApplication::processEvents();
        const QList<PageItemWidget *> cells = grid.cells();
        QCOMPARE(cells.size(), 6);
        auto *layout = static_cast<QGridLayout *>(grid.layout());
        // These points hold row and column, not x and y. Cell 3 is the first of the second row, so
        // it is expected at {1, 0}.
        const QPoint expected[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
        for (int i = 0; i < 6; ++i) {
            int row, column, rowSpan, columnSpan;
            layout->getItemPosition(layout->indexOf(cells.at(i)), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(QPoint(row, column), expected[i]);
            QCOMPARE(cells.at(i)->isVisible(), i < 4);
        }
        // The hidden cells keep their room: the last row's shown cell is no wider than the others.
        QVERIFY(qAbs(cells.at(3)->width() - cells.at(0)->width()) <= 1);
        // One pixel of difference is allowed, since the width and height need not divide evenly
        // among the cells.
        QVERIFY(qAbs(cells.at(3)->height() - cells.at(0)->height()) <= 1);

        // The same dimensions keep the cell objects and their view modes.
        grid.displayImages(photos(2), 3, 2, ImageArea::DoubleView);
        QCOMPARE(grid.cells(), cells);
        QCOMPARE(cells.at(0)->imageArea()->viewMode(), ImageArea::SingleView);
        // Cell 2 was shown with four photos and has to be hidden again now that there are two.
        QVERIFY(!cells.at(2)->isVisible());
        // New dimensions are what make the view mode argument count: the 3 x 2 call above left the
        // cells in SingleView, while this one gives a cell in DoubleView.
        grid.displayImages(photos(1), 1, 1, ImageArea::DoubleView);
        QCOMPARE(grid.cells().size(), 1);
        QCOMPARE(grid.cells().first()->imageArea()->viewMode(), ImageArea::DoubleView);
    }

    void quickCorrectOnCurrentAndOtherCells()
    {
        PageGridView grid;
        showGrid(grid);
        const QList<SharedVekImage> shown = photos(3);
        grid.displayImages(shown, 3, 1);
        grid.setCurrentImage(shown.at(0));
        QSignalSpy quick(&grid, &PageGridView::quickCorrectChanged);
        QSignalSpy changed(&grid, &PageGridView::changed);
        QSignalSpy request(&grid, &PageGridView::requestCurrentImageChange);

        // Emitting the cell's signal directly tests the grid's forwarding without the mouse. Cell
        // 0 is already current, so the step passes on at once, along with changed(false).
        emit grid.cells().at(0)->quickCorrectChanged(QuickCorrectStrength, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(quick.size(), 1);
        QCOMPARE(quick.first().at(0).value<QuickCorrectAction>(), QuickCorrectStrength);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toBool(), false);

        // Another cell: first the request, the step only once that cell is current.
        emit grid.cells().at(2)->quickCorrectChanged(QuickCorrectStrength, Qt::RightButton, Qt::NoModifier);
        QCOMPARE(request.size(), 1);
        QCOMPARE(request.first().at(0).toInt(), 2);
        QCOMPARE(request.first().at(1).value<SharedVekImage>(), shown.at(2));
        QCOMPARE(quick.size(), 1);
        // The owner's answer makes cell 2 current and releases the waiting step with the right
        // button it was made with. The step is not announced through changed, whose count stays at
        // 1.
        grid.currentFileIndexChanged(2, 0, 2);
        QCOMPARE(quick.size(), 2);
        QCOMPARE(quick.at(1).at(1).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(changed.size(), 1);

        // A step waiting for cell 1 is dropped when cell 0 becomes current instead.
        emit grid.cells().at(1)->quickCorrectChanged(QuickCorrectRed, Qt::LeftButton, Qt::NoModifier);
        // Moving to cell 0 discards the red step for good: when cell 1 does become current on the
        // next line, the count is still 2.
        grid.currentFileIndexChanged(0, 0, 0);
        grid.currentFileIndexChanged(1, 0, 1);
        QCOMPARE(quick.size(), 2);
    }

    void selectionFromAnotherCellAsksAndReportsAreas()
    {
        PageGridView grid;
        showGrid(grid);
        const QList<SharedVekImage> shown = photos(2);
        grid.displayImages(shown, 2, 1);
        QSignalSpy active(&grid, &PageGridView::activeImageAreaChanged);
        QSignalSpy request(&grid, &PageGridView::requestCurrentImageChange);
        // Argument 1 of the report is the new area and argument 2 the one left behind, which is
        // null here because no cell was current before.
        grid.setCurrentImage(shown.at(0));
        QCOMPARE(active.size(), 1);
        QCOMPARE(active.first().at(2).value<ImageArea *>(), nullptr);

        auto *second = qobject_cast<SingleImageArea *>(grid.cells().at(1)->imageArea()->areaWidget());
        QVERIFY(second);
        // Selecting an area in cell 1 yields just a request with index 1. The current cell changes
        // later, when setCurrentImage is called below.
        emit second->imageAreaSelected(second);
        QCOMPARE(request.size(), 1);
        QCOMPARE(request.first().at(0).toInt(), 1);
        QCOMPARE(grid.currentCell(), grid.cells().at(0)); // the owner decides

        // Single -> Double -> Single: the new area's selection still asks.
        grid.cells().at(1)->imageArea()->setViewMode(ImageArea::DoubleView);
        grid.cells().at(1)->imageArea()->setViewMode(ImageArea::SingleView);
        // The change of view mode puts a new area widget in the cell, so the grid's and the cell's
        // connections must reach this one as well. The checks below work on it instead of the
        // first.
        auto *rehosted = qobject_cast<SingleImageArea *>(grid.cells().at(1)->imageArea()->areaWidget());
        QVERIFY(rehosted && rehosted != second);
        emit rehosted->imageAreaSelected(rehosted);
        QCOMPARE(request.size(), 2);
        // And its value updates reach the cell's buttons.
        setValues(shown.at(1), [](VEKParams &p) { p.iDeltaB = 9; });
        // The document already holds the new blue value; this signal is what the cell's button is
        // expected to follow, and it then reads 9.
        emit rehosted->editedLowResUpdated(shown.at(1));
        QCOMPARE(grid.cells().at(1)->quickCorrectValue(QuickCorrectBlue), 9);

        // Stands for the owner granting the request. It gives the second report, from the area of
        // cell 0 to that of cell 1.
        grid.setCurrentImage(shown.at(1));
        QCOMPARE(active.size(), 2);
        QCOMPARE(active.last().at(1).value<ImageArea *>(), grid.cells().at(1)->imageArea());
        QCOMPARE(active.last().at(2).value<ImageArea *>(), grid.cells().at(0)->imageArea());
    }

    void zoomLockKeepsRelativeRegionsAndSliders()
    {
        PageGridView grid;
        showGrid(grid);
        const QList<SharedVekImage> shown = photos(3, QSize(800, 600));
        grid.displayImages(shown, 3, 1);
        grid.setCurrentImage(shown.at(0));
        QApplication::processEvents();
        ImageArea *first = grid.cells().at(0)->imageArea();
        ImageArea *other = grid.cells().at(2)->imageArea();
        // Taken before the pan, as the reference for a cell that must not move while the lock is
        // off.
        const QRectF before = other->shownRegion();

        // Off: a pan in one cell leaves the others alone.
        first->setShownRegion(QRectF(100, 100, 200, 150));
        QApplication::processEvents();
        QCOMPARE(other->shownRegion(), before);

        grid.setZoomLocked(true);
        // Regions are in image pixels. On the 800 x 600 photo this one starts at 400 / 800 = 0.5
        // and is 200 / 800 = 0.25 wide.
        first->setShownRegion(QRectF(400, 300, 200, 150));
        QApplication::processEvents();
        const QRectF a = first->shownRegion();
        const QRectF b = other->shownRegion();
        QVERIFY(a.isValid() && b.isValid());
        // The cells are compared with each other, not with the region asked for, and as shares of
        // the image width. The limit of 0.02 equals 16 pixels at a width of 800.
        QVERIFY2(qAbs(a.left() / 800 - b.left() / 800) < 0.02 &&
                     qAbs(a.width() / 800 - b.width() / 800) < 0.02,
                 qPrintable(QStringLiteral("%1,%2 against %3,%4")
                                .arg(a.left())
                                .arg(a.width())
                                .arg(b.left())
                                .arg(b.width())));

        // The slider in the middle of the current visible part: the others follow.
        first->setSplitterPosition(a.left() + a.width() / 2);
        QApplication::processEvents();
        const QRectF r = other->shownRegion();
        QVERIFY2(qAbs(other->splitterPosition() - (r.left() + r.width() / 2)) < 2,
                 qPrintable(QString::number(other->splitterPosition())));

        // Setting the view mode for the whole grid also ends the zoom lock.
        grid.setViewMode(ImageArea::SingleView);
        QVERIFY(!grid.isZoomLocked());
    }

    void exposureAfterAnalysisAndFilledChannels()
    {
        PageGridView grid;
        grid.displayImages(photos(1), 1, 1);
        QVEKParams params;
        VEKParams &block = params.layerParams(0);
        block.exposureOn = true;
        // With this on and an automatic strength available, the automatic one wins over the
        // layer's own 40. Its 180 is then cut to 150, as for any exposure shown on the button.
        block.ASSOn = true;
        block.strength = 40;
        block.iDeltaR = 3;
        block.iDeltaG = -2;
        block.iDeltaB = 5;
        VEKDetector analysis;
        analysis.autoStrengthAvailable = true;
        analysis.autoStrength = 180;
        QSignalSpy changed(&grid, &PageGridView::changed);
        grid.updateAnalysis(&params, &analysis);
        grid.setParams(&params);
        // No image was made current here, yet the single cell of a 1 x 1 grid is already the
        // current one.
        PageItemWidget *cell = grid.currentCell();
        QCOMPARE(cell->quickCorrectValue(QuickCorrectExposure), 150);
        QCOMPARE(cell->quickCorrectValue(QuickCorrectRed), 3);
        // Without the automatic strength the block's own shows.
        analysis.autoStrengthAvailable = false;
        grid.updateAnalysis(&params, &analysis);
        grid.setParams(&params);
        QCOMPARE(cell->quickCorrectValue(QuickCorrectExposure), 40);
        // Values loaded through setParams are not an edit by the user, so changed must stay
        // silent.
        QCOMPARE(changed.size(), 0);

        QVEKParams out;
        // A marker that the cell does not hold. fillParams writes the three channel values, and
        // the 77 surviving shows that it leaves the strength alone, although the E button reads
        // 40.
        out.layerParams(0).strength = 77;
        grid.fillParams(&out);
        QCOMPARE(out.layerParams(0).iDeltaR, 3);
        QCOMPARE(out.layerParams(0).iDeltaG, -2);
        QCOMPARE(out.layerParams(0).iDeltaB, 5);
        QCOMPARE(out.layerParams(0).strength, 77);
    }

    void onlySeveralCellsAreOutlined_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("1 x 1") << 1 << 1;
        QTest::newRow("3 x 2") << 3 << 2;
    }

    void onlySeveralCellsAreOutlined()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        PageGridView grid;
        showGrid(grid);
        // Fills each cell, so making the last photo current picks the last cell of the grid.
        const QList<SharedVekImage> shown = photos(columns * rows);
        grid.displayImages(shown, columns, rows);
        grid.setCurrentImage(shown.last());
        QApplication::processEvents();
        const QImage image = grid.grab().toImage();
        ImageArea *area = grid.currentCell()->imageArea();
        // The sample lies one pixel left of the image area at half its height. For an area 200
        // pixels high placed at (x, y), that is (x - 1, y + 100), where the outline of the current
        // cell runs.
        const QPoint corner = area->mapTo(&grid, QPoint(0, area->height() / 2)) - QPoint(1, 0);
        const bool outlined = image.pixelColor(corner) == QColor(69, 197, 227);
        // 3 x 2 gives 6 cells and needs the outline; 1 x 1 must not have it, as there is nothing
        // to tell the cell apart from.
        QCOMPARE(outlined, columns * rows > 1);
    }
};

int main(int argc, char **argv)
{
    // The application has to exist before the tests create widgets, and the style resources are
    // registered before the first test runs.
    QApplication app(argc, argv);
    registerStyleResources();
    PageGridTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagegrid.moc"
