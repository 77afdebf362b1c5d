#include "plugins/facekit/pyramidsearch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <dlib/image_processing/frontal_face_detector.h>

#include "base/rowbands.h"
#include "plugins/facekit/kitfolder.h"
#include "plugins/facekit/searchgraph.h"
#include "plugins/facekit/searchkernels.h"

namespace facekit
{

std::string detectorPath()
{
    const char *custom = std::getenv("LUMETTA_FACE_DETECTOR");
    return custom && *custom ? std::string(custom) : kitDataFolder() + "/frontal_face_detector.dat";
}

namespace
{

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
unsigned long levelCount(long rows, long cols, const Detector &d)
{
    dlib::pyramid_down<6> pyr;
    dlib::rectangle rect(cols, rows);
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
    // Loading the AVX2 build takes up to a millisecond or two, which the
    // first search would otherwise wait for.
    searchKernels();
    lumetta::px::runBands(lumetta::px::defaultThreadCount(), [](int) {});
    return true;
}

std::vector<dlib::rect_detection> pyramidSearch(const GreyImage &image, double minConfidence)
{
    return pyramidSearch(image, minConfidence, searchKernels());
}

std::vector<dlib::rect_detection> pyramidSearch(const GreyImage &image, double minConfidence,
                                                const SearchKernels &kernels)
{
    StagedImage one;
    one.image = &image;
    return stagedSearch({one}, minConfidence, kernels)[0].hits;
}

namespace
{

// One image of a staged search while it is searched: its pyramid, a scanner
// holding each level's features, and each filter's hits on each level.
struct ImageSearch {
    const GreyImage *image = nullptr; // the image given or made
    size_t levels = 0;                // the image's levels, known once it is made
    std::vector<GreyImage> scaled;    // levels 1 up
    std::vector<std::unique_ptr<Scanner>> scanners;
    std::vector<std::vector<dlib::rect_detection>> perFilter; // level by level, in dlib's order

    const GreyImage &level(size_t l) const { return l == 0 ? *image : scaled[l - 1]; }
};

// The detector's suppression over one image's hits: most confident first, a
// hit overlapping one kept is dropped.
std::vector<dlib::rect_detection> suppressOverlaps(const ImageSearch &search, const Detector &d)
{
    std::vector<dlib::rect_detection> all;
    for (const auto &hits : search.perFilter)
        all.insert(all.end(), hits.begin(), hits.end());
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

// Ranks of an image's tasks within its stage: the largest level's features,
// the longest single task, start as soon as the image is made; the smaller
// levels are made and measured beside it and their filters run; the largest
// level's filters come last, as its features end last.
enum TaskRank { kMake, kLargestFeatures, kShrink, kFeatures, kFilters, kLargestFilters, kRanksPerStage };

} // namespace

std::vector<StagedHits> stagedSearch(const std::vector<StagedImage> &images, double minConfidence,
                                     const SearchKernels &kernels)
{
    const Detector *found = detector();
    if (!found)
        throw std::runtime_error("face detector missing");
    const Detector &d = *found;
    const size_t filters = d.filters.size();
    const dlib::pyramid_down<6> pyr;

    std::vector<StagedHits> results(images.size());
    std::vector<ImageSearch> searches(images.size());
    int lastStage = 0;
    for (const StagedImage &staged : images)
        lastStage = std::max(lastStage, staged.stage);
    SearchGraph graph;
    for (size_t i = 0; i < images.size(); ++i) {
        const StagedImage &staged = images[i];
        ImageSearch &search = searches[i];
        StagedHits &result = results[i];
        const int stage = staged.stage, rank = stage * kRanksPerStage;
        // Tasks are made for as many levels as the image can have; those
        // past the levels it has do nothing.
        const size_t most = staged.image ? levelCount(staged.image->nr(), staged.image->nc(), d)
                                         : levelCount(staged.sideBound, staged.sideBound, d);
        search.scaled.resize(most > 1 ? most - 1 : 0);
        search.scanners.resize(most);
        search.perFilter.resize(most * filters);

        const size_t made = graph.add(rank + kMake, stage, [&search, &result, &staged, &d] {
            if (!staged.image)
                staged.make(result.made);
            search.image = staged.image ? staged.image : &result.made;
            search.levels = levelCount(search.image->nr(), search.image->nc(), d);
            result.searched = true;
        });
        std::vector<size_t> levelMade(most), featuresMade(most);
        for (size_t l = 0; l < most; ++l) {
            levelMade[l] = l == 0
                               ? made
                               : graph.add(rank + kShrink, stage,
                                           [&search, &kernels, l] {
                                               if (l < search.levels)
                                                   kernels.shrink(search.level(l - 1), search.scaled[l - 1]);
                                           },
                                           {levelMade[l - 1]});
            featuresMade[l] = graph.add(rank + (l == 0 ? kLargestFeatures : kFeatures), stage,
                                        [&search, &kernels, &d, l] {
                                            if (l >= search.levels)
                                                return;
                                            search.scanners[l] = levelScanner(d);
                                            kernels.load(*search.scanners[l], search.level(l));
                                        },
                                        {levelMade[l]});
        }
        for (size_t l = 0; l < most; ++l)
            for (size_t w = 0; w < filters; ++w)
                graph.add(
                    rank + (l == 0 ? kLargestFilters : kFilters), stage,
                    [&search, &kernels, &d, &graph, &pyr, l, w, stage, lastStage, minConfidence, filters] {
                        if (l >= search.levels)
                            return;
                        FilterHits hits;
                        kernels.filter(*search.scanners[l], d.filters[w], hits,
                                       d.thresholds[w] + minConfidence);
                        for (const auto &hit : hits) {
                            dlib::rect_detection one;
                            one.detection_confidence = hit.first - d.thresholds[w];
                            one.weight_index = w;
                            one.rect = pyr.rect_up(hit.second, static_cast<unsigned long>(l));
                            search.perFilter[l * filters + w].push_back(one);
                        }
                        // A hit here makes every later stage's answers unused.
                        if (!hits.empty())
                            for (int later = stage + 1; later <= lastStage; ++later)
                                graph.drop(later);
                    },
                    {featuresMade[l]});
    }
    graph.run(lumetta::px::defaultThreadCount());

    for (size_t i = 0; i < images.size(); ++i) {
        if (!results[i].searched || graph.dropped(images[i].stage)) {
            results[i] = StagedHits();
            continue;
        }
        results[i].hits = suppressOverlaps(searches[i], d);
    }
    return results;
}

} // namespace facekit
