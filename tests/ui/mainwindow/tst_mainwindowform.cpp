// The main window's form on a bare window: its object tree, texts, keys,
// menus and initial states, and the three connections it makes itself.

#include "mainwindowtestsupport.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QGraphicsView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTranslator>
#include <QXmlStreamReader>

namespace
{

// Translates exactly one source text of the window's context.
class OneTextTranslator : public QTranslator
{
  public:
    OneTextTranslator(QString source, QString target)
        : m_source(std::move(source)), m_target(std::move(target))
    {
    }
    // With no file loaded the base class reports itself as empty, and installTranslator then
    // returns false and sends no language change event. This class keeps its text in members, so
    // it has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Both context and source text must match. The same text in another class's context stays
        // untranslated, and the disambiguation and plural arguments are ignored.
        if (QLatin1String(context) == QLatin1String("MainWindow") &&
            QString::fromUtf8(sourceText) == m_source)
            return m_target;
        // A null string means "no translation here", and Qt goes on to the next installed
        // translator and finally to the source text. That is how two of these can be installed
        // side by side.
        return QString();
    }

  private:
    QString m_source, m_target;
};

// The form's widget of that name: panels inside the form have children of
// their own, some with the same object names.
QWidget *formWidget(QMainWindow &window, const QString &name)
{
    // The search goes through the whole tree, so a name may bring up several widgets. The
    // accessible name, "MainWindow/" plus the object name, picks out the form's own: for "label"
    // it must be "MainWindow/label".
    for (QWidget *widget : window.findChildren<QWidget *>(name))
        if (widget->accessibleName() == QStringLiteral("MainWindow/") + name)
            return widget;
    // Null when no widget fits; callers check it with the name as message, so a failure tells
    // which widget is missing.
    return nullptr;
}

// Uses object names instead of the visible texts, so the lists do not change with a translation or
// a moved mnemonic, and writes each separator as "-" so that the grouping is compared too.
QStringList entries(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return out;
}

} // namespace

// Each test sets up the form on a fresh bare QMainWindow with no main window logic behind it, so
// what is seen comes from the form and its panels alone. The Ui struct holds plain pointers to
// objects owned by the window and is of no use once that is destroyed.
class TestMainWindowForm : public QObject
{
    Q_OBJECT

  private slots:
    // Once for all tests, before the first form is built.
    void initTestCase() { registerStyleResources(); }

    // An empty text is a real expectation for labels and buttons, but has no effect for widgets
    // without a text property, since the test skips the comparison there. An empty tooltip is
    // compared for each row.
    void widgetsHaveTheirClassesAndTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("zoom out") << "zoomOutButton"
                                  << "QPushButton"
                                  << ""
                                  << "";
        QTest::newRow("zoom icon") << "zoomIcon"
                                   << "QPushButton"
                                   << "100%"
                                   << "";
        QTest::newRow("single view") << "singleViewButton"
                                     << "QToolButton"
                                     << ""
                                     << "<html><head/><body><p>Switch to Single Image view</p></body></html>";
        QTest::newRow("six-up") << "nUpViewButton"
                                << "QToolButton"
                                << ""
                                << "<html><head/><body><p>Switch to 6-up view</p></body></html>";
        // The tooltip mixes curly quotes around ON with straight ones around OFF, and the
        // comparison goes character by character, so both kinds must match the form exactly.
        QTest::newRow("zoom to fill")
            << "zoomToFillButton"
            << "QPushButton"
            << ""
            << QString::fromUtf8(
                   "<html><head/><body><p><span>When ‘ON’ images are zoomed to fill the preview area by "
                   "default (smaller side set to image frame size). When 'OFF', then larger edge set "
                   "to image frame size.</span></p></body></html>");
        QTest::newRow("clipping")
            << "clippingWarningButton"
            << "QPushButton"
            << ""
            << QString::fromUtf8(
                   "<html><head/><body><p><span>When ‘On’, show both highlight and shadow clipping "
                   "warnings on all preview images.</span></p></body></html>");
        QTest::newRow("close and save") << "closeAndSaveButton"
                                        << "QPushButton"
                                        << "Close And Save"
                                        << "";
        QTest::newRow("learn") << "learnButton"
                               << "QPushButton"
                               << "Learn"
                               << "";
        QTest::newRow("cancel") << "cancelButton"
                                << "QPushButton"
                                << "Cancel"
                                << "";
        QTest::newRow("save all") << "saveAllButton"
                                  << "QPushButton"
                                  << "Save All"
                                  << "";
        QTest::newRow("apply") << "applyButton"
                               << "QPushButton"
                               << "Apply"
                               << "";
        // The button with the plain name pushButton is the heading of the navigator group;
        // clicking it folds the group, as navigatorHeadingFoldsLikeItsArrow checks.
        QTest::newRow("heading") << "pushButton"
                                 << "QPushButton"
                                 << "NAVIGATOR"
                                 << "";
        QTest::newRow("zoom percent") << "label"
                                      << "QLabel"
                                      << "Zoom percent"
                                      << "";
        QTest::newRow("zoom label") << "zoomLabel"
                                    << "QLabel"
                                    << "100%"
                                    << "";
        QTest::newRow("navigator") << "navigator"
                                   << "ImageNavigator"
                                   << ""
                                   << "";
        QTest::newRow("home screen") << "homeScreen"
                                     << "QGraphicsView"
                                     << ""
                                     << "";
        QTest::newRow("histogram") << "histogram"
                                   << "HistogramWidget"
                                   << ""
                                   << "";
        QTest::newRow("strength") << "strengthWidget"
                                  << "StrengthWidget"
                                  << ""
                                  << "";
        QTest::newRow("v3") << "uniqueV3Button"
                            << "QRadioButton"
                            << "DISABLE NEW ADJUSTMENTS"
                            << "";
        QTest::newRow("collapse") << "autoCollapseButton"
                                  << "QRadioButton"
                                  << "AUTO COLLAPSE ADJUSTMENT PANELS"
                                  << "";
        QTest::newRow("browser") << "openFileBrowser"
                                 << "OpenFileBrowserWidget"
                                 << ""
                                 << "";
        QTest::newRow("undo") << "undoButton"
                              << "QToolButton"
                              << ""
                              << "Undo the last action";
        QTest::newRow("redo") << "redoButton"
                              << "QToolButton"
                              << ""
                              << "Redo the last action";
        QTest::newRow("sync")
            << "syncButton"
            << "QPushButton"
            << "Sync Settings"
            << "<html><head/><body><p>Apply current settings to all remaining photos</p></body></html>";
        QTest::newRow("progress") << "progressLabel"
                                  << "QLabel"
                                  << "loading.."
                                  << "";
        QTest::newRow("about") << "aboutButton"
                               << "QPushButton"
                               << "About"
                               << "";
        QTest::newRow("tone") << "toneWidget"
                              << "ToneWidget"
                              << ""
                              << "";
        QTest::newRow("finishing") << "finishingToolsWidget"
                                   << "FinishingToolsWidget"
                                   << ""
                                   << "";
        QTest::newRow("carousel") << "presetCarousel"
                                  << "PresetCarousel"
                                  << ""
                                  << "";
        QTest::newRow("preset browser") << "presetWidget"
                                        << "PresetWidget"
                                        << ""
                                        << "";
        QTest::newRow("looks browser") << "looksViewWidget"
                                       << "LooksViewWidget"
                                       << ""
                                       << "";
        QTest::newRow("page grid") << "pageGridView"
                                   << "PageGridView"
                                   << ""
                                   << "";
        QTest::newRow("film strip") << "filmStripWidget"
                                    << "FilmStripWidget"
                                    << ""
                                    << "";
        // Object name and class name differ in the case of their first letters, and both
        // comparisons are case-sensitive.
        QTest::newRow("raw panel") << "RawAdjustmentsWidget"
                                   << "RAWAdjustmentsWidget"
                                   << ""
                                   << "";
        QTest::newRow("crop") << "cropWidget"
                              << "CropWidget"
                              << ""
                              << "";
        QTest::newRow("face list") << "faceSelectionWidget"
                                   << "FaceSelectionWidget"
                                   << ""
                                   << "";
        QTest::newRow("eyes") << "eyesWidget"
                              << "EyesWidget"
                              << ""
                              << "";
        QTest::newRow("face") << "faceWidget"
                              << "FaceWidget"
                              << ""
                              << "";
        QTest::newRow("skin") << "skinWidget"
                              << "SkinWidget"
                              << ""
                              << "";
        QTest::newRow("makeup") << "makeupWidget"
                                << "MakeupWidget"
                                << ""
                                << "";
        QTest::newRow("graduated filter") << "graduatedFilterWidget"
                                          << "GraduatedFilterWidget"
                                          << ""
                                          << "";
        QTest::newRow("look panel") << "looksWidget"
                                    << "LooksWidget"
                                    << ""
                                    << "";
    }

    void widgetsHaveTheirClassesAndTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        QWidget *widget = formWidget(window, name);
        QVERIFY2(widget, qPrintable(name));
        // The meta-object gives the actual class of the object, so this fails if a panel in the
        // form is replaced by a plain QWidget, even though the name would still be found.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        QCOMPARE(widget->accessibleName(), QStringLiteral("MainWindow/") + name);
        QCOMPARE(widget->toolTip(), toolTip);
        // Reading the text as a property lets one test cover labels, buttons and panels. A class
        // without such a property returns an invalid variant, and the row's text is then not
        // compared.
        const QVariant shown = widget->property("text");
        if (shown.isValid())
            QCOMPARE(shown.toString(), text);
    }

    void everyWidgetIsNamedForAccessibility()
    {
        // Every widget the form description names, walked from the description.
        QFile description(QStringLiteral(LUMETTA_TEST_DATA_DIR "/../../ui/mainwindow/mainwindow.ui"));
        QVERIFY(description.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&description);
        QStringList names;
        // readNextStartElement returns false at an end tag as well as at the end of the document,
        // so false alone must not stop the loop; atEnd decides. In this way the walk climbs out of
        // nested elements and goes on with their siblings.
        while (reader.readNextStartElement() || !reader.atEnd()) {
            if (reader.isStartElement() && reader.name() == QLatin1String("widget"))
                names << reader.attributes().value(QLatin1String("name")).toString();
            // At an end tag the reader is moved on by one token before the next search.
            if (!reader.isStartElement())
                reader.readNext();
        }
        // Guards the loop below: if the description were cut short or its elements renamed, the
        // list would be short or empty and the loop would pass without checking much.
        QVERIFY(names.size() > 70);
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
        // The window itself gets no accessible name, so its entry is left out of the loop below;
        // formWidget would not find it, as it looks among the window's children.
        QCOMPARE(window.accessibleName(), QString());
        for (const QString &name : names) {
            if (name == QLatin1String("MainWindow"))
                continue;
            QVERIFY2(formWidget(window, name), qPrintable(name));
        }
    }

    // An empty key demands that the action has no shortcut, while an empty tooltip means that it
    // is not checked. Paste is the one action listed as disabled, which fits a window where
    // nothing has been copied yet.
    void actionsHaveTheirTextsAndKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("open") << "actionOpen"
                              << "&Open..."
                              << ""
                              << "Ctrl+O" << true;
        QTest::newRow("sync") << "actionSync"
                              << "S&ync Settings"
                              << "Apply current settings to all remaining photos"
                              << "Ctrl+Shift+V" << true;
        QTest::newRow("copy") << "actionCopySettings"
                              << "&Copy Settings"
                              << "Copy current settings"
                              << "Ctrl+C" << true;
        QTest::newRow("paste") << "actionPasteSettings"
                               << "&Paste Settings"
                               << "Paste settings to current image"
                               << "Ctrl+V" << false;
        QTest::newRow("first") << "actionFirstImage"
                               << "&First Image"
                               << ""
                               << "Ctrl+Shift+Left" << true;
        QTest::newRow("next") << "actionNextPage"
                              << "&Next Image"
                              << ""
                              << "Ctrl+Right" << true;
        QTest::newRow("save as") << "actionSaveAs"
                                 << "S&ave As..."
                                 << "Save current files without using default settings"
                                 << "Ctrl+Shift+S" << true;
        QTest::newRow("face") << "actionShow_Face_Detection"
                              << "Face, Blink, Smile Detection"
                              << ""
                              << "Ctrl+U" << true;
        QTest::newRow("save all") << "actionSaveAll"
                                  << "Sa&ve All"
                                  << ""
                                  << "Ctrl+Alt+S" << true;
        QTest::newRow("help") << "actionHelpVantrel"
                              << "Help"
                              << ""
                              << "F1" << true;
        QTest::newRow("six-up") << "actionSixUpView"
                                << "&6-Up View"
                                << ""
                                << "Alt+3" << true;
        QTest::newRow("save and close") << "actionSaveAndClose"
                                        << "&Save and Close"
                                        << ""
                                        << "" << true;
        QTest::newRow("undo") << "actionUndo"
                              << "Undo"
                              << ""
                              << "" << true;
    }

    void actionsHaveTheirTextsAndKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        auto *action = window.findChild<QAction *>(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->text(), text);
        // QAction::toolTip falls back to the action's text when none was set, so comparing it with
        // an empty string would fail for an action that has no tooltip of its own.
        if (!toolTip.isEmpty())
            QCOMPARE(action->toolTip(), toolTip);
        // Compared as key sequences and not as text, so the spelling of a shortcut does not
        // matter, and an empty string gives the empty sequence.
        QCOMPARE(action->shortcut(), QKeySequence(key));
        QCOMPARE(action->isEnabled(), enabled);
    }

    void menusListTheirEntriesInOrder()
    {
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        QStringList titles;
        // The ampersands stay in the titles, so the mnemonic letters are compared along with the
        // words.
        for (QAction *menu : ui.menubar->actions())
            titles << menu->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
        // The whole list is compared at once, so an added, missing or moved entry or separator
        // fails. A new menu entry has to be added here at its place.
        QCOMPARE(entries(ui.menuFile),
                 (QStringList{"actionOpen", "-", "actionSave", "actionSaveAndClose", "actionSaveAs",
                              "actionSaveAll", "-", "actionClose", "actionCloseAll", "-", "actionPrint"}));
        QCOMPARE(entries(ui.menuEdit), (QStringList{"actionCopySettings", "actionPasteSettings", "actionSync",
                                                    "-", "actionExport_To_API"}));
        QCOMPARE(entries(ui.menuView),
                 (QStringList{"actionSingleView", "actionDualView", "actionSixUpView", "-",
                              "actionFirstImage", "actionPreviousPage", "actionNextPage", "actionLastImage",
                              "-", "actionShow_Face_Detection"}));
        QCOMPARE(entries(ui.menuHelp),
                 (QStringList{"actionAbout", "actionUserManual", "actionGetSupport", "actionHelpVantrel"}));
    }

    void panelStackKeepsItsOrder()
    {
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        QStringList names;
        QLayout *stack = ui.rightToolbarScrollAreaContents->layout();
        // Spacers and nested layouts have no widget of their own and return null; they are passed
        // over, so the list holds just the widgets placed directly in this layout, from first to
        // last.
        for (int i = 0; i < stack->count(); ++i)
            if (QWidget *w = stack->itemAt(i)->widget())
                names << w->objectName();
        QCOMPARE(names,
                 (QStringList{"RawAdjustmentsWidget", "quickCorrectWidget", "cropWidget", "preprocessWidget",
                              "toneWidget", "colorWidget", "detailsWidget", "faceSelectionWidget",
                              "eyesWidget", "faceWidget", "skinWidget", "makeupWidget",
                              "graduatedFilterWidget", "looksWidget", "finishingToolsWidget"}));
        // The layout read above belongs to the very widget that the scroll area scrolls, so the
        // order checked is the one on screen.
        QCOMPARE(ui.rightToolbarScrollArea->widget(), ui.rightToolbarScrollAreaContents);
        // family() returns the family that was asked for, not the one the system found for it, so
        // this holds on a machine without that font.
        QCOMPARE(ui.rightToolbarScrollAreaContents->font().family(), QStringLiteral("Liberation Sans"));
    }

    void initialStates()
    {
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        // isVisible is true only once the window itself is shown. Without this line the check on
        // navGroupView would fail, and the one on saveAllButton would pass whatever the form says.
        window.show();
        QVERIFY(ui.singleViewButton->isChecked());
        QVERIFY(!ui.doubleViewButton->isChecked());
        QVERIFY(ui.toggleQuickCorrectButton->isChecked());
        QVERIFY(ui.showButton->isChecked());
        QVERIFY(ui.navGroupView->isVisible());
        QVERIFY(!ui.saveAllButton->isVisible());
        // Exclusive buttons act as a group only among children of the same parent, and each has to
        // have the flag. The click at the end of this test shows that they do work together.
        QVERIFY(ui.singleViewButton->autoExclusive() && ui.doubleViewButton->autoExclusive() &&
                ui.nUpViewButton->autoExclusive());
        QCOMPARE(ui.zoomSlider->minimum(), 5);
        QCOMPARE(ui.zoomSlider->maximum(), 300);
        QCOMPARE(ui.top_toolbar->maximumHeight(), 50);
        QCOMPARE(ui.right_toolbar->minimumWidth(), 312);
        QCOMPARE(ui.right_toolbar->maximumWidth(), 310);
        // Just the start and the end of the style sheet are compared, but exactly, including line
        // breaks and the four leading spaces.
        QVERIFY(ui.pushButton->styleSheet().startsWith(
            QLatin1String("    font-weight: bold;\n    font-size: 12px;")));
        QVERIFY(ui.pushButton->styleSheet().endsWith(QLatin1String("    font-family: \"Open Sans\";")));
        // One of the three view buttons is checked at a time.
        ui.doubleViewButton->click();
        // The click must both check the new button and release the one that was checked at the
        // start.
        QVERIFY(ui.doubleViewButton->isChecked());
        QVERIFY(!ui.singleViewButton->isChecked());
    }

    void existingNameIsKept()
    {
        QMainWindow window;
        // Set before setupUi, which names the window only if it has no name yet. The other case, a
        // window without a name, is checked in everyWidgetIsNamedForAccessibility, where it
        // becomes "MainWindow".
        window.setObjectName(QStringLiteral("Host"));
        Ui::MainWindow ui;
        ui.setupUi(&window);
        QCOMPARE(window.objectName(), QStringLiteral("Host"));
    }

    void navigatorHeadingFoldsLikeItsArrow()
    {
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        // Needed because the test reads isVisible, which stays false for children of a window that
        // is not shown.
        window.show();
        // The heading does not just hide the group: the arrow button must follow it, so both are
        // checked after each click on the heading. The first click folds the group and the second
        // opens it again.
        ui.pushButton->click();
        QVERIFY(!ui.showButton->isChecked());
        QVERIFY(!ui.navGroupView->isVisible());
        ui.pushButton->click();
        QVERIFY(ui.showButton->isChecked());
        QVERIFY(ui.navGroupView->isVisible());
        // From the open state left by the second click, the arrow alone must fold the group too.
        ui.showButton->click();
        QVERIFY(!ui.navGroupView->isVisible());
    }

    void saveAllButtonTriggersSaveAll()
    {
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        QSignalSpy spy(ui.actionSaveAll, &QAction::triggered);
        // click() works on a button that is not visible, as long as it is enabled. That matters
        // here, since this button starts out hidden and the window is not shown.
        ui.saveAllButton->click();
        // Exactly one: a second connection between button and action would start the action twice
        // per click.
        QCOMPARE(spy.count(), 1);
    }

    void translatedPasteKeyMovesOnlyPaste()
    {
        // A translation that maps every fixed key as well: only Paste follows it.
        OneTextTranslator paste(QStringLiteral("Ctrl+V"), QStringLiteral("Ctrl+B"));
        OneTextTranslator copy(QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+K"));
        // Both must be installed before setupUi, because that is when the form looks up its texts.
        // Qt asks the translator installed last first; it returns null for the other's text, so
        // the question reaches the first one as well.
        QCoreApplication::installTranslator(&paste);
        QCoreApplication::installTranslator(&copy);
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        // Removed before the comparisons, since a failing one returns at once and would skip this.
        // The keys stay as they were set, because a bare QMainWindow does not translate the form
        // anew when the language changes.
        QCoreApplication::removeTranslator(&paste);
        QCoreApplication::removeTranslator(&copy);
        QCOMPARE(ui.actionPasteSettings->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
        // The copy translator offers Ctrl+K for this very text, so the unchanged Ctrl+C shows that
        // the form sets this key without asking for a translation.
        QCOMPARE(ui.actionCopySettings->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
        // No translator was given for this key, so it shows that the others leave it alone.
        QCOMPARE(ui.actionOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"
