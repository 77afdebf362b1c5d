// The window start-up builds, offscreen over the fake platform: the queue of
// paths the desktop hands in, drops, and the save flow's choices, progress and
// result box (English forms from the embedded translation; the box answered by
// the modal seam, which clicks a button by its text).

#include "../../fakes/fakevekplatform.h"
#include "mainwindowtestsupport.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "tasks/savefiledialog.h"
#include "ui/mainwindow/vekmainwindow.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTranslator>
#include <QUndoStack>

#include <memory>

namespace
{
// Makes empty files, or empties those already there, and returns their full paths in the order of
// the names. The folder has to exist.
QStringList makePhotos(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        paths << file.fileName();
    }
    return paths;
}

// What a result box showed and which button the test pressed.
struct BoxSeen {
    // Filled in while the box is up, because the test makes its checks after the box has been
    // answered.
    QString text;
    QString informative;
    QStringList buttons;
};
} // namespace

// Each test builds a window of its own and answers its dialogs through a runner given to
// ModalSeam. The hub, the folder and the stored settings are shared by all tests, so cleanup()
// puts back what a test may have changed there.
class TestVekMainWindow : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    QTemporaryDir m_folder;
    // The windows get a pointer to this. As a member it outlives them, since each is a local of
    // its test.
    QVEKParams m_defaults{4};
    QTranslator m_english;

    std::unique_ptr<VEKMainWindow> build()
    {
        return std::make_unique<VEKMainWindow>(nullptr, &m_defaults, ordinaryOptions());
    }

    // Saving and opening go back and forth between pool threads and this one, so the wait is
    // repeated: the pool runs empty, then the event loop gets 10 ms to handle the results, which
    // may queue more work.
    static void settle()
    {
        for (int i = 0; i < 10; ++i) {
            QThreadPool::globalInstance()->waitForDone(-1);
            QTest::qWait(10);
        }
    }

    // Answers the next result box by pressing the button with that text.
    static void answerBoxWith(const QString &button, BoxSeen *seen)
    {
        // The button text is copied into the runner but seen is a bare pointer, so the caller's
        // BoxSeen must live until the runner is replaced. Its button list is added to, not reset,
        // so use a fresh one for each box.
        ModalSeam::setRunner([button, seen](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            // A dialog that is not a message box is turned down, so it cannot keep the test
            // waiting for a user.
            if (!box)
                return int(QDialog::Rejected);
            seen->text = box->text();
            seen->informative = box->informativeText();
            for (QAbstractButton *b : box->buttons())
                seen->buttons << b->text();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == button)
                    b->click();
            // The value is 0 whichever button was clicked; the choice reaches the window through
            // the click itself. If no button has the text, none is clicked.
            return 0;
        });
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        // Checked at once, because the texts compared below are the English singular and plural
        // forms and would all fail without the translation. The translator is a member because Qt
        // keeps a pointer to it.
        QVERIFY(m_english.load(QStringLiteral(":/translations/language_en.qm")));
        QCoreApplication::installTranslator(&m_english);
        m_hub = FakePlatformHub::install();
    }
    void cleanup()
    {
        m_hub->failOn(FakeOp::ProcessFile, 0);
        // The runners refer to locals of the test that set them, so the last one has to go before
        // anything can call it again.
        ModalSeam::setRunner({});
        // Some tests switch this on; left in the settings it would decide for later tests whether
        // a save asks first.
        QSettings().remove(QStringLiteral("bShouldUsePreservedSettings"));
        settle();
    }

    void openRequestsWithin100MsFormOneBatch()
    {
        auto window = build();
        const QStringList paths = makePhotos(m_folder.path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        QSignalSpy opened(window->openFileManager(), &OpenFileManager::openFilesChanged);
        // All three calls are made without returning to the event loop, so the timer that ends the
        // batch cannot fire in between.
        for (int i = 0; i < 3; ++i)
            window->openFile(paths.at(i));
        // Nothing has opened yet: the requests are waiting. Once the event loop runs, a single
        // signal must cover all three.
        QCOMPARE(opened.count(), 0);
        QTRY_COMPARE(opened.count(), 1);
        QStringList names;
        for (const SharedVekImage &image : window->openFileManager()->files())
            names << QFileInfo(image->filePath()).fileName();
        QCOMPARE(names, (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        // The one shown is the first of the batch: it was opened selecting.
        QCOMPARE(window->openFileManager()->currentFileIndex(), 0);
        // A later request is a batch of its own.
        window->openFile(paths.at(3));
        // The second batch is added to the open files and does not replace them: 3 + 1 = 4.
        QTRY_COMPARE(opened.count(), 2);
        QCOMPARE(window->openFileManager()->files().size(), 4);
    }

    void dropsOpenTheirFilesAtOnce_data()
    {
        QTest::addColumn<bool>("withUrls");
        QTest::newRow("files") << true;
        QTest::newRow("text only") << false;
    }
    void dropsOpenTheirFilesAtOnce()
    {
        QFETCH(bool, withUrls);
        auto window = build();
        const QStringList paths = makePhotos(m_folder.path(), {"x.jpg", "y.jpg"});
        QMimeData data;
        // The text row carries the same paths as plain text, which must not be taken for files.
        if (withUrls)
            data.setUrls({QUrl::fromLocalFile(paths.at(0)), QUrl::fromLocalFile(paths.at(1))});
        else
            data.setText(paths.join('\n'));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Ignored first, so if it is accepted afterwards, the window did it.
        enter.ignore();
        QCoreApplication::sendEvent(window.get(), &enter);
        QCOMPARE(enter.isAccepted(), withUrls);
        // A refused drag is not followed by a drop, so the text row ends here.
        if (!withUrls)
            return;
        QSignalSpy opened(window->openFileManager(), &OpenFileManager::openFilesChanged);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        // Checked without waiting: a drop skips the delay of the queue for single requests, and
        // its two files come in one signal.
        QCOMPARE(opened.count(), 1);
        QCOMPARE(window->openFileManager()->files().size(), 2);
    }

    void rememberedOptionsSaveAtOnceSaveAsAsks_data()
    {
        QTest::addColumn<bool>("forceDialog");
        QTest::newRow("Save") << false;
        QTest::newRow("Save As") << true;
    }
    void rememberedOptionsSaveAtOnceSaveAsAsks()
    {
        QFETCH(bool, forceDialog);
        // Stands for a user who chose to keep the save options; it is set before the window is
        // built.
        QSettings().setValue(QStringLiteral("bShouldUsePreservedSettings"), true);
        auto window = build();
        const QStringList paths = makePhotos(m_folder.path(), {"s.jpg"});
        window->openFiles(paths, true);
        settle();
        QStringList shown;
        // Notes the class of each dialog that would have appeared and turns it down. For the save
        // dialog this means the user canceled.
        ModalSeam::setRunner([&shown](QDialog *dialog) {
            shown << QString::fromLatin1(dialog->metaObject()->className());
            return int(QDialog::Rejected);
        });
        window->saveFiles(window->openFileManager()->files(), forceDialog);
        // Save As asks in spite of the remembered options. As the dialog is turned down, the save
        // must not start, hence no progress dialog.
        if (forceDialog) {
            QCOMPARE(shown, QStringList{"SaveFileDialog"});
            QVERIFY(!window->progressDialog());
        } else {
            // Looks for the one class and not for an empty list, because the result box at the end
            // of the save may be noted here too.
            QVERIFY(!shown.contains("SaveFileDialog"));
            QTRY_VERIFY(window->progressDialog());
        }
        // The save may still be running, and its result box would make the runner write to shown,
        // so it has to finish while that local exists.
        settle();
    }

    void resultBoxNamesWhatWasSaved_data()
    {
        // The text is compared in full, but of the informative text just the start. The last entry
        // in buttons is the one the test presses, and it closes the photos.
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informativeStart");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("two saved, one failed")
            << 2 << 1 << "Corrections complete, 2 photos saved.\n1 photo not saved."
            << "Warning: 1 photo was not saved." << QStringList{"Leave photos open", "Close Photos"};
        QTest::newRow("three saved") << 3 << 0 << "Corrections complete, 3 photos saved."
                                     << "Click below to close the 3 photos you just saved"
                                     << QStringList{"Done", "Close Photos"};
        QTest::newRow("one saved") << 1 << 0 << "Corrections complete, 1 photo saved."
                                   << "Click below to close the photo you just saved"
                                   << QStringList{"Done", "Close Photo"};
    }
    void resultBoxNamesWhatWasSaved()
    {
        QFETCH(int, saved);
        QFETCH(int, failed);
        QFETCH(QString, text);
        QFETCH(QString, informativeStart);
        QFETCH(QStringList, buttons);
        auto window = build();
        QStringList names;
        // With two saved and one failed, this gives r0.jpg, r1.jpg and r2.jpg; the first two are
        // then reported as saved.
        for (int i = 0; i < saved + failed; ++i)
            names << QStringLiteral("r%1.jpg").arg(i);
        window->openFiles(makePhotos(m_folder.path(), names), true);
        settle();
        const QList<SharedVekImage> files = window->openFileManager()->files();
        QCOMPARE(files.size(), saved + failed);
        BoxSeen seen;
        // Takes the last button before the list is sorted further down; after sorting, the last
        // entry could be the other one.
        answerBoxWith(buttons.last(), &seen);
        // Calls the end of a save directly, without writing anything, so that the test sets the
        // numbers itself.
        window->closeProgress(files.mid(0, saved), {}, failed);
        QCOMPARE(seen.text, text);
        QVERIFY2(seen.informative.startsWith(informativeStart), qPrintable(seen.informative));
        if (failed == 0)
            QVERIFY(seen.informative.contains(Environment::displayName()));
        // The box orders its buttons by role, whatever the platform.
        seen.buttons.sort();
        buttons.sort();
        QCOMPARE(seen.buttons, buttons);
        // Closing closes the saved photos only.
        settle();
        // With 2 saved of 3, the list from index 2 on remains, which is r2.jpg. With nothing
        // failed, no file is left.
        QCOMPARE(window->openFileManager()->files(), files.mid(saved));
    }

    // Close, Close All and quitting with an edited photo: the question comes
    // first; Cancel keeps everything, Discard closes, Save closes once the
    // edited photo (and only it) is written, and a save that fails or is
    // canceled keeps it open with the reason shown.
    void closingAnEditedPhotoAsksFirst_data()
    {
        // "closed" tells whether the closing goes through, "written" whether the corrected file
        // must exist afterwards. Discard is the case where the first is true without the second.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        // Three ways of closing times five answers make 15 rows, each named after both.
        for (const char *how : {"close", "close all", "quit"}) {
            QTest::addRow("%s, cancel", how) << how << "cancel" << false << false;
            QTest::addRow("%s, discard", how) << how << "discard" << true << false;
            QTest::addRow("%s, save", how) << how << "save" << true << true;
            QTest::addRow("%s, save fails", how) << how << "save fails" << false << false;
            QTest::addRow("%s, save dialog canceled", how) << how << "save dialog canceled" << false << false;
        }
    }
    void closingAnEditedPhotoAsksFirst()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        // With remembered options the save starts without asking. For the canceled row they are
        // off, so the save dialog comes up and the runner turns it down.
        QSettings().setValue(QStringLiteral("bShouldUsePreservedSettings"),
                             answer != QLatin1String("save dialog canceled"));
        // Makes the platform fail while writing, with a message that the result box must pass on
        // below.
        if (answer == QLatin1String("save fails"))
            m_hub->failOn(FakeOp::ProcessFile, -5,
                          QStringLiteral("The folder \"%1\" cannot be written to: Read-only file system")
                              .arg(m_folder.path()));
        // A folder for this row alone: a_Lumetta.jpg from an earlier row would spoil the check for
        // what was written.
        QTemporaryDir folder;
        auto window = build();
        // Quitting is judged by whether the window is still visible, so it has to be shown first.
        window->show();
        window->openFiles(makePhotos(folder.path(), {"a.jpg", "b.jpg"}), true);
        settle();
        const QList<SharedVekImage> photos = window->openFileManager()->files();
        QCOMPARE(photos.size(), 2);
        // The photo edited below must be the current one, because Close acts on that one.
        QCOMPARE(window->currentImage(), photos.at(0));
        QVERIFY(!photos.at(0)->hasUnsavedEdits());
        photos.at(0)->setUberValue(150, PushRecord); // as the strength slider does
        QVERIFY(photos.at(0)->hasUnsavedEdits());

        QStringList questions, results;
        // The three answers with "save" in them all press Save; they differ in the setting and the
        // injected failure above.
        const QMessageBox::StandardButton button = answer == QLatin1String("cancel")    ? QMessageBox::Cancel
                                                   : answer == QLatin1String("discard") ? QMessageBox::Discard
                                                                                        : QMessageBox::Save;
        ModalSeam::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box)
                return int(QDialog::Rejected); // the save dialog
            // The Discard button tells the question apart from the result box. Both are message
            // boxes, and they need different answers.
            if (box->button(QMessageBox::Discard)) {
                questions << box->text() + QLatin1Char('|') + box->informativeText();
                box->button(button)->click();
            } else {
                // Pressing the button with the reject role leaves the photos open, so a file that
                // is gone afterwards was closed by the flow under test.
                results << box->informativeText();
                for (QAbstractButton *b : box->buttons()) // leave the photos open
                    if (box->buttonRole(b) == QMessageBox::RejectRole)
                        b->click();
            }
            return 0;
        });
        if (how == QLatin1String("close"))
            window->form()->actionClose->trigger();
        else if (how == QLatin1String("close all"))
            window->form()->actionCloseAll->trigger();
        else
            window->close();
        // After Save, the writing runs on workers and the closing follows it, so the state is
        // settled before it is looked at.
        settle();
        // One question in each row: a save that failed or was canceled does not bring it up again.
        QCOMPARE(questions.size(), 1);
        QVERIFY2(
            questions.first().startsWith(QStringLiteral("Do you want to save the changes to \"a.jpg\"?")),
            qPrintable(questions.first()));
        QVERIFY2(questions.first().contains(how == QLatin1String("quit")
                                                ? QLatin1String("quit without saving")
                                                : QLatin1String("close without saving")),
                 qPrintable(questions.first()));

        // What should still be open: Close takes out a.jpg, Close All empties the list. Quitting
        // leaves the list as it was, so there the window's visibility gives the result.
        QList<SharedVekImage> left = photos;
        if (closed && how == QLatin1String("close"))
            left = {photos.at(1)};
        else if (closed && how == QLatin1String("close all"))
            left = {};
        QCOMPARE(window->openFileManager()->files(), left);
        QCOMPARE(window->isVisible(), !(closed && how == QLatin1String("quit")));
        // The corrected photo goes next to its source under a longer name: a.jpg becomes
        // a_Lumetta.jpg.
        QCOMPARE(QFile::exists(folder.filePath("a_Lumetta.jpg")), written);
        QVERIFY(!QFile::exists(folder.filePath("b_Lumetta.jpg"))); // untouched: not saved
        if (answer == QLatin1String("save fails")) {
            // The box gives the native path of the file, a colon and then the platform's reason.
            // The photo still counts as edited, so a later close would ask again.
            QCOMPARE(results.size(), 1);
            QVERIFY2(results.first().contains(QDir::toNativeSeparators(folder.filePath("a.jpg")) +
                                              QStringLiteral(": The folder")) &&
                         results.first().contains(QLatin1String("Read-only file system")),
                     qPrintable(results.first()));
            QVERIFY(photos.at(0)->hasUnsavedEdits());
        } else {
            QCOMPARE(results, QStringList()); // a save for a close that wrote all asks nothing more
        }
        if (written)
            QVERIFY(!photos.at(0)->hasUnsavedEdits());
    }

    // Only a change the user made and did not save is asked about: not the
    // automatic correction, not edits undone again, not a saved photo.
    void onlyUnsavedEditsAreAskedAbout()
    {
        // Lets the save further down start without the options dialog.
        QSettings().setValue(QStringLiteral("bShouldUsePreservedSettings"), true);
        QTemporaryDir folder;
        auto window = build();
        window->openFiles(makePhotos(folder.path(), {"a.jpg", "b.jpg", "c.jpg"}), true);
        settle();
        const QList<SharedVekImage> photos = window->openFileManager()->files();
        QCOMPARE(photos.size(), 3);
        int asked = 0;
        // Counts the questions and answers each with Cancel, so a photo asked about stays open and
        // shows up in the number of files.
        ModalSeam::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (box && box->button(QMessageBox::Discard)) {
                ++asked;
                box->button(QMessageBox::Cancel)->click();
            } else if (box) {
                for (QAbstractButton *b : box->buttons()) // the result box: leave open
                    if (box->buttonRole(b) == QMessageBox::RejectRole)
                        b->click();
            }
            return 0;
        });
        // Opened and corrected automatically only.
        window->form()->actionClose->trigger();
        settle();
        QCOMPARE(asked, 0);
        // The first photo closed without a question, leaving 2 of 3.
        QCOMPARE(window->openFileManager()->files().size(), 2);

        // Edited, then every edit undone.
        SharedVekImage photo = window->openFileManager()->currentFile();
        photo->setUberValue(140, PushRecord);
        photo->setUberValue(160, PushRecord);
        // Two recorded changes need two undos to get back to the state in which the photo was
        // opened.
        photo->undoStack()->undo();
        photo->undoStack()->undo();
        window->form()->actionClose->trigger();
        settle();
        QCOMPARE(asked, 0);
        QCOMPARE(window->openFileManager()->files().size(), 1);

        // Edited and saved; then edited again after the save.
        photo = window->openFileManager()->currentFile();
        photo->setUberValue(140, PushRecord);
        // After this save the value 140 is the saved state, and unsaved edits are measured from
        // there and no longer from the opened photo.
        window->saveFiles({photo}, false);
        settle();
        QVERIFY(QFile::exists(folder.filePath("c_Lumetta.jpg")));
        QVERIFY(!photo->hasUnsavedEdits());
        photo->setUberValue(150, PushRecord);
        window->form()->actionClose->trigger();
        // Needs no settle(): the question comes up inside trigger(). The photo was at 150 against
        // the saved 140, and Cancel keeps it open.
        QCOMPARE(asked, 1);
        QCOMPARE(window->openFileManager()->files().size(), 1);
        photo->undoStack()->undo(); // back to what was saved
        window->form()->actionCloseAll->trigger();
        // Still 1: the undo went from 150 back to 140, which is what was written, so Close All has
        // nothing to ask about.
        QCOMPARE(asked, 1);
        QVERIFY(window->openFileManager()->files().isEmpty());
    }

    // Several edited photos: one question names them all (Close All, quit).
    void oneQuestionNamesEveryEditedPhoto()
    {
        QTemporaryDir folder;
        auto window = build();
        window->openFiles(makePhotos(folder.path(), {"a.jpg", "b.jpg", "c.jpg"}), true);
        settle();
        const QList<SharedVekImage> photos = window->openFileManager()->files();
        // The first and third photos are edited and the second is not, so the question must name
        // two files and leave one out.
        photos.at(0)->setUberValue(140, PushRecord);
        photos.at(2)->setUberValue(140, PushRecord);
        QStringList seen;
        ModalSeam::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            seen << box->text() << box->informativeText();
            box->button(QMessageBox::Discard)->click();
            return 0;
        });
        window->form()->actionCloseAll->trigger();
        // Each box adds two entries, its text and its informative text, so 2 entries mean a single
        // question for both photos.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0),
                 QStringLiteral("2 photos have changes that are not saved. Do you want to save them?"));
        // The paths are compared in the platform's own notation, with backslashes on Windows,
        // because that is how the box shows them.
        QVERIFY(seen.at(1).contains(QDir::toNativeSeparators(photos.at(0)->filePath())));
        QVERIFY(seen.at(1).contains(QDir::toNativeSeparators(photos.at(2)->filePath())));
        QVERIFY(!seen.at(1).contains(QDir::toNativeSeparators(photos.at(1)->filePath())));
        // Discard covers the whole Close All: the unedited photo in the middle goes as well.
        QVERIFY(window->openFileManager()->files().isEmpty());
    }

    // Drives the progress dialog directly with no save behind it, so each step can be checked
    // without waiting.
    void progressEndsWithACancelAndGivesWayToTheNextSave()
    {
        auto window = build();
        window->showProgress(3);
        QProgressDialog *first = window->progressDialog();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->maximum(), 3);
        window->updateProgress();
        // Each update counts one more finished photo, here 1 of 3.
        QCOMPARE(first->value(), 1);
        first->cancel();
        QVERIFY(!first->isVisible());
        // Workers may still report a photo after the user has canceled; such a late update must
        // not bring the dialog back.
        window->updateProgress();
        QVERIFY(!window->progressDialog()->isVisible());

        // The next save's progress replaces it.
        QPointer<QProgressDialog> old = first;
        window->showProgress(5);
        // The QPointer is null as soon as showProgress() returns, so the old dialog is deleted
        // there and not at some later turn of the event loop. The pointer in first must not be
        // used from here on.
        QVERIFY(!old);
        QCOMPARE(window->progressDialog()->maximum(), 5);
        // The new dialog counts from 0 again; the one step made before does not carry over.
        QCOMPARE(window->progressDialog()->value(), 0);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestVekMainWindow)
#include "tst_vekmainwindow.moc"
