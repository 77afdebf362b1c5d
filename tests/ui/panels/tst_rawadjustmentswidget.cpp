// The main window's RAW panel: what a photo that cannot be developed shows,
// the camera and lens texts, the group switch that stays on for a RAW photo,
// the two fields it writes and the ones it leaves, the menu of what opening
// RAW files does, the editor requests, the expansion and auto-collapse.

#include "base/environment.h"
#include "paneltestsupport.h"
#include "rawpaneltestsupport.h"
#include "resources/styleresources.h"
#include "tests/fakes/urlcatcher.h"
#include "ui/panels/rawadjustmentswidget.h"
#include "ui/panels/rawwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>

namespace
{
// A panel on screen, so clicks reach its buttons.
struct Panel {
    RAWAdjustmentsWidget raw;
    Panel()
    {
        raw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raw));
    }
    // Finds a child by type and object name. The type appears in the return value alone and cannot
    // be deduced, so callers have to spell out operator()<T>("name").
    template <class T> T *operator()(const char *name) { return rawChild<T>(&raw, name); }
    QRadioButton *groupSwitch() { return operator()<QRadioButton>("RawRadioButton"); }
    QFrame *content() { return operator()<QFrame>("groupBox"); }
};

// Builds a new record on each call from unusualRawParams() and sets just the two fields the panel
// writes. Tests often pass the opposite of the expected values, so that a field left unwritten
// shows up.
QSharedPointer<VEKRAWParams> record(bool valid, bool lens)
{
    auto params = QSharedPointer<VEKRAWParams>::create(unusualRawParams());
    params->valid = valid;
    params->lensCorrection = lens;
    return params;
}

// The three checkable entries of the header menu, in menu order.
QList<QAction *> openRawEntries(RAWAdjustmentsWidget &panel)
{
    // The menu also holds a caption that is not checkable. Skipping it makes the list index equal
    // to the stored setting value: 0, 1 or 2.
    QList<QAction *> entries;
    for (QAction *action : rawChild<QMenu>(&panel, "rawMenu")->actions()) {
        if (action->isCheckable())
            entries << action;
    }
    return entries;
}

// Finds the expansion action by its R shortcut, so it serves this panel and the RAW editor's panel
// alike. It returns null when no action has that key, which callers must check.
QAction *expandAction(QWidget &panel)
{
    for (QAction *action : panel.actions()) {
        if (action->shortcut() == QKeySequence(Qt::Key_R))
            return action;
    }
    return nullptr;
}
} // namespace

// The tests feed the panel as its window would: setRawInfo says whether the photo can be
// developed, setRawParams passes the record in and fillRawParams reads it back. Tests that click
// or check visibility use the shown Panel; the others build the bare widget, since checked states
// and sizes can be read without a window.
class TestRAWAdjustmentsWidget : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }
    // Several tests write settings before they build a panel. A new settings object per data row
    // keeps one row's choice from reaching the next.
    void init() { m_settings.reset(new TemporarySettings); }
    void cleanup() { m_settings.reset(); }

    void aPhotoThatCannotBeDevelopedShowsOnlyTheNote()
    {
        Panel panel;
        // As built, and again after a RAW photo was shown.
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass goes to a RAW photo and back, so nothing of the RAW state may
            // linger: labels and buttons must hide again and the group must go off.
            if (pass == 1) {
                panel.raw.setRawInfo(true, QStringLiteral("Lumetta Test Body"), QStringLiteral("35mm"));
                panel.raw.setRawInfo(false, QString(), QString());
            }
            QVERIFY(panel.operator()<QLabel>("RawNotSupportedLabel")->isVisible());
            QCOMPARE(panel.operator()<QLabel>("RawNotSupportedLabel")->text(),
                     QStringLiteral("RAW Adjustments not supported on this image"));
            // The name is the failure message, because the loop would otherwise not tell which
            // widget was still visible.
            for (const char *name : {"RawCameraLabel", "RawLensLabel", "RawLensCheckBox", "reprocessButton",
                                     "reprocessAllButton"})
                QVERIFY2(!panel.raw.findChild<QWidget *>(QLatin1String(name))->isVisible(), name);
            QVERIFY(!panel.content()->isEnabled());
            QVERIFY(!panel.groupSwitch()->isChecked());
            QVERIFY(!panel.raw.isSupported());
        }
    }

    // With first set to false, setRawInfo is not called and the placeholder texts of a new panel
    // are expected. Empty names given by a photo stay empty and are not replaced by those
    // placeholders.
    void cameraAndLensShowAsGiven_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("lens");
        QTest::newRow("named") << true << "Lumetta Test Body"
                               << "EF 35mm f/2";
        QTest::newRow("nothing named") << true << ""
                                       << "";
        QTest::newRow("not yet told") << false << "camera not identified"
                                      << "lens not identified";
    }

    void cameraAndLensShowAsGiven()
    {
        QFETCH(bool, first);
        QFETCH(QString, camera);
        QFETCH(QString, lens);
        Panel panel;
        if (first)
            panel.raw.setRawInfo(true, camera, lens);
        // The texts are compared even when the labels are hidden, as text() does not depend on
        // visibility.
        QCOMPARE(panel.operator()<QLabel>("RawCameraLabel")->text(), camera);
        QCOMPARE(panel.operator()<QLabel>("RawLensLabel")->text(), lens);
        QCOMPARE(panel.operator()<QLabel>("RawCameraLabel")->isVisible(), first);
        QCOMPARE(panel.operator()<QLabel>("RawNotSupportedLabel")->isVisible(), !first);
        QCOMPARE(panel.content()->isEnabled(), first);
    }

    void aRawPhotoKeepsTheGroupOnQuietly()
    {
        Panel panel;
        panel.raw.setRawInfo(true, QStringLiteral("Lumetta Test Body"), QString());
        QSignalSpy changed(&panel.raw, &RAWAdjustmentsWidget::changed);
        // The record says the group is off, but the photo is RAW, so the panel keeps it on. It
        // must not report this correction as a user change.
        panel.raw.setRawParams(record(false, false));
        // Events are processed before counting, so a signal queued for later would be caught as
        // well.
        QCoreApplication::processEvents();
        QVERIFY(panel.groupSwitch()->isChecked());
        QVERIFY(panel.content()->isEnabled());
        QVERIFY(!panel.operator()<QCheckBox>("RawLensCheckBox")->isChecked());
        QCOMPARE(changed.count(), 0);

        // The target starts with valid false and lens correction true, the reverse of what is
        // expected, so both fields must really be written.
        auto out = record(false, true);
        panel.raw.fillRawParams(out);
        QCOMPARE(out->valid, true);
        QCOMPARE(out->lensCorrection, false);
    }

    void fillWritesOnlyTheTwoSwitches()
    {
        Panel panel;
        panel.raw.setRawInfo(true, QString(), QString());
        panel.raw.setRawParams(record(true, true));
        const VEKRAWParams before = unusualRawParams();
        auto out = QSharedPointer<VEKRAWParams>::create(before);
        // valid is cleared so that the fill has to set it again. After that, lensCorrection is the
        // one field that differs from the starting record.
        out->valid = false;
        panel.raw.fillRawParams(out);
        QCOMPARE(rawFieldsDiffering(before, *out), QStringList{QStringLiteral("lensCorrection")});
        QCOMPARE(out->valid, true);
        QCOMPARE(out->lensCorrection, true);
        // A null record is accepted in both directions and changes nothing: the lens switch keeps
        // its earlier check.
        panel.raw.fillRawParams(nullptr);
        panel.raw.setRawParams(nullptr);
        QVERIFY(panel.operator()<QCheckBox>("RawLensCheckBox")->isChecked());
    }

    // Lens correction has no effect here: the switch stays disabled on a RAW
    // photo, with a tool tip saying why.
    void lensCorrectionIsShownUnavailable()
    {
        Panel panel;
        panel.raw.setRawInfo(true, QStringLiteral("Lumetta Test Body"), QStringLiteral("35mm"));
        panel.raw.setRawParams(record(true, true));
        auto *lens = panel.operator()<QCheckBox>("RawLensCheckBox");
        QVERIFY(lens->isVisible());
        // The content is enabled at the same moment, so the lens switch is disabled on its own
        // account and not because the photo is unsupported.
        QVERIFY(panel.content()->isEnabled());
        QVERIFY(!lens->isEnabled());
        QVERIFY(lens->isChecked());
        QVERIFY2(lens->toolTip().contains(QStringLiteral("no effect on Linux")), qPrintable(lens->toolTip()));
    }

    void userChangesAreAnnounced()
    {
        Panel panel;
        panel.raw.setRawInfo(true, QString(), QString());
        panel.raw.setRawParams(record(true, false));
        // The spy is created after the photo and record are set, so it counts the clicks alone.
        QSignalSpy changed(&panel.raw, &RAWAdjustmentsWidget::changed);
        // Lens correction does nothing on this system: its switch takes no click.
        QTest::mouseClick(panel.operator()<QCheckBox>("RawLensCheckBox"), Qt::LeftButton);
        QCOMPARE(changed.count(), 0);
        // A click on the switch of a RAW photo cannot turn the group off.
        QTest::mouseClick(panel.groupSwitch(), Qt::LeftButton);
        QVERIFY(panel.groupSwitch()->isChecked());
        QVERIFY(panel.content()->isEnabled());
        // The refused click is still announced once, although the group stays on and the record
        // read back below has valid true.
        QCOMPARE(changed.count(), 1);
        auto out = record(false, true);
        panel.raw.fillRawParams(out);
        QCOMPARE(out->valid, true);
        QCOMPARE(out->lensCorrection, false);
    }

    // An invalid QVariant means the key is not written at all, which counts as "ask". The stored 7
    // matches no entry, and -1 equals no index, so all three must be unchecked.
    void openRawChoiceFollowsTheSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("checked");
        QTest::newRow("0: the RAW editor") << QVariant(0) << 0;
        QTest::newRow("1: the main window") << QVariant(1) << 1;
        QTest::newRow("2: ask") << QVariant(2) << 2;
        QTest::newRow("absent: ask") << QVariant() << 2;
        QTest::newRow("7: none") << QVariant(7) << -1;
    }

    void openRawChoiceFollowsTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, checked);
        // The setting has to be in place before the panel is built, since the test reads the check
        // marks straight after construction.
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), stored);
        RAWAdjustmentsWidget panel;
        const QList<QAction *> entries = openRawEntries(panel);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Open in RAW Editor"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Open in Lumetta"));
        QCOMPARE(entries.at(2)->text(), QStringLiteral("Ask when I open RAW files"));
        // Checks all entries and not just the expected one, so two marks at once would fail.
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(entries.at(i)->isChecked(), i == checked);
        QCOMPARE(rawChild<QToolButton>(&panel, "rawMenuButton")->menu(), rawChild<QMenu>(&panel, "rawMenu"));
    }

    void choosingAnEntryStoresIt()
    {
        // Starting from 7 leaves no entry checked, so even the first trigger has to make a visible
        // change.
        QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 7);
        RAWAdjustmentsWidget panel;
        const QList<QAction *> entries = openRawEntries(panel);
        // The value is both the index of the entry and the number stored. After each trigger the
        // setting is read back at once and the other two entries must have lost their mark.
        for (int value : {1, 0, 2}) {
            entries.at(value)->trigger();
            QCOMPARE(QSettings().value(QStringLiteral("AlwaysOpenRawEditor")).toInt(), value);
            for (int i = 0; i < entries.size(); ++i)
                QCOMPARE(entries.at(i)->isChecked(), i == value);
        }
        // The caption cannot be chosen.
        QMenu *menu = rawChild<QMenu>(&panel, "rawMenu");
        QVERIFY(!menu->actions().first()->isEnabled());
        // Four actions in all: the caption and the three choices.
        QCOMPARE(menu->actions().size(), 4);
    }

    void buttonsAskForTheEditor()
    {
        Panel panel;
        // The two buttons are hidden until the photo is known to be RAW, and a hidden button could
        // not be clicked as a user would.
        panel.raw.setRawInfo(true, QString(), QString());
        QSignalSpy requests(&panel.raw, &RAWAdjustmentsWidget::requestEditor);
        QTest::mouseClick(panel.operator()<QPushButton>("reprocessButton"), Qt::LeftButton);
        QTest::mouseClick(panel.operator()<QPushButton>("reprocessAllButton"), Qt::LeftButton);
        QCOMPARE(requests.count(), 2);
        QCOMPARE(requests.at(0).at(0).value<RAWAdjustmentsWidget::EditorMode>(),
                 RAWAdjustmentsWidget::Reprocess);
        QCOMPARE(requests.at(1).at(0).value<RAWAdjustmentsWidget::EditorMode>(),
                 RAWAdjustmentsWidget::ReprocessAll);
        // The numeric values are pinned as well as the names, so reordering the enum fails here.
        QCOMPARE(int(RAWAdjustmentsWidget::Reprocess), 0);
        QCOMPARE(int(RAWAdjustmentsWidget::ReprocessAll), 1);
    }

    void theRKeyFoldsThePanelAndRemembersIt()
    {
        // Stored before construction, so the panel must come up folded.
        QSettings().setValue(QStringLiteral("ShowRawTool"), false);
        {
            // The inner scope destroys the panel before the last check, which shows that the
            // folded state outlives it.
            Panel panel;
            auto *show = panel.operator()<QToolButton>("showButton");
            QVERIFY(!show->isChecked());
            QCOMPARE(show->arrowType(), Qt::LeftArrow);
            QVERIFY(!panel.content()->isVisible());
            QAction *action = expandAction(panel.raw);
            QVERIFY(action);
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
            // A window shortcut fires only in the active window, so the key press has to wait
            // until the panel is active.
            QApplication::setActiveWindow(&panel.raw);
            QVERIFY(QTest::qWaitForWindowActive(&panel.raw));
            QTest::keyClick(&panel.raw, Qt::Key_R);
            QVERIFY(show->isChecked());
            QCOMPARE(show->arrowType(), Qt::DownArrow);
            QVERIFY(panel.content()->isVisible());
            // The setting is written as soon as the panel unfolds, not when it is destroyed.
            QCOMPARE(QSettings().value(QStringLiteral("ShowRawTool")), QVariant(true));
            // Folding through this button must also uncheck the R action, otherwise the next key
            // press would start from the wrong state.
            QTest::mouseClick(panel.operator()<QPushButton>("pushButton"), Qt::LeftButton);
            QVERIFY(!action->isChecked());
        }
        QCOMPARE(QSettings().value(QStringLiteral("ShowRawTool")), QVariant(false));
    }

    // The RAW editor's panel writes the same setting, so folding it there
    // folds this panel at the next start.
    void foldingTheEditorsPanelFoldsThisOne()
    {
        {
            // The editor's panel starts expanded with fresh settings, so one trigger folds it. It
            // is destroyed before the other panel is built and reads the setting.
            RAWWidget editor;
            QAction *action = expandAction(editor);
            QVERIFY(action);
            action->trigger();
        }
        RAWAdjustmentsWidget panel;
        QVERIFY(!rawChild<QToolButton>(&panel, "showButton")->isChecked());
    }

    // The expected result is supported or valid: the panel folds only when the photo is not RAW
    // and the record is off.
    void autoCollapseFollowsTheGroup_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("RAW photo, group on") << true << true << true;
        // The group cannot stay off for a RAW photo: the panel stays open.
        QTest::newRow("RAW photo, record off") << true << false << true;
        QTest::newRow("other photo, record on") << false << true << true;
        QTest::newRow("other photo, record off") << false << false << false;
    }

    void autoCollapseFollowsTheGroup()
    {
        QFETCH(bool, supported);
        QFETCH(bool, valid);
        QFETCH(bool, expanded);
        Panel panel;
        panel.raw.setRawInfo(supported, QString(), QString());
        // The opposite record goes in first so that the later one brings a change. In the row
        // "other photo, record off" the panel is open after this record and folds when the real
        // one arrives.
        panel.raw.setRawParams(record(!valid, true));
        panel.raw.setAutoCollapse(true);
        QCOMPARE(panel.operator()<QToolButton>("showButton")->isChecked(), supported || !valid);
        panel.raw.setRawParams(record(valid, true));
        QCOMPARE(panel.operator()<QToolButton>("showButton")->isChecked(), expanded);
        QCOMPARE(panel.content()->isVisible(), expanded);
        // Without auto-collapse the expansion is the user's.
        panel.raw.setAutoCollapse(false);
        // The record flips once more with auto-collapse off, and the panel must stay as it was,
        // open or folded.
        panel.raw.setRawParams(record(!valid, true));
        QCOMPARE(panel.operator()<QToolButton>("showButton")->isChecked(), expanded);
    }

    void helpOpensTheRawPageAndFollowsTheSwitch()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
        // The help address is taken from the settings, so the test can point it at a host of its
        // own.
        QSettings().setValue(QLatin1String(Environment::kHelpAddressKey),
                             QStringLiteral("https://help.lumetta.test"));
        Panel panel;
        QTest::mouseClick(panel.operator()<QPushButton>("helpButton"), Qt::LeftButton);
        // The handler is removed before the first comparison. A failing QCOMPARE returns from the
        // function, and the handler would then still point at the destroyed catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.at(0).path(), QStringLiteral("/assets/redirect/v3-help-rawgroup.html"));

        auto *help = panel.operator()<QPushButton>("helpButton");
        // QIcon has no comparison of its own, so both icons are rendered at 16 pixels and the
        // images compared.
        const auto looksLike = [help](const char *file) {
            return help->icon().pixmap(16).toImage() == QIcon(QLatin1String(file)).pixmap(16).toImage();
        };
        panel.raw.setRawInfo(true, QString(), QString());
        QVERIFY(looksLike(":/Style/Images/question-on.svg"));
        panel.raw.setRawInfo(false, QString(), QString());
        QVERIFY(looksLike(":/Style/Images/question-off.svg"));
    }

    void panelIsTheColumnsWidth()
    {
        RAWAdjustmentsWidget panel;
        // Minimum and maximum are equal, which fixes the width: a layout cannot stretch or squeeze
        // the panel.
        QCOMPARE(panel.width(), 305);
        QCOMPARE(panel.minimumWidth(), 305);
        QCOMPARE(panel.maximumWidth(), 305);
    }

  private:
    std::unique_ptr<TemporarySettings> m_settings;
};

QTEST_MAIN(TestRAWAdjustmentsWidget)
#include "tst_rawadjustmentswidget.moc"
