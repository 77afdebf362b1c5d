// The photo's item drawn as a view draws it, only its exposed part: at a
// zoom, panned, rotated, and after its image is replaced, what shows must be
// the whole photo scaled into the view.

#include "ui/display/imageitem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace
{
QImage gradientPhoto()
{
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 3, 255 - x - y));
    return image;
}

// The view: a 200 x 150 device with the item under `world`.
QImage drawItem(ImageItem &item, const QTransform &world)
{
    QImage view(200, 150, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::black);
    QPainter painter(&view);
    painter.setWorldTransform(world);
    QStyleOptionGraphicsItem option;
    option.exposedRect = world.inverted().mapRect(QRectF(view.rect())).intersected(item.boundingRect());
    item.paint(&painter, &option, nullptr);
    return view;
}

// The same view drawn by scaling the whole photo in one call.
QImage drawDirectly(const QImage &photo, const QSizeF &size, const QTransform &world)
{
    QImage view(200, 150, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::black);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setWorldTransform(world);
    painter.drawImage(QRectF(QPointF(0, 0), size), photo);
    return view;
}

// Largest channel difference away from the photo's edges, where placement by
// half a pixel or edge smoothing may differ: pixels with the black background
// anywhere within two pixels in either view are left out.
bool nearBackground(const QImage &image, int x, int y)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.pixel(x + dx, y + dy) == qRgb(0, 0, 0))
                return true;
    return false;
}

int difference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 2; y < a.height() - 2; ++y)
        for (int x = 2; x < a.width() - 2; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (nearBackground(a, x, y) || nearBackground(b, x, y))
                continue;
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}
} // namespace

class TestImageItem : public QObject
{
    Q_OBJECT

  private slots:
    void viewsShowThePhotoScaled_data()
    {
        QTest::addColumn<QTransform>("world");
        QTest::newRow("half size") << QTransform::fromScale(0.5, 0.5);
        QTest::newRow("zoomed in, panned")
            << QTransform::fromScale(1.5, 1.5) * QTransform::fromTranslate(-130, -95);
        QTest::newRow("fractional pan")
            << QTransform::fromScale(1.5, 1.5) * QTransform::fromTranslate(-133.4, -97.6);
        QTest::newRow("rotated") << QTransform().rotate(10) * QTransform::fromScale(0.4, 0.4);
    }
    void viewsShowThePhotoScaled()
    {
        QFETCH(QTransform, world);
        const QImage photo = gradientPhoto();
        ImageItem item;
        item.setSize(QSizeF(600, 400));
        item.setImage(photo);
        // Twice: nothing the first draw leaves behind may change the second.
        for (int round = 0; round < 2; ++round) {
            const int worst = difference(drawItem(item, world), drawDirectly(photo, item.size(), world));
            QVERIFY2(worst <= 8, qPrintable(QStringLiteral("round %1: %2 levels").arg(round).arg(worst)));
        }
    }

    void aPanAndANewImageShowWhatTheyShould()
    {
        const QImage photo = gradientPhoto();
        ImageItem item;
        item.setSize(QSizeF(600, 400));
        item.setImage(photo);
        QTransform world = QTransform::fromScale(1.5, 1.5) * QTransform::fromTranslate(-200, -150);
        drawItem(item, world);
        for (int step = 0; step < 12; ++step) {
            world = world * QTransform::fromTranslate(-7, -4);
            QVERIFY(difference(drawItem(item, world), drawDirectly(photo, item.size(), world)) <= 8);
        }
        // Replaced at the same zoom and place: the new pixels show.
        QImage red(photo.size(), QImage::Format_ARGB32_Premultiplied);
        red.fill(qRgb(220, 30, 30));
        item.setImage(red);
        const QImage view = drawItem(item, world);
        QCOMPARE(view.pixel(100, 75), qRgb(220, 30, 30));
        // A new zoom is scaled anew.
        world = QTransform::fromScale(0.25, 0.25);
        item.setImage(photo);
        QVERIFY(difference(drawItem(item, world), drawDirectly(photo, item.size(), world)) <= 8);
    }
};

QTEST_MAIN(TestImageItem)
#include "tst_imageitem.moc"
