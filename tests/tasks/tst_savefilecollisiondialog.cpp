// The save collision dialog: the suggested name, the choices and their keys,
// and (under a real X server) how it looks with the dialog style.

#include "resources/styleresources.h"
#include "tasks/savefilecollisiondialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{

// Creates an empty file, or empties an existing one, and returns false if it cannot be opened. The
// file closes when the function returns.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Runs the dialog modally and does `act` once it is shown; returns the result.
int runWith(SaveFileCollisionDialog &dialog, const std::function<void()> &act)
{
    // Queued before exec(), which blocks until the dialog closes; the timer then fires inside the
    // dialog's own event loop. The action has to close the dialog in the end, or exec() never
    // returns.
    QTimer::singleShot(0, &dialog, act);
    return dialog.exec();
}

} // namespace

// The dialog looks for taken names on disk, so the tests that depend on this create real files in
// a temporary folder. Child widgets are found by their object names, which makes those names part
// of what is tested.
class SaveFileCollisionDialogTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // Registered before the first dialog is made, so that its style sheet can be found.
        registerStyleResources();
        QVERIFY(m_dir.isValid());
    }

    // The number rises until the name is free: with -1 taken the suggestion is -2. Only the part
    // after the last dot counts as the suffix, so a.b.tif gives a.b-1.
    void suggestedName_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QStringList>("alsoThere");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("past -1") << "IMG_0001.jpg" << QStringList{"IMG_0001-1.jpg"} << "IMG_0001-2";
        QTest::newRow("last dot only") << "a.b.tif" << QStringList() << "a.b-1";
    }
    void suggestedName()
    {
        QFETCH(QString, existing);
        QFETCH(QStringList, alsoThere);
        QFETCH(QString, suggested);
        // Each row has a folder of its own, since a file left by another row could push the
        // suggested number up.
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(existing)));
        for (const QString &name : alsoThere)
            QVERIFY(touch(dir.filePath(name)));
        SaveFileCollisionDialog dialog(dir.filePath(existing));
        // The edit field holds the name without its suffix, while the label shows the full file
        // name.
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("newNameLineEdit"))->text(), suggested);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("conflictingFileName"))->text(), existing);
    }

    void takenNameShowsTheMessageAndStaysOpen()
    {
        const QString existing = m_dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(touch(existing));
        QVERIFY(touch(m_dir.filePath(QStringLiteral("taken.jpg"))));
        SaveFileCollisionDialog dialog(existing);
        QSignalSpy renamed(&dialog, &SaveFileCollisionDialog::requestChangeName);
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("newNameLineEdit"));
        auto *message = dialog.findChild<QLabel *>(QStringLiteral("conflictingFileErrorMessage"));
        auto *change = dialog.findChild<QPushButton *>(QStringLiteral("changeNameButton"));
        // The states are noted inside the action and checked after exec(). A failing check in
        // there would leave only the lambda, and the dialog would stay open for good.
        bool openAfterTakenName = false;
        bool messageShown = false;
        const int result = runWith(dialog, [&] {
            // The dialog adds the suffix of the existing file, so this means taken.jpg, which is
            // there.
            name->setText(QStringLiteral("taken"));
            change->click();
            openAfterTakenName = dialog.isVisible();
            messageShown = message->isVisible();
            // A free name in the same dialog closes it, which also shows that the first refusal
            // does not block a second try.
            name->setText(QStringLiteral("fresh"));
            change->click();
        });
        QVERIFY(openAfterTakenName);
        QVERIFY(messageShown);
        QCOMPARE(result, int(SaveFileCollisionDialog::ChangeName));
        // The refused name sends no signal. The accepted one is sent as an absolute path with its
        // suffix.
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(renamed.at(0).at(0).toString(),
                 QFileInfo(m_dir.filePath(QStringLiteral("fresh.jpg"))).absoluteFilePath());
    }

    // An action is one of three words or else the object name of the button to click.
    void keysAndButtons_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter is Change name") << "enter" << int(SaveFileCollisionDialog::ChangeName);
        QTest::newRow("Escape") << "escape" << int(SaveFileCollisionDialog::Cancel);
        QTest::newRow("closing the window") << "close" << int(SaveFileCollisionDialog::Cancel);
        QTest::newRow("Cancel") << "cancelButton" << int(SaveFileCollisionDialog::Cancel);
        QTest::newRow("Overwrite") << "replaceExistingButton" << int(SaveFileCollisionDialog::Replace);
        QTest::newRow("Keep both") << "keepBothButton" << int(SaveFileCollisionDialog::KeepBoth);
    }
    void keysAndButtons()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        const QString existing = m_dir.filePath(QStringLiteral("keys.jpg"));
        QVERIFY(touch(existing));
        SaveFileCollisionDialog dialog(existing);
        QSignalSpy renamed(&dialog, &SaveFileCollisionDialog::requestChangeName);
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("newNameLineEdit"));
        // For Enter the suggested name is left as it is. Only keys.jpg is taken in the folder, so
        // the suggestion is free and the dialog can close with it.
        const int got = runWith(dialog, [&] {
            if (action == QLatin1String("enter"))
                QTest::keyClick(name, Qt::Key_Return);
            else if (action == QLatin1String("escape"))
                QTest::keyClick(name, Qt::Key_Escape);
            else if (action == QLatin1String("close"))
                dialog.close();
            else
                dialog.findChild<QPushButton *>(action)->click();
        });
        QCOMPARE(got, result);
        // The new name is signalled only with Change name; the other results tell the caller
        // enough by themselves.
        QCOMPARE(renamed.count(), result == SaveFileCollisionDialog::ChangeName ? 1 : 0);
    }

    void nameCannotHoldPathCharacters()
    {
        SaveFileCollisionDialog dialog(m_dir.filePath(QStringLiteral("x.jpg")));
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("newNameLineEdit"));
        name->clear();
        // Typed key by key, as a user would. The characters that paths give a meaning to or forbid
        // are dropped one by one and the letters around them stay.
        QTest::keyClicks(name, QStringLiteral("a/b\\c?d*e<f>g\"h:i"));
        QCOMPARE(name->text(), QStringLiteral("abcdefghi"));
    }

    void formAndAccessibleNames()
    {
        SaveFileCollisionDialog dialog(m_dir.filePath(QStringLiteral("x.jpg")));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Files already exist"));
        QCOMPARE(dialog.accessibleName(), QStringLiteral("saveFileCollisionDialog"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        for (const char *name :
             {"label", "conflictingFileName", "label_3", "newNameLineEdit", "conflictingFileErrorMessage",
              "cancelButton", "replaceExistingButton", "changeNameButton", "keepBothButton"}) {
            // Searched for as plain widgets, because the list mixes labels, an edit field and
            // buttons.
            auto *w = dialog.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(w, name);
            QCOMPARE(w->accessibleName(), QStringLiteral("saveFileCollisionDialog/") + QLatin1String(name));
        }
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("changeNameButton"))->isDefault());
        // The colour stands in the style sheet, so this fails if the sheet did not reach the
        // dialog.
        QVERIFY(dialog.styleSheet().contains(QStringLiteral("rgb(70, 210, 242)")));
    }

    // Under a real X server: the style's dark background and the texts drawn.
    void grabUnderX()
    {
        // Other platforms, such as an offscreen one, are skipped, because the colours and the
        // drawn text are checked on a real display.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (xvfb-run)");
        const QString existing = m_dir.filePath(QStringLiteral("IMG_0001.jpg"));
        QVERIFY(touch(existing));
        SaveFileCollisionDialog dialog(existing);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        const QImage grab = dialog.grab().toImage();
        const QString out = QStringLiteral(LUMETTA_BIN_DIR "/grabs/savefilecollisiondialog.png");
        // Saving does not create folders, so the target folder is made first.
        QDir().mkpath(QFileInfo(out).path());
        QVERIFY(grab.save(out));
        // A point this close to the corner lies outside the child widgets and shows the bare
        // background.
        QCOMPARE(grab.pixelColor(3, 3), QColor(42, 42, 42)); // the sheet's background
        // Text drawn in the label row: light pixels on the dark ground.
        int light = 0;
        // Counts light pixels in rows 10 to 39 over the full width. The background's grey is 42,
        // far below the limit of 150, so only what is drawn on it counts.
        for (int x = 0; x < grab.width(); ++x)
            for (int y = 10; y < 40; ++y)
                light += qGray(grab.pixel(x, y)) > 150;
        QVERIFY(light > 50);
    }

  private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(SaveFileCollisionDialogTest)
#include "tst_savefilecollisiondialog.moc"
