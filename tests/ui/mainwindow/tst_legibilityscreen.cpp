// The windows as a photographer reads them, under a real X server at the
// screen size ctest gives (1920 x 1080 and 1366 x 768): the main window with a
// real photo and every panel open, the empty start screen, About and the RAW
// editor. No text may be elided or cut, and every text of an enabled control
// must stand out from its background by at least 4.5:1. The grabs go under
// the build folder, named after the screen size, for a person to look at.

#include "../../platform/fixturewriter.h"
#include "../legibility.h"
#include "../panels/screentestsupport.h"
#include "base/sharedconstants.h"
#include "mainwindowtestsupport.h"
#include "model/document/vekimage.h"
#include "model/presets/preset.h"
#include "platform/facade/ivekplatform.h"
#include "tasks/helpwindow.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/display/histogramwidget.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/aboutdialog.h"
#include "ui/mainwindow/raweditorwindow.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/presets/thumbnailwidget.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>

namespace
{

QString sizeName()
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
}

void saveGrab(const QImage &grab, const QString &name)
{
    QVERIFY(grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/legibility-%1-%2.png").arg(sizeName(), name)));
}

void expectLegible(QWidget *root, const QString &where, int atLeast)
{
    const legibility::Report report = legibility::check(root, where);
    QVERIFY2(report.problems.isEmpty(), qPrintable(report.problems.join(QLatin1Char('\n'))));
    // A window whose texts were not found checks nothing.
    QVERIFY2(report.textsChecked >= atLeast,
             qPrintable(QStringLiteral("%1: only %2 texts found").arg(where).arg(report.textsChecked)));
}

// The whole screen, as a maximised window has it (the bare X server has no
// window manager to maximise it).
void fillTheScreen(QWidget *window)
{
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window->show();
}

// Every panel of the window open, one after another under each other.
void openEveryPanel(QWidget *window)
{
    for (GenericToolWidget *panel : window->findChildren<GenericToolWidget *>()) {
        panel->setAutoCollapse(false);
        if (auto *show = panel->findChild<QToolButton *>(QStringLiteral("showButton")))
            if (show->isCheckable() && !show->isChecked())
                show->click();
    }
}

} // namespace

class TestLegibilityScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<LoadedRawEngine> m_raw;

    std::unique_ptr<MainWindow> maximisedWindow(const QStringList &files)
    {
        QVEKParams defaults(4);
        auto window = std::make_unique<MainWindow>(nullptr, &defaults, ordinaryOptions(files));
        fillTheScreen(window.get());
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

  private slots:
    void initTestCase()
    {
        if (!installApplicationLook())
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        prepareEnvironment();
        // Help pages exist here, so the help buttons show as they ship.
        QSettings().setValue(QLatin1String(Environment::kHelpAddressKey),
                             QStringLiteral("https://help.lumetta.test"));
        m_raw = std::make_unique<LoadedRawEngine>();
        QVERIFY(m_raw->load());
    }
    void cleanupTestCase() { m_raw.reset(); }

    void mainWindowWithAPhotoAndEveryPanelOpen()
    {
        auto window = maximisedWindow({QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png")});
        QVERIFY(window);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const SharedVekImage photo = window->currentImage();
                return photo && (photo->availableImages() & VekImage::CorrectedLowRes) &&
                       photo->visibilityStatus() == VekImage::PageLoadEnded;
            },
            120000));
        openEveryPanel(window.get());
        QTest::qWait(800);
        saveGrab(window->grab().toImage(), QStringLiteral("main-window"));
        expectLegible(window.get(), QStringLiteral("main window"), 80);

        // The histogram box shows whole: frame, title and curve area inside its column.
        auto *histogram = window->findChild<HistogramWidget *>(QStringLiteral("histogram"));
        QVERIFY(histogram);
        for (QWidget *part : histogram->findChildren<QWidget *>()) {
            if (!part->isVisible())
                continue;
            const QString cut = legibility::cutByParent(part, window.get());
            QVERIFY2(cut.isEmpty(),
                     qPrintable(QStringLiteral("histogram part %1 is %2").arg(part->objectName(), cut)));
        }
        saveGrab(histogram->grab().toImage(), QStringLiteral("histogram"));

        // Each panel on its own, for a person to look at.
        for (GenericToolWidget *panel : window->findChildren<GenericToolWidget *>())
            if (panel->isVisible())
                saveGrab(panel->grab().toImage(), QStringLiteral("panel-") + panel->objectName());
        closeWindow(window);
    }

    void startScreenWithoutAPhoto()
    {
        auto window = maximisedWindow({});
        QVERIFY(window);
        QTest::qWait(800);
        saveGrab(window->grab().toImage(), QStringLiteral("start-screen"));
        // The looks and presets browsers show names, not spinners that never stop.
        int tiles = 0;
        for (ThumbnailWidget *tile : window->findChildren<ThumbnailWidget *>()) {
            if (!tile->isVisible())
                continue;
            ++tiles;
            QVERIFY2(!tile->isLoading(), qPrintable(tile->shownCaption()));
            QVERIFY(!tile->shownCaption().isEmpty());
            // The picture area holds a neutral sample, not the bare background.
            const QImage drawn = tile->grab().toImage();
            const QColor centre = drawn.pixelColor(tile->pictureRect().center());
            QVERIFY2(qAbs(centre.red() - centre.blue()) < 8 &&
                         qAbs(centre.value() - drawn.pixelColor(1, 1).value()) > 15,
                     qPrintable(tile->shownCaption()));
        }
        QVERIFY(tiles > 0);
        expectLegible(window.get(), QStringLiteral("start screen"), 20);
        closeWindow(window);
    }

    void aboutShowsItsLogoAndReadableTexts_data()
    {
        QTest::addColumn<bool>("partner");
        QTest::newRow("ours") << false;
        QTest::newRow("partner branding") << true;
    }

    void aboutShowsItsLogoAndReadableTexts()
    {
        QFETCH(bool, partner);
        LaunchOptions options;
        options.partnerBranding = partner;
        AboutDialog about(Environment::displayName(), QString::fromLatin1(SharedConstants::kVersion),
                          &options);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::qWait(200);
        saveGrab(about.grab().toImage(), partner ? QStringLiteral("about-partner") : QStringLiteral("about"));
        expectLegible(&about, QStringLiteral("About"), 4);
        if (partner)
            return; // the partner's own pictures
        // Our logos are drawn, not grey placeholders: each holds strong colour.
        for (const char *name : {"label_3", "label_2"}) {
            auto *logo = about.findChild<QLabel *>(QLatin1String(name));
            QVERIFY(logo && logo->pixmap() && !logo->pixmap()->isNull());
            const QImage image = logo->pixmap()->toImage().convertToFormat(QImage::Format_ARGB32);
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() > 200 && c.hsvSaturation() > 120)
                        ++coloured;
                }
            QVERIFY2(coloured > 30, name);
        }
    }

    // The message that names plug-in libraries that cannot be used: drawn over
    // the window, whole and readable, while the window still takes input.
    void pluginLibrariesMessageOverTheWindow()
    {
        QTemporaryDir folder;
        QVERIFY(makePluginFolder(folder.path(), {QStringLiteral("libLumettaPro64.so")},
                                 {QStringLiteral("libzendlesdk.so")}));
        PluginFolderSwitch plugins(folder.path());
        auto window = maximisedWindow({});
        QVERIFY(window);
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = window->findChild<QMessageBox *>(QStringLiteral("pluginProblemsBox"))) &&
                    box->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QTest::qWait(500);
        QScreen *screen = QGuiApplication::primaryScreen();
        const QImage grab = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        saveGrab(grab, QStringLiteral("plugin-libraries"));
        QVERIFY2(screen->geometry().contains(box->frameGeometry()), qPrintable(sizeName()));
        // What the screen shows where the box lies is the box, not the window.
        const QImage drawn = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = box->mapToGlobal(QPoint());
        int same = 0, all = 0;
        for (int y = 2; y < drawn.height() - 2; y += 3)
            for (int x = 2; x < drawn.width() - 2; x += 3, ++all)
                if (near(drawn.pixelColor(x, y), grab.pixelColor(origin + QPoint(x, y)), 6))
                    ++same;
        QVERIFY2(same > all * 0.95, qPrintable(QStringLiteral("%1 of %2").arg(same).arg(all)));
        expectLegible(box, QStringLiteral("plug-in libraries message"), 2);
        QVERIFY(window->isEnabled());
        QVERIFY(!QApplication::activeModalWidget());
        box->close();
        closeWindow(window);
    }

    // A photo that cannot be opened for want of the correction libraries: its
    // page names each of them, whole and readable.
    void aPhotoPageNamingTheLibrariesThatFailed()
    {
        QTemporaryDir folder;
        QVERIFY(makeFolderWithoutCorrectionLibraries(folder.path()));
        PluginFolderSwitch plugins(folder.path());
        auto window = maximisedWindow({QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png")});
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(
            window->currentImage() && window->currentImage()->loadStatus() == VekImage::LoadFailed &&
                window->currentImageArea() && window->currentImageArea()->loadFailureNotice()->isVisible(),
            60000);
        if (auto *box = window->findChild<QMessageBox *>(QStringLiteral("pluginProblemsBox")))
            box->close();
        QTest::qWait(500);
        saveGrab(window->grab().toImage(), QStringLiteral("photo-without-libraries"));
        QLabel *notice = window->currentImageArea()->loadFailureNotice();
        QVERIFY2(notice->text().contains(QLatin1String("libLumettaPro64.so")), qPrintable(notice->text()));
        // Every line of the notice fits its page.
        QVERIFY2(notice->heightForWidth(notice->width()) <= notice->height(), qPrintable(notice->text()));
        // The face selection's count arrives with the failed load's last signals and its row is laid out
        // again from the event loop, which a busy machine reaches only after the wait above.
        QTest::qWaitFor([&] { return legibility::check(window.get(), QString()).problems.isEmpty(); }, 5000);
        expectLegible(window.get(), QStringLiteral("page without libraries"), 20);
        closeWindow(window);
    }

    // The boxes that answer the photographer: the unsupported-format box, the
    // message about damaged preset files and the delete-preset question, each
    // drawn as it is shown: every text whole inside the box and readable,
    // default buttons included.
    void messageBoxesAreReadableWhole()
    {
        const QString presets = Environment::presetsFolder();
        QDir().mkpath(presets);
        const QString damaged = presets + QStringLiteral("/My Summer Evenings With A Long Name.preset");
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<profiles><group><names><name lang=\"en\">Evenings</name></names><profile><names>"
                       "<name lang=\"en\">Glow</name></names><correction/></profile><profile><names>");
        }
        QStringList problems;
        QStringList seen;
        ModalSeam::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box)
                return int(QDialog::Rejected);
            box->show();
            QTest::qWaitForWindowExposed(box);
            QTest::qWait(300);
            const QString name = QStringLiteral("box-%1").arg(seen.size());
            saveGrab(box->grab().toImage(), name);
            const legibility::Report report = legibility::check(box, box->text().left(40));
            problems += report.problems;
            seen << box->text();
            box->hide();
            return int(QMessageBox::No);
        });
        auto window = maximisedWindow({QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"),
                                       QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/README.md")});
        QVERIFY(window);
        QTRY_VERIFY(seen.size() >= 2);
        QSharedPointer<Preset> preset = window->openFileManager()->preset();
        QVERIFY(preset);
        QMetaObject::invokeMethod(window.get(), "deletePreset", Q_ARG(QSharedPointer<Preset>, preset));
        QTRY_VERIFY(seen.size() >= 3);
        ModalSeam::setRunner({});
        QFile::remove(damaged);
        QVERIFY2(seen.filter(QStringLiteral("unsupported format")).size() == 1, qPrintable(seen.join('|')));
        QVERIFY2(seen.filter(QStringLiteral("preset files")).size() == 1, qPrintable(seen.join('|')));
        QVERIFY2(seen.filter(QStringLiteral("delete the preset")).size() == 1, qPrintable(seen.join('|')));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        closeWindow(window);
    }

    // The guide the Help entries show without a help site, readable whole.
    void theGuideIsReadable()
    {
        QSettings().remove(QLatin1String(Environment::kHelpAddressKey));
        HelpWindow *guide = HelpWindow::showPage(nullptr, QStringLiteral("raw.html"));
        QVERIFY(QTest::qWaitForWindowExposed(guide));
        QTest::qWait(300);
        saveGrab(guide->grab().toImage(), QStringLiteral("guide-raw"));
        expectLegible(guide, QStringLiteral("guide"), 3);
        // The page's own text against the page.
        const QImage page = guide->browser()->viewport()->grab().toImage();
        QVERIFY(legibility::contrast(page.pixel(2, 2), qRgb(27, 27, 27)) >= 4.5);
        guide->close();
        QSettings().setValue(QLatin1String(Environment::kHelpAddressKey),
                             QStringLiteral("https://help.lumetta.test"));
    }

    void rawEditorWithADevelopedPhoto()
    {
        const QImage source = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"))
                                  .convertToFormat(QImage::Format_RGB32);
        QVERIFY(!source.isNull());
        const QString path = m_folder.filePath(QStringLiteral("coffee.dng"));
        QVERIFY(FixtureWriter::writeDng(path, source.width(), source.height(), FixtureWriter::photo(source),
                                        "Lumetta", "Test Body"));
        const SharedVekImage photo(new VekImage(path));
        {
            RawEditorWindow editor;
            editor.setImages({photo}, photo);
            fillTheScreen(&editor);
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            QTRY_VERIFY_WITH_TIMEOUT(editor.currentImage(), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(editor.developChain().isFinished(), 60000);
            QTest::qWait(500);
            saveGrab(editor.grab().toImage(), QStringLiteral("raw-editor"));
            expectLegible(&editor, QStringLiteral("RAW editor"), 10);
            editor.close();
        }
        QThreadPool::globalInstance()->waitForDone(-1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestLegibilityScreen)
#include "tst_legibilityscreen.moc"
