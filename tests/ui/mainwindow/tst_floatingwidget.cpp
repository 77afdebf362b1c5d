// The floating strength overlay: rows, heights, quiet setters and the
// forwarding of the strength boxes' changes.

#include "../panels/paneltestsupport.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/strengthwidget.h"

#include <QLabel>
#include <QSignalSpy>

// Exercises the overlay through its two strength boxes, which are looked up by object name. One
// data-driven test switches the looks row on or off and compares height, width and visibility. The
// other first sets values through the overlay, which must raise no signal, then works the sliders
// as a user would, which must come out as looksChanged or uberChanged. Both wait until the overlay
// is exposed before they measure or listen.
class TestFloatingWidget : public QObject
{
    Q_OBJECT

  private slots:
    void showLooksSetsHeightAndKeepsWidth_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<int>("height");
        QTest::newRow("with looks") << true << 88;
        QTest::newRow("without") << false << 44;
    }

    void showLooksSetsHeightAndKeepsWidth()
    {
        QFETCH(bool, show);
        QFETCH(int, height);
        FloatingWidget overlay;
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        auto *looks = overlay.findChild<StrengthWidget *>(QStringLiteral("looksStrength"));
        QVERIFY(!looks->isVisible());
        // Read before the row is switched, so the later comparison shows that showLooks changes
        // the height alone: 88 with the row, 44 without.
        const int width = overlay.width();
        overlay.showLooks(show);
        QCOMPARE(overlay.height(), height);
        QCOMPARE(overlay.width(), width);
        QCOMPARE(looks->isVisible(), show);
        QCOMPARE(looks->findChild<QLabel *>(QStringLiteral("strengthLabel"))->text(),
                 QStringLiteral("LOOKs"));
        QCOMPARE(overlay.objectName(), QStringLiteral("FloatingWidget"));
    }

    void settersAreQuietUserChangesForward()
    {
        FloatingWidget overlay;
        overlay.showLooks(true);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QSignalSpy uber(&overlay, &FloatingWidget::uberChanged);
        QSignalSpy looks(&overlay, &FloatingWidget::looksChanged);
        overlay.setUberValue(120);
        overlay.setLooksValue(30);
        // Gives a queued signal the chance to arrive; otherwise a late one would slip past the
        // zero count.
        QCoreApplication::processEvents();
        QCOMPARE(uber.count() + looks.count(), 0);

        auto *looksBox = overlay.findChild<StrengthWidget *>(QStringLiteral("looksStrength"));
        auto *looksSlider = looksBox->findChild<SliderWrapper *>(QStringLiteral("strengthSlider"));
        QCOMPARE(looksSlider->value(), 30);
        // The default differs from the current 30, so the 100 expected below can only come from
        // the double click.
        overlay.setLooksDefaultValue(100);
        doubleClickHandle(looksSlider);
        QTRY_COMPARE(looks.count(), 2);
        QCOMPARE(looks.at(0), (QList<QVariant>{100, false}));
        QCOMPARE(looks.at(1), (QList<QVariant>{100, true}));
        QCOMPARE(uber.count(), 0);

        auto *uberSlider = overlay.findChild<StrengthWidget *>(QStringLiteral("uberStrength"))
                               ->findChild<SliderWrapper *>(QStringLiteral("strengthSlider"));
        dragHandle(uberSlider, 3);
        QTRY_VERIFY(uber.count() >= 2);
        QCOMPARE(uber.at(0).at(1).toBool(), true);
        // Compared with the slider itself, so the check does not depend on how far the drag went.
        QCOMPARE(uber.last().at(0).toInt(), uberSlider->value());
    }
};

QTEST_MAIN(TestFloatingWidget)
#include "tst_floatingwidget.moc"
