// bench_redeye: where automatic red-eye changes real photos, through the
// platform's own path (the engine's faces and eye boxes, the red-eye library's
// detection on the preview and its correction of the full photo).
//   bench_redeye [--crops FOLDER] [--paint R,G,B|flash] PHOTO|FOLDER ...
// For each photo it prints the faces the application found, the eyes (of the
// faces marked by hand or found by the kit in the photo at its own size, or
// on a photo with neither the eye openings placed by hand in placedeyes.cpp,
// its line marked "placed") and which of them are red, and the pixels red-eye changed: inside pupil zones,
// inside eye openings outside them, outside eye openings, and on eyes that are
// not red. Targets: 0 outside openings and 0 on eyes not red, on every photo;
// every red pupil's red gone. Photos are split into two halves by a hash of
// their file name: tuning (A) and held out (B), each summed on its own.
// With --paint every eye of the faces (whose opening is 4 pixels high or more)
// first gets a flash pupil drawn in its iris as a camera records it
// (flashpupil.h: brightest in the middle, a soft rim, a catchlight, some eyes
// looking aside, some pupils partly under the upper lid), of the given R,G,B
// or, with `--paint flash`, of the reds a flash gives in turns. The eyes are
// then red, and each should be cleared (a tenth of the red of its painted
// disc left at most); a painted eye's pupil zone is its iris.
// With --strips WIDTH every face with two painted eyes (--paint is implied,
// `flash` unless given) is also cropped to an eyes-only strip enlarged to
// WIDTH pixels at least (eyestrip.h), in which no face is found, once for
// each red a flash gives (both eyes of a face the same red; only the given
// one with --paint R,G,B): each strip's two pupils should be cleared and
// nothing beyond their irises change (a pupil's red is, as on a photo, the
// red the painting put there: lid skin inside the disc of a pupil raised
// under the lid is not counted).
// With --looks tuning|heldout|both (--paint is implied) the photos of that
// half are run once for each look of flashpupil.h's pupilLooks() (red lead,
// hue, size against the iris, catchlight, soft rim), every pupil, a strip's
// too, painted that look, and each look is summed on its own.
// LOOK=name in the environment runs that look of --looks alone.
// SHOW_REGIONS=1 in the environment prints each region the library found
// (and the eye opening it carries);
// SHOW_PIXELS=1 each pixel changed outside the openings and each painted
// pixel left red, with its colour before the painting, before red-eye and
// after (and, for a strip's pupil left red, where it lies in radii from the
// painted middle). Pixels changed outside the openings are also summed by the eye
// beside them, and those the painting itself changed (the outline crosses
// them, so part of them is the painted pupil or iris) are counted apart.
// With --crops each eye that is red or changed, and the surroundings of each
// region found, and each strip's pupil left red, are saved enlarged (4x or more), before beside after, and a
// photo without a face that was changed is saved corrected at its own size.
// Photos come from Debian packages fetched at bench time:
// bench/redeye/fetch_portraits.sh FOLDER fetches them all into FOLDER/pool.
// bench/redeye/fetch_faceless.sh FOLDER fetches photos without people into
// FOLDER/faceless: automatic red-eye must change none of their pixels.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLibrary>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench/faceapply/rgbview.h"
#include "bench/faceplacement/annotatedfaces.h"
#include "bench/redeye/eyestrip.h"
#include "bench/redeye/eyezones.h"
#include "bench/redeye/flashpupil.h"
#include "bench/redeye/placedeyes.h"
#include "bench/redeye/truthfaces.h"
#include "platform/apply/enginecontext.h"
#include "platform/apply/redeyeeyes.h"
#include "platform/facade/vekplatformwin.h"
#include "plugins/redeye/redeyeapi.h"

namespace
{

struct PlatformDeleter {
    void operator()(VEKPlatformWin *p) const
    {
        if (p)
            p->destroy();
    }
};

struct StripTotals {
    int strips = 0, withFace = 0, pupils = 0, found = 0, cleared = 0;
    long inIris = 0, outside = 0;
    double redEyeMs = 0;
};

struct Totals {
    int photos = 0, eyes = 0, redEyes = 0, redEyesCleared = 0;
    long pupil = 0, opening = 0, outside = 0, outsidePainted = 0, notRed = 0;
    double analysisMs = 0, redEyeMs = 0;
};

// Held out (B) or tuning (A), by an FNV-1a hash of the file name.
bool heldOut(const QString &path)
{
    uint32_t h = 2166136261u;
    for (const char c : QFileInfo(path).fileName().toUtf8())
        h = (h ^ uint8_t(c)) * 16777619u;
    return (h >> 7) & 1;
}

struct Paint {
    bool on = false;
    bool mixed = false; // the reds a flash gives, in turns
    FlashRed red{0, 0, 0, "given"};
};

// A painted pupil's red: 25 levels above green and blue, and above the
// eye's own iris (a reddish brown one is no red pupil), and 1.2 times them.
bool paintedRed(const uchar *p, int irisLead)
{
    const int m = std::max(p[1], p[2]);
    return p[0] >= m + 25 + std::max(0, irisLead) && p[0] >= 1.2 * m;
}

// Red the painting put there: a painted pupil's red that the painting moved
// from the photo's own colour `own`. The lid or skin inside a painted disc
// (the upper lid over a pupil raised under it, left unpainted) keeps its
// own red, which is not the pupil's.
bool redPaintedAt(const uchar *was, const uchar *own, int irisLead)
{
    return paintedRed(was, irisLead) &&
           std::abs(was[0] - own[0]) + std::abs(was[1] - own[1]) + std::abs(was[2] - own[2]) >= 24;
}

bool changedAt(const QImage &a, const QImage &b, int x, int y)
{
    return std::memcmp(a.constScanLine(y) + 3 * x, b.constScanLine(y) + 3 * x, 3) != 0;
}

void saveEye(const QString &folder, const QString &name, const QImage &before, const QImage &after,
             const QRect &area)
{
    const QRect r = area & before.rect();
    // Four times at least, a small eye more, so that each crop is about 200 pixels wide.
    const QSize big = r.size() * std::max(4, 200 / std::max(1, r.width()));
    QImage sheet(big.width() * 2 + 4, big.height(), QImage::Format_RGB888);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.drawImage(0, 0, before.copy(r).scaled(big));
    p.drawImage(big.width() + 4, 0, after.copy(r).scaled(big));
    p.end();
    sheet.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The process's processor time so far, in milliseconds (every thread's).
double processorMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One pixel's colours for SHOW_PIXELS: before any painting, before red-eye
// and after it.
void showPixel(const char *what, int eye, int x, int y, const QImage &own, const uchar *was, const uchar *is)
{
    const uchar *o = own.constScanLine(y) + 3 * x;
    std::printf("   %s (eye %d) at %d,%d: own %d,%d,%d was %d,%d,%d is %d,%d,%d\n", what, eye, x, y, o[0],
                o[1], o[2], was[0], was[1], was[2], is[0], is[1], is[2]);
}

QImage previewOf(const QImage &full)
{
    const int longer = std::max(full.width(), full.height());
    if (longer <= 1200)
        return full.copy();
    return full.scaled(full.size() * 1200 / longer, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

// The photo corrected with the analysis's regions for its size (SHOW_REGIONS=1
// prints each); the correction's processor time is added to cpuMs.
QImage correctedBy(const QImage &image, const EngineContext &context, ReCorrectRegionsFn correct,
                   double &cpuMs)
{
    QImage fixed = image.copy();
    if (!context.redEyeListsValid())
        return fixed;
    RedEyeImageDesc desc = {};
    desc.size = sizeof desc;
    desc.width = fixed.width();
    desc.height = fixed.height();
    desc.format = RE_FORMAT_RGB24;
    desc.stride = int32_t(fixed.bytesPerLine());
    desc.pixels = fixed.bits();
    const ReListHead *regions = context.redEyeRegions(fixed.width());
    if (qEnvironmentVariableIsSet("SHOW_REGIONS"))
        for (const ReListEntry *e = regions->next; e != regions; e = e->next) {
            const auto *r = reinterpret_cast<const ReRegion *>(e);
            std::printf("  region at %d,%d radius %d (eye's own red %d) in %dx%d", r->centreX, r->centreY,
                        r->radius, r->eyeFloor - 1, r->referenceWidth, r->referenceHeight);
            if (r->opening.size > 0)
                std::printf(", its opening at %.1f,%.1f half %.1f x %.1f slack %.1f", r->opening.centreX,
                            r->opening.centreY, r->opening.halfWidth, r->opening.halfHeight,
                            r->opening.slack);
            std::printf("\n");
        }
    const double cpu = processorMs();
    correct(&desc, regions, 0, 0, 0);
    cpuMs += processorMs() - cpu;
    return fixed;
}

// Whether half h (0 tuning, 1 held out) was run: both unless --looks named one.
bool halfRun(int h, const QString &looksHalf)
{
    return looksHalf.isEmpty() || looksHalf == QLatin1String("both") ||
           (looksHalf == QLatin1String("heldout")) == (h == 1);
}

// The sums of the halves run: the photos', and the strips' when `strips` is given.
void printSums(const Totals *halves, const StripTotals *strips, const QString &looksHalf = QString())
{
    for (int h = 0; h < 2; ++h) {
        if (!halfRun(h, looksHalf))
            continue;
        const Totals &t = halves[h];
        std::printf("%s: %d photos, %d eyes, %d red, %d cleared; changed in pupils %ld, in openings outside "
                    "pupils %ld, outside openings %ld (target 0; %ld of them painted across the outline), on "
                    "eyes not red %ld (target 0); analysis mean %.1f ms, red-eye mean %.1f ms CPU\n",
                    h ? "held out (B)" : "tuning (A)", t.photos, t.eyes, t.redEyes, t.redEyesCleared, t.pupil,
                    t.opening, t.outside, t.outsidePainted, t.notRed,
                    t.photos ? t.analysisMs / t.photos : 0.0, t.photos ? t.redEyeMs / t.photos : 0.0);
        if (!strips)
            continue;
        const StripTotals &st = strips[h];
        std::printf("eyes-only strips, %s: %d strips (%d with a face found), %d red pupils, %d found, %d "
                    "cleared; changed in "
                    "irises %ld, beyond them %ld (target 0); analysis and red-eye mean %.1f ms CPU\n",
                    h ? "held out (B)" : "tuning (A)", st.strips, st.withFace, st.pupils, st.found,
                    st.cleared, st.inIris, st.outside, st.strips ? st.redEyeMs / st.strips : 0.0);
    }
}

// Analyses an eyes-only strip as the application does and corrects it with
// the full list; counts the painted pupils cleared (a tenth of their red
// left at most) and the pixels changed within their irises and beyond.
void runStrip(VEKPlatformWin *platform, ReCorrectRegionsFn correct, const EyeStrip &strip,
              const QString &name, const QString &crops, StripTotals &t)
{
    QImage image = strip.image.copy();
    QImage preview = previewOf(image);
    EngineContext context(platform);
    EngineContext::Steps steps;
    steps.engine = steps.redEye = true;
    const double cpu = processorMs();
    context.runAnalysis(rgbViewOf(image), rgbViewOf(preview), -1, {}, false, nullptr, steps, false, nullptr,
                        0, {});
    double ms = processorMs() - cpu;
    const QImage fixed = correctedBy(image, context, correct, ms);
    int before[2] = {}, after[2] = {}, touched[2] = {};
    long inIris = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QPointF at(x + 0.5, y + 0.5);
            int eye = -1;
            for (int k = 0; k < 2; ++k) {
                const double d = QLineF(strip.pupils[k].centre, at).length();
                if (d <= strip.pupils[k].iris + 1)
                    eye = k;
                if (d <= strip.pupils[k].radius + 1) {
                    const bool red =
                        redPaintedAt(image.constScanLine(y) + 3 * x, strip.unpainted.constScanLine(y) + 3 * x,
                                     strip.pupils[k].irisLead);
                    before[k] += red;
                    after[k] += red && paintedRed(fixed.constScanLine(y) + 3 * x, strip.pupils[k].irisLead);
                    touched[k] += red && changedAt(image, fixed, x, y);
                }
            }
            if (changedAt(image, fixed, x, y))
                ++(eye >= 0 ? inIris : outside);
        }
    // A pupil the bench judges red (a pink one in a reddish iris may not be).
    // Found: half its red changed at least; cleared: a tenth of it left at most.
    int red = 0, found = 0, cleared = 0;
    const bool showPixels = qEnvironmentVariableIsSet("SHOW_PIXELS");
    for (int k = 0; k < 2; ++k) {
        red += before[k] >= 5;
        found += before[k] >= 5 && touched[k] * 2 >= before[k];
        cleared += before[k] >= 5 && after[k] * 10 <= before[k];
        const FlashPupil &pupil = strip.pupils[k];
        if (before[k] < 5 || after[k] * 10 <= before[k])
            continue;
        // A pupil left red: where its red lies, by its distance from the
        // painted middle in radii, and (with --crops) its iris before and after.
        if (showPixels)
            std::printf("   pupil %d at %.1f,%.1f (%s, radius %.1f, iris %.1f) keeps %d of %d red pixels, "
                        "changed %d\n",
                        k, pupil.centre.x(), pupil.centre.y(), qPrintable(pupil.kind), pupil.radius,
                        pupil.iris, after[k], before[k], touched[k]);
        if (!crops.isEmpty()) {
            const double reach = pupil.iris + 2;
            saveEye(
                crops, QStringLiteral("%1-pupil%2").arg(name).arg(k), image, fixed,
                QRectF(pupil.centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)).toAlignedRect());
        }
        for (int y = 0; y < image.height() && showPixels; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double d = QLineF(pupil.centre, QPointF(x + 0.5, y + 0.5)).length();
                if (d <= pupil.radius + 1 &&
                    redPaintedAt(image.constScanLine(y) + 3 * x, strip.unpainted.constScanLine(y) + 3 * x,
                                 pupil.irisLead) &&
                    paintedRed(fixed.constScanLine(y) + 3 * x, pupil.irisLead))
                    std::printf("%.2f r ", d / pupil.radius),
                        showPixel("red left in pupil", k, x, y, strip.unpainted,
                                  image.constScanLine(y) + 3 * x, fixed.constScanLine(y) + 3 * x);
            }
    }
    std::printf(
        "  strip %-24s %4dx%-4d faces %d  pupils %-14s %-14s red %d found %d cleared %d | changed: in irises "
        "%5ld, outside %4ld | analysis and red-eye %.1f ms CPU\n",
        qPrintable(name), image.width(), image.height(), context.engineFaceCount(),
        qPrintable(strip.pupils[0].kind), qPrintable(strip.pupils[1].kind), red, found, cleared, inIris,
        outside, ms);
    if (!crops.isEmpty())
        saveEye(crops, name, image, fixed, image.rect());
    ++t.strips;
    t.withFace += context.engineFaceCount() > 0;
    t.pupils += red;
    t.found += found;
    t.cleared += cleared;
    t.inIris += inIris;
    t.outside += outside;
    t.redEyeMs += ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qputenv("LUMETTA_FACE_DETECTOR", LUMETTA_PLUGIN_DIR "/facekit-data/frontal_face_detector.dat");
    qputenv("LUMETTA_LANDMARK_MODEL", LUMETTA_PLUGIN_DIR "/facekit-data/landmarks68.bin");
    QStringList args = app.arguments().mid(1);
    QString crops;
    Paint paint;
    int stripWidth = 0;
    QString looksHalf; // with --looks: tuning, heldout or both
    while (args.size() >= 2 && args[0].startsWith(QLatin1String("--"))) {
        if (args[0] == QLatin1String("--crops")) {
            crops = args[1];
            QDir().mkpath(crops);
        } else if (args[0] == QLatin1String("--strips")) {
            stripWidth = args[1].toInt();
            if (!paint.on)
                paint.on = paint.mixed = true;
        } else if (args[0] == QLatin1String("--looks")) {
            looksHalf = args[1];
            paint.on = true;
        } else if (args[0] == QLatin1String("--paint")) {
            const QStringList rgb = args[1].split(',');
            paint.mixed = args[1] == QLatin1String("flash");
            paint.on = paint.mixed || rgb.size() == 3;
            if (rgb.size() == 3)
                paint.red = FlashRed{rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt(), "given"};
        }
        args = args.mid(2);
    }
    QStringList photos;
    for (const QString &a : args) {
        if (QFileInfo(a).isDir()) {
            for (const QString &f : QDir(a).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"),
                                                       QStringLiteral("*.gif"), QStringLiteral("*.ppm")},
                                                      QDir::Files, QDir::Name))
                photos << QDir(a).filePath(f);
        } else {
            photos << a;
        }
    }
    if (photos.isEmpty()) {
        std::fprintf(stderr, "usage: bench_redeye [--crops FOLDER] [--paint R,G,B|flash] [--strips WIDTH] "
                             "[--looks tuning|heldout|both] PHOTO|FOLDER ...\n");
        return 1;
    }
    std::unique_ptr<VEKPlatformWin, PlatformDeleter> platform(
        static_cast<VEKPlatformWin *>(VEKPlatformCreate("Lumetta", LUMETTA_PLUGIN_DIR, "/tmp", "", 0, 0)));
    QLibrary library(QStringLiteral(LUMETTA_PLUGIN_DIR "/redeye"));
    auto correct = reinterpret_cast<ReCorrectRegionsFn>(library.resolve("ReCorrectRegions"));
    auto detect = reinterpret_cast<ReDetectAutoExFn>(library.resolve("ReDetectAutoEx"));
    auto emptyList = reinterpret_cast<ReListEmptyFn>(library.resolve("ReListEmpty"));
    if (!platform || !correct || !detect || !emptyList) {
        std::fprintf(stderr, "bench_redeye: the plug-ins of %s could not be loaded\n", LUMETTA_PLUGIN_DIR);
        return 1;
    }

    const bool showPixels = qEnvironmentVariableIsSet("SHOW_PIXELS");
    std::map<QString, QVector<AnnotatedPhoto>> marked; // by folder
    Totals halves[2];
    StripTotals stripHalves[2];
    // With --looks, every pupil of a photo is painted each look in turn,
    // and each look is summed on its own.
    const QVector<PupilLook> looks = looksHalf.isEmpty() ? QVector<PupilLook>() : pupilLooks();
    std::vector<std::array<Totals, 2>> lookHalves(looks.size());
    std::vector<std::array<StripTotals, 2>> lookStrips(looks.size());
    for (const QString &path : photos) {
        if (!looks.isEmpty() && looksHalf != QLatin1String("both") &&
            heldOut(path) != (looksHalf == QLatin1String("heldout")))
            continue;
        const QString folder = QFileInfo(path).absolutePath();
        if (!marked.count(folder))
            marked[folder] = readAnnotatedPhotos(folder);
        QVector<FacePoints> markedFaces;
        for (const AnnotatedPhoto &a : marked[folder])
            if (QFileInfo(a.file).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
                for (const AnnotatedFace &f : a.faces)
                    markedFaces << f.points;
        const QImage own = QImage(path).convertToFormat(QImage::Format_RGB888);
        if (own.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            continue;
        }
        const QVector<FacePoints> faces = truthFaces(own, markedFaces);
        // The eyes measured: the faces', or where neither marks nor the kit
        // give one, the eyes placed by hand (never painted: their own pupils
        // are measured).
        const PlacedEyes placed = faces.isEmpty() ? placedEyes(QFileInfo(path).fileName()) : PlacedEyes();
        const QVector<FacePoints> measured = faces.isEmpty() ? placed.faces : faces;
        for (int v = 0; v < std::max(1, int(looks.size())); ++v) {
            const PupilLook *look = looks.isEmpty() ? nullptr : &looks[v];
            if (look && qEnvironmentVariableIsSet("LOOK") &&
                qEnvironmentVariable("LOOK") != QLatin1String(look->red.name))
                continue;
            QImage full = own.copy();
            if (look)
                std::printf("- look %s\n", look->red.name);
            QVector<FlashPupil> painted;
            const QImage unpainted = paint.on ? full.copy() : QImage();
            if (paint.on)
                painted = paintFlashPupils(full, faces, QFileInfo(path).fileName(),
                                           paint.mixed ? nullptr : &paint.red, look);
            // Both eyes of a face under one flash show one red: each red in turn
            // (or the one given) is painted into every face for its strips.
            const QVector<FlashRed> stripReds = stripWidth <= 0 ? QVector<FlashRed>()
                                                : look          ? QVector<FlashRed>{look->red}
                                                : paint.mixed   ? flashReds()
                                                                : QVector<FlashRed>{paint.red};
            for (const FlashRed &red : stripReds) {
                QImage photo = unpainted.copy();
                const QVector<FlashPupil> pair =
                    paintFlashPupils(photo, faces, QFileInfo(path).fileName(), &red, look);
                for (int k = 0; k + 1 < pair.size(); k += 2)
                    if (pair[k].done && pair[k + 1].done) {
                        const EyeStrip strip =
                            eyeStrip(photo, unpainted, faces[k / 2], pair[k], pair[k + 1], stripWidth);
                        if (!strip.image.isNull())
                            runStrip(platform.get(), correct, strip,
                                     QStringLiteral("%1-strip%2-%3")
                                         .arg(QFileInfo(path).baseName())
                                         .arg(k / 2)
                                         .arg(QString::fromLatin1(red.name).replace(QLatin1Char(' '),
                                                                                    QLatin1Char('-'))),
                                     crops,
                                     (look ? lookStrips[v].data() : stripHalves)[heldOut(path) ? 1 : 0]);
                    }
            }
            QImage preview = previewOf(full);
            EngineContext context(platform.get());
            EngineContext::Steps steps;
            steps.engine = steps.redEye = true;
            QElapsedTimer clock;
            clock.start();
            context.runAnalysis(rgbViewOf(full), rgbViewOf(preview), -1, {}, false, nullptr, steps, false,
                                nullptr, 0, {});
            const double analysisMs = clock.nsecsElapsed() / 1e6;
            // Red-eye's own cost in processor time: its search in each eye
            // opening of the faces found, twice as the analysis runs it (for the
            // full photo's measure and the preview's), or without a face its
            // search of the whole photo, and its correction.
            double redEyeMs = 0;
            {
                RedEyeImageDesc searched = {};
                searched.size = sizeof searched;
                searched.width = searched.referenceWidth = full.width();
                searched.height = searched.referenceHeight = full.height();
                searched.format = RE_FORMAT_RGB24;
                searched.stride = int32_t(full.bytesPerLine());
                searched.pixels = full.bits();
                const double cpu = processorMs();
                const RedEyeEyes eyes(context.engineFaces(), full.width(), full.height());
                // Without a face, the search of the whole photo instead, once.
                if (eyes.empty()) {
                    ReListHead found;
                    ReListInit(&found);
                    detect(&searched, nullptr, nullptr, nullptr, nullptr, 0x7000000, &found);
                    emptyList(&found);
                }
                for (int pass = 0; pass < 2; ++pass)
                    for (const ReEyeOpening &opening : eyes.openings()) {
                        ReListHead found;
                        ReListInit(&found);
                        detect(&searched, nullptr, const_cast<ReEyeOpening *>(&opening), nullptr, nullptr,
                               0x7000000 | RE_DETECT_IN_EYE, &found);
                        emptyList(&found);
                    }
                redEyeMs = processorMs() - cpu;
            }
            const QImage fixed = correctedBy(full, context, correct, redEyeMs);
            if (context.redEyeListsValid()) {
                const ReListHead *regions = context.redEyeRegions(fixed.width());
                // A photo without a face keeps its corrected whole beside the crops.
                if (!crops.isEmpty() && context.engineFaceCount() == 0 && regions->next != regions)
                    fixed.save(
                        QDir(crops).filePath(QFileInfo(path).baseName() + QStringLiteral("-corrected.png")));
                int n = 0;
                for (const ReListEntry *e = regions->next; e != regions && !crops.isEmpty();
                     e = e->next, ++n) {
                    const auto *r = reinterpret_cast<const ReRegion *>(e);
                    const int reach = 3 * r->radius + 6;
                    saveEye(crops, QStringLiteral("%1-region%2").arg(QFileInfo(path).baseName()).arg(n), full,
                            fixed,
                            QRect(r->centreX - reach, r->centreY - reach, 2 * reach + 1, 2 * reach + 1));
                }
            }

            EyeZones zones(measured, full);
            for (int k = 0; k < painted.size(); ++k)
                zones.setRed(k, painted[k].done);
            for (int k = 0; k < placed.red.size(); ++k)
                zones.setRedByEye(k, placed.red[k]);
            Totals &t = (look ? lookHalves[v].data() : halves)[heldOut(path) ? 1 : 0];
            long counts[3] = {}, notRed = 0, outsidePainted = 0;
            QVector<int> redBefore(zones.eyes().size()), redAfter(zones.eyes().size());
            QVector<bool> touched(zones.eyes().size());
            // Pixels changed outside every opening, by the eye whose surroundings hold them.
            QVector<int> outsideNear(zones.eyes().size());
            for (int y = 0; y < full.height(); ++y)
                for (int x = 0; x < full.width(); ++x) {
                    const int eye = zones.eyeAt(x, y);
                    EyeZones::Place place = zones.placeOf(x, y);
                    // A painted eye's pupil zone is its painted iris, wherever the gaze put it.
                    if (eye >= 0 && eye < painted.size() && painted[eye].done)
                        place = QLineF(painted[eye].centre, QPointF(x + 0.5, y + 0.5)).length() <=
                                        painted[eye].iris
                                    ? EyeZones::Pupil
                                    : EyeZones::Opening;
                    const uchar *was = full.constScanLine(y) + 3 * x, *is = fixed.constScanLine(y) + 3 * x;
                    // Red the painting put there (the lids' and the skin's own red
                    // beside a painted pupil is not the pupil's): wherever the
                    // landmarks' outline runs, it is the pupil.
                    bool redPainted = false;
                    if (paint.on) {
                        const uchar *own = unpainted.constScanLine(y) + 3 * x;
                        redPainted =
                            eye >= 0 && eye < painted.size() && redPaintedAt(was, own, painted[eye].irisLead);
                        if (redPainted)
                            place = EyeZones::Pupil;
                    }
                    // (An eye not painted, placed by hand, keeps its own red.)
                    if ((!paint.on || eye >= painted.size()) && eye >= 0 && place == EyeZones::Pupil &&
                        zones.eyes()[eye].red) {
                        const int skin = zones.eyes()[eye].skinLead;
                        redBefore[eye] += EyeZones::redAgainst(was, skin);
                        redAfter[eye] += EyeZones::redAgainst(is, skin);
                    }
                    // A painted pupil's red counts within its disc and the pixel of
                    // its soft rim, where the opening shows it.
                    if (eye >= 0 && eye < painted.size() && painted[eye].done &&
                        QLineF(painted[eye].centre, QPointF(x + 0.5, y + 0.5)).length() <=
                            painted[eye].radius + 1) {
                        redBefore[eye] += redPainted;
                        redAfter[eye] += redPainted && paintedRed(is, painted[eye].irisLead);
                        if (redPainted && paintedRed(is, painted[eye].irisLead) && showPixels)
                            showPixel("red left in eye", eye, x, y, unpainted, was, is);
                    }
                    if (!changedAt(full, fixed, x, y))
                        continue;
                    ++counts[place];
                    if (place == EyeZones::Outside) {
                        // A pixel the painting changed though its middle lies
                        // outside the outline: the outline crosses it, and part
                        // of it is the painted pupil or iris.
                        const uchar *own = paint.on ? unpainted.constScanLine(y) + 3 * x : was;
                        outsidePainted += std::abs(was[0] - own[0]) + std::abs(was[1] - own[1]) +
                                              std::abs(was[2] - own[2]) >=
                                          24;
                        if (showPixels)
                            showPixel("changed outside", eye, x, y, paint.on ? unpainted : full, was, is);
                        for (int k = 0; k < zones.eyes().size(); ++k)
                            if (zones.eyes()[k].bounds.contains(x, y)) {
                                ++outsideNear[k];
                                break;
                            }
                    }
                    if (eye >= 0) {
                        touched[eye] = true;
                        notRed += !zones.eyes()[eye].red;
                    }
                }
            int red = 0, cleared = 0;
            for (int k = 0; k < zones.eyes().size(); ++k) {
                const EyeZones::Eye &e = zones.eyes()[k];
                if (e.red) {
                    ++red;
                    // Cleared: at most a tenth of its red left.
                    cleared += redAfter[k] * 10 <= redBefore[k];
                    if (redAfter[k] * 10 > redBefore[k] && k < painted.size())
                        std::printf("  eye %d at %.0f,%.0f (%s, radius %.1f) keeps %d of %d red pixels\n", k,
                                    painted[k].centre.x(), painted[k].centre.y(), qPrintable(painted[k].kind),
                                    painted[k].radius, redAfter[k], redBefore[k]);
                }
                if (outsideNear[k] > 0)
                    std::printf("  eye %d at %.0f,%.0f: %d pixels changed outside its opening\n", k,
                                e.centre.x(), e.centre.y(), outsideNear[k]);
                if (!crops.isEmpty() && (e.red || touched[k] || outsideNear[k]))
                    saveEye(crops,
                            QStringLiteral("%1-eye%2%3")
                                .arg(QFileInfo(path).baseName())
                                .arg(k)
                                .arg(e.red ? QStringLiteral("-red") : QString()),
                            full, fixed, e.bounds);
            }
            std::printf(
                "%c %-34s %5dx%-5d faces %2d%s (app %2d)  eyes %2d red %2d cleared %2d | changed: pupils "
                "%5ld, "
                "openings %4ld, outside %4ld, eyes not red %4ld | analysis %6.1f ms, red-eye %5.1f ms CPU\n",
                heldOut(path) ? 'B' : 'A', qPrintable(QFileInfo(path).fileName()), full.width(),
                full.height(), int(zones.eyes().size() / 2), placed.faces.isEmpty() ? "" : " placed",
                context.engineFaceCount(), int(zones.eyes().size()), red, cleared, counts[EyeZones::Pupil],
                counts[EyeZones::Opening], counts[EyeZones::Outside], notRed, analysisMs, redEyeMs);
            ++t.photos;
            t.eyes += zones.eyes().size();
            t.redEyes += red;
            t.redEyesCleared += cleared;
            t.pupil += counts[EyeZones::Pupil];
            t.opening += counts[EyeZones::Opening];
            t.outside += counts[EyeZones::Outside];
            t.outsidePainted += outsidePainted;
            t.notRed += notRed;
            t.analysisMs += analysisMs;
            t.redEyeMs += redEyeMs;
        }
    }
    if (looks.isEmpty())
        printSums(halves, stripWidth > 0 ? stripHalves : nullptr);
    // Each look's figures, over the halves run.
    for (int v = 0; v < looks.size(); ++v) {
        std::printf("look %s:\n", looks[v].red.name);
        printSums(lookHalves[v].data(), stripWidth > 0 ? lookStrips[v].data() : nullptr, looksHalf);
    }
    return 0;
}
