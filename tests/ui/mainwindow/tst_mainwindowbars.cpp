// The main window around its photos, offscreen with the fake platform: help
// pages and the About box, the batch product's button, the tool bars (restored,
// Tab, Shift+Tab, full screen), the window's stored geometry, and the home
// screen.

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "tasks/helppage.h"
#include "tasks/helpwindow.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/aboutdialog.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/presets/filmstripwidget.h"
#include "ui_mainwindow.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Catches the pages the window opens in the browser.
class PageRecorder : public QObject
{
    Q_OBJECT

  public:
    // Addresses in the order they were opened. The tests compare this list exactly, so init()
    // empties it before each test.
    QStringList pages;

  public slots:
    // QDesktopServices calls this slot by its name, given as the string "open" in initTestCase().
    // Renaming it, or making it a plain method, still compiles but no page would be recorded.
    void open(const QUrl &url) { pages << url.toString(); }
};

// Each test builds its own window, while the platform hub, the defaults and the page recorder are
// shared by the whole run. init() resets the settings and the recorded pages, so no test depends
// on what an earlier one left there.
class TestMainWindowBars : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    // Windows receive a pointer to this object, so it is a member and outlives each window a test
    // builds.
    QVEKParams m_defaults{4};
    PageRecorder m_pages;

    // The window is returned without being shown. Tests using it must ask isVisibleTo(window),
    // because isVisible() stays false for children of a hidden window.
    std::unique_ptr<MainWindow> build(bool companion = false, bool installed = false)
    {
        LaunchOptions *options = ordinaryOptions();
        options->companionMode = companion;
        options->companionInstalled = installed;
        return std::make_unique<MainWindow>(nullptr, &m_defaults, options);
    }

    // For tests that send keys or check focus: both need a window that is really shown and active,
    // which build() alone does not give.
    std::unique_ptr<MainWindow> showWindow()
    {
        auto window = build();
        window->show();
        // On failure QVERIFY runs a bare return, which does not compile in a function returning a
        // value; the lambda takes that return instead. A failed activation is therefore recorded,
        // but the window is still handed to the caller.
        [&] { QVERIFY(QTest::qWaitForWindowActive(window.get())); }();
        return window;
    }

    // A missing key reads as false, just like a stored false.
    static bool stored(const char *key) { return QSettings().value(QLatin1String(key)).toBool(); }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        m_hub = FakePlatformHub::install();
        // Only https addresses are diverted, which is the scheme of the help address set in
        // init(). cleanupTestCase() takes the handler away again before m_pages is destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_pages, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void init()
    {
        // Windows write their geometry and tool bar state to these settings, so without clearing
        // them one test's layout would be restored in the next. The help address has to be set
        // after this, since clearing removes it too.
        QSettings().clear();
        QSettings().setValue(QLatin1String(Environment::kHelpAddressKey),
                             QStringLiteral("https://help.lumetta.test"));
        m_pages.pages.clear();
    }

    void helpEntriesOpenTheirPages()
    {
        auto window = build();
        Ui::MainWindow *ui = window->form();
        ui->actionUserManual->trigger();
        ui->actionGetSupport->trigger();
        ui->learnButton->click();
        QCOMPARE(m_pages.pages, QStringList({Environment::manualUrl(), Environment::supportUrl(),
                                             Environment::learnMoreUrl()}));
    }

    // No help site: each help entry shows its page of the guide shipped with
    // the application, no browser is asked and no message stands in the way.
    void helpEntriesWithoutAnAddressShowTheGuide()
    {
        QSettings().remove(QLatin1String(Environment::kHelpAddressKey));
        auto window = build();
        QStringList messages;
        // The runner stands in for running a dialog, so a message box is noted instead of blocking
        // the test. It captures a local list by reference and is therefore reset before the
        // checks: a failing check returns at once and would leave it dangling.
        ModalSeam::setRunner([&](QDialog *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        Ui::MainWindow *ui = window->form();
        QStringList shown;
        // Gives "page:title", or an empty string when there is no guide or it is hidden, so one
        // comparison covers visibility, page and title.
        const auto pageShown = [] {
            HelpWindow *guide = HelpWindow::instance();
            return guide && guide->isVisible()
                       ? guide->currentPage() + QLatin1Char(':') + guide->currentTitle()
                       : QString();
        };
        ui->actionUserManual->trigger();
        shown << pageShown();
        ui->actionGetSupport->trigger();
        shown << pageShown();
        ui->learnButton->click();
        shown << pageShown();
        ModalSeam::setRunner({});
        QVERIFY(m_pages.pages.isEmpty());
        QVERIFY(messages.isEmpty());
        QCOMPARE(shown, QStringList({"index.html:Lumetta guide", "support.html:When something goes wrong",
                                     "workflow.html:A session from start to finish"}));
        // The guide is reached through instance() and not through this test's window, so it is
        // closed here explicitly. The comparison above has already proved that it exists.
        HelpWindow::instance()->close();
    }

    void aboutFromMenuAndButtonOnceEachModal()
    {
        auto window = build();
        QList<bool> modal;
        // Only the About box adds an entry, so two entries of true mean that the menu and the
        // button each opened it once, as a modal dialog.
        ModalSeam::setRunner([&](QDialog *dialog) {
            if (qobject_cast<AboutDialog *>(dialog))
                modal << dialog->isModal();
            return int(QDialog::Accepted);
        });
        window->form()->actionAbout->trigger();
        window->form()->aboutButton->click();
        ModalSeam::setRunner({});
        QCOMPARE(modal, QList<bool>({true, true}));
    }

    void batchProductButtonWidth_data()
    {
        QTest::addColumn<int>("textWidth");
        QTest::addColumn<int>("width");
        // The rows fit a width of the text plus 20 pixels, but at least 100: 30 would give 50 and
        // is raised to 100, 80 lands exactly on 100, and 150 gives 170.
        QTest::newRow("short text") << 30 << 100;
        QTest::newRow("exactly 80") << 80 << 100;
        QTest::newRow("150 pixels") << 150 << 170;
    }

    void batchProductButtonWidth()
    {
        QFETCH(int, textWidth);
        QFETCH(int, width);
        QCOMPARE(MainWindow::skeldirButtonWidth(textWidth), width);
    }

    void batchProductButtonByMode_data()
    {
        QTest::addColumn<bool>("companion");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opensPage");
        QTest::newRow("standard") << false << false << QString() << false;
        QTest::newRow("companion, not installed") << true << false << "About Skeldir Processing" << true;
        QTest::newRow("companion, installed") << true << true << "Open Skeldir Processor" << false;
    }

    void batchProductButtonByMode()
    {
        QFETCH(bool, companion);
        QFETCH(bool, installed);
        QFETCH(QString, text);
        QFETCH(bool, opensPage);
        auto window = build(companion, installed);
        QPushButton *button = window->form()->skeldirButton;
        QCOMPARE(button->isVisibleTo(window.get()), companion);
        // In standard mode the button is hidden, so its text and size are left unchecked and the
        // row's text is empty.
        if (companion) {
            QCOMPARE(button->text(), text);
            QVERIFY(button->width() >= 100);
            QCOMPARE(button->height(), 18);
            // The tool tip is expected only while the product is not installed.
            QCOMPARE(button->toolTip().isEmpty(), installed);
        }
        // ignoreMessage() also demands the message: the test fails if the warning never comes. It
        // has to be registered before the click that causes it.
        if (installed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not launching")));
        // Clicked by program: nothing outside companion mode.
        button->click();
        QCOMPARE(m_pages.pages.size(), opensPage ? 1 : 0);
    }

    // Only an executable file in the install folder is started, directly.
    void batchProductStartsOnlyAProgramFile_data()
    {
        QTest::addColumn<bool>("executable");
        QTest::newRow("program") << true;
        QTest::newRow("plain file") << false;
    }

    void batchProductStartsOnlyAProgramFile()
    {
        QFETCH(bool, executable);
        QTemporaryDir install;
        const QString program = install.filePath("Skeldir Processor");
        {
            // The inner block closes the file, so the script is fully written before its
            // permissions change and it is started.
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The script leaves a file named "launched" next to itself. It finds the folder from
            // its own path, so the proof does not depend on the working directory it is started
            // in.
            file.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/launched\"\n");
        }
        if (executable)
            QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        // The setting names the install folder, not the program file. It lives in another
        // application's settings, which QSettings() in init() does not address, and is written
        // before the window is built.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvane"),
                  QStringLiteral("Skeldir Processor"))
            .setValue(QStringLiteral("exePath"), install.path());
        auto window = build(true, true);
        if (!executable)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not launching")));
        window->form()->skeldirButton->click();
        if (executable) {
            // The program runs as a separate process, so its file is polled for.
            QTRY_VERIFY(QFile::exists(install.filePath("launched")));
        } else {
            // There is nothing to poll for when no start is expected, so the test gives a wrong
            // start 200 ms to show itself.
            QTest::qWait(200);
            QVERIFY(!QFile::exists(install.filePath("launched")));
        }
        QVERIFY(m_pages.pages.isEmpty());
    }

    void anEmptyStoreShowsBothToolBarsMaximised()
    {
        auto window = build();
        Ui::MainWindow *ui = window->form();
        QWidget *w = window.get();
        QVERIFY(ui->left_toolbar->isVisibleTo(w));
        QVERIFY(ui->right_toolbar->isVisibleTo(w));
        QVERIFY(!w->findChild<FloatingWidget *>()->isVisibleTo(w));
        QVERIFY(window->windowState().testFlag(Qt::WindowMaximized));
        QVERIFY(ui->showButton->isChecked());
        QVERIFY(!ui->clippingWarningButton->isChecked());
    }

    void aGeometryIsRestoredOnlyWithItsState_data()
    {
        QTest::addColumn<bool>("geometry");
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("geometry only") << true << false << true;
        QTest::newRow("state only") << false << true << true;
        QTest::newRow("both") << true << true << false;
    }

    void aGeometryIsRestoredOnlyWithItsState()
    {
        QFETCH(bool, geometry);
        QFETCH(bool, state);
        QFETCH(bool, maximised);
        {
            auto first = build();
            // The first window is taken out of its maximised state so that the stored pair
            // describes a normal 900 by 700 window. Otherwise the "both" row could not be told
            // from the maximised default.
            first->setWindowState(Qt::WindowNoState);
            first->setGeometry(40, 40, 900, 700);
        } // stores both
        // Removing one key leaves the other as the first window wrote it, so each row shows what a
        // single value achieves: alone, neither keeps the next window from starting maximised.
        QSettings settings;
        if (!geometry)
            settings.remove(QStringLiteral("WindowGemetry"));
        if (!state)
            settings.remove(QStringLiteral("WindowState"));
        settings.sync();
        auto window = build();
        QCOMPARE(window->windowState().testFlag(Qt::WindowMaximized), maximised);
        if (!maximised)
            QCOMPARE(window->size(), QSize(900, 700));
    }

    // Tab hides whatever shows, and shows everything when nothing does;
    // Shift+Tab cycles both, right only, left only.
    void tabAndShiftTabCycleThePanels()
    {
        auto window = showWindow();
        Ui::MainWindow *ui = window->form();
        QWidget *w = window.get();
        // One letter per panel in the order left, right, film strip, with a dash for a hidden one.
        // The film strip is read from its toggle, not from its visibility.
        const auto shown = [&] {
            return QString::fromLatin1("%1%2%3")
                .arg(ui->left_toolbar->isVisibleTo(w) ? 'L' : '-')
                .arg(ui->right_toolbar->isVisibleTo(w) ? 'R' : '-')
                .arg(ui->filmStripWidget->isFilmStripToggleChecked() ? 'F' : '-');
        };
        ui->filmStripWidget->setFilmStripToggleChecked(true);
        QCOMPARE(shown(), QStringLiteral("LRF"));
        QStringList seen;
        // Three presses make a full round back to the start. The film strip's letter stays F
        // throughout, since Shift+Tab moves only between the tool bars.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
            seen << shown();
        }
        QCOMPARE(seen, QStringList({"-RF", "L-F", "LRF"}));
        QTest::keyClick(w, Qt::Key_Tab);
        QCOMPARE(shown(), QStringLiteral("---"));
        // Hiding with Tab is stored as well, and the floating widget, hidden while the tool bars
        // show, appears.
        QVERIFY(!stored("leftToolBar") && !stored("rightToolBar"));
        QVERIFY(w->findChild<FloatingWidget *>()->isVisibleTo(w));
        // Only the film strip shown: Tab hides it, then shows all.
        ui->filmStripWidget->setFilmStripToggleChecked(true);
        QTest::keyClick(w, Qt::Key_Tab);
        QCOMPARE(shown(), QStringLiteral("---"));
        QTest::keyClick(w, Qt::Key_Tab);
        QCOMPARE(shown(), QStringLiteral("LRF"));
        closeWindow(window);
    }

    void fullScreenHidesAndStoresBothToolBars()
    {
        auto window = showWindow();
        // Starting from the normal state instead of the maximised default, so that full screen is
        // the only state the key changes.
        window->setWindowState(Qt::WindowNoState);
        QTest::keyClick(window.get(), Qt::Key_QuoteLeft);
        QVERIFY(window->windowState().testFlag(Qt::WindowFullScreen));
        QVERIFY(!window->form()->left_toolbar->isVisible());
        QVERIFY(!stored("leftToolBar") && !stored("rightToolBar"));
        {
            // A start during full screen starts with both tool bars hidden.
            auto next = build();
            QVERIFY(!next->form()->left_toolbar->isVisibleTo(next.get()));
            QVERIFY(!next->form()->right_toolbar->isVisibleTo(next.get()));
        }
        // The same key leaves full screen and stores both tool bars as shown again, so a later
        // start is no longer affected.
        QTest::keyClick(window.get(), Qt::Key_QuoteLeft);
        QVERIFY(!window->windowState().testFlag(Qt::WindowFullScreen));
        QVERIFY(stored("leftToolBar") && stored("rightToolBar"));
        closeWindow(window);
    }

    void theDropPictureSpeaksTheCountrysLanguage_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("language");
        QTest::newRow("France") << int(QLocale::France) << "fr";
        QTest::newRow("Germany") << int(QLocale::Germany) << "de";
        QTest::newRow("Spain") << int(QLocale::Spain) << "es";
        // The country decides, not the languages spoken there: Austria gets English although
        // Germany gets German, and so does Canada.
        QTest::newRow("Austria") << int(QLocale::Austria) << "en";
        QTest::newRow("Canada") << int(QLocale::Canada) << "en";
    }

    void theDropPictureSpeaksTheCountrysLanguage()
    {
        QFETCH(int, country);
        QFETCH(QString, language);
        const QString chosen = MainWindow::homeScreenLanguage(QLocale::Country(country));
        QCOMPARE(chosen, language);
        // A null pixmap means that the resources hold no picture for the chosen language, so each
        // code returned here needs its own drop-image file.
        QVERIFY(!QPixmap(QStringLiteral(":/Style/Images/drop-image_%1.png").arg(chosen)).isNull());
    }

    void closingTheLastPhotoShowsAndFocusesTheHomeScreen()
    {
        QTemporaryDir folder;
        auto window = showWindow();
        Ui::MainWindow *ui = window->form();
        window->openFiles(makePhotos(folder.path(), 1), true);
        // The photo may arrive after openFiles() returns, so it is polled for before the home
        // screen and the focus are checked.
        QTRY_VERIFY(window->currentImage());
        QVERIFY(!ui->homeScreen->isVisible());
        // QCOMPARE needs both sides to have the same type, hence the cast to QWidget.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui->pageGridView));
        ui->actionCloseAll->trigger();
        QTRY_VERIFY(ui->homeScreen->isVisible());
        QVERIFY(!ui->pageGridView->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui->homeScreen));
        closeWindow(window);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowBars)
#include "tst_mainwindowbars.moc"
