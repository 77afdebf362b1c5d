#pragma once
// dlib's HOG frontal face detector over an image pyramid spread over the
// threads: the levels made and measured at once (a large one in bands of
// rows), then each of the detector's filters over each level at once, one
// image or several in stages (stagedSearch). The detector itself scans level after level
// on one thread; a copy of a group photo enlarged far enough for its small
// faces takes it a good part of a second. The answers are the
// detector's own: the same levels, windows, thresholds and the same
// suppression of overlapping hits across levels and filters.

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <dlib/image_processing/object_detector.h>

#include "plugins/facekit/greyimage.h"
#include "plugins/facekit/searchkernels.h"

namespace facekit
{

// The decoded detector as the build writes it beside the plug-in, or the file
// LUMETTA_FACE_DETECTOR names (for code linked elsewhere, as the tests are).
std::string detectorPath();

// Faces in the image, most confident first, each at least minConfidence
// above the detector's threshold (the adjust_threshold of dlib's detector).
// Throws std::runtime_error when the decoded detector cannot be read.
std::vector<dlib::rect_detection> pyramidSearch(const GreyImage &image, double minConfidence);
// The same with the given build of the search's arithmetic (searchkernels.h)
// rather than the fastest this processor runs.
std::vector<dlib::rect_detection> pyramidSearch(const GreyImage &image, double minConfidence,
                                                const SearchKernels &kernels);

// One image of a staged search: the image itself, or a source enlarged (as
// dlib::resize_image does, bilinearly) to rows x cols and then, where `turn`
// is set, turned by it; the enlarging and turning are done by the search's
// threads. A turned image's longest side is at most sideBound. Only the
// levels from firstLevel up to (not including) `levels` of its pyramid, the
// largest first, are searched: another image of the stage may search the
// others from a sharper source.
struct StagedImage {
    int stage = 0;
    const GreyImage *image = nullptr;
    const GreyImage *source = nullptr;
    long rows = 0, cols = 0;
    std::function<void(const GreyImage &enlarged, GreyImage &turned)> turn;
    long sideBound = 0;
    size_t firstLevel = 0;
    size_t levels = size_t(-1);
    // Windows of the nearLevels largest levels searched that score at least
    // this over the threshold, yet less than the search's minimum, are kept
    // as near misses: a face a little smaller than the window there scores so.
    double nearConfidence = std::numeric_limits<double>::infinity();
    size_t nearLevels = 1;
    // The largest level searched keeps its windows from this score, where it
    // is lower: a face well under the window there still scores this high.
    double largestNearConfidence = std::numeric_limits<double>::infinity();
    // A sure hit settles which way up the photo is when its box is at least
    // this side, or when the image holds a second sure hit of another face:
    // a lone small face may be an upside-down face scoring upright.
    long settlingSide = 0;
};
// A window the search scored, and the level of the image's pyramid it lies
// on (the largest 0).
struct LevelHit {
    dlib::rect_detection window;
    size_t level = 0;
};
struct StagedHits {
    bool searched = false; // false where the image's stage was dropped
    bool settled = false;  // a sure hit of the image settled the photo's way up
    GreyImage made;        // the image enlarged (and turned) from the source
    std::vector<dlib::rect_detection> hits;
    std::vector<LevelHit> near; // near misses overlapping no hit, most confident first
};

// Searches the images at once, stage 0 first where the threads allow, as
// pyramidSearch does each: once an image has a sure hit (at least
// sureConfidence above the threshold) that settles the photo's way up (see
// settlingSide), the images of later stages are no longer searched, as their
// answers would not be used (a photo's turned copies are searched only when
// no face stands upright; a weaker or lone small hit may be a face upside
// down). So the images of the earliest stage that settles, and of every
// stage before it, are searched whole, with pyramidSearch's answers. Throws as
// pyramidSearch does, and what a `make` throws.
std::vector<StagedHits> stagedSearch(const std::vector<StagedImage> &images, double minConfidence,
                                     double sureConfidence, const SearchKernels &kernels);

// Reads the detector, chooses the search's kernels and starts the threads the
// search runs on, ahead of the first search; false when the detector cannot be read.
bool prepareSearch();

} // namespace facekit
