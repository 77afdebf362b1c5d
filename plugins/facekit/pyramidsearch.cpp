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
    SearchWindow window;
    unsigned long minWidth = 0, minHeight = 0, maxLevels = 0;

    Detector()
    {
        const Scanner &scanner = decoded.get_scanner();
        for (unsigned long i = 0; i < decoded.num_detectors(); ++i) {
            filters.push_back(scanner.build_fhog_filterbank(decoded.get_w(i)));
            thresholds.push_back(decoded.get_w(i)(scanner.get_num_dimensions()));
        }
        window = SearchWindow(scanner);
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
    return stagedSearch({one}, minConfidence, minConfidence, kernels)[0].hits;
}

namespace
{

// One image of a staged search while it is searched: its pyramid, each
// level's features and each filter's hits on each level.
struct ImageSearch {
    const GreyImage *image = nullptr; // level 0: the image given or made
    GreyImage enlarged;               // the source enlarged, where it is then turned
    size_t levels = 0;                // the image's levels, known once it is made
    std::vector<GreyImage> scaled;    // levels 1 up
    std::vector<LevelFeatures> features;
    std::vector<std::vector<dlib::rect_detection>> perFilter; // level by level, in dlib's order
    std::mutex sureLock;                                      // guards sure and settled
    std::vector<dlib::rectangle> sure;                        // the sure hits' boxes found so far
    bool settled = false;

    const GreyImage &level(size_t l) const { return l == 0 ? *image : scaled[l - 1]; }

    // Counts a sure hit; true when it settles the photo's way up: large, or
    // beside another sure hit that is not the same face.
    bool settles(const dlib::rectangle &box, long settlingSide)
    {
        std::lock_guard<std::mutex> hold(sureLock);
        const long side = std::max(long(box.width()), long(box.height()));
        const dlib::dpoint centre = dlib::center(box);
        const bool another = std::any_of(sure.begin(), sure.end(), [&](const dlib::rectangle &s) {
            const long larger = std::max({side, long(s.width()), long(s.height())});
            return (dlib::center(s) - centre).length() >= 0.5 * double(larger);
        });
        sure.push_back(box);
        settled = settled || side >= settlingSide || another;
        return settled;
    }
};

// The detector's suppression over one image's hits: most confident first, a
// hit overlapping one kept is dropped.
std::vector<LevelHit> suppressOverlaps(const ImageSearch &search, const Detector &d)
{
    std::vector<LevelHit> all;
    const size_t filters = d.filters.size();
    for (size_t i = 0; i < search.perFilter.size(); ++i)
        for (const dlib::rect_detection &hit : search.perFilter[i])
            all.push_back({hit, i / filters});
    std::stable_sort(all.begin(), all.end(), [](const LevelHit &a, const LevelHit &b) {
        return a.window.detection_confidence > b.window.detection_confidence;
    });
    const dlib::test_box_overlap overlaps = d.decoded.get_overlap_tester();
    std::vector<LevelHit> kept;
    for (const LevelHit &hit : all)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const LevelHit &k) { return overlaps(k.window.rect, hit.window.rect); }))
            kept.push_back(hit);
    return kept;
}

// Ranks of an image's tasks within its stage: making the image and the
// largest level's features, the longest stretch, first; the smaller levels
// are made and measured beside it and their filters run; the largest level's
// filters come last, as its features end last.
enum TaskRank { kMake, kLargestFeatures, kShrink, kFeatures, kFilters, kLargestFilters, kRanksPerStage };

// Bands of rows a step over an image of this many rows is split into: one
// for a small image, a few for a large one (a feature band also measures a
// few cells round it).
int resizeBands(long rows)
{
    return int(std::clamp<long>(rows / 96, 1, 8));
}
int featureBands(long featureRows)
{
    return int(std::clamp<long>(featureRows / 24, 1, 4));
}
long bandStart(long rows, int bands, int b)
{
    return rows * b / bands;
}

// Adds one image's tasks to the graph.
class ImageTasks
{
  public:
    ImageTasks(SearchGraph &graph, const Detector &d, const SearchKernels &kernels, const StagedImage &staged,
               ImageSearch &search, StagedHits &result)
        : m_graph(graph), m_d(d), m_kernels(kernels), m_staged(staged), m_search(search), m_result(result),
          m_rank(staged.stage * kRanksPerStage)
    {
    }

    // The tasks that make the image and search it; a sure hit of any of its
    // filters drops the stages after the image's, up to lastStage.
    void add(int lastStage, double minConfidence, double sureConfidence)
    {
        // Where the image's size is known now, every level's is, and large
        // levels are made and measured in bands; a turned image's size is
        // known once it is turned: its tasks are made for as many levels as
        // it can have, and those past the levels it has do nothing.
        const bool known = m_staged.image || !m_staged.turn;
        std::vector<std::pair<long, long>> sizes; // each level's rows and columns, where known
        if (known) {
            long rows = m_staged.image ? m_staged.image->nr() : m_staged.rows;
            long cols = m_staged.image ? m_staged.image->nc() : m_staged.cols;
            const size_t levels = std::min<size_t>(levelCount(rows, cols, m_d), m_staged.levels);
            sizes.emplace_back(rows, cols);
            for (size_t l = 1; l < levels; ++l) {
                shrunkSize(rows, cols, &rows, &cols);
                sizes.emplace_back(rows, cols);
            }
        }
        const size_t most = known ? sizes.size()
                                  : std::min<size_t>(levelCount(m_staged.sideBound, m_staged.sideBound, m_d),
                                                     m_staged.levels);
        const size_t filters = m_d.filters.size();
        m_search.scaled.resize(most > 1 ? most - 1 : 0);
        m_search.features.resize(most);
        m_search.perFilter.resize(most * filters);

        // Each level's pixels and features are sized when it is made and let
        // go as soon as no task reads them any more, so the levels and images
        // searched later take memory already in use rather than fresh pages,
        // which cost the search more than its arithmetic on a virtual machine.
        size_t levelMade = makeImage();
        std::vector<size_t> measuredBefore; // the level before's features, where it is measured
        for (size_t l = 0; l < most; ++l) {
            if (l > 0) {
                levelMade = shrink(l, levelMade, known ? &sizes[l] : nullptr);
                if (l > 1) {
                    measuredBefore.push_back(levelMade);
                    release(kShrink, measuredBefore, [this, l] { m_search.scaled[l - 2].clear(); });
                }
            }
            measuredBefore.clear();
            if (l < m_staged.firstLevel)
                continue; // made only for the levels below it
            const size_t measured = measure(l, levelMade, known ? &sizes[l] : nullptr);
            measuredBefore.push_back(measured);
            std::vector<size_t> filtered;
            for (size_t w = 0; w < filters; ++w)
                filtered.push_back(filterTask(l, w, measured, lastStage, minConfidence, sureConfidence));
            release(l == 0 ? kLargestFilters : kFilters, filtered,
                    [this, l] { m_search.features[l].clear(); });
        }
        if (most > 1)
            release(kFeatures, measuredBefore, [this, most] { m_search.scaled[most - 2].clear(); });
    }

  private:
    // The image as searched: given, or enlarged in bands (and turned).
    size_t makeImage()
    {
        std::vector<size_t> parts;
        const GreyImage *source = m_staged.source;
        const bool asIs = source && source->nr() == m_staged.rows && source->nc() == m_staged.cols;
        if (source && !asIs) {
            GreyImage &enlarged = m_staged.turn ? m_search.enlarged : m_result.made;
            enlarged.set_size(m_staged.rows, m_staged.cols);
            const int bands = resizeBands(m_staged.rows);
            for (int b = 0; b < bands; ++b)
                parts.push_back(m_graph.add(m_rank + kMake, m_staged.stage, [this, &enlarged, bands, b] {
                    m_kernels.resizeRows(*m_staged.source, enlarged, bandStart(enlarged.nr(), bands, b),
                                         bandStart(enlarged.nr(), bands, b + 1));
                }));
        }
        return m_graph.add(
            m_rank + kMake, m_staged.stage,
            [this, asIs] {
                // Enlarged by one, the source would be copied as it is.
                const GreyImage &enlarged = asIs ? *m_staged.source : m_search.enlarged;
                if (m_staged.turn)
                    m_staged.turn(enlarged, m_result.made);
                else if (asIs)
                    dlib::assign_image(m_result.made, *m_staged.source);
                m_search.enlarged.clear();
                m_search.image = m_staged.image ? m_staged.image : &m_result.made;
                m_search.levels = std::min<size_t>(
                    levelCount(m_search.image->nr(), m_search.image->nc(), m_d), m_staged.levels);
                m_result.searched = true;
            },
            parts);
    }

    // Level l made from the one before, in bands where its size is known.
    size_t shrink(size_t l, size_t before, const std::pair<long, long> *size)
    {
        GreyImage &to = m_search.scaled[l - 1];
        if (!size)
            return m_graph.add(m_rank + kShrink, m_staged.stage,
                               [this, &to, l] {
                                   if (l >= m_search.levels)
                                       return;
                                   long rows = 0, cols = 0;
                                   shrunkSize(m_search.level(l - 1).nr(), m_search.level(l - 1).nc(), &rows,
                                              &cols);
                                   to.set_size(rows, cols);
                                   m_kernels.resizeRows(m_search.level(l - 1), to, 0, rows);
                               },
                               {before});
        const long rows = size->first, cols = size->second;
        const size_t sized = m_graph.add(m_rank + kShrink, m_staged.stage,
                                         [&to, rows, cols] { to.set_size(rows, cols); }, {before});
        std::vector<size_t> parts;
        const int bands = resizeBands(rows);
        for (int b = 0; b < bands; ++b)
            parts.push_back(m_graph.add(m_rank + kShrink, m_staged.stage,
                                        [this, &to, l, rows, bands, b] {
                                            m_kernels.resizeRows(m_search.level(l - 1), to,
                                                                 bandStart(rows, bands, b),
                                                                 bandStart(rows, bands, b + 1));
                                        },
                                        {sized}));
        return bands == 1 ? parts[0]
                          : m_graph.add(
                                m_rank + kShrink, m_staged.stage, [] {}, parts);
    }

    // Level l's features, in bands where its size is known.
    size_t measure(size_t l, size_t made, const std::pair<long, long> *size)
    {
        const int rank = m_rank + (l == 0 ? kLargestFeatures : kFeatures);
        const long rows = size ? m_d.window.featureRows(size->first) : 0;
        const int bands = size ? featureBands(rows) : 1;
        LevelFeatures &features = m_search.features[l];
        features.resize(1);
        if (bands == 1)
            return m_graph.add(rank, m_staged.stage,
                               [this, &features, l] {
                                   if (l < m_search.levels)
                                       m_kernels.featureRows(m_search.level(l), m_d.window, 0,
                                                             m_d.window.featureRows(m_search.level(l).nr()),
                                                             features[0]);
                               },
                               {made});
        const size_t shaped =
            m_graph.add(rank, m_staged.stage,
                        [this, &features, pixelRows = size->first, pixelCols = size->second] {
                            m_d.window.shapePlanes(pixelRows, pixelCols, features[0]);
                        },
                        {made});
        std::vector<size_t> parts;
        for (int b = 0; b < bands; ++b)
            parts.push_back(m_graph.add(rank, m_staged.stage,
                                        [this, &features, l, rows, bands, b] {
                                            m_kernels.featureRows(m_search.level(l), m_d.window,
                                                                  bandStart(rows, bands, b),
                                                                  bandStart(rows, bands, b + 1), features[0]);
                                        },
                                        {shaped}));
        return m_graph.add(
            rank, m_staged.stage, [] {}, parts);
    }

    // A task that lets go of memory once the tasks that read it have run.
    void release(TaskRank rank, const std::vector<size_t> &readers, std::function<void()> work)
    {
        m_graph.add(m_rank + rank, m_staged.stage, std::move(work), readers);
    }

    size_t filterTask(size_t l, size_t w, size_t measured, int lastStage, double minConfidence,
                      double sureConfidence)
    {
        const int stage = m_staged.stage;
        return m_graph.add(m_rank + (l == 0 ? kLargestFilters : kFilters), stage,
                           [this, l, w, stage, lastStage, minConfidence, sureConfidence] {
                               if (l >= m_search.levels)
                                   return;
                               const size_t filters = m_d.filters.size();
                               FilterHits hits;
                               double least = l < m_staged.firstLevel + m_staged.nearLevels
                                                  ? std::min(minConfidence, m_staged.nearConfidence)
                                                  : minConfidence;
                               if (l == m_staged.firstLevel)
                                   least = std::min(least, m_staged.largestNearConfidence);
                               m_kernels.filter(m_search.features[l], m_d.window, m_d.filters[w], hits,
                                                m_d.thresholds[w] + least);
                               const dlib::pyramid_down<6> pyr;
                               bool settled = false;
                               for (const auto &hit : hits) {
                                   dlib::rect_detection one;
                                   one.detection_confidence = hit.first - m_d.thresholds[w];
                                   one.weight_index = w;
                                   one.rect = pyr.rect_up(hit.second, static_cast<unsigned long>(l));
                                   m_search.perFilter[l * filters + w].push_back(one);
                                   if (one.detection_confidence >= sureConfidence)
                                       settled = m_search.settles(one.rect, m_staged.settlingSide) || settled;
                               }
                               // A settling hit here makes every later stage's answers unused.
                               if (settled)
                                   for (int later = stage + 1; later <= lastStage; ++later)
                                       m_graph.drop(later);
                           },
                           {measured});
    }

    SearchGraph &m_graph;
    const Detector &m_d;
    const SearchKernels &m_kernels;
    const StagedImage &m_staged;
    ImageSearch &m_search;
    StagedHits &m_result;
    const int m_rank;
};

} // namespace

std::vector<StagedHits> stagedSearch(const std::vector<StagedImage> &images, double minConfidence,
                                     double sureConfidence, const SearchKernels &kernels)
{
    const Detector *found = detector();
    if (!found)
        throw std::runtime_error("face detector missing");
    const Detector &d = *found;

    std::vector<StagedHits> results(images.size());
    std::vector<ImageSearch> searches(images.size());
    int lastStage = 0;
    for (const StagedImage &staged : images)
        lastStage = std::max(lastStage, staged.stage);
    SearchGraph graph;
    std::vector<ImageTasks> tasks;
    tasks.reserve(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        tasks.emplace_back(graph, d, kernels, images[i], searches[i], results[i]);
        tasks.back().add(lastStage, minConfidence, sureConfidence);
    }
    graph.run(lumetta::px::defaultThreadCount());

    for (size_t i = 0; i < images.size(); ++i) {
        if (!results[i].searched || graph.dropped(images[i].stage)) {
            results[i] = StagedHits();
            continue;
        }
        // Near misses score below every hit, so they suppress none of them.
        for (const LevelHit &hit : suppressOverlaps(searches[i], d))
            if (hit.window.detection_confidence >= minConfidence)
                results[i].hits.push_back(hit.window);
            else
                results[i].near.push_back(hit);
        results[i].settled = searches[i].settled;
    }
    return results;
}

} // namespace facekit
