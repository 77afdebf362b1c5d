/*
 * Checks which space-bar presses an application-wide event filter takes for itself, and what the
 * About box shows and how large it is. The filter tests give a focused widget one key click while
 * the filter is installed, then compare the filter's two signals with what the widget did. A
 * second test calls the filter directly with receivers that are not widgets. The dialog is built
 * with and without partner branding and read through its child labels and style sheet.
 */
#include "resources/styleresources.h"
#include "ui/mainwindow/aboutdialog.h"
#include "ui/mainwindow/launchoptions.h"
#include "ui/mainwindow/spacebarfilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

// The application-wide space-bar filter and the About box.
class SpaceAndAboutTest : public QObject
{
    Q_OBJECT

  private slots:
    void spaceGoesToTextAndButtonsElseIsSwallowed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("swallowed");
        QTest::newRow("line edit") << "lineedit" << 0 << false;
        QTest::newRow("text edit") << "textedit" << 0 << false;
        QTest::newRow("plain text edit") << "plaintext" << 0 << false;
        QTest::newRow("combo box") << "combo" << 0 << false;
        QTest::newRow("push button") << "push" << 0 << false;
        QTest::newRow("radio button") << "radio" << 0 << false;
        // A check box counts with the slider and the plain area, not with the other buttons: its
        // space is swallowed.
        QTest::newRow("slider") << "slider" << 0 << true;
        QTest::newRow("check box") << "check" << 0 << true;
        QTest::newRow("display area") << "plain" << 0 << true;
        // Modifiers do not let a space through: with Shift or Ctrl it is swallowed as well.
        QTest::newRow("shift+space on a slider") << "slider" << int(Qt::ShiftModifier) << true;
        QTest::newRow("ctrl+space on a slider") << "slider" << int(Qt::ControlModifier) << true;
    }

    void spaceGoesToTextAndButtonsElseIsSwallowed()
    {
        QFETCH(QString, kind);
        QFETCH(int, modifiers);
        QFETCH(bool, swallowed);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *target = nullptr;
        // Each branch sets this to a check that fits its widget: text widgets must hold exactly
        // one space, buttons must have become checked.
        std::function<bool()> reacted; // whether the widget saw the key
        if (kind == QLatin1String("lineedit")) {
            auto *w = new QLineEdit;
            target = w;
            reacted = [w] { return w->text() == QLatin1String(" "); };
        } else if (kind == QLatin1String("textedit")) {
            auto *w = new QTextEdit;
            target = w;
            reacted = [w] { return w->toPlainText() == QLatin1String(" "); };
        } else if (kind == QLatin1String("plaintext")) {
            auto *w = new QPlainTextEdit;
            target = w;
            reacted = [w] { return w->toPlainText() == QLatin1String(" "); };
        } else if (kind == QLatin1String("combo")) {
            auto *w = new QComboBox;
            // Makes the combo box take typed text, so that the space shows up in currentText().
            w->setEditable(true);
            target = w;
            reacted = [w] { return w->currentText() == QLatin1String(" "); };
        } else if (kind == QLatin1String("push")) {
            auto *w = new QPushButton(QStringLiteral("push"));
            // A plain push button keeps no trace of a click; a checkable one stays checked.
            w->setCheckable(true);
            target = w;
            reacted = [w] { return w->isChecked(); };
        } else if (kind == QLatin1String("radio")) {
            auto *w = new QRadioButton(QStringLiteral("radio"));
            target = w;
            reacted = [w] { return w->isChecked(); };
        } else if (kind == QLatin1String("check")) {
            auto *w = new QCheckBox(QStringLiteral("check"));
            target = w;
            reacted = [w] { return w->isChecked(); };
        } else if (kind == QLatin1String("slider")) {
            auto *w = new QSlider(Qt::Horizontal);
            target = w;
            reacted = [] { return false; };
        } else {
            target = new QWidget;
            // A bare QWidget takes no focus by default, so it needs a policy for setFocus() to
            // work.
            target->setFocusPolicy(Qt::StrongFocus);
            reacted = [] { return false; };
        }
        layout->addWidget(target);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        target->setFocus();

        SpaceBarFilter filter;
        // Installed for the click alone, so that events from showing and focusing the window do
        // not reach the spies.
        qApp->installEventFilter(&filter);
        QSignalSpy pressed(&filter, &SpaceBarFilter::spacePressed);
        QSignalSpy released(&filter, &SpaceBarFilter::spaceReleased);
        QTest::keyClick(target, Qt::Key_Space, Qt::KeyboardModifiers(modifiers));
        qApp->removeEventFilter(&filter);

        // A swallowed click gives one press and one release signal; a click let through gives
        // neither.
        QCOMPARE(pressed.size(), swallowed ? 1 : 0);
        QCOMPARE(released.size(), swallowed ? 1 : 0);
        // Slider and plain widget are left out because their check is a constant false. For the
        // check box, swallowed means it stayed unchecked.
        if (kind != QLatin1String("slider") && kind != QLatin1String("plain"))
            QCOMPARE(reacted(), !swallowed);
    }

    void keysOfNonWidgetsPassUntouched()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SpaceBarFilter filter;
        QSignalSpy pressed(&filter, &SpaceBarFilter::spacePressed);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // Qt hands a key to the QWindow before the widget, and an application-wide filter sees
        // both. Acting on the window too would report one press twice.
        QVERIFY(!filter.eventFilter(window.windowHandle(), &press));
        QVERIFY(!filter.eventFilter(nullptr, &press));
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QVERIFY(!filter.eventFilter(&window, &other));
        QCOMPARE(pressed.size(), 0);
        // The same event sent to a plain widget is swallowed, so the refusals above were due to
        // the receiver and not to the event.
        QVERIFY(filter.eventFilter(&window, &press));
        QCOMPARE(pressed.size(), 1);
    }

    void aboutBoxIsFixedAndNamesTheApplication_data()
    {
        QTest::addColumn<bool>("partner");
        QTest::newRow("ordinary") << false;
        QTest::newRow("partner branding") << true;
    }

    void aboutBoxIsFixedAndNamesTheApplication()
    {
        QFETCH(bool, partner);
        LaunchOptions options;
        options.partnerBranding = partner;
        AboutDialog dialog(QStringLiteral("Lumetta"), QStringLiteral("1.2.3"), &options);
        // Equal minimum and maximum sizes are what fixes the dialog; the resize to 900 x 700 at
        // the end is cut back to 700 x 500.
        QCOMPARE(dialog.minimumSize(), QSize(700, 500));
        QCOMPARE(dialog.maximumSize(), QSize(700, 500));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Lumetta"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelVersion"))->text(),
                 QStringLiteral("Version 1.2.3"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelTitle"))->text(), QStringLiteral("Lumetta"));
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("label_3"))->pixmap()->isNull());
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("label_2"))->pixmap()->isNull());
        // This colour must be in the style sheet with partner branding and absent without it.
        QCOMPARE(dialog.styleSheet().contains(QLatin1String("42,42,42")), partner);
        dialog.resize(900, 700);
        QCOMPARE(dialog.size(), QSize(700, 500));
    }
};

// Written out instead of QTEST_MAIN so that the style resources are registered before the tests
// build a dialog.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerStyleResources();
    SpaceAndAboutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_spaceandabout.moc"
