// The photo loader: the input as a photo file (every decoder we own or wrap,
// picked by the first bytes), its metadata as a save would carry it over into
// a new JPEG, and the input as an embedded colour profile.
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagebuffer.h"
#include "platform/imaging/jpegencoder.h"
#include "platform/imaging/savedmetadata.h"
#include "platform/photoio/photoloader.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/fuzz/fuzztarget.h"

namespace
{

// A small photo to carry the input's metadata, made once.
const QByteArray &smallJpeg()
{
    static const QByteArray bytes = [] {
        ImageBuffer pixels;
        QByteArray out;
        if (pixels.allocate(8, 8, 8, nullptr))
            JpegEncoder::encode(pixels, 90, &out, nullptr);
        return out;
    }();
    return bytes;
}

void loadPhoto(const QString &path)
{
    PhotoLoader::Request request;
    request.path = path;
    request.previewSize = 256;
    request.keepFull = true;
    request.keepSixteenBit = true;
    PhotoLoader::Result result;
    if (!PhotoLoader::load(request, result)) {
        FUZZ_CHECK(!result.error.isEmpty()); // a refused photo always says why
        FUZZ_CHECK(result.full.isNull() && result.preview.isNull());
        return;
    }
    FUZZ_CHECK(!result.preview.isNull());
    FUZZ_CHECK(result.preview.width() <= 256 && result.preview.height() <= 256);
}

void carryMetadata(const QString &path)
{
    const SavedMetadata metadata = SavedMetadata::read(path);
    SavedMetadata::Written written;
    written.width = 8;
    written.height = 8;
    written.dpi = metadata.dpi() > 0 ? metadata.dpi() : 72;
    written.software = "Lumetta fuzz";
    QByteArray tagged;
    QString why;
    if (!metadata.applyTo(smallJpeg(), written, &tagged, &why))
        FUZZ_CHECK(!why.isEmpty());
}

void convertWithProfile(const QByteArray &icc)
{
    ColorManager::isSrgbProfile(icc);
    ColorManager::isRgbProfile(icc);
    for (int bits : {8, 16}) {
        ImageBuffer pixels;
        if (!pixels.allocate(4, 3, bits, nullptr))
            return;
        for (size_t i = 0; i < pixels.byteCount(); ++i)
            pixels.data()[i] = uint8_t(i * 29);
        QString why;
        if (!ColorManager::convertToSrgb(pixels, icc, &why))
            FUZZ_CHECK(!why.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzInputFile(data, size, QStringLiteral("photo"));
    loadPhoto(path);
    carryMetadata(path);
    convertWithProfile(fuzzBytes(data, size));
    return 0;
}
