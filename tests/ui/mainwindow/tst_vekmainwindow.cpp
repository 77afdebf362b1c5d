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

#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTranslator>

#include <memory>

namespace
{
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
    QString text;
    QString informative;
    QStringList buttons;
};
} // namespace

class TestVekMainWindow : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakePlatformHub> m_hub;
    QTemporaryDir m_folder;
    QVEKParams m_defaults{4};
    QTranslator m_english;

    std::unique_ptr<VEKMainWindow> build()
    {
        return std::make_unique<VEKMainWindow>(nullptr, &m_defaults, ordinaryOptions());
    }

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
        ModalSeam::setRunner([button, seen](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box)
                return int(QDialog::Rejected);
            seen->text = box->text();
            seen->informative = box->informativeText();
            for (QAbstractButton *b : box->buttons())
                seen->buttons << b->text();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == button)
                    b->click();
            return 0;
        });
    }

  private slots:
    void initTestCase()
    {
        prepareEnvironment();
        QVERIFY(m_english.load(QStringLiteral(":/translations/language_en.qm")));
        QCoreApplication::installTranslator(&m_english);
        m_hub = FakePlatformHub::install();
    }
    void cleanup()
    {
        ModalSeam::setRunner({});
        QSettings().remove(QStringLiteral("bShouldUsePreservedSettings"));
        settle();
    }

    void openRequestsWithin100MsFormOneBatch()
    {
        auto window = build();
        const QStringList paths = makePhotos(m_folder.path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        QSignalSpy opened(window->openFileManager(), &OpenFileManager::openFilesChanged);
        for (int i = 0; i < 3; ++i)
            window->openFile(paths.at(i));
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
        if (withUrls)
            data.setUrls({QUrl::fromLocalFile(paths.at(0)), QUrl::fromLocalFile(paths.at(1))});
        else
            data.setText(paths.join('\n'));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(window.get(), &enter);
        QCOMPARE(enter.isAccepted(), withUrls);
        if (!withUrls)
            return;
        QSignalSpy opened(window->openFileManager(), &OpenFileManager::openFilesChanged);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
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
        QSettings().setValue(QStringLiteral("bShouldUsePreservedSettings"), true);
        auto window = build();
        const QStringList paths = makePhotos(m_folder.path(), {"s.jpg"});
        window->openFiles(paths, true);
        settle();
        QStringList shown;
        ModalSeam::setRunner([&shown](QDialog *dialog) {
            shown << QString::fromLatin1(dialog->metaObject()->className());
            return int(QDialog::Rejected);
        });
        window->saveFiles(window->openFileManager()->files(), forceDialog);
        if (forceDialog) {
            QCOMPARE(shown, QStringList{"SaveFileDialog"});
            QVERIFY(!window->progressDialog());
        } else {
            QVERIFY(!shown.contains("SaveFileDialog"));
            QTRY_VERIFY(window->progressDialog());
        }
        settle();
    }

    void resultBoxNamesWhatWasSaved_data()
    {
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
        for (int i = 0; i < saved + failed; ++i)
            names << QStringLiteral("r%1.jpg").arg(i);
        window->openFiles(makePhotos(m_folder.path(), names), true);
        settle();
        const QList<SharedVekImage> files = window->openFileManager()->files();
        QCOMPARE(files.size(), saved + failed);
        BoxSeen seen;
        answerBoxWith(buttons.last(), &seen);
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
        QCOMPARE(window->openFileManager()->files(), files.mid(saved));
    }

    void progressEndsWithACancelAndGivesWayToTheNextSave()
    {
        auto window = build();
        window->showProgress(3);
        QProgressDialog *first = window->progressDialog();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->maximum(), 3);
        window->updateProgress();
        QCOMPARE(first->value(), 1);
        first->cancel();
        QVERIFY(!first->isVisible());
        window->updateProgress();
        QVERIFY(!window->progressDialog()->isVisible());

        // The next save's progress replaces it.
        QPointer<QProgressDialog> old = first;
        window->showProgress(5);
        QVERIFY(!old);
        QCOMPARE(window->progressDialog()->maximum(), 5);
        QCOMPARE(window->progressDialog()->value(), 0);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestVekMainWindow)
#include "tst_vekmainwindow.moc"
