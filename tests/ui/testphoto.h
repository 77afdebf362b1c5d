#pragma once

#include "model/document/imagemodel.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/vekimage.h"
#include "platform/facade/qvekplatform.h"
#include "tests/fakes/fakevekplatform.h"

#include <QImage>
#include <QSharedPointer>

#include <memory>

// A photo document filled the way the loader fills one, without a loader: a
// platform facade over a fake serving the given images, the sizes, the geometry
// model and the images announced as available. The test keeps the object
// alive while the document is shown.
struct TestPhoto {
    FakeVekPlatform *fake = new FakeVekPlatform;
    std::unique_ptr<QVEKPlatform> platform{new QVEKPlatform(fake)};
    SharedVekImage document{new VekImage(QStringLiteral("photo.png"))};
    ImageModel *model = nullptr;

    // A plain image of a size, for tests that only need the geometry.
    static QImage plain(QSize size, QColor colour = QColor(120, 120, 120))
    {
        QImage image(size, QImage::Format_RGBA8888_Premultiplied);
        image.fill(colour);
        return image;
    }

    // Sizes and images; a null image leaves that kind unavailable.
    void load(QSize fullRes, QSize lowRes, const QImage &originalPreview, const QImage &correctedPreview,
              const QImage &originalFull = QImage(), const QImage &correctedFull = QImage())
    {
        fake->images[1][0] = originalPreview;
        fake->images[0][0] = correctedPreview;
        fake->images[1][1] = originalFull;
        fake->images[0][1] = correctedFull;
        VekImage::ImageTypes available;
        if (!originalPreview.isNull())
            available |= VekImage::UncorrectedLowRes;
        if (!correctedPreview.isNull())
            available |= VekImage::CorrectedLowRes;
        if (!originalFull.isNull())
            available |= VekImage::UncorrectedFullRes;
        if (!correctedFull.isNull())
            available |= VekImage::CorrectedFullRes;
        document->setPlatform(platform.get());
        document->setImageSizes(fullRes, lowRes);
        model = new ImageModel(document.data());
        model->setSize(lowRes, fullRes);
        document->setImageModel(model);
        document->setAvailableImages(available);
        document->setImages(available);
    }

    // Only the sizes, with plain preview images.
    void loadSizes(QSize fullRes, QSize lowRes)
    {
        load(fullRes, lowRes, plain(lowRes), plain(lowRes, QColor(200, 200, 200)));
    }

    // Makes one image kind available later, as the loader's full-size upgrade does.
    void deliver(VekImage::ImageType type, const QImage &image)
    {
        const bool before = type == VekImage::UncorrectedLowRes || type == VekImage::UncorrectedFullRes;
        const bool full = type == VekImage::UncorrectedFullRes || type == VekImage::CorrectedFullRes;
        fake->images[before ? 1 : 0][full ? 1 : 0] = image;
        document->setAvailableImages(document->availableImages() | type);
        document->setImages(type);
    }
};
