#include "plugins/facekit/pyramidsearch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <dlib/image_processing/frontal_face_detector.h>

#include "base/rowbands.h"
#include "plugins/facekit/kitfolder.h"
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

// Flags set once, each for one item of a search (a level's image, its
// features), that tasks wait on; broken when a task failed, which ends every
// wait at once.
class Gates
{
  public:
    explicit Gates(size_t count) : m_open(count, 0) {}

    void open(size_t i)
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_open[i] = 1;
        }
        m_changed.notify_all();
    }
    // Waits until item i is made; throws when the search was broken off.
    void wait(size_t i)
    {
        std::unique_lock<std::mutex> g(m_lock);
        m_changed.wait(g, [&] { return m_open[i] || m_broken; });
        if (m_broken)
            throw std::runtime_error("search broken off");
    }
    void breakAll()
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_broken = true;
        }
        m_changed.notify_all();
    }
    bool broken()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_broken;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<char> m_open;
    bool m_broken = false;
};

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
    const Detector *found = detector();
    if (!found)
        throw std::runtime_error("face detector missing");
    const Detector &d = *found;
    const size_t levels = levelCount(image, d), filters = d.filters.size();

    // The work is one list of tasks handed out in order to every thread: the
    // features of level 0 (the largest, the longest single task) at once, the
    // level images each from the one before, the features of each level as
    // soon as its image is made, then each filter over each level, level 0's
    // last as its features are done last. A task waits only for one handed
    // out before it, so every wait ends; the search takes about as long as
    // level 0's features and one of its filters.
    std::vector<GreyImage> scaled(levels > 1 ? levels - 1 : 0);
    auto levelImage = [&](size_t level) -> const GreyImage & {
        return level == 0 ? image : scaled[level - 1];
    };
    std::vector<std::unique_ptr<Scanner>> scanners(levels);
    std::vector<std::vector<dlib::rect_detection>> perFilter(levels * filters); // dlib's order
    Gates imageMade(levels), featuresMade(levels);
    imageMade.open(0);
    const dlib::pyramid_down<6> pyr;

    auto filterTask = [&](size_t level, size_t w) {
        featuresMade.wait(level);
        FilterHits hits;
        kernels.filter(*scanners[level], d.filters[w], hits, d.thresholds[w] + minConfidence);
        for (const auto &hit : hits) {
            dlib::rect_detection one;
            one.detection_confidence = hit.first - d.thresholds[w];
            one.weight_index = w;
            one.rect = pyr.rect_up(hit.second, static_cast<unsigned long>(level));
            perFilter[level * filters + w].push_back(one);
        }
    };
    const size_t featureTasks = levels + 1, tasks = featureTasks + levels * filters;
    auto run = [&](size_t task) {
        if (task == 1) {
            for (size_t level = 1; level < levels; ++level) {
                kernels.shrink(levelImage(level - 1), scaled[level - 1]);
                imageMade.open(level);
            }
        } else if (task < featureTasks) {
            const size_t level = task == 0 ? 0 : task - 1;
            imageMade.wait(level);
            scanners[level] = levelScanner(d);
            kernels.load(*scanners[level], levelImage(level));
            featuresMade.open(level);
        } else {
            // Levels 1 up first, level 0 last.
            const size_t i = task - featureTasks, order = i / filters;
            filterTask(order + 1 < levels ? order + 1 : 0, i % filters);
        }
    };

    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    lumetta::px::runBands(std::min<int>(int(tasks), lumetta::px::defaultThreadCount()), [&](int) {
        for (size_t task = next++; task < tasks; task = next++) {
            if (imageMade.broken())
                return;
            try {
                run(task);
            } catch (...) {
                // A task that fails (out of memory) must not leave another
                // waiting for what it was to make.
                std::lock_guard<std::mutex> g(failureLock);
                if (!failure)
                    failure = std::current_exception();
                imageMade.breakAll();
                featuresMade.breakAll();
                return;
            }
        }
    });
    if (failure)
        std::rethrow_exception(failure);

    std::vector<dlib::rect_detection> all;
    for (const auto &hits : perFilter)
        all.insert(all.end(), hits.begin(), hits.end());
    // The detector's suppression: most confident first, a hit overlapping one kept is dropped.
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
