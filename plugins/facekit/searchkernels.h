#pragma once
// The face search's arithmetic: shrinking one pyramid level into the next, a
// level's HOG features and one filter over them. Nearly all of a search's
// time is spent here, most of it in dlib's vector code, which runs eight
// lanes at once where the processor has AVX2 and four otherwise. So it is
// built twice: into the kit for every x86-64 processor, and with AVX2 into a
// library of its own in the kit's data folder, loaded where the processor has
// AVX2 (a faceless photo's search then takes about 0.6 of the processor time).
// Both give the same numbers: dlib's vector code works lane by lane, and
// neither build fuses a multiply with an add.

#include <string>
#include <utility>
#include <vector>

#include <dlib/image_processing/frontal_face_detector.h>

#include "plugins/facekit/greyimage.h"

namespace facekit
{

using Scanner = dlib::scan_fhog_pyramid<dlib::pyramid_down<6>>;
using FilterHits = std::vector<std::pair<double, dlib::rectangle>>;

struct SearchKernels {
    // The next level of the detector's pyramid.
    void (*shrink)(const GreyImage &from, GreyImage &to);
    // Reads a one-level scanner's features from the level's image.
    void (*load)(Scanner &level, const GreyImage &image);
    // The windows of a loaded level that one filter scores above threshold.
    void (*filter)(const Scanner &level, const Scanner::fhog_filterbank &filter, FilterHits &hits,
                   double threshold);
};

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
