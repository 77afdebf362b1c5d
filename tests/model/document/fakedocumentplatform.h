#pragma once

#include "model/document/documentplatform.h"

#include <QImage>
#include <QMap>
#include <QPair>

// A platform that serves images the test put in, the way the real facade hands
// them out: sharing its own buffer (marked "platform") unless told to copy.
class FakeDocumentPlatform : public DocumentPlatform
{
  public:
    // (uncorrected, fullSize) -> image
    QMap<QPair<bool, bool>, QImage> images;
    int failWith = 0;
    int calls = 0;

    int image(QImage &out, bool uncorrected, bool fullSize) override
    {
        ++calls;
        if (failWith != 0)
            return failWith;
        QImage &source = images[{uncorrected, fullSize}];
        // A view of the buffer, not a copy: valid only while the buffer lives.
        out = QImage(source.bits(), source.width(), source.height(), source.bytesPerLine(), source.format());
        out.setText(QStringLiteral("owned"), QStringLiteral("platform"));
        return 0;
    }
};
