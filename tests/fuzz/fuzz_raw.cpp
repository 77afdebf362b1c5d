// The RAW plug-in's work over LibRaw: the input as a camera file, opened,
// developed at half size and asked for its thumbnail.
#include "plugins/rawengine/rawfile.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/fuzz/fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzInputFile(data, size, QStringLiteral("camera.dng"));
    RawFile file;
    if (!file.open(path.toStdString()))
        return 0;
    file.preparePreview(true);
    file.prepareThumbnail(true, 160);
    return 0;
}
