#pragma once
// The face search's arithmetic: an enlargement or a pyramid level's
// shrinking, a level's HOG features and one filter over them. Nearly all of a
// search's time is spent here, most of it in dlib's vector code, which runs
// eight lanes at once where the processor has AVX2 and four otherwise. So it
// is built twice: into the kit for every x86-64 processor, and with AVX2 into
// a library of its own in the kit's data folder, loaded where the processor
// has AVX2 (a faceless photo's search then takes about 0.6 of the processor
// time). Both give the same numbers: dlib's vector code works lane by lane,
// and neither build fuses a multiply with an add.
//
// The resizing and the features are made in bands of rows, so that one large
// level is spread over the threads; every band holds exactly the numbers dlib
// gives for those rows of the whole image.

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dlib/image_processing/frontal_face_detector.h>

#include "plugins/facekit/greyimage.h"

namespace facekit
{

using Scanner = dlib::scan_fhog_pyramid<dlib::pyramid_down<6>>;
using FilterHits = std::vector<std::pair<double, dlib::rectangle>>;
// A level's 31 feature planes, padded round for the filters as dlib pads them.
using FeaturePlanes = dlib::array<dlib::array2d<float>>;
// One level as dlib's filtering takes a pyramid.
using LevelFeatures = dlib::array<FeaturePlanes>;

// The detector's window in features, as its scanner measures it.
struct SearchWindow {
    int cellSize = 8;
    int rowsPadding = 0, colsPadding = 0; // the filters' size in cells
    unsigned long boxHeight = 0, boxWidth = 0;

    SearchWindow() = default;
    explicit SearchWindow(const Scanner &scanner)
        : cellSize(scanner.get_cell_size()), rowsPadding(int(scanner.get_fhog_window_height())),
          colsPadding(int(scanner.get_fhog_window_width())),
          boxHeight(scanner.get_fhog_window_height() - 2 * scanner.get_padding()),
          boxWidth(scanner.get_fhog_window_width() - 2 * scanner.get_padding())
    {
    }
    // The feature rows (or columns) of an image this many pixels high (or
    // wide), unpadded: a cell's, less one at each edge.
    long featureRows(long pixels) const
    {
        const long cells = long(float(pixels) / float(cellSize) + 0.5);
        return cells > 2 ? cells - 2 : 0;
    }
    // Sizes the planes for an image of this size (none where it has no
    // feature row or column) and zeroes the padding rows above and below its
    // feature rows. The feature rows themselves are left as they are:
    // featureRows writes every one of them whole, padding columns too.
    void shapePlanes(long pixelRows, long pixelCols, FeaturePlanes &planes) const
    {
        const long rows = featureRows(pixelRows), cols = featureRows(pixelCols);
        if (rows == 0 || cols == 0) {
            planes.clear();
            return;
        }
        const long above = (rowsPadding - 1) / 2;
        planes.resize(31);
        for (unsigned long i = 0; i < planes.size(); ++i) {
            dlib::array2d<float> &plane = planes[i];
            plane.set_size(rows + rowsPadding - 1, cols + colsPadding - 1);
            const size_t rowBytes = sizeof(float) * size_t(plane.nc());
            for (long r = 0; r < plane.nr(); ++r)
                if (r < above || r >= above + rows)
                    std::memset(&plane[r][0], 0, rowBytes);
        }
    }
};

struct SearchKernels {
    // Rows [first, end) of `to`, already sized, as dlib::resize_image makes
    // them bilinearly from `from` (enlarging a copy, or the next pyramid level).
    void (*resizeRows)(const GreyImage &from, GreyImage &to, long first, long end);
    // Feature rows [first, end) of the image into planes shaped for it
    // (shapePlanes); the whole image's rows straight into unshaped planes.
    void (*featureRows)(const GreyImage &image, const SearchWindow &window, long first, long end,
                        FeaturePlanes &planes);
    // The windows of a level that one filter scores above threshold.
    void (*filter)(const LevelFeatures &level, const SearchWindow &window,
                   const Scanner::fhog_filterbank &filter, FilterHits &hits, double threshold);
};

// The size of the pyramid's next level, as dlib's pyramid_down<6> makes it.
void shrunkSize(long rows, long cols, long *shrunkRows, long *shrunkCols);

// Built for every processor the kit runs on.
const SearchKernels &portableKernels();
bool processorHasAvx2();
// The AVX2 build in the library at path, for a processor that has AVX2; null,
// with the reason in *reason, when the library cannot be loaded.
const SearchKernels *avx2KernelsFrom(const std::string &path, std::string *reason);
// The fastest this processor runs, chosen at the first call: the AVX2 build
// beside the kit's data where it can be used, otherwise the portable one.
const SearchKernels &searchKernels();

} // namespace facekit
