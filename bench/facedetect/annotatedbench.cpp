/*
 * Measures face detection and analysis against photos whose faces are marked, and prints the
 * figures. One engine serves two passes: the marked and faceless photos as stored, then the marked
 * ones put on larger canvases or turned. A photo's faces are detected and analysed into a Found;
 * those of marked photos are then matched by box overlap and added to a Tally, which holds sums
 * until the means are taken at printing. A Found returns its records through the engine, so every
 * Found must be gone before the engine is destroyed; the printing after that reads the tallies
 * alone.
 */
#include "annotatedbench.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <utility>
#include <vector>

#include "base/facesearchcopy.h"
#include "faceengine/core/sfbengineops.h"
#include "plugins/facekit/landmarkslots.h"
#include "tests/faceengine/annotatedfaces.h"
#include "tests/faceengine/ownedimage.h"

namespace
{

// Sums and counts rather than means, so that photos can be added one after another; the division,
// with its guard against zero, waits until the figures are printed.
struct Tally {
    int photos = 0, marked = 0, found = 0, falseHits = 0, facelessPhotos = 0, facelessHits = 0;
    double iouSum = 0;
    // The detector's margins over its threshold of the faces matched: how
    // close the faces found came to being missed, which the counts hide.
    double marginSum = 0, leastMargin = 0;
    // The faces whose landmarks were compared, which can be fewer than those found. It divides the
    // four error sums below.
    int shapes = 0;
    double shapeError = 0, mouthError = 0, innerLipError = 0, eyeError = 0;
    int classes[5] = {}; // by class code 0, 1 man, 2 woman, 4 child (3 unused)
    // The detection times get one entry for each repeat, the analysis times one for each photo
    // where a face was found.
    std::vector<double> detectMs, detectCpuMs, analyseMs;
};

// Processor time of every thread: the detection's cost however busy the machine is.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QRectF boxOf(const SFBFaceRecord &f)
{
    return QRectF(f.x, f.y, f.width, f.height);
}

// Both ends count: 36 to 41 averages six points. The list must reach past last, and last must not
// be below first.
QPointF meanOf(const std::vector<QPointF> &p, int first, int last)
{
    QPointF sum;
    for (int i = first; i <= last; ++i)
        sum += p[size_t(i)];
    return sum / (last - first + 1);
}

// Mean distance of the kit's slots from the marked model points, over the eye distance.
void addShapeError(const SFBFaceRecord &f, const AnnotatedFace &truth, Tally &t)
{
    // Made-over photos have had their marked points cleared, so their faces stop here and add
    // nothing to the landmark figures.
    if (!f.analysis || truth.parts.empty())
        return;
    // The distance between the middles of the two eyes is the unit of every error here, so large
    // and small faces compare: 3 pixels off with the eyes 60 apart is 0.05.
    const double eyes = QLineF(meanOf(truth.parts, 36, 41), meanOf(truth.parts, 42, 47)).length();
    // Marked eyes that fall on one point give no unit to divide by.
    if (eyes <= 0)
        return;
    double all = 0, mouth = 0, eye = 0;
    int allCount = 0, mouthCount = 0, eyeCount = 0;
    for (int slot = 0; slot < 60; ++slot) { // 60 and 61 repeat the chin and the nose tip
        // The kit orders its points differently from the marked ones; the table gives, for each
        // slot, the index of the marked point it stands for.
        const QPointF want = truth.parts[facekit::kSlotSource[size_t(slot)]];
        const double off = QLineF(QPointF(f.analysis[slot].x, f.analysis[slot].y), want).length() / eyes;
        all += off;
        ++allCount;
        if (slot >= 32 && slot <= 43) {
            mouth += off;
            ++mouthCount;
        }
        // The eyes' contours (slots 12..23), which eye make-up follows.
        if (slot >= 12 && slot <= 23) {
            eye += off;
            ++eyeCount;
        }
    }
    // The inner lips (slots 62..67), where lipstick stops at an open mouth.
    double inner = 0;
    // Six slots, each divided by 6 as it is added, so the sum is already the mean and needs no
    // counter.
    for (int slot = 62; slot < 68; ++slot)
        inner += QLineF(QPointF(f.analysis[slot].x, f.analysis[slot].y),
                        truth.parts[facekit::kSlotSource[size_t(slot)]])
                     .length() /
                 eyes / 6;
    t.innerLipError += inner;
    if (std::getenv("LUMETTA_BENCH_VERBOSE"))
        std::printf(
            "    face at %d %d width %d angle %d eyes %d,%d %d,%d mouth %d,%d: landmark error %.3f (mouth "
            "%.3f)\n",
            f.x, f.y, f.width, f.angle, f.leftEyeX, f.leftEyeY, f.rightEyeX, f.rightEyeY, f.mouthX, f.mouthY,
            all / allCount, mouth / mouthCount);
    // Each face adds its own mean, so every face weighs the same. The counters cannot be zero: the
    // loop's fixed ranges give 60 slots, 12 of them the mouth's and 12 the eyes'.
    t.shapeError += all / allCount;
    t.mouthError += mouth / mouthCount;
    t.eyeError += eye / eyeCount;
    ++t.shapes;
}

// Owns the records of a detection and gives them back to the engine that made them, which must
// still exist then. Pass it by reference: a copy would free the same records a second time.
struct Found {
    SFBEngine *engine = nullptr;
    SFBFaceRecord *faces = nullptr;
    int32_t count = 0;
    ~Found()
    {
        if (faces)
            SFB_FreeFaces(engine, faces, count);
    }
};

// Detects (timed, repeats times) and analyses the faces of one photo.
void detectIn(SFBEngine *engine, const QImage &photo, int repeats, OwnedImage &image, Found &out, Tally &t)
{
    OwnedImage::fromPhoto(photo, image);
    out.engine = engine;
    for (int r = 0; r < repeats; ++r) {
        // The records of the repeat before are freed first, so only the last repeat's remain for
        // the analysis and the scoring.
        if (out.faces)
            SFB_FreeFaces(engine, out.faces, out.count);
        // Cleared before the call, whose result is not checked: if it writes nothing, the photo
        // counts as one with no face found.
        out.faces = nullptr;
        out.count = 0;
        // Started after the freeing above, so that giving back old records is not timed as
        // detection.
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = processCpuMs();
        engine->ops->detectFaces(engine, &image.image, &out.faces, &out.count);
        t.detectMs.push_back(clock.nsecsElapsed() / 1e6);
        t.detectCpuMs.push_back(processCpuMs() - cpuStart);
    }
    // Analysed once whatever the repeats. Photos where nothing was found add no time, which keeps
    // the printed mean one over photos with faces.
    if (out.count > 0) {
        QElapsedTimer clock;
        clock.start();
        engine->ops->analyseFaces(engine, &image.image, out.faces, out.count);
        t.analyseMs.push_back(clock.nsecsElapsed() / 1e6);
    }
}

// False means the photo could not be read. The callers then leave it out of every count, so its
// marked faces do not lower the recall.
bool detect(SFBEngine *engine, const QString &path, int repeats, OwnedImage &image, Found &out, Tally &t)
{
    const QImage photo(path);
    if (photo.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    detectIn(engine, photo, repeats, image, out, t);
    return true;
}

// A marked photo made over, its marked boxes moved with it (their points dropped).
struct Remade {
    QImage photo;
    AnnotatedPhoto marked;
};

// The photo on a canvas of its mean colour whose long side is `faces` times
// its median marked face: a group photo's small faces; moved `shift` pixels
// right and down from the middle, so the search copy's steps fall elsewhere
// on the faces.
Remade withSmallFaces(const QImage &photo, const AnnotatedPhoto &marked, int faces, int shift)
{
    std::vector<int> widths;
    for (const AnnotatedFace &f : marked.faces)
        widths.push_back(f.box.width());
    // Sorted for the median, which is the upper of the two middle widths when their number is
    // even. There must be at least one marked face, which the caller checks; ignored faces count
    // here too.
    std::sort(widths.begin(), widths.end());
    const int longer = std::max(photo.width(), photo.height());
    // Never smaller than the photo. A 600 x 400 photo with a median face of 60 and faces = 20 gets
    // a side of 1200, so k is 2 and the canvas 1200 x 800. With a median face of 20 the side stays
    // 600 and the canvas is the photo's own size.
    const int side = std::max(longer, faces * widths[widths.size() / 2]);
    const double k = double(side) / longer;
    const QSize size(int(std::lround(photo.width() * k)), int(std::lround(photo.height() * k)));
    // The middle plus the shift, held back so that the photo does not run over the right or bottom
    // edge. In the 1200 x 800 example a shift of 1 puts it at 301, 201; on a canvas of the photo's
    // own size it stays at 0, 0 whatever the shift.
    const QPoint at(std::min(size.width() - photo.width(), (size.width() - photo.width()) / 2 + shift),
                    std::min(size.height() - photo.height(), (size.height() - photo.height()) / 2 + shift));
    Remade out{QImage(size, QImage::Format_RGB888), marked};
    // Scaling smoothly down to a single pixel averages the photo, which gives the canvas its
    // colour.
    const QImage one = photo.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.photo.fill(one.pixelColor(0, 0));
    QPainter(&out.photo).drawImage(at, photo);
    for (AnnotatedFace &f : out.marked.faces) {
        f.box.translate(at);
        f.parts.clear();
    }
    return out;
}

// The photo stored turned clockwise by some degrees, its marked boxes turned with it.
Remade turnedBy(const QImage &photo, const AnnotatedPhoto &marked, int degrees)
{
    // A plain quarter turn of a 600 x 400 photo would put its pixels at negative x, and
    // transformed() moves the result back to start at 0. The true matrix includes that move, so
    // the boxes mapped with it land on the turned faces.
    const QTransform turn = QImage::trueMatrix(QTransform().rotate(degrees), photo.width(), photo.height());
    Remade out{photo.transformed(turn), marked};
    for (AnnotatedFace &f : out.marked.faces) {
        f.box = turn.mapRect(QRectF(f.box)).toRect();
        f.parts.clear();
    }
    return out;
}

// Tuning (0) or held out (1), by a hash of the file name: the made-over
// photos' figures are given for each half.
int halfOf(const QString &fileName)
{
    // The lowest bit of the hash's first byte. It depends on the name alone, so a photo stays in
    // the same half in every run, and its made-over copies go with it.
    return QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Md5).at(0) & 1;
}

// The side of a marked face in the copy the faces are searched on: whether a
// face missed was below the detector's window there.
double copySide(const QSize &photo, const QRect &box)
{
    // A photo no longer than the search side keeps its face's width; a longer one has it reduced
    // in proportion to the long side.
    const int longer = std::max(photo.width(), photo.height());
    return longer > int(lumetta::px::kFaceSearchSide)
               ? box.width() * double(lumetta::px::kFaceSearchSide) / longer
               : box.width();
}

// Each marked face takes the found face that overlaps it most, once; with
// LUMETTA_BENCH_VERBOSE set and sayMissed, the faces missed are named.
void score(SFBEngine *engine, const AnnotatedPhoto &marked, const QSize &photo, const Found &found, Tally &t,
           bool sayMissed = true)
{
    // One mark for each found face, so that none is matched twice. The max keeps a negative count
    // from becoming a huge size.
    std::vector<bool> taken(size_t(std::max(found.count, 0)), false);
    for (const AnnotatedFace &truth : marked.faces) {
        // A face marked to be ignored is not expected to be found, so it does not count towards
        // the recall; it matters only to the false hits below.
        if (truth.ignore)
            continue;
        ++t.marked;
        int best = -1;
        // The overlap a match must exceed; exactly 0.3 is a miss. Of two equal overlaps the
        // earlier record wins. Marked faces choose in the order of the list, and a second record
        // on the same face is left over for the false hits.
        double bestIou = 0.3;
        for (int i = 0; i < found.count; ++i) {
            const double iou = overlapOf(boxOf(found.faces[i]), QRectF(truth.box));
            if (!taken[size_t(i)] && iou > bestIou) {
                best = i;
                bestIou = iou;
            }
        }
        if (best < 0) {
            if (sayMissed && std::getenv("LUMETTA_BENCH_VERBOSE"))
                std::printf("    missed face at %d %d width %d (%.1f pixels of the search's copy)\n",
                            truth.box.x(), truth.box.y(), truth.box.width(), copySide(photo, truth.box));
            continue;
        }
        taken[size_t(best)] = true;
        // The record keeps the margin in hundredths: a score of 37 is 0.37.
        const double margin = found.faces[best].score / 100.0;
        // The first match sets the least margin outright, since the 0 it starts from would
        // otherwise stay the smallest. This has to come before found is raised.
        t.leastMargin = t.found == 0 ? margin : std::min(t.leastMargin, margin);
        t.marginSum += margin;
        ++t.found;
        t.iouSum += bestIou;
        addShapeError(found.faces[best], truth, t);
        const int code = engine->ops->getFaceClassValue(engine, &found.faces[best]);
        // A code outside 0 to 4 is counted in slot 3, which the printed line leaves out, so the
        // four printed classes can add up to less than the faces found.
        ++t.classes[code >= 0 && code <= 4 ? code : 3];
        if (std::getenv("LUMETTA_BENCH_VERBOSE"))
            std::printf("    face at %d %d width %d: class %d, margin %.2f\n", found.faces[best].x,
                        found.faces[best].y, found.faces[best].width, code, margin);
    }
    for (int i = 0; i < found.count; ++i)
        if (!taken[size_t(i)]) {
            // A leftover record lying over an ignored face is neither a match nor a false hit.
            const bool ignored =
                std::any_of(marked.faces.begin(), marked.faces.end(), [&](const AnnotatedFace &f) {
                    return f.ignore && overlapOf(boxOf(found.faces[i]), QRectF(f.box)) > 0.3;
                });
            t.falseHits += !ignored;
        }
}

double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    // No values give 0 rather than a division by zero.
    return v.empty() ? 0 : sum / double(v.size());
}

} // namespace

int runAnnotatedBench(const AnnotatedBenchInput &input)
{
    SFBEngine *engine = nullptr;
    if (SFB_Create(&engine) != SFB_OK)
        return 1;
    // t gathers the whole first pass; upright takes the same scores again, split into the tuning
    // and held-out halves.
    Tally t, upright[2];
    for (const QString &file : input.annotationFiles) {
        const std::vector<AnnotatedPhoto> photos = readAnnotatedPhotos(file);
        if (photos.empty()) {
            std::fprintf(stderr, "no annotated photos in %s\n", qPrintable(file));
            SFB_Destroy(engine);
            return 1;
        }
        const QString folder = QFileInfo(file).absolutePath() + '/';
        for (const AnnotatedPhoto &marked : photos) {
            OwnedImage image;
            Found found;
            if (!detect(engine, folder + marked.file, input.repeats, image, found, t))
                continue;
            ++t.photos;
            // The tally runs on over all photos, so this photo's matches are the difference from
            // here.
            const int before = t.found;
            const QSize size(image.image.width, image.image.height);
            score(engine, marked, size, found, t);
            // Scored again for its half, without naming the missed faces a second time. The
            // detection times go to t alone, so upright has none.
            score(engine, marked, size, found, upright[halfOf(QFileInfo(marked.file).fileName())], false);
            std::printf("  %-28s %2d marked, %2d matched, %2d found, %6.1f ms (processor %6.1f ms)\n",
                        qPrintable(marked.file), int(marked.faces.size()), t.found - before, int(found.count),
                        t.detectMs.back(), t.detectCpuMs.back());
        }
    }
    for (const QString &path : input.facelessPhotos) {
        OwnedImage image;
        Found found;
        if (!detect(engine, path, input.repeats, image, found, t))
            continue;
        ++t.facelessPhotos;
        // Nobody is in these photos, so each record is a false hit and needs no matching.
        t.facelessHits += found.count;
        std::printf("  %-28s no face,     %2d found, %6.1f ms (processor %6.1f ms)\n",
                    qPrintable(QFileInfo(path).fileName()), int(found.count), t.detectMs.back(),
                    t.detectCpuMs.back());
    }
    // The same photos made over: faces of a twentieth of the long side, and
    // of a twenty-fourth, a twenty-eighth and a thirty-second, below the
    // detector's window in the search's copy (where the tuning half misses
    // faces too), and stored turned by each quarter; each half of the photos
    // on its own.
    const int shares[] = {20, 24, 28, 32};
    const int turns[] = {90, 180, 270};
    // By share or turn first, then by half.
    Tally small[std::size(shares)][2], turned[3][2];
    for (const QString &file : input.annotationFiles) {
        const QString folder = QFileInfo(file).absolutePath() + '/';
        for (const AnnotatedPhoto &marked : readAnnotatedPhotos(file)) {
            const QImage photo(folder + marked.file);
            // An unreadable photo was already reported in the first pass, and withSmallFaces needs
            // a marked face for its median.
            if (photo.isNull() || marked.faces.empty())
                continue;
            const int half = halfOf(QFileInfo(marked.file).fileName());
            // All copies of a photo are made before the first is searched: with two shifts that is
            // 4 x 2 canvases and 3 turns, 11 images held at once. Each goes with the tally it adds
            // to.
            std::vector<std::pair<Remade, Tally *>> made;
            for (size_t i = 0; i < std::size(shares); ++i)
                for (int shift = 0; shift < input.shifts; ++shift)
                    made.emplace_back(withSmallFaces(photo, marked, shares[i], shift), &small[i][half]);
            for (int i = 0; i < 3; ++i)
                made.emplace_back(turnedBy(photo, marked, turns[i]), &turned[i][half]);
            for (auto &[remade, tally] : made) {
                OwnedImage image;
                Found found;
                // Searched once each, whatever the repeats asked for.
                detectIn(engine, remade.photo, 1, image, found, *tally);
                const int before = tally->found;
                score(engine, remade.marked, remade.photo.size(), found, *tally);
                if (std::getenv("LUMETTA_BENCH_VERBOSE"))
                    std::printf("  %s made over, %d x %d: %d of %d matched, %d found\n",
                                qPrintable(marked.file), remade.photo.width(), remade.photo.height(),
                                tally->found - before, int(remade.marked.faces.size()), int(found.count));
            }
        }
    }
    // Every Found above has left its scope and freed its records, so the engine can go.
    SFB_Destroy(engine);

    // Every repeat on the marked and the faceless photos counts here, not one figure per photo.
    // The copy is sorted for the median and the maximum.
    std::vector<double> sorted = t.detectMs;
    std::sort(sorted.begin(), sorted.end());
    // With no face found the IoU sum is 0, and dividing by 1 prints 0.
    const double found = t.found ? t.found : 1;
    std::printf("%d marked photos, %d marked faces; %d photos without faces\n", t.photos, t.marked,
                t.facelessPhotos);
    std::printf("  recall at IoU > 0.3: %d of %d = %.1f %%   target >= 85 %%\n", t.found, t.marked,
                t.marked ? 100.0 * t.found / t.marked : 0.0);
    std::printf("  false positives: %d on the marked photos, %d on the photos without faces   target 0\n",
                t.falseHits, t.facelessHits);
    std::printf("  mean IoU of the faces found: %.3f   target >= 0.7\n", t.iouSum / found);
    std::printf(
        "  mean landmark error over the eye distance: %.3f (mouth %.3f, inner lips %.3f, eyes %.3f) on %d "
        "faces   "
        "target <= 0.05\n",
        t.shapes ? t.shapeError / t.shapes : 0.0, t.shapes ? t.mouthError / t.shapes : 0.0,
        t.shapes ? t.innerLipError / t.shapes : 0.0, t.shapes ? t.eyeError / t.shapes : 0.0, t.shapes);
    std::printf("  classes of the faces found: %d man, %d woman, %d child, %d none\n", t.classes[1],
                t.classes[2], t.classes[4], t.classes[0]);
    std::printf("  detection per photo (wall, all cores): mean %.1f ms, median %.1f ms, max %.1f ms   "
                "target <= 200 ms\n",
                mean(t.detectMs), sorted.empty() ? 0.0 : sorted[sorted.size() / 2],
                sorted.empty() ? 0.0 : sorted.back());
    std::printf("  detection per photo, processor time of all threads: mean %.1f ms\n", mean(t.detectCpuMs));
    std::printf("  analysis (landmarks, class) per photo with faces: mean %.1f ms\n", mean(t.analyseMs));
    const auto byHalf = [](const char *what, const Tally *h) {
        std::vector<double> wall = h[0].detectMs, cpu = h[0].detectCpuMs;
        wall.insert(wall.end(), h[1].detectMs.begin(), h[1].detectMs.end());
        cpu.insert(cpu.end(), h[1].detectCpuMs.begin(), h[1].detectCpuMs.end());
        std::printf("%s: tuning half %d of %d, held-out half %d of %d found, %d false positives", what,
                    h[0].found, h[0].marked, h[1].found, h[1].marked, h[0].falseHits + h[1].falseHits);
        // The photos as they are bring no times in their half tallies, so their line ends before
        // this part.
        if (!wall.empty())
            std::printf(", detection mean %.1f ms (processor %.1f ms)", mean(wall), mean(cpu));
        std::printf("\n");
        std::printf(
            "  margin over the threshold of the faces found: tuning mean %.2f, least %.2f; held out mean "
            "%.2f, least %.2f\n",
            h[0].found ? h[0].marginSum / h[0].found : 0.0, h[0].leastMargin,
            h[1].found ? h[1].marginSum / h[1].found : 0.0, h[1].leastMargin);
    };
    byHalf("the marked photos as they are", upright);
    for (size_t i = 0; i < std::size(shares); ++i)
        byHalf(qPrintable(QStringLiteral("the marked photos on a canvas whose long side is %1 faces wide")
                              .arg(shares[i])),
               small[i]);
    for (int i = 0; i < 3; ++i)
        byHalf(qPrintable(QStringLiteral("the marked photos stored turned by %1 degrees").arg(turns[i])),
               turned[i]);
    // Missed targets and unreadable photos do not change the exit code; only a failed engine or an
    // annotation file without photos does.
    return 0;
}
