// Quality of the automatic correction on real photos: each photo is made
// worse in a known way, corrected through the engine library as the
// application would, and the mean CIEDE2000 difference to the original is
// reported before and after. Also: how much the default correction changes a
// photo that needed none.
//
// Usage: enginequality [photo ...]   (default: the photos in tests/data/photos)

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLibrary>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/enginequality/ciede2000.h"
#include "plugins/engine/vekengineapi.h"
#include "tests/plugins/engine/defaultblock.h"

using lumetta::bench::LabColour;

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
// (yellow-orange) side: a white-balance error.
Rgb8 whiteBalanceCast(const Rgb8 &in, double chroma)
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

// Every sample pulled halfway to the photo's mean level (one mean for all
// channels, so contrast and saturation halve and no cast is added).
Rgb8 flatter(const Rgb8 &in)
{
    double mean = 0;
    for (unsigned char v : in.px)
        mean += v;
    mean /= static_cast<double>(in.px.size());
    Rgb8 out = in;
    for (size_t i = 0; i < out.px.size(); ++i)
        out.px[i] = code((mean + 0.5 * (in.px[i] - mean)) / 255.0);
    return out;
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
    for (int i = 1; i < argc; ++i)
        photos << QString::fromLocal8Bit(argv[i]);
    if (photos.isEmpty()) {
        QDir dir(QStringLiteral(LUMETTA_PHOTO_DIR));
        for (const QString &f : dir.entryList({"*.png", "*.jpg"}, QDir::Files, QDir::Name))
            photos << dir.filePath(f);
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

    struct Case {
        const char *name;
        std::function<Rgb8(const Rgb8 &)> damage;
        bool tint;
    };
    const double shift = 10.0 / std::sqrt(2.0);
    const std::vector<Case> cases = {
        {"1.5 EV darker", [](const Rgb8 &x) { return darker(x, 1.5); }, false},
        {"white-balance cast 10", [](const Rgb8 &x) { return whiteBalanceCast(x, 10.0); }, true},
        {"uniform a*b* shift 10", [shift](const Rgb8 &x) { return uniformShift(x, shift, shift); }, true},
        {"contrast halved", [](const Rgb8 &x) { return flatter(x); }, false},
    };

    std::printf("%-14s %-24s %8s %8s %8s %5s   %s\n", "photo", "case", "before", "after", "removed", "str",
                "tint removal alone: after, removed");
    bool allMet = true;
    for (const QString &path : photos) {
        QImage img(path);
        if (img.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            continue;
        }
        img = img.convertToFormat(QImage::Format_RGB888);
        Rgb8 original;
        original.width = img.width();
        original.height = img.height();
        original.px.resize(static_cast<size_t>(img.width()) * img.height() * 3);
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(original.px.data() + static_cast<size_t>(y) * img.width() * 3, img.constScanLine(y),
                        static_cast<size_t>(img.width()) * 3);
        const QString name = QFileInfo(path).fileName();
        int strength = 0;
        const double untouched = meanDeltaE(original, correct(e, original, false, &strength));
        std::printf("%-14s %-24s %8s %8.2f %8s %5d\n", qPrintable(name), "good photo, default", "-",
                    untouched, "-", strength);
        allMet &= untouched < 4.0;
        // What tint removal alone does to a photo without a cast.
        const double tintAlone = meanDeltaE(original, correct(e, original, true, nullptr, true));
        std::printf("%-14s %-24s %8s %8s %8s %5s   %8.2f\n", qPrintable(name), "good photo, tint removal",
                    "-", "-", "-", "-", tintAlone);
        for (const Case &c : cases) {
            const Rgb8 damaged = c.damage(original);
            const double before = meanDeltaE(original, damaged);
            const Rgb8 fixed = correct(e, damaged, c.tint, &strength);
            const double after = meanDeltaE(original, fixed);
            if (qEnvironmentVariableIsSet("LUMETTA_BENCH_SAVE")) {
                // Keep the images for a look: damaged and corrected.
                const QString dir = qEnvironmentVariable("LUMETTA_BENCH_SAVE");
                const QString stem = dir + "/" + QFileInfo(path).baseName() + "-" +
                                     QString(c.name).replace(' ', '_').replace('*', 'x');
                QImage(damaged.px.data(), damaged.width, damaged.height, damaged.width * 3,
                       QImage::Format_RGB888)
                    .save(stem + "-damaged.png");
                QImage(fixed.px.data(), fixed.width, fixed.height, fixed.width * 3, QImage::Format_RGB888)
                    .save(stem + "-fixed.png");
            }
            const double removed = 100.0 * (1.0 - after / before);
            std::printf("%-14s %-24s %8.2f %8.2f %7.0f%% %5d", qPrintable(name), c.name, before, after,
                        removed, strength);
            if (c.tint) {
                const double alone = meanDeltaE(original, correct(e, damaged, true, nullptr, true));
                std::printf("   %8.2f %7.0f%%", alone, 100.0 * (1.0 - alone / before));
            }
            std::printf("\n");
            allMet &= removed >= 50.0;
        }
    }
    std::printf("targets (half the damage removed in every case, good photo changed by < 4): %s\n",
                allMet ? "met" : "NOT met");
    e.destroy(e.handle);
    return 0;
}
