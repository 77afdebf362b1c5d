// The main window's one-letter keys and Ctrl+1, offscreen with the fake
// platform: each letter has one meaning and acts from the photo area, never
// while a list has the focus; Ctrl+1 shows a photo smaller than the view pixel
// for pixel.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/panels/cropwidget.h"
#include "ui/presets/presetwidget.h"
#include "ui_mainwindow.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

class TestMainWindowKeys : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    QVEKParams m_defaults{4};
    QTemporaryDir m_folder;
    QStringList m_paths;

    std::unique_ptr<VEKMainWindow> showWindow()
    {
        return showActiveWindow(&m_defaults, ordinaryOptions(m_paths));
    }

    static QToolButton *showButtonOf(MainWindow &window, const QString &panel)
    {
        QWidget *p = window.findChild<QWidget *>(panel);
        return p ? p->findChild<QToolButton *>(QStringLiteral("showButton")) : nullptr;
    }

    // Whether each panel is expanded, by object name.
    static QMap<QString, bool> expansions(MainWindow &window, const QStringList &panels)
    {
        QMap<QString, bool> out;
        for (const QString &panel : panels)
            out.insert(panel, showButtonOf(window, panel)->isChecked());
        return out;
    }

    static QStringList letterPanels()
    {
        return {QStringLiteral("colorWidget"),          QStringLiteral("toneWidget"),
                QStringLiteral("detailsWidget"),        QStringLiteral("preprocessWidget"),
                QStringLiteral("looksWidget"),          QStringLiteral("faceSelectionWidget"),
                QStringLiteral("RawAdjustmentsWidget"), QStringLiteral("cropWidget")};
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
        FakePlatformHub::Settings settings = m_hub->settings();
        settings.fullSize = QSize(60, 45); // smaller than the view
        m_hub->setSettings(settings);
        m_paths = makePhotos(m_folder.path(), 1);
    }

    void init() { QSettings().clear(); }

    void aLetterFoldsItsOnePanel_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("panel");
        QTest::newRow("K") << int(Qt::Key_K) << "colorWidget";
        QTest::newRow("T") << int(Qt::Key_T) << "toneWidget";
        QTest::newRow("D") << int(Qt::Key_D) << "detailsWidget";
        QTest::newRow("P") << int(Qt::Key_P) << "preprocessWidget";
        QTest::newRow("L") << int(Qt::Key_L) << "looksWidget";
        QTest::newRow("A") << int(Qt::Key_A) << "faceSelectionWidget";
        QTest::newRow("R: the RAW panel, not the crop panel") << int(Qt::Key_R) << "RawAdjustmentsWidget";
    }

    // From the photo area the letter folds its panel and no other; with the
    // preset list in focus it folds nothing (the list searches with it).
    void aLetterFoldsItsOnePanel()
    {
        QFETCH(int, key);
        QFETCH(QString, panel);
        auto window = showWindow();
        Ui::MainWindow *ui = window->form();
        const QMap<QString, bool> before = expansions(*window, letterPanels());

        auto *list = presetNameList(ui->presetWidget);
        QVERIFY(list);
        list->setFocus();
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key(key));
        QCOMPARE(expansions(*window, letterPanels()), before);

        ui->pageGridView->setFocus();
        QWidget *photoArea = QApplication::focusWidget();
        QVERIFY(photoArea && (photoArea == ui->pageGridView || ui->pageGridView->isAncestorOf(photoArea)));
        QTest::keyClick(photoArea, Qt::Key(key));
        QMap<QString, bool> expected = before;
        expected[panel] = !before.value(panel);
        QCOMPARE(expansions(*window, letterPanels()), expected);
        closeWindow(window);
    }

    // C and Z typed into the preset list start nothing; from the photo area C
    // starts cropping.
    void typingInTheListStartsNothing()
    {
        auto window = showWindow();
        Ui::MainWindow *ui = window->form();
        ImageArea *area = window->currentImageArea();
        const AbstractImageArea::ZoomMode mode = area->zoomMode();
        auto *list = presetNameList(ui->presetWidget);
        list->setFocus();
        QTest::keyClicks(list, QStringLiteral("czc"));
        QVERIFY(!ui->cropWidget->isCropMode());
        QVERIFY(!ui->cropWidget->overlay());
        QCOMPARE(area->zoomMode(), mode);

        ui->pageGridView->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
        QVERIFY(ui->cropWidget->isCropMode());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!ui->cropWidget->isCropMode());
        closeWindow(window);
    }

    // Tab typed in the strength field moves the focus on and leaves every
    // panel and tool bar shown; from the photo area Tab still hides them.
    void tabInAFieldMovesFocusAndLeavesThePanels()
    {
        auto window = showWindow();
        Ui::MainWindow *ui = window->form();
        auto *field = ui->strengthWidget->findChild<QAbstractSpinBox *>(QStringLiteral("strengthSpinBox"));
        QVERIFY(field && field->isVisible() && field->isEnabled());
        QVERIFY(ui->right_toolbar->isVisible());
        field->setFocus(Qt::MouseFocusReason);
        QWidget *typing = QApplication::focusWidget();
        QVERIFY(typing == field || field->isAncestorOf(typing));
        QTest::keyClick(typing, Qt::Key_Tab);
        QVERIFY(ui->right_toolbar->isVisible());
        QVERIFY(ui->left_toolbar->isVisible());
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next && next != field && !field->isAncestorOf(next));
        // Shift+Tab in the field goes back and leaves the tool bars too.
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(ui->right_toolbar->isVisible());
        QVERIFY(ui->left_toolbar->isVisible());
        QWidget *previous = QApplication::focusWidget();
        QVERIFY(previous && previous != field && !field->isAncestorOf(previous));

        ui->pageGridView->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!ui->right_toolbar->isVisible());
        QVERIFY(!ui->left_toolbar->isVisible());
        closeWindow(window);
    }

    // A 60 x 45 photo fits the view at more than 100 %; Ctrl+1 shows it
    // pixel for pixel, and Z goes back and forth between fit and 100 %.
    void ctrlOneShowsASmallPhotoPixelForPixel()
    {
        auto window = showWindow();
        ImageArea *area = window->currentImageArea();
        const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        QVERIFY2(area->zoom() > 1.5f / ratio, qPrintable(QString::number(area->zoom())));
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+1")));
        QCOMPARE(area->zoom(), float(1.0 / ratio));
        QCOMPARE(window->form()->zoomLabel->text(), QStringLiteral("100%"));
        // Zooming out stops at the photo's own pixels.
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+-")));
        QCOMPARE(area->zoom(), float(1.0 / ratio));
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+0")));
        QVERIFY2(area->zoom() > 1.5f / ratio, qPrintable(QString::number(area->zoom())));
        window->form()->pageGridView->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
        QCOMPARE(area->zoom(), float(1.0 / ratio));
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowKeys)
#include "tst_mainwindowkeys.moc"
