// Closing with unsaved edits, under a real X server with the real platform and
// a real photo: the photo is edited with the strength slider, Ctrl+W brings the
// question over the window (grabbed, legible, on top), Cancel keeps the photo,
// and quitting with Save writes the photo before the window goes.

#include "../legibility.h"
#include "../panels/screentestsupport.h"
#include "mainwindowtestsupport.h"
#include "model/document/vekimage.h"
#include "tasks/modalseam.h"
#include "tasks/openfilemanager.h"
#include "ui/mainwindow/vekmainwindow.h"
#include "ui/panels/strengthwidget.h"
#include "ui_mainwindow.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include <memory>

class TestClosingScreen : public QObject
{
    Q_OBJECT

    QVEKParams m_defaults{4};

  private slots:
    void initTestCase()
    {
        if (!installApplicationLook())
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        prepareEnvironment();
    }

    void cleanup() { ModalSeam::setRunner({}); }

    void editedPhotoIsAskedAboutOnCloseAndSavedOnQuit()
    {
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("coffee.png"));
        QVERIFY(QFile::copy(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"), photo));
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("bShouldUsePreservedSettings"), true);

        auto window = std::make_unique<VEKMainWindow>(nullptr, &m_defaults, ordinaryOptions({photo}));
        window->resize(1500, 1000);
        window->setWindowState(Qt::WindowNoState);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(waitForCorrectedPhoto(*window));
        const SharedVekImage current = window->currentImage();
        QVERIFY(!current->hasUnsavedEdits()); // corrected automatically: no edit

        // The user moves the strength slider.
        auto *slider = window->form()->strengthWidget->findChild<QSlider *>(QStringLiteral("strengthSlider"));
        QVERIFY(slider);
        slider->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(slider, Qt::Key_PageUp);
        QTRY_VERIFY(current->hasUnsavedEdits());
        QVERIFY(waitForCorrectedPhoto(*window));

        // Ctrl+W: the question shows over the window; the grab is kept.
        QImage boxGrab, screenGrab;
        QRect boxOnScreen;
        QString text;
        QStringList problems;
        ModalSeam::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box)
                return int(QDialog::Rejected);
            text = box->text();
            box->show();
            if (QTest::qWaitForWindowExposed(box)) {
                QTest::qWait(400);
                boxGrab = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
                screenGrab = box->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
                boxOnScreen = QRect(box->mapToGlobal(QPoint(0, 0)), box->size());
                problems = legibility::check(box, QStringLiteral("close question")).problems;
            }
            box->button(QMessageBox::Cancel)->click();
            return 0;
        });
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+W")));
        QVERIFY2(!boxGrab.isNull(), "the question never showed");
        boxGrab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/closing-question.png"));
        screenGrab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/closing-question-screen.png"));
        QCOMPARE(text, QStringLiteral("Do you want to save the changes to \"coffee.png\"?"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // On top of the window: the screen shows the box's own pixels where it is.
        const qreal ratio = boxGrab.devicePixelRatio();
        const QPoint inside(boxOnScreen.width() / 2, 8);
        QVERIFY2(near(averageAround(screenGrab, (boxOnScreen.topLeft() + inside) * ratio, 2),
                      averageAround(boxGrab, inside * ratio, 2), 12),
                 "the question is not on top of the window");
        // Its texts drew: the box is not one flat colour.
        int distinct = 0;
        const QColor background = boxGrab.pixelColor(2, 2);
        for (int y = 0; y < boxGrab.height(); y += 2)
            for (int x = 0; x < boxGrab.width(); x += 2)
                distinct += near(boxGrab.pixelColor(x, y), background, 40) ? 0 : 1;
        QVERIFY2(distinct > 200, qPrintable(QStringLiteral("%1 text pixels").arg(distinct)));

        // Cancel kept the photo, edits and all.
        QCOMPARE(window->openFileManager()->files(), QList<SharedVekImage>{current});
        QVERIFY(current->hasUnsavedEdits());

        // Quitting with Save writes the photo, then the window goes.
        int asked = 0;
        ModalSeam::setRunner([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (box && box->button(QMessageBox::Save)) {
                ++asked;
                box->button(QMessageBox::Save)->click();
            }
            return 0;
        });
        window->close();
        QCOMPARE(asked, 1);
        const QString written = folder.filePath(QStringLiteral("coffee_Lumetta.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 60000);
        QVERIFY(QFileInfo(written).size() > 0);
        QCOMPARE(QImageReader(written).size(), QSize(600, 400));
        QVERIFY(!current->hasUnsavedEdits());
        QThreadPool::globalInstance()->waitForDone(-1);
    }
};

LUMETTA_MAINWINDOW_TEST_MAIN(TestClosingScreen)
#include "tst_closingscreen.moc"
