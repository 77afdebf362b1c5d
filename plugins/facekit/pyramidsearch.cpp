#include "plugins/facekit/pyramidsearch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <dlib/image_processing/frontal_face_detector.h>

#include "base/rowbands.h"
#include "plugins/facekit/kitfolder.h"

namespace facekit
{

std::string detectorPath()
{
    const char *custom = std::getenv("LUMETTA_FACE_DETECTOR");
    return custom && *custom ? std::string(custom) : kitDataFolder() + "/frontal_face_detector.dat";
}

namespace
{

using Scanner = dlib::scan_fhog_pyramid<dlib::pyramid_down<6>>;

// dlib builds its detector from a compressed model, which takes about half a
// second to decode and the compiled part of dlib to do it: the build writes
// the decoded detector into the kit's data folder (packkitdata.cpp), which is
// read here. Throws when it is missing or unreadable.
dlib::frontal_face_detector readDetector()
{
    dlib::frontal_face_detector detector;
    dlib::deserialize(detectorPath()) >> detector;
    if (detector.num_detectors() == 0)
        throw std::runtime_error("it holds no filter");
    return detector;
}

struct Detector {
    dlib::frontal_face_detector decoded = readDetector();
    std::vector<Scanner::fhog_filterbank> filters;
    std::vector<double> thresholds;
    unsigned long minWidth = 0, minHeight = 0, maxLevels = 0;

    Detector()
    {
        const Scanner &scanner = decoded.get_scanner();
        for (unsigned long i = 0; i < decoded.num_detectors(); ++i) {
            filters.push_back(scanner.build_fhog_filterbank(decoded.get_w(i)));
            thresholds.push_back(decoded.get_w(i)(scanner.get_num_dimensions()));
        }
        minWidth = scanner.get_min_pyramid_layer_width();
        minHeight = scanner.get_min_pyramid_layer_height();
        maxLevels = scanner.get_max_pyramid_levels();
    }
};

// Read once per process; null, said once on standard error, when it cannot be.
const Detector *detector()
{
    static std::once_flag once;
    static std::unique_ptr<const Detector> d;
    std::call_once(once, [] {
        try {
            d = std::make_unique<const Detector>();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "facekit: cannot read the face detector %s (%s); faces cannot be found\n",
                         detectorPath().c_str(), e.what());
        }
    });
    return d.get();
}

// A scanner of one level: it holds the level's features while its filters
// are run, and only reads them then (dlib's detect is const and keeps its
// working images to itself), so the filters of one level may run at once.
std::unique_ptr<Scanner> levelScanner(const Detector &d)
{
    auto s = std::make_unique<Scanner>();
    s->copy_configuration(d.decoded.get_scanner());
    s->set_max_pyramid_levels(1);
    return s;
}

// The number of levels the detector's scanner builds for an image of this size.
unsigned long levelCount(const GreyImage &image, const Detector &d)
{
    dlib::pyramid_down<6> pyr;
    dlib::rectangle rect = dlib::get_rect(image);
    unsigned long levels = 0;
    do {
        rect = pyr.rect_down(rect);
        ++levels;
    } while (rect.width() >= d.minWidth && rect.height() >= d.minHeight && levels < d.maxLevels);
    return levels;
}

} // namespace

bool prepareSearch()
{
    if (!detector())
        return false;
    lumetta::px::runBands(lumetta::px::defaultThreadCount(), [](int) {});
    return true;
}

std::vector<dlib::rect_detection> pyramidSearch(const GreyImage &image, double minConfidence)
{
    const Detector *found = detector();
    if (!found)
        throw std::runtime_error("face detector missing");
    const Detector &d = *found;
    const unsigned long levels = levelCount(image, d);
    // The level images as the scanner makes them, each from the one before.
    std::vector<GreyImage> scaled(levels > 1 ? levels - 1 : 0);
    dlib::pyramid_down<6> pyr;
    for (size_t i = 0; i < scaled.size(); ++i)
        pyr(i == 0 ? image : scaled[i - 1], scaled[i]);

    // The work is split in two steps, each spread over the threads: the
    // features of every level, then every filter over every level. Level 0,
    // the largest, would otherwise keep one thread busy long after the others
    // are done: its five filters now run on five.
    std::vector<std::unique_ptr<Scanner>> scanners(levels);
    const int threads = lumetta::px::defaultThreadCount();
    const int levelBands = std::min(int(levels), threads);
    lumetta::px::runBands(levelBands, [&](int band) {
        for (auto level = static_cast<unsigned long>(band); level < levels;
             level += static_cast<unsigned long>(levelBands)) {
            scanners[level] = levelScanner(d);
            scanners[level]->load(level == 0 ? image : scaled[level - 1]);
        }
    });
    // Level by level, filter by filter: the order of dlib's own scan.
    const size_t filters = d.filters.size(), tasks = size_t(levels) * filters;
    std::vector<std::vector<dlib::rect_detection>> perTask(tasks);
    const int taskBands = std::min(int(tasks), threads);
    lumetta::px::runBands(taskBands, [&](int band) {
        std::vector<std::pair<double, dlib::rectangle>> hits;
        for (size_t task = size_t(band); task < tasks; task += size_t(taskBands)) {
            const unsigned long level = static_cast<unsigned long>(task / filters);
            const size_t w = task % filters;
            scanners[level]->detect(d.filters[w], hits, d.thresholds[w] + minConfidence);
            for (const auto &hit : hits) {
                dlib::rect_detection found;
                found.detection_confidence = hit.first - d.thresholds[w];
                found.weight_index = w;
                found.rect = pyr.rect_up(hit.second, level);
                perTask[task].push_back(found);
            }
        }
    });

    // The detector's suppression: most confident first, a hit overlapping one kept is dropped.
    std::vector<dlib::rect_detection> all;
    for (const auto &found : perTask)
        all.insert(all.end(), found.begin(), found.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const dlib::rect_detection &a, const dlib::rect_detection &b) {
                         return a.detection_confidence > b.detection_confidence;
                     });
    const dlib::test_box_overlap overlaps = d.decoded.get_overlap_tester();
    std::vector<dlib::rect_detection> kept;
    for (const dlib::rect_detection &hit : all)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const dlib::rect_detection &k) { return overlaps(k.rect, hit.rect); }))
            kept.push_back(hit);
    return kept;
}

} // namespace facekit
