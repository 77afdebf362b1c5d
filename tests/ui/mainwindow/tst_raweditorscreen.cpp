// The RAW editor under a real X server with the real platform and RAW engine:
// a DNG made from coffee.png is developed and shown fitted in the page grid,
// with the camera named in the RAW panel.

#include "../../platform/fixturewriter.h"
#include "../panels/screentestsupport.h"
#include "mainwindowtestsupport.h"
#include "platform/facade/ivekplatform.h"
#include "tasks/openfilemanager.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/mainwindow/raweditorwindow.h"

#include <QLabel>
#include <QScreen>
#include <QThreadPool>

class TestRawEditorScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<LoadedRawEngine> m_raw;

  private slots:
    void initTestCase()
    {
        isolateHome(m_home.path());
        if (!installApplicationLook())
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
        prepareEnvironment(false);
        m_raw = std::make_unique<LoadedRawEngine>();
        QVERIFY(m_raw->load());
    }
    void cleanupTestCase() { m_raw.reset(); }

    void developedDngFillsTheGrid()
    {
        const QImage source = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"))
                                  .convertToFormat(QImage::Format_RGB32);
        QVERIFY(!source.isNull());
        const QString path = m_home.filePath(QStringLiteral("coffee.dng"));
        QVERIFY(FixtureWriter::writeDng(path, source.width(), source.height(), FixtureWriter::photo(source),
                                        "Lumetta", "Test Body"));
        const SharedVekImage photo(new VekImage(path));
        {
            RawEditorWindow editor;
            editor.resize(1027, 659);
            editor.setImages({photo}, photo);
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            QTRY_VERIFY_WITH_TIMEOUT(editor.currentImage(), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(editor.developChain().isFinished(), 60000);
            QTest::qWait(500);
            const QImage grab =
                editor.screen()->grabWindow(editor.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY(grab.save(QStringLiteral(LUMETTA_SCREENSHOT_DIR "/raw-editor.png")));

            // The photo is fitted into the grid's one cell, developed and shown
            // without the automatic correction: points of the source mapped to
            // the screen keep their colours (the fixture's DNG holds the
            // photo's own levels).
            ImageArea *area = editor.findChild<PageGridView *>("pageGridView")->imageAreas().value(0);
            QVERIFY(area);
            const QRect box(area->mapTo(&editor, QPoint(0, 0)), area->size());
            const double scale =
                std::min(double(box.width()) / source.width(), double(box.height()) / source.height());
            const QPointF origin(box.center().x() - source.width() * scale / 2.0,
                                 box.center().y() - source.height() * scale / 2.0);
            auto shown = [&](QPoint p) {
                return averageAround(grab, (origin + QPointF(p) * scale).toPoint(), 2);
            };
            auto inSource = [&](QPoint p) { return averageAround(source, p, 2); };
            struct Spot {
                const char *what;
                QPoint at;
            };
            const QList<Spot> spots{{"saucer", {130, 300}}, {"rim", {190, 110}}, {"table", {20, 20}}};
            for (const Spot &spot : spots) {
                const QColor expected = inSource(spot.at);
                const QColor seen = shown(spot.at);
                QVERIFY2(near(seen, expected, 12),
                         qPrintable(QStringLiteral("%1: %2 shown for %3")
                                        .arg(spot.what, describe(seen), describe(expected))));
            }
            // The RAW panel names the camera of the file.
            const QStringList texts = [&] {
                QStringList all;
                for (QLabel *label : editor.findChild<QWidget *>("RawWidget")->findChildren<QLabel *>())
                    all << label->text();
                return all;
            }();
            QVERIFY2(texts.join(' ').contains(QStringLiteral("Test Body")), qPrintable(texts.join('|')));
            editor.close();
        }
        QThreadPool::globalInstance()->waitForDone(-1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestRawEditorScreen)
#include "tst_raweditorscreen.moc"
