// LUT files: the same bytes read as each of the four formats we accept; a
// table that reads is applied to 8- and 16-bit pixels with each interpolation
// and at strengths up to twice the table, and composed with itself.
#include "platform/looks/lut3d.h"
#include "platform/looks/lutreader.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/fuzz/fuzztarget.h"

#include <vector>

namespace
{

void applyEverywhere(const Lut3D &lut)
{
    const int width = 8, height = 2;
    for (int bits : {8, 16}) {
        const size_t stride = size_t(width) * 3 * (bits / 8);
        std::vector<uint8_t> pixels(stride * height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 37);
        const LutImage image{pixels.data(), stride, width, height, bits, true, false};
        for (LutInterpolation method :
             {LutInterpolation::Nearest, LutInterpolation::Trilinear, LutInterpolation::Tetrahedral})
            for (int strength : {50, 100, 200})
                applyLut3D(&lut, image, method, strength);
    }
    Lut3D composed;
    FUZZ_CHECK(composeLut3D(composed, &lut, 150));
    FUZZ_CHECK(composeLut3D(composed, &lut, 200));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const char *extension : {"cube", "dat", "3dl", "m3d"}) {
        const QString ext = QString::fromLatin1(extension);
        Lut3D lut;
        lut.path = fuzzInputFile(data, size, QStringLiteral("look.") + ext).toUtf8();
        QString why;
        const int code = LutReader::readLutFile(lut, ext, &why);
        if (code != LutReader::kOk) {
            FUZZ_CHECK(!why.isEmpty()); // a refused file always says why
            continue;
        }
        FUZZ_CHECK(lut.size >= Lut3D::kMinSize && lut.size <= Lut3D::kMaxSize);
        FUZZ_CHECK(lut.grid.size() == size_t(lut.size) * lut.size * lut.size * 3);
        applyEverywhere(lut);
    }
    return 0;
}
