// Quality of the automatic correction on real photos: each photo is made
// worse in a known way and corrected as a photographer gets it (saved through
// the platform's facade with the default preset), and the mean CIEDE2000
// difference to the original is reported before and after; the engine
// library alone, with its own default block, is the second column. Also: how
// much the default correction changes a photo that needed none, and how many
// pixels the red-eye step changes on photos without a face. Casts are
// corrected twice: as the default correction leaves them (tint removal off:
// it must not make them worse) and with tint removal on. The photos of moods
// (dusk, sunsets, snow, flowers, food) listed in moodphotos.txt are
// scored too when fetchphotos.sh has fetched them, and the good photos'
// change is summed per kind of photo.
//
// Usage: bench_enginequality [--engine-only] [--readings|--readings-only] [--case TEXT]
//                            [--half tuning|held-out] [--longest N] [--fades] [photo ...]
// (default: the photos in tests/data/photos, then the pool of photos listed
// in moodphotos.txt that fetchphotos.sh has fetched). The photos are split
// once by a hash of their name into a tuning half and a held-out half, and
// every figure is reported for both: a rule of the correction is tuned on the
// first only and must hold on the second. --half scores one half alone (two
// processes can then share the work); --longest scales photos down to N
// pixels on their long side (default 1024; smaller is quicker for tuning).
// --engine-only
// scores the engine library alone (fast, for tuning; the application column
// then repeats it); --case keeps the damage kinds whose name holds TEXT (or
// any of TEXT|TEXT...); --fades adds, each as a row of its own, contrast
// left at 35 %, 50 % or 65 %, pulled toward the photo's mean or a mid grey,
// in every channel or in L* alone (fades.h); --readings also prints every reading of the light for
// the good photo and each cast (READ lines, for study offline), and the cast
// after each step of the analysis with what the plan removes (CHAIN lines);
// --readings-only prints the READ lines without correcting anything (seconds
// a photo). LUMETTA_BENCH_SAVE=DIR keeps every damaged and corrected image
// there for a look.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLibrary>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/enginequality/appcorrection.h"
#include "bench/enginequality/ciede2000.h"
#include "bench/enginequality/fades.h"
#include "bench/enginequality/qualitytally.h"
#include "bench/enginequality/readings.h"
#include "plugins/engine/vekengineapi.h"
#include "tests/plugins/engine/defaultblock.h"

using lumetta::bench::AppCorrection;
using lumetta::bench::LabColour;
using lumetta::bench::QualityTally;

namespace
{

struct Rgb8 {
    int width = 0, height = 0;
    std::vector<unsigned char> px; // R G B, tightly packed
};

double toLinear(double e)
{
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

double toEncoded(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

unsigned char code(double e)
{
    return static_cast<unsigned char>(std::lround(std::clamp(e, 0.0, 1.0) * 255.0));
}

double meanDeltaE(const Rgb8 &a, const Rgb8 &b)
{
    double sum = 0;
    const size_t n = a.px.size() / 3;
    for (size_t i = 0; i < n; ++i) {
        const LabColour x = lumetta::bench::srgb8ToLab(a.px[3 * i], a.px[3 * i + 1], a.px[3 * i + 2]);
        const LabColour y = lumetta::bench::srgb8ToLab(b.px[3 * i], b.px[3 * i + 1], b.px[3 * i + 2]);
        sum += lumetta::bench::ciede2000(x, y);
    }
    return sum / static_cast<double>(n);
}

Rgb8 darker(const Rgb8 &in, double ev)
{
    Rgb8 out = in;
    const double k = std::exp2(-ev);
    for (auto &v : out.px)
        v = code(toEncoded(toLinear(v / 255.0) * k));
    return out;
}

// Channel gains that move a mid grey by `chroma` in a*b* toward the warm
// (yellow-orange) side, or with warm false toward the cool (blue) side: a
// white-balance error.
Rgb8 whiteBalanceCast(const Rgb8 &in, double chroma, bool warm = true)
{
    double lo = 0, hi = 1, t = 0;
    for (int i = 0; i < 50; ++i) {
        t = 0.5 * (lo + hi);
        const double r = std::exp(t), b = std::exp(-1.2 * t);
        const double y = 0.2126 * r + 0.7152 + 0.0722 * b;
        const int cr = code(toEncoded(0.18 * r / y)), cg = code(toEncoded(0.18 / y)),
                  cb = code(toEncoded(0.18 * b / y));
        const LabColour lab = lumetta::bench::srgb8ToLab(cr, cg, cb);
        (std::hypot(lab.a, lab.b) < chroma ? lo : hi) = t;
    }
    if (!warm)
        t = -t;
    const double r = std::exp(t), b = std::exp(-1.2 * t), y = 0.2126 * r + 0.7152 + 0.0722 * b;
    Rgb8 out = in;
    for (size_t i = 0; i < out.px.size(); i += 3) {
        out.px[i] = code(toEncoded(toLinear(in.px[i] / 255.0) * r / y));
        out.px[i + 1] = code(toEncoded(toLinear(in.px[i + 1] / 255.0) / y));
        out.px[i + 2] = code(toEncoded(toLinear(in.px[i + 2] / 255.0) * b / y));
    }
    return out;
}

// The same shift of a*b* on every pixel.
Rgb8 uniformShift(const Rgb8 &in, double da, double db)
{
    Rgb8 out = in;
    for (size_t i = 0; i < out.px.size(); i += 3) {
        LabColour lab = lumetta::bench::srgb8ToLab(in.px[i], in.px[i + 1], in.px[i + 2]);
        lab.a += da;
        lab.b += db;
        double r, g, b;
        lumetta::bench::labToSrgb(lab, r, g, b);
        out.px[i] = code(r);
        out.px[i + 1] = code(g);
        out.px[i + 2] = code(b);
    }
    return out;
}

// Contrast pulled toward a pivot by the share keep (see fades.h).
Rgb8 fade(const Rgb8 &in, double keep, lumetta::bench::FadePivot pivot, bool lightnessOnly)
{
    Rgb8 out = in;
    out.px = lumetta::bench::faded(in.px, keep, pivot, lightnessOnly);
    return out;
}

Rgb8 fromImage(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB888);
    Rgb8 out;
    out.width = img.width();
    out.height = img.height();
    out.px.resize(static_cast<size_t>(img.width()) * img.height() * 3);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(out.px.data() + static_cast<size_t>(y) * img.width() * 3, img.constScanLine(y),
                    static_cast<size_t>(img.width()) * 3);
    return out;
}

QImage toImage(const Rgb8 &in)
{
    return QImage(in.px.data(), in.width, in.height, in.width * 3, QImage::Format_RGB888).copy();
}

// The photos of moods that fetchphotos.sh fetched, with their kind.
void addMoodPhotos(QStringList &photos, QHash<QString, QString> &kinds, QHash<QString, QString> &names)
{
    QFile list(QStringLiteral(LUMETTA_MOOD_LIST));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (line.startsWith(QLatin1Char('#')) || f.size() != 4)
            continue;
        const QString path = QStringLiteral(LUMETTA_MOOD_DIR "/") + f[3];
        if (!QFileInfo::exists(path))
            continue;
        photos << path;
        kinds.insert(QFileInfo(path).canonicalFilePath(), f[0]);
        names.insert(QFileInfo(path).canonicalFilePath(), f[1]);
    }
}

// The half of the pool a photo belongs to, by a hash of its name (FNV-1a):
// 0 the tuning half, 1 the held-out half. Fixed once, so no rule is ever
// tuned on the held-out photos.
int poolHalf(const QString &name)
{
    std::uint32_t h = 2166136261u;
    for (const char c : name.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>((h >> 7) & 1u);
}

constexpr const char *kHalfNames[2] = {"tuning half", "held-out half"};

// Photos over this many pixels on their long side are scaled down first:
// the scores are means over the pixels, the time is not.
constexpr int kLongestSide = 1024;

size_t changedPixels(const Rgb8 &a, const Rgb8 &b)
{
    size_t n = 0;
    for (size_t i = 0; i + 2 < a.px.size(); i += 3)
        n += (a.px[i] != b.px[i] || a.px[i + 1] != b.px[i + 1] || a.px[i + 2] != b.px[i + 2]) ? 1 : 0;
    return n;
}

struct Engine {
    VEK_CreateEngineFn create;
    VEK_CalcFn calc;
    VEK_ApplyFn apply;
    VEK_ReleaseProfileFn release;
    VEK_DestroyEngineFn destroy;
    VEKEngineHandle handle;
};

// tintOnly: tint removal alone (exposure, contrast, black point and
// sharpening off), to tell the cast removal from the rest of the correction.
Rgb8 correct(const Engine &e, const Rgb8 &in, bool tint, int *strength, bool tintOnly = false)
{
    Rgb8 out = in;
    EngineImageDesc d{in.width, in.height, in.width * 3, VEK_FORMAT_RGB24, out.px.data()};
    VEKProfile *p = e.calc(&d, nullptr, e.handle, 65, -1, nullptr, nullptr, nullptr, 0);
    VEKApplyBlock b = lumetta::test::defaultApplyBlock();
    if (tintOnly) {
        b.autoStrength = 0;
        b.strength = 0;
        b.contrastOn = 0;
        b.blackEnhancement = 0;
        b.sharpenOn = 0;
    }
    if (tint) {
        b.tintRemoval = 1;
        b.tintScale = 1.0f;
    }
    const int r = p ? e.apply(&d, e.handle, p, &b, nullptr, 100) : -100;
    if (r != 0)
        std::fprintf(stderr, "apply failed: %d\n", r);
    if (strength)
        *strength = b.strength;
    e.release(p);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Self-check against a published CIEDE2000 pair.
    const double check = lumetta::bench::ciede2000({50, 2.6772, -79.7751}, {50, 0, -82.7485});
    if (std::fabs(check - 2.0425) > 1e-3) {
        std::fprintf(stderr, "CIEDE2000 self-check failed: %f\n", check);
        return 2;
    }
    QStringList photos;
    bool engineOnly = false, readings = false, readingsOnly = false, fadeVariants = false;
    QString only;
    int onlyHalf = -1;
    int longest = kLongestSide;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--engine-only"))
            engineOnly = true;
        else if (arg == QLatin1String("--fades"))
            fadeVariants = true;
        else if (arg == QLatin1String("--readings"))
            readings = true;
        else if (arg == QLatin1String("--readings-only"))
            readings = readingsOnly = true;
        else if (arg == QLatin1String("--longest") && i + 1 < argc)
            longest = std::max(64, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (arg == QLatin1String("--half") && i + 1 < argc)
            onlyHalf = QString::fromLocal8Bit(argv[++i]) == QLatin1String("tuning") ? 0 : 1;
        else if (arg == QLatin1String("--case") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else
            photos << arg;
    }
    QStringList moodPhotos;
    QHash<QString, QString> kinds, names;
    addMoodPhotos(moodPhotos, kinds, names);
    if (photos.isEmpty()) {
        QDir dir(QStringLiteral(LUMETTA_PHOTO_DIR));
        for (const QString &f : dir.entryList({"*.png", "*.jpg"}, QDir::Files, QDir::Name))
            photos << dir.filePath(f);
        photos << moodPhotos;
    }
    QLibrary lib(QStringLiteral(LUMETTA_PLUGIN_DIR "/LumettaPro64"));
    if (!lib.load()) {
        std::fprintf(stderr, "%s\n", qPrintable(lib.errorString()));
        return 1;
    }
    Engine e{reinterpret_cast<VEK_CreateEngineFn>(lib.resolve("VEK_CreateEngine")),
             reinterpret_cast<VEK_CalcFn>(lib.resolve("VEK_Calc")),
             reinterpret_cast<VEK_ApplyFn>(lib.resolve("VEK_Apply")),
             reinterpret_cast<VEK_ReleaseProfileFn>(lib.resolve("VEK_ReleaseProfile")),
             reinterpret_cast<VEK_DestroyEngineFn>(lib.resolve("VEK_DestroyEngine")),
             nullptr};
    e.handle = e.create();

    lumetta::bench::AppCorrection application;
    if (!application.isValid()) {
        std::fprintf(stderr, "the platform could not be made over %s\n", LUMETTA_PLUGIN_DIR);
        return 1;
    }

    enum class Kind { Exposure, ContrastRgb, ContrastLightness, Shift, WhiteBalance, FadeVariant };
    struct Case {
        std::string name;
        std::function<Rgb8(const Rgb8 &)> damage;
        Kind kind;
    };
    using lumetta::bench::FadePivot;
    const double d = 10.0;
    std::vector<Case> cases = {
        {"1.5 EV darker", [](const Rgb8 &x) { return darker(x, 1.5); }, Kind::Exposure},
        {"contrast halved, RGB", [](const Rgb8 &x) { return fade(x, 0.5, FadePivot::Mean, false); },
         Kind::ContrastRgb},
        {"contrast halved, L* only", [](const Rgb8 &x) { return fade(x, 0.5, FadePivot::Mean, true); },
         Kind::ContrastLightness},
        {"a*b* shift 10 yellow", [d](const Rgb8 &x) { return uniformShift(x, 0, d); }, Kind::Shift},
        {"a*b* shift 10 blue", [d](const Rgb8 &x) { return uniformShift(x, 0, -d); }, Kind::Shift},
        {"a*b* shift 10 green", [d](const Rgb8 &x) { return uniformShift(x, -d, 0); }, Kind::Shift},
        {"a*b* shift 10 magenta", [d](const Rgb8 &x) { return uniformShift(x, d, 0); }, Kind::Shift},
        {"white balance warm", [](const Rgb8 &x) { return whiteBalanceCast(x, 10.0, true); },
         Kind::WhiteBalance},
        {"white balance cool", [](const Rgb8 &x) { return whiteBalanceCast(x, 10.0, false); },
         Kind::WhiteBalance},
    };
    if (fadeVariants) {
        // More of the ways contrast is lost: other amounts, a pivot at a mid
        // grey rather than the photo's mean, in every channel or in L* alone.
        // Each is a row of its own, outside the targets' sums.
        struct Variant {
            double keep;
            FadePivot pivot;
        };
        const Variant variants[] = {{0.35, FadePivot::Mean},
                                    {0.65, FadePivot::Mean},
                                    {0.35, FadePivot::MidGrey},
                                    {0.5, FadePivot::MidGrey},
                                    {0.65, FadePivot::MidGrey}};
        for (const Variant &v : variants)
            for (const bool lightnessOnly : {false, true}) {
                cases.push_back(
                    {"fade " + std::to_string(std::lround(100 * v.keep)) + "%" +
                         (v.pivot == FadePivot::Mean ? " to mean" : " to grey") +
                         (lightnessOnly ? ", L*" : ", RGB"),
                     [v, lightnessOnly](const Rgb8 &x) { return fade(x, v.keep, v.pivot, lightnessOnly); },
                     Kind::FadeVariant});
            }
    }

    QualityTally tallies[2];
    size_t redEyeOnFaceless = 0;

    std::printf("%-22s %-26s %7s | %7s %8s %4s | %7s %8s\n", "photo", "case", "before", "app", "removed",
                "str", "engine", "removed");
    for (const QString &path : photos) {
        QImage img(path);
        if (img.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            continue;
        }
        if (std::max(img.width(), img.height()) > longest)
            img = img.scaled(longest, longest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const Rgb8 original = fromImage(img);
        const QString key = QFileInfo(path).canonicalFilePath();
        const QString name = names.value(key, QFileInfo(path).fileName());
        const int half = poolHalf(name);
        if (onlyHalf >= 0 && half != onlyHalf)
            continue;
        QualityTally &tally = tallies[half];
        const std::string photoKind = kinds.value(key, QStringLiteral("other")).toStdString();
        int strength = 0;
        auto keptCase = [&](const Case &c) {
            bool kept = false;
            for (const QString &part : only.split(QLatin1Char('|')))
                kept = kept || QString::fromStdString(c.name).contains(part);
            return kept;
        };
        auto printCaseReadings = [&](const Case &c, const Rgb8 &damaged) {
            // The true cast: what the damage does to a mid grey.
            Rgb8 grey;
            grey.width = grey.height = 1;
            grey.px = {118, 118, 118};
            const Rgb8 cast = c.damage(grey);
            const LabColour g0 = lumetta::bench::srgb8ToLab(118, 118, 118),
                            g1 = lumetta::bench::srgb8ToLab(cast.px[0], cast.px[1], cast.px[2]);
            std::string kind = c.name;
            std::replace(kind.begin(), kind.end(), ' ', '_');
            lumetta::bench::printReadings(name.toStdString(), kind, damaged.px.data(), damaged.width,
                                          damaged.height, g1.a - g0.a, g1.b - g0.b);
        };
        if (readingsOnly) {
            // The readings alone, for study: no correction is run.
            lumetta::bench::printReadings(name.toStdString(), "good", original.px.data(), original.width,
                                          original.height, 0.0, 0.0);
            for (const Case &c : cases)
                if ((c.kind == Kind::Shift || c.kind == Kind::WhiteBalance) && keptCase(c))
                    printCaseReadings(c, c.damage(original));
            continue;
        }
        // The application's road, or the engine's alone when only that is scored.
        auto byApplication = [&](const Rgb8 &photo, bool tint, AppCorrection::RedEye redEye) {
            return engineOnly ? toImage(correct(e, photo, tint, nullptr))
                              : application.correct(toImage(photo), tint, redEye);
        };
        const QImage appGood = byApplication(original, false, AppCorrection::RedEye::AsPreset);
        if (appGood.isNull())
            return 1;
        const Rgb8 appGoodPx = fromImage(appGood);
        const double untouched = meanDeltaE(original, appGoodPx);
        const double engineUntouched = meanDeltaE(original, correct(e, original, false, &strength));
        std::printf("%-22s %-26s %7s | %7.2f %8s %4d | %7.2f %8s  %s, %s\n", qPrintable(name), "good photo",
                    "-", untouched, "-", strength, engineUntouched, "-", photoKind.c_str(), kHalfNames[half]);
        if (readings)
            lumetta::bench::printReadings(name.toStdString(), "good", original.px.data(), original.width,
                                          original.height, 0.0, 0.0);
        const QImage appTint = byApplication(original, true, AppCorrection::RedEye::AsPreset);
        if (appTint.isNull())
            return 1;
        const double tinted = meanDeltaE(original, fromImage(appTint));
        const double engineTinted = meanDeltaE(original, correct(e, original, true, &strength));
        std::printf("%-22s %-26s %7s | %7.2f %8s %4s | %7.2f %8s\n", qPrintable(name), "good photo, tint on",
                    "-", tinted, "-", "", engineTinted, "-");
        // A well-balanced photo must not be recoloured by tint removal either.
        tally.addGood(photoKind, name.toStdString(), untouched, tinted);
        // The red-eye step on a photo: pixels that differ with it on and off.
        const size_t redEyePixels =
            changedPixels(fromImage(byApplication(original, false, AppCorrection::RedEye::On)),
                          fromImage(byApplication(original, false, AppCorrection::RedEye::Off)));
        std::printf("%-22s %-26s %7s | %7zu pixels changed by red-eye\n", qPrintable(name), "red-eye step",
                    "-", redEyePixels);
        redEyeOnFaceless += redEyePixels; // the committed and held-out photos hold no red eye

        for (const Case &c : cases) {
            if (!keptCase(c))
                continue;
            const Rgb8 damaged = c.damage(original);
            const bool cast = c.kind == Kind::Shift || c.kind == Kind::WhiteBalance;
            if (readings && cast)
                printCaseReadings(c, damaged);
            const double before = meanDeltaE(original, damaged);
            // A cast is corrected as the default leaves it, then with tint removal on.
            for (const bool tint : cast ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
                const QImage fixedImage = byApplication(damaged, tint, AppCorrection::RedEye::AsPreset);
                if (fixedImage.isNull())
                    return 1;
                const Rgb8 fixed = fromImage(fixedImage);
                const double after = meanDeltaE(original, fixed);
                const double engineAfter = meanDeltaE(original, correct(e, damaged, tint, &strength));
                const QString label = QString::fromStdString(c.name) + (cast && tint ? ", tint on" : "");
                if (qEnvironmentVariableIsSet("LUMETTA_BENCH_SAVE")) {
                    // Keep the images for a look: damaged and corrected.
                    const QString dir = qEnvironmentVariable("LUMETTA_BENCH_SAVE");
                    const QString stem = dir + "/" + name + "-" +
                                         QString(label).replace(' ', '_').replace('*', 'x').replace(',', "");
                    toImage(damaged).save(stem + "-damaged.png");
                    fixedImage.save(stem + "-fixed.png");
                }
                const double removed = 100.0 * (1.0 - after / before);
                std::printf("%-22s %-26s %7.2f | %7.2f %7.0f%% %4d | %7.2f %7.0f%%\n", qPrintable(name),
                            qPrintable(label), before, after, removed, strength, engineAfter,
                            100.0 * (1.0 - engineAfter / before));
                static const char *const kRows[] = {"1.5 EV darker", "contrast halved, RGB",
                                                    "contrast halved, L* only", "a*b* cast", "white balance"};
                const std::string row =
                    c.kind == Kind::FadeVariant
                        ? c.name
                        : std::string(kRows[int(c.kind)]) + (cast ? (tint ? ", tint on" : ", tint off") : "");
                // A cast or a contrast counts as made worse only beyond 1 unit.
                tally.addCase(row, name.toStdString(), before, after, c.kind == Kind::Exposure ? 0.0 : 1.0);
            }
        }
        if (qEnvironmentVariableIsSet("LUMETTA_BENCH_SAVE"))
            appGood.save(qEnvironmentVariable("LUMETTA_BENCH_SAVE") + "/" + name + "-good-fixed.png");
    }
    if (readingsOnly) {
        e.destroy(e.handle);
        return 0;
    }
    if (tallies[0].good().photos + tallies[1].good().photos == 0)
        return 1;
    for (int half = 0; half < 2; ++half)
        if (tallies[half].good().photos > 0)
            tallies[half].print(kHalfNames[half]);
    std::printf("\nred-eye on photos without a face: %zu pixels changed (target 0): %s\n", redEyeOnFaceless,
                redEyeOnFaceless == 0 ? "met" : "NOT met");
    e.destroy(e.handle);
    return 0;
}
