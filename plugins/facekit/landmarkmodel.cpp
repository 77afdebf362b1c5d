/*
 * Holds a landmark model as one block of 32-bit words, either mapped from a packed file or packed
 * in memory from dlib's format, and runs it on grey images. The layout is checked before m_words
 * is set, and m_words then points into whichever of the two stores owns the block. Prediction
 * starts from the shape stored after the header and refines it cascade by cascade; typicalBox
 * compares a finished shape with that same starting shape. One shared instance is opened on first
 * use.
 */
#include "plugins/facekit/landmarkmodel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <dlib/image_processing/shape_predictor.h>

#include "plugins/facekit/kitfolder.h"

namespace facekit
{

namespace
{

constexpr char kDebianModel[] = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// The block mixes indices and floats in equal words, so a float is recovered by copying its bits,
// not by converting the number.
float floatOf(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// The first word of a file, or 0 when it has none.
uint32_t firstWord(int fd)
{
    uint32_t word = 0;
    return ::pread(fd, &word, sizeof word, 0) == ssize_t(sizeof word) ? word : 0;
}

} // namespace

LandmarkModel::~LandmarkModel()
{
    if (m_mapped)
        ::munmap(m_mapped, m_mappedBytes);
}

std::unique_ptr<LandmarkModel> LandmarkModel::open(const std::string &path)
{
    std::unique_ptr<LandmarkModel> model(new LandmarkModel);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    struct stat st {
    };
    const bool packed = ::fstat(fd, &st) == 0 && firstWord(fd) == ShapeModelLayout::kMagic;
    if (packed && st.st_size > 0 && st.st_size % 4 == 0) {
        void *at = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (at == MAP_FAILED)
            throw std::runtime_error(path + ": cannot be mapped");
        // Recorded before use() can throw, so that the destructor unmaps a block that turns out to
        // be unusable. The mapping outlives the closed descriptor.
        model->m_mapped = at;
        model->m_mappedBytes = size_t(st.st_size);
        model->use(static_cast<const uint32_t *>(at), size_t(st.st_size) / 4, path);
        return model;
    }
    ::close(fd);
    // m_words will point into this vector, so it must not be resized or replaced afterwards.
    model->m_packed = packDlibShapeModel(path);
    model->use(model->m_packed.data(), model->m_packed.size(), path);
    return model;
}

void LandmarkModel::use(const uint32_t *words, size_t count, const std::string &path)
{
    if (!m_layout.read(words, count))
        throw std::runtime_error(path + ": not a landmark model or cut short");
    // Shape and the arrays in typicalBox have a fixed size of 68, so another count would break
    // their indexing.
    if (m_layout.parts != 68)
        throw std::runtime_error(path + ": not a 68-point landmark model");
    m_words = words;
}

// dlib's shape_predictor::operator() step by step, on the flat block: the
// same arithmetic in the same order, so the same points.
LandmarkModel::Shape LandmarkModel::operator()(const GreyImage &image, const dlib::rectangle &box) const
{
    const ShapeModelLayout &l = m_layout;
    const uint32_t *initialWords = m_words + ShapeModelLayout::kHeaderWords;
    dlib::matrix<float, 0, 1> initial(long(l.shapeWords())), current;
    for (long i = 0; i < initial.size(); ++i)
        initial(i) = floatOf(initialWords[i]);
    current = initial;

    const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(box);
    const dlib::rectangle area = dlib::get_rect(image);
    std::vector<float> pixels(l.features);
    // Runs on through the trees of all cascades, which lie one after another; it must not be reset
    // per cascade.
    const uint32_t *tree = m_words + l.treesAt();
    for (uint32_t c = 0; c < l.cascades; ++c) {
        const uint32_t *anchors = m_words + l.cascadesAt() + c * l.cascadeWords();
        const uint32_t *deltas = anchors + l.features;
        // Only the turn and scale from the starting shape to the current one are kept. The shift
        // is left out because each offset is added to its anchor point, which has already moved.
        const dlib::matrix<float, 2, 2> turn =
            dlib::matrix_cast<float>(dlib::impl::find_tform_between_shapes(initial, current).get_m());
        // Pixels are sampled once per cascade, before its trees run, so these trees all see the
        // same values although current changes under them. A sample outside the image counts as 0.
        for (uint32_t f = 0; f < l.features; ++f) {
            const dlib::vector<float, 2> delta(floatOf(deltas[2 * f]), floatOf(deltas[2 * f + 1]));
            const dlib::point p = toImage(turn * delta + dlib::impl::location(current, anchors[f]));
            pixels[f] = area.contains(p) ? float(image[p.y()][p.x()]) : 0.0f;
        }
        for (uint32_t t = 0; t < l.trees; ++t, tree += l.treeWords()) {
            uint32_t node = 0;
            // Splits are numbered from the root, with the children of n at 2n + 1 and 2n + 2; a
            // number past the splits is a leaf. With 3 splits, no then yes goes 0, 2, 5, which is
            // leaf 2.
            while (node < l.splits()) {
                const uint32_t *split = tree + 3 * node;
                node = pixels[split[0]] - pixels[split[1]] > floatOf(split[2]) ? 2 * node + 1 : 2 * node + 2;
            }
            const uint32_t *leaf = tree + 3 * l.splits() + (node - l.splits()) * l.shapeWords();
            for (long i = 0; i < current.size(); ++i)
                current(i) += floatOf(leaf[i]);
        }
    }
    Shape shape;
    for (size_t i = 0; i < shape.size(); ++i)
        shape[i] = toImage(dlib::impl::location(current, i));
    return shape;
}

dlib::drectangle LandmarkModel::typicalBox(const Shape &shape, const dlib::rectangle &box) const
{
    // The shape in the box's unit square, against the starting shape there.
    const dlib::point_transform_affine toUnit = dlib::impl::normalizing_tform(box);
    const uint32_t *initialWords = m_words + ShapeModelLayout::kHeaderWords;
    const size_t n = shape.size(); // 68, as the model was checked to give
    double mx = 0, my = 0, qx = 0, qy = 0;
    std::array<dlib::dpoint, 68> start, seen;
    for (size_t i = 0; i < n; ++i) {
        start[i] = {floatOf(initialWords[2 * i]), floatOf(initialWords[2 * i + 1])};
        seen[i] = toUnit(dlib::dpoint(shape[i]));
        mx += start[i].x() / n;
        my += start[i].y() / n;
        qx += seen[i].x() / n;
        qy += seen[i].y() / n;
    }
    double cross = 0, square = 0;
    for (size_t i = 0; i < n; ++i) {
        const double ax = start[i].x() - mx, ay = start[i].y() - my;
        cross += ax * (seen[i].x() - qx) + ay * (seen[i].y() - qy);
        square += ax * ax + ay * ay;
    }
    // Scale only, no rotation: a tilted shape gives a smaller s. If the seen points are the start
    // enlarged 1.2 times about (0.5, 0.5), s is 1.2 and the corners become -0.1 and 1.1, a tenth
    // of the box further out on each side.
    const double s = square > 0 ? cross / square : 1.0;
    const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(box);
    const dlib::dpoint topLeft = toImage(dlib::dpoint(qx - s * mx, qy - s * my));
    const dlib::dpoint bottomRight = toImage(dlib::dpoint(qx + s * (1 - mx), qy + s * (1 - my)));
    return dlib::drectangle(topLeft, bottomRight);
}

std::string landmarkModelPath()
{
    const char *custom = std::getenv("LUMETTA_LANDMARK_MODEL");
    if (custom && *custom)
        return custom;
    const std::string packed = kitDataFolder() + "/landmarks68.bin";
    return ::access(packed.c_str(), R_OK) == 0 ? packed : std::string(kDebianModel);
}

const LandmarkModel *landmarkModel()
{
    static std::once_flag once;
    static std::unique_ptr<LandmarkModel> model;
    // The exception is caught inside the call, so a failed load counts as done: later calls return
    // null without another try or message. Were it to escape, the next caller would load again.
    std::call_once(once, [] {
        const std::string path = landmarkModelPath();
        try {
            model = LandmarkModel::open(path);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "facekit: cannot read the landmark model (%s); faces cannot be found\n",
                         e.what());
        }
    });
    return model.get();
}

} // namespace facekit
