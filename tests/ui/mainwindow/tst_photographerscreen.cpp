// What a photographer expects of the window start-up builds, under a real X
// server with the real platform and real photos: a folder named at start opens
// its photos; a photo handed over while it is open becomes the current one;
// turning the wheel over the panel column scrolls it and changes no drop-down;
// the tool bar lights exactly the current photo's preset; the floating LOOKs
// slider follows the panel after Undo; the LOOKs thumbnails show a RAW photo
// as developed anew. Each writes its grab under the build folder.

#include "../../platform/fixturewriter.h"
#include "../panels/screentestsupport.h"
#include "mainwindowtestsupport.h"
#include "model/document/vekimage.h"
#include "model/params/vekrawparams.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/raweditorwindow.h"
#include "ui/mainwindow/vekmainwindow.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/lookswidget.h"
#include "ui/panels/strengthwidget.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/looksviewwidget.h"
#include "ui/presets/presetcarousel.h"
#include "ui/presets/thumbnailprocessor.h"
#include "ui_mainwindow.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace
{

template <class T = QWidget> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

QString photo(const char *name)
{
    return QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/") + QLatin1String(name);
}

// Mean red and blue of an image's middle half.
double redOverBlue(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double red = 0, blue = 0;
    for (int y = rgb.height() / 4; y < rgb.height() * 3 / 4; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = rgb.width() / 4; x < rgb.width() * 3 / 4; ++x) {
            red += qRed(row[x]);
            blue += qBlue(row[x]);
        }
    }
    return red / std::max(blue, 1.0);
}

double meanLevel(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            sum += grey.constScanLine(y)[x];
    return sum / std::max(1, grey.width() * grey.height());
}

} // namespace

class TestPhotographerScreen : public QObject
{
    Q_OBJECT

    QVEKParams m_defaults{4};
    QTemporaryDir m_home;
    std::unique_ptr<LoadedRawEngine> m_raw;

    std::unique_ptr<VEKMainWindow> openWindow(const QStringList &files)
    {
        auto window = std::make_unique<VEKMainWindow>(nullptr, &m_defaults, ordinaryOptions(files));
        window->resize(1500, 1000);
        window->setWindowState(Qt::WindowNoState);
        window->show();
        [&] {
            // No window manager under xvfb: the window asks for the focus itself.
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QVERIFY(waitCorrected(*window));
        }();
        return window;
    }

    static bool waitCorrected(MainWindow &window, int timeout = 60000)
    {
        return QTest::qWaitFor(
            [&] {
                const SharedVekImage current = window.currentImage();
                return current && current->loadStatus() == VekImage::CorrectionsStarted &&
                       current->visibilityStatus() == VekImage::PageLoadEnded &&
                       (current->availableImages() & VekImage::CorrectedLowRes) && window.currentImageArea();
            },
            timeout);
    }

    // Hands the current photo new RAW settings and waits until it has been
    // developed anew (loaded again) and corrected after that.
    static bool redevelop(MainWindow &window, const QSharedPointer<VEKRAWParams> &record)
    {
        const SharedVekImage current = window.currentImage();
        bool reloaded = false;
        qint64 before = 0;
        const QMetaObject::Connection watch =
            connect(current.data(), &VekImage::requestLoadStatusChange, [&](VekImage::LoadStatus status) {
                if (status == VekImage::Loaded) {
                    reloaded = true;
                    before = current->image(VekImage::CorrectedLowRes).cacheKey();
                }
            });
        current->setCorrectionParamsRaw(record);
        const bool done = QTest::qWaitFor(
            [&] {
                return reloaded && current->loadStatus() == VekImage::CorrectionsStarted &&
                       (current->availableImages() & VekImage::CorrectedLowRes) &&
                       current->image(VekImage::CorrectedLowRes).cacheKey() != before;
            },
            120000);
        QObject::disconnect(watch);
        return done && waitCorrected(window);
    }

    static QImage grab(MainWindow &window, const QString &name)
    {
        QTest::qWait(400);
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/photographer-") + name + QStringLiteral(".png"));
        return image;
    }

    static QList<int> litButtons(PresetCarousel *carousel)
    {
        QList<int> lit;
        const QList<QToolButton *> buttons = carousel->buttons();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                lit << i;
        return lit;
    }

  private slots:
    void initTestCase()
    {
        if (!installApplicationLook())
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        prepareEnvironment();
        m_raw = std::make_unique<LoadedRawEngine>();
        QVERIFY(m_raw->load());
    }

    void cleanupTestCase() { m_raw.reset(); }

    void init()
    {
        QSettings().clear();
        // RAW photos open with their settings, without the question.
        QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    }

    // `lumetta ~/Pictures/afternoon`: the folder's photos open, the first by
    // name is shown corrected.
    void aFolderNamedAtStartOpensItsPhotos()
    {
        QTemporaryDir folder;
        for (const char *name : {"coffee.png", "astronaut.png", "rocket.jpg"})
            QVERIFY(QFile::copy(photo(name), folder.filePath(QLatin1String(name))));
        auto window = openWindow({folder.path()});
        QCOMPARE(window->exitCode(), 0);
        QStringList names;
        for (const SharedVekImage &image : window->openFileManager()->files())
            names << QFileInfo(image->filePath()).fileName();
        QCOMPARE(names, (QStringList{"astronaut.png", "coffee.png", "rocket.jpg"}));
        QCOMPARE(QFileInfo(window->currentImage()->filePath()).fileName(), QStringLiteral("astronaut.png"));
        grab(*window, QStringLiteral("folder-at-start"));
        // The photo area shows a photo, not the empty home screen.
        QVERIFY(!window->form()->homeScreen->isVisible());
        closeWindow(window);
    }

    // Three photos open, the first shown; the third handed over again (as a
    // second start hands it) becomes the current one.
    void aPhotoHandedOverAgainBecomesCurrent()
    {
        auto window = openWindow({photo("coffee.png"), photo("astronaut.png"), photo("rocket.jpg")});
        QCOMPARE(window->currentImage()->filePath(), photo("coffee.png"));
        window->openFile(photo("rocket.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(window->currentImage()->filePath(), photo("rocket.jpg"), 10000);
        QCOMPARE(window->openFileManager()->files().size(), 3);
        QVERIFY(waitCorrected(*window));
        grab(*window, QStringLiteral("handed-over-again"));
        closeWindow(window);
    }

    // With every panel open the column is longer than the window; the wheel
    // turned over each drop-down scrolls the column and leaves the drop-down's
    // value, and Qt's wheel focus no longer hands the drop-down the turn.
    void theWheelOverTheColumnChangesNoDropDown()
    {
        auto window = openWindow({photo("chelsea.png")});
        Ui::MainWindow *ui = window->form();
        for (GenericToolWidget *panel :
             ui->rightToolbarScrollAreaContents->findChildren<GenericToolWidget *>()) {
            panel->setAutoCollapse(false);
            if (auto *show = panel->findChild<QToolButton *>(QStringLiteral("showButton")))
                if (show->isCheckable() && !show->isChecked())
                    show->click();
        }
        // Switched on, so their drop-downs take input.
        for (QWidget *panel :
             {static_cast<QWidget *>(ui->colorWidget), static_cast<QWidget *>(ui->detailsWidget),
              static_cast<QWidget *>(ui->looksWidget)}) {
            auto *groupSwitch = panel->findChild<QRadioButton *>();
            if (groupSwitch && !groupSwitch->isChecked())
                QTest::mouseClick(groupSwitch, Qt::LeftButton);
        }
        for (const char *name : {"skyEnhancementCheckBox", "foliageEnhancementCheckBox", "noiseCheckBox"}) {
            auto *box = ui->rightToolbarScrollAreaContents->findChild<QAbstractButton *>(QLatin1String(name));
            if (box && box->isEnabled() && !box->isChecked())
                box->click();
        }
        QTest::qWait(300);
        QScrollBar *bar = ui->rightToolbarScrollArea->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, "the column does not scroll");
        // The wheel turned through the X server, as a person turns it: Qt sees a
        // real turn, gives wheel focus where a widget takes it, and passes an
        // unwanted turn on to the column.
        const bool realWheel = !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
        int turned = 0;
        for (QComboBox *combo : ui->rightToolbarScrollAreaContents->findChildren<QComboBox *>()) {
            if (!combo->isVisible() || !combo->isEnabled() || combo->count() < 2)
                continue;
            QVERIFY2((combo->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus,
                     qPrintable(combo->objectName()));
            ui->rightToolbarScrollArea->ensureWidgetVisible(combo, 50, 150);
            QTest::qWait(50);
            const int index = combo->currentIndex();
            const int position = bar->value();
            const QPoint at = combo->mapToGlobal(combo->rect().center());
            if (realWheel) {
                QVERIFY(QProcess::execute(QStringLiteral("xdotool"),
                                          {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                           QString::number(at.x()), QString::number(at.y()),
                                           QStringLiteral("click"), QStringLiteral("5")}) == 0);
                // The X server's turn arrives when it arrives: a busy machine
                // may take longer than a person would notice.
                QTRY_VERIFY2_WITH_TIMEOUT(bar->value() > position || position == bar->maximum(),
                                          qPrintable(combo->objectName()), 5000);
            } else {
                const QPointF local(combo->rect().center());
                QWheelEvent wheel(local, QPointF(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(combo, &wheel);
            }
            QCOMPARE(combo->currentIndex(), index);
            QVERIFY(!combo->hasFocus());
            ++turned;
        }
        QVERIFY2(turned >= 3, qPrintable(QString::number(turned)));
        grab(*window, QStringLiteral("column-scrolled"));
        closeWindow(window);
    }

    // A preset chosen on the first photo lights its button; the second photo,
    // opened with the preset for new photos, lights that one alone; back on
    // the first its own lights again.
    void theToolBarLightsOnlyTheCurrentPhotosPreset()
    {
        auto window = openWindow({photo("coffee.png"), photo("astronaut.png")});
        PresetCarousel *carousel = window->form()->presetCarousel;
        const QList<QToolButton *> buttons = carousel->buttons();
        QVERIFY(buttons.size() >= 4);
        const auto ownPreset = [&] {
            const QList<QSharedPointer<Preset>> presets = carousel->currentGroup()->presets();
            return QList<int>{int(presets.indexOf(window->currentImage()->preset()))};
        };
        QTest::mouseClick(buttons[3], Qt::LeftButton);
        QVERIFY(waitCorrected(*window));
        QCOMPARE(litButtons(carousel), QList<int>{3});
        grab(*window, QStringLiteral("preset-first-photo"));

        window->openFileManager()->selectNextFile();
        QTRY_COMPARE(window->currentImage()->filePath(), photo("astronaut.png"));
        QVERIFY(waitCorrected(*window));
        const QList<int> lit = litButtons(carousel);
        QVERIFY2(lit.size() <= 1, qPrintable(QString::number(lit.size())));
        QVERIFY(!lit.contains(3));
        if (carousel->currentGroup()->presets().contains(window->currentImage()->preset()))
            QCOMPARE(lit, ownPreset());
        grab(*window, QStringLiteral("preset-second-photo"));

        window->openFileManager()->selectPreviousFile();
        QTRY_COMPARE(window->currentImage()->filePath(), photo("coffee.png"));
        QVERIFY(waitCorrected(*window));
        QCOMPARE(litButtons(carousel), QList<int>{3});
        closeWindow(window);
    }

    // A look's strength moved, the right tool bar folded: Undo takes the
    // strength back, and the floating slider shows it as the panel does.
    void theFloatingLooksSliderFollowsUndo()
    {
        auto window = openWindow({photo("coffee.png")});
        Ui::MainWindow *ui = window->form();
        LooksWidget *looks = ui->looksWidget;
        auto *lookCombo = child<QComboBox>(looks, "lookComboBox");
        auto *slider = child<QSlider>(looks, "lookStrengthSliderOut");
        child<QToolButton>(looks, "showButton")->setChecked(true);
        QTest::mouseClick(child<QRadioButton>(looks, "looksRadioButton"), Qt::LeftButton);
        lookCombo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(lookCombo, Qt::Key_Down);
        QVERIFY(waitCorrected(*window));
        const int chosen = looks->strength();
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, slider->height() / 2));
        QTest::keyClick(slider, Qt::Key_Home);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(slider, Qt::Key_PageUp);
        const int moved = looks->strength();
        QVERIFY(moved != chosen);

        QTest::mouseClick(ui->rightToolBarToggle, Qt::LeftButton);
        auto *floating = window->findChild<FloatingWidget *>();
        QTRY_VERIFY(floating && floating->isVisible());
        auto *floatingLooks = floating->findChild<StrengthWidget *>(QStringLiteral("looksStrength"));
        QTRY_COMPARE(floatingLooks->value(), moved);
        // Undo back to the look's own strength.
        QUndoStack *stack = window->currentImage()->undoStack();
        while (looks->strength() != chosen && stack->canUndo())
            stack->undo();
        QCOMPARE(looks->strength(), chosen);
        QTRY_COMPARE(floatingLooks->value(), chosen);
        grab(*window, QStringLiteral("floating-looks-undone"));
        closeWindow(window);
    }

    // A RAW photo developed again brighter: the LOOKs thumbnails are drawn
    // anew on the brighter photo.
    void looksThumbnailsFollowARawRedevelop()
    {
        const QImage source = QImage(photo("rocket.jpg")).convertToFormat(QImage::Format_RGB32);
        const QString path = m_home.filePath(QStringLiteral("rocket.dng"));
        QVERIFY(FixtureWriter::writeDng(path, source.width(), source.height(), FixtureWriter::photo(source),
                                        "Lumetta", "Test Body"));
        auto window = openWindow({path});
        LooksViewWidget *browser = window->form()->looksViewWidget;
        // The LOOKs browser unfolded, its thumbnails shown.
        auto *unfold = child<QToolButton>(browser, "showButton");
        if (unfold->isCheckable() && !unfold->isChecked())
            QTest::mouseClick(unfold, Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(browser, "thumbnailViewButton"), Qt::LeftButton);
        // The source photo the thumbnails are drawn on (a new processor draws
        // each new set).
        const auto thumbnailSource = [browser] {
            return browser->looksModel()->thumbnailProcessor()->sourceImage();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!thumbnailSource().isNull(), 60000);
        const double before = meanLevel(thumbnailSource());

        auto record = makeDefaultRawParams();
        if (const QSharedPointer<VEKRAWParams> own = window->currentImage()->rawParams())
            *record = *own;
        record->valid = true; // the RAW panel's switch on
        record->exposureOn = true;
        record->exposure = 1.5f;
        QVERIFY(redevelop(*window, record));
        QVERIFY2(QTest::qWaitFor([&] { return meanLevel(thumbnailSource()) > before + 15; }, 60000),
                 qPrintable(QStringLiteral("thumbnail source %1, before %2")
                                .arg(meanLevel(thumbnailSource()))
                                .arg(before)));
        grab(*window, QStringLiteral("looks-after-redevelop"));
        closeWindow(window);
    }

    // A RAW photo with a strong blue cast and Tint Correction on: As Shot, the
    // correction takes the cast away; the same light set by hand as the
    // photographer's own white balance is left as it is.
    void aWhiteBalanceSetByHandIsNotCorrectedAway()
    {
        QImage source = QImage(photo("rocket.jpg")).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(source.scanLine(y));
            for (int x = 0; x < source.width(); ++x)
                row[x] = qRgb(qRed(row[x]) * 6 / 10, qGreen(row[x]) * 8 / 10,
                              std::min(255, qBlue(row[x]) * 12 / 10));
        }
        const QString path = m_home.filePath(QStringLiteral("blue.dng"));
        QVERIFY(FixtureWriter::writeDng(path, source.width(), source.height(), FixtureWriter::photo(source),
                                        "Lumetta", "Test Body"));
        auto window = openWindow({path});
        VEKParams params = *window->currentImage()->preset()->layerParams(0);
        params.bGroupColor = true;
        params.tintOn = true;
        params.tintScale = 1.5f;
        const auto develop = [&](int mode, int temperature, int tint) {
            auto record = makeDefaultRawParams();
            record->valid = true;
            record->whiteBalanceOn = true;
            record->whiteBalanceMode = mode;
            record->temperature = temperature;
            record->tint = tint;
            return redevelop(*window, record);
        };
        const auto correct = [&] {
            const qint64 shown = window->currentImage()->image(VekImage::CorrectedLowRes).cacheKey();
            window->currentImage()->setCorrectionParams(params, QStringLiteral("settings"));
            return QTest::qWaitFor(
                       [&] {
                           return window->currentImage()->image(VekImage::CorrectedLowRes).cacheKey() !=
                                  shown;
                       },
                       60000) &&
                   waitCorrected(*window);
        };
        QVERIFY(develop(0, 6500, 0));
        QVERIFY(correct());
        const QSharedPointer<VEKRAWParams> asShot = window->currentImage()->rawParams();
        const double shotBefore = redOverBlue(window->currentImage()->image(VekImage::UncorrectedLowRes));
        const double shotAfter = redOverBlue(window->currentImage()->image(VekImage::CorrectedLowRes));
        grab(*window, QStringLiteral("blue-as-shot"));
        QVERIFY(develop(VEKRAWParams::kTintAndTemperature, asShot->temperature, asShot->tint));
        const double ownBefore = redOverBlue(window->currentImage()->image(VekImage::UncorrectedLowRes));
        const double ownAfter = redOverBlue(window->currentImage()->image(VekImage::CorrectedLowRes));
        grab(*window, QStringLiteral("blue-by-hand"));
        const QString seen = QStringLiteral("As Shot %1 -> %2, by hand %3 -> %4")
                                 .arg(shotBefore)
                                 .arg(shotAfter)
                                 .arg(ownBefore)
                                 .arg(ownAfter);
        qInfo().noquote() << seen;
        QVERIFY2(shotAfter > shotBefore * 1.05, qPrintable(seen));
        // The rest of the default correction (levels, sharpening) moves the
        // channels' means by about 2 % of their ratio; taking the cast away
        // moves it by three quarters.
        QVERIFY2(std::abs(ownAfter - ownBefore) < 0.03 * ownBefore, qPrintable(seen));
        closeWindow(window);
    }

    // The RAW editor on a real camera photo: each white balance picked in its
    // list shows the temperature and tint it develops with, As Shot the
    // camera's own, Flash not Sunny's.
    void theRawEditorShowsEachWhiteBalancesTemperature()
    {
        QString sample = qEnvironmentVariable("LUMETTA_RAW_SAMPLE");
        if (sample.isEmpty())
            sample = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");
        if (!QFileInfo::exists(sample))
            QSKIP("no real camera RAW (rawtran-doc's IMG_5952.CR2, or LUMETTA_RAW_SAMPLE)");
        const SharedVekImage raw(new VekImage(sample));
        RawEditorWindow editor;
        editor.resize(1400, 900);
        editor.setImages({raw}, raw);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTRY_VERIFY_WITH_TIMEOUT(editor.currentImage(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(editor.developChain().isFinished(), 60000);
        auto *radio = child<QRadioButton>(&editor, "RawRadioButton");
        if (!radio->isChecked())
            QTest::mouseClick(radio, Qt::LeftButton);
        auto *list = child<QComboBox>(&editor, "RawWBComboBox");
        auto *temp = child<QAbstractSpinBox>(&editor, "RawTempSpinBox");
        auto *tint = child<QAbstractSpinBox>(&editor, "RawTintSpinBox");
        QMap<QString, QPair<int, int>> shown;
        for (const int item : {1, 2, 3, 4, 5, 6, 0}) {
            const SharedVekImage current = editor.currentImage();
            bool reloaded = false;
            const QMetaObject::Connection watch =
                connect(current.data(), &VekImage::requestLoadStatusChange, [&](VekImage::LoadStatus status) {
                    if (status == VekImage::Loaded)
                        reloaded = true;
                });
            list->setCurrentIndex(item);
            const bool developed = QTest::qWaitFor(
                [&] {
                    const QSharedPointer<VEKRAWParams> record = current->rawParams();
                    return reloaded && record && record->whiteBalanceMode == item &&
                           current->loadStatus() == VekImage::CorrectionsStarted &&
                           temp->text().toInt() == record->temperature &&
                           tint->text().toInt() == record->tint;
                },
                60000);
            QObject::disconnect(watch);
            QVERIFY2(developed, qPrintable(list->itemText(item)));
            QTest::qWait(300);
            shown.insert(list->itemText(item), {temp->text().toInt(), tint->text().toInt()});
            QImage grab = editor.grab().toImage();
            grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/photographer-raw-editor-%1.png").arg(item));
        }
        QStringList seen;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            seen << QStringLiteral("%1 %2 K %3").arg(it.key()).arg(it.value().first).arg(it.value().second);
        qInfo().noquote() << seen.join(QStringLiteral(", "));
        QVERIFY2(shown.value(QStringLiteral("As Shot")).first != 6500, qPrintable(seen.join(',')));
        QVERIFY2(shown.value(QStringLiteral("Flash")) != shown.value(QStringLiteral("Sunny")),
                 qPrintable(seen.join(',')));
        QVERIFY2(shown.value(QStringLiteral("Shady")).first > shown.value(QStringLiteral("As Shot")).first,
                 qPrintable(seen.join(',')));
        QVERIFY2(shown.value(QStringLiteral("Incandescent")).first <
                     shown.value(QStringLiteral("Sunny")).first,
                 qPrintable(seen.join(',')));
        editor.close();
        QThreadPool::globalInstance()->waitForDone(-1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A real camera photo: the record takes the temperature each white balance
    // develops with (As Shot the camera's, Flash not Sunny's), and Shady stays
    // warmer than As Shot after the automatic correction, Tint Correction on.
    void aChosenRawWhiteBalanceSurvivesTheCorrection()
    {
        QString sample = qEnvironmentVariable("LUMETTA_RAW_SAMPLE");
        if (sample.isEmpty())
            sample = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");
        if (!QFileInfo::exists(sample))
            QSKIP("no real camera RAW (rawtran-doc's IMG_5952.CR2, or LUMETTA_RAW_SAMPLE)");
        auto window = openWindow({sample});
        // The colour panel's Tint Correction on: the automatic correction
        // removes a colour cast it finds.
        VEKParams corrected = *window->currentImage()->preset()->layerParams(0);
        corrected.bGroupColor = true;
        corrected.tintOn = true;
        corrected.tintScale = 1.0f;
        window->currentImage()->setCorrectionParams(corrected, QStringLiteral("settings"));
        QVERIFY(waitCorrected(*window));
        QMap<int, double> warmth;
        QMap<int, int> temperature;
        for (const int mode : {5, 0, 3, 6}) {
            auto record = makeDefaultRawParams();
            record->valid = true; // the RAW panel's switch on
            record->whiteBalanceOn = true;
            record->whiteBalanceMode = mode;
            record->temperature = 6500;
            record->tint = 0;
            QVERIFY(redevelop(*window, record));
            warmth.insert(mode, redOverBlue(window->currentImage()->image(VekImage::CorrectedLowRes)));
            temperature.insert(mode, window->currentImage()->rawParams()->temperature);
            grab(*window, QStringLiteral("raw-white-balance-%1").arg(mode));
        }
        const QString seen =
            QStringLiteral("red/blue As Shot %1, Sunny %2, Shady %3, Flash %4; K %5 %6 %7 %8")
                .arg(warmth[0])
                .arg(warmth[3])
                .arg(warmth[5])
                .arg(warmth[6])
                .arg(temperature[0])
                .arg(temperature[3])
                .arg(temperature[5])
                .arg(temperature[6]);
        qInfo().noquote() << seen;
        QVERIFY2(temperature[0] != 6500 && temperature[3] != temperature[6], qPrintable(seen));
        QVERIFY2(temperature[5] > temperature[0], qPrintable(seen));
        QVERIFY2(warmth[5] > warmth[0] * 1.03, qPrintable(seen));
        QVERIFY2(warmth[0] > warmth[3], qPrintable(seen));
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestPhotographerScreen)
#include "tst_photographerscreen.moc"
