/*
 * Checks a spinner widget's timing, size, trail colours and effect on its parent. Two tests take
 * their rows from a matching _data slot, while the others build a spinner and read its state
 * directly. Rotation is stepped by hand through rotate(), so no result depends on elapsed time.
 */
#include "ui/widgets/waitingspinnerwidget.h"

#include <QtTest>

class TestWaitingSpinner : public QObject
{
    Q_OBJECT

  private slots:
    void intervalIsTruncated_data()
    {
        QTest::addColumn<double>("revolutions");
        QTest::addColumn<int>("interval");
        // A negative value keeps the default speed. With 20 bars, 1000 / (20 * pi / 2) = 31.8
        // gives 31, and 1000 / (20 * 0.75) = 66.7 gives 66.
        QTest::newRow("default, pi / 2") << -1.0 << 31;
        QTest::newRow("0.75 a second") << 0.75 << 66;
    }

    void intervalIsTruncated()
    {
        QFETCH(double, revolutions);
        QFETCH(int, interval);
        WaitingSpinnerWidget spinner(nullptr, true, true);
        if (revolutions > 0)
            spinner.setRevolutionsPerSecond(revolutions);
        QCOMPARE(spinner.interval(), interval);
        QVERIFY(spinner.isHidden());
        QVERIFY(!spinner.isSpinning());
    }

    void sizeFollowsRingAndText()
    {
        WaitingSpinnerWidget spinner(nullptr, false, false);
        QCOMPARE(spinner.width(), 40);
        spinner.setInnerRadius(20);
        spinner.setLineLength(20);
        // Twice the radius plus line length: 2 * (20 + 20) = 80.
        QCOMPARE(spinner.width(), 80);
        spinner.setText(QStringLiteral("Applying Lumetta, a text far wider than the ring"));
        const QRect text = QFontMetrics(QFont()).boundingRect(
            QStringLiteral("Applying Lumetta, a text far wider than the ring"));
        // Text widens the widget only when it is wider than the ring, but its height is always
        // added below.
        QCOMPARE(spinner.width(), qMax(80, text.width()));
        QCOMPARE(spinner.height(), 80 + text.height());
    }

    void trailFades_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<double>("alpha");
        QTest::newRow("current bar") << 0 << 1.0;
        // Alpha falls in equal steps of about 0.057 from 1 toward the floor pi / 100: about 0.943
        // at distance 1, 0.088 at 16, and the floor from 17 on.
        QTest::newRow("first behind") << 1 << 1.0 - (1.0 - M_PI / 100.0) / 17.0;
        QTest::newRow("last fading") << 16 << 1.0 - (1.0 - M_PI / 100.0) / 17.0 * 16.0;
        for (int k = 17; k <= 19; ++k)
            QTest::newRow(qPrintable(QStringLiteral("beyond the trail, %1").arg(k))) << k << M_PI / 100.0;
    }

    void trailFades()
    {
        QFETCH(int, distance);
        QFETCH(double, alpha);
        const QColor c = WaitingSpinnerWidget::lineColor(distance, 20, 80.0, M_PI, QColor(70, 210, 242));
        // The tolerance just covers rounding alpha to 8 bits, at most 0.5 / 255 = 0.00196.
        QVERIFY2(qAbs(c.alphaF() - alpha) < 0.002, qPrintable(QString::number(c.alphaF())));
        // rgb() ignores alpha, so this compares the colour channels alone.
        QCOMPARE(c.rgb(), QColor(70, 210, 242).rgb());
    }

    void startTwiceKeepsThePhaseAndStopReleasesTheParent()
    {
        QWidget parent;
        parent.resize(400, 300);
        auto *spinner = new WaitingSpinnerWidget(&parent, true, true);
        spinner->start();
        QVERIFY(spinner->isSpinning());
        QVERIFY(!parent.isEnabled());
        // The parent's centre less half of the 40 pixel spinner.
        QCOMPARE(spinner->pos(), QPoint(200 - 20, 150 - 20));
        spinner->rotate();
        spinner->rotate();
        spinner->start();
        // A second start must not reset the bar reached by the two manual steps.
        QCOMPARE(spinner->currentLine(), 2);
        spinner->stop();
        QVERIFY(parent.isEnabled());
        QVERIFY(spinner->isHidden());
        QCOMPARE(spinner->currentLine(), 0);
        // Twenty steps are one full turn, which ends on bar 0 again.
        for (int i = 0; i < 20; ++i)
            spinner->rotate();
        QCOMPARE(spinner->currentLine(), 0);
    }

    void withoutParentTouchesNothing()
    {
        // Both flags are set, yet there is no parent to centre on or disable.
        WaitingSpinnerWidget spinner(nullptr, true, true);
        spinner.start();
        QVERIFY(spinner.isSpinning());
        spinner.stop();
        QVERIFY(!spinner.isSpinning());
    }
};

QTEST_MAIN(TestWaitingSpinner)
#include "tst_waitingspinner.moc"
