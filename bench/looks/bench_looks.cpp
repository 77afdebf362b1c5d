// Times reading a looks folder at start-up: 1,000 ".cube" files in 50 folders,
// half the folders described by a "localize.xml".
// Usage: bench_looks [runs]   (target: LooksLibrary::load under 100 ms)

#include "ui/presets/lookgroup.h"
#include "ui/presets/lookslibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

void makeFolder(const QString &root)
{
    for (int f = 0; f < 50; ++f) {
        const QString folder = QStringLiteral("%1/Group %2").arg(root).arg(f);
        QDir().mkpath(folder);
        QByteArray xml =
            "<looks><group><names><name lang=\"en\">Group " + QByteArray::number(f) + "</name></names>";
        for (int l = 0; l < 20; ++l) {
            const QString name = QStringLiteral("Look %1.cube").arg(l);
            QFile file(folder + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly);
            file.write("LUT_3D_SIZE 2\n");
            xml += "<look><names><name lang=\"en\">Look " + QByteArray::number(l) +
                   "</name></names><filename>" + name.toUtf8() + "</filename><order>" +
                   QByteArray::number(l) + "</order></look>";
        }
        if (f % 2) {
            QFile file(folder + QStringLiteral("/localize.xml"));
            file.open(QIODevice::WriteOnly);
            file.write(xml + "</group></looks>");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString root = dir.filePath("Output");
    makeFolder(root);
    std::vector<double> times;
    int looks = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        LooksLibrary library(root);
        library.load(QString());
        times.push_back(timer.nsecsElapsed() / 1e6);
        looks = 0;
        for (LookGroup *group : library.allGroups())
            looks += group->looks().size();
        qDeleteAll(library.allGroups());
    }
    std::sort(times.begin(), times.end());
    std::printf("LooksLibrary::load, %d looks: median %.1f ms (best %.1f, worst %.1f) over %d runs (target < "
                "100 ms)\n",
                looks, times[times.size() / 2], times.front(), times.back(), runs);
    return times[times.size() / 2] < 100.0 ? 0 : 1;
}
