// Preset thumbnails with the real platform: the first tile after a new photo
// (a 24-megapixel JPEG, opened at preview size), a whole group of 30 presets,
// and a repaint of 40 visible tiles.
//
//   bench_presetthumbs        (QT_QPA_PLATFORM=offscreen where there is no screen)

#include "base/environment.h"
#include "model/presets/presetgroup.h"
#include "resources/styleresources.h"
#include "ui/presets/presetmodel.h"
#include "ui/presets/presetthumbnailcategoryview.h"
#include "ui/presets/thumbnailwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// 37 shares no factor with 150, so uids 1 to 40 all get different, non-zero strengths: uid 4 gives
// 148 and uid 5 wraps to 35.
QSharedPointer<Preset> preset(int uid)
{
    QSharedPointer<Preset> p(new Preset);
    p->names.insert(QStringLiteral("user"), QStringLiteral("Preset %1").arg(uid));
    p->uid = uid;
    p->layerParams(0)->strength = (uid * 37) % 150;
    return p;
}

// Runs the event loop until `done` holds or `ms` pass; the elapsed time.
template <typename F> double runUntil(F done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any events run, so a state that already holds costs nothing.
    // Each pass handles events for about 1 ms at most, which keeps the overshoot past the wanted
    // state small.
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return timer.nsecsElapsed() / 1e6;
}

// Takes a copy, so the caller's run order survives the sort. The list must not be empty; with an
// even count this is the upper of the two middle values, e.g. index 10 of 20.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is built, which picks its platform plugin then. A value set by
    // the user is written back unchanged.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    registerStyleResources();
    Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    Environment::setAppNameUtf8("Lumetta");

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"));
    // scaled() ignores the aspect ratio by default, so the file is exactly 6000 x 4000 whatever
    // the shape of the source.
    if (photo.isNull() || !photo.scaled(6000, 4000).save(big, "JPG", 90)) {
        std::printf("cannot make the 24-megapixel photo\n");
        return 2;
    }

    auto *group = new PresetGroup(QStringLiteral("Bench"));
    for (int uid = 1; uid <= 30; ++uid)
        group->addPreset(preset(uid));
    group->expand();
    PresetModel model;
    model.setPresetGroups({group});
    // Counts the rows still loading under the model's first top-level row, which is the first
    // group.
    auto loadingRows = [&] {
        int n = 0;
        for (int r = 0; r < model.rowCount(model.index(0, 0)); ++r)
            n +=
                static_cast<PresetItem *>(PresetModel::nodeOf(model.index(r, 0, model.index(0, 0))))->loading;
        return n;
    };

    bool ok = true;
    std::vector<double> first, whole;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        model.generateThumbnails(big, nullptr);
        // Both waits read the one timer, so the whole-group time includes the first tile's. This
        // wait ends once at least one of the 30 rows has stopped loading.
        runUntil([&] { return loadingRows() < 30; });
        first.push_back(timer.nsecsElapsed() / 1e6);
        runUntil([&] { return loadingRows() == 0; });
        whole.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("first tile after generateThumbnails, 6000 x 4000 JPEG: median %.0f ms (target < 300 ms)\n",
                median(first));
    std::printf("group of 30 presets rendered: median %.0f ms (target < 2000 ms)\n", median(whole));
    ok = ok && median(first) < 300 && median(whole) < 2000;

    // 40 tiles in a view, painted as a repaint of the visible area paints them.
    QList<PresetGroup *> groups{group};
    auto *second = new PresetGroup(QStringLiteral("Bench 2"));
    for (int uid = 31; uid <= 40; ++uid)
        second->addPreset(preset(uid));
    second->expand();
    groups.append(second);
    model.setPresetGroups(groups);
    model.generateThumbnails(big, nullptr);
    runUntil([&] { return loadingRows() == 0; });
    PresetThumbnailCategoryView view;
    view.setModel(&model);
    model.setPresetGroups(groups); // the view builds its sections on the reset
    group->expand();
    second->expand();
    model.generateThumbnails(big, nullptr);
    runUntil([&] { return loadingRows() == 0; });
    // Leaves 70 pixels of height for each of the 40 tiles.
    view.resize(300, 40 * 70);
    view.show();
    QCoreApplication::processEvents();
    QList<ThumbnailWidget *> tiles = view.findChildren<ThumbnailWidget *>();
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (ThumbnailWidget *tile : tiles) {
            QPainter painter(&canvas);
            // mapTo puts each tile at its own place in the view's canvas. Passing
            // DrawWindowBackground alone leaves out DrawChildren, so child widgets are not
            // painted.
            tile->render(&painter, tile->mapTo(&view, QPoint(0, 0)), QRegion(),
                         QWidget::DrawWindowBackground);
        }
        paints.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("repaint of %d visible tiles: median %.2f ms (target < 8 ms)\n", int(tiles.size()),
                median(paints));
    ok = ok && median(paints) < 8;
    view.hide();
    // The model lets go of the groups before they are deleted, because it and the view live on
    // until main returns.
    model.setPresetGroups({});
    qDeleteAll(groups);
    // Exit codes: 0 when all targets are met, 1 when one is missed, 2 when the photo could not be
    // made.
    return ok ? 0 : 1;
}
