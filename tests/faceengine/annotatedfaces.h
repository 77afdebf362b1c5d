#pragma once
// Photos with their faces marked by hand, in dlib's XML form (an <image
// file=...> per photo, a <box top left width height> per face, optionally with
// 68 <part name x y> points in the iBUG order). dlib's own example set lives in
// libdlib19.1's documentation folder.

#include <QFile>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QXmlStreamReader>

#include <vector>

struct AnnotatedFace {
    QRect box;
    std::vector<QPointF> parts; // 68 points, or none
    bool ignore = false;        // marked as a face the detector need not find
};

struct AnnotatedPhoto {
    QString file; // relative to the annotation file's folder
    std::vector<AnnotatedFace> faces;
};

inline const char *dlibExampleFaces()
{
    return "/usr/share/doc/libdlib19.1/examples/faces";
}

// The photos of an annotation file in its order; empty when the file cannot be read.
inline std::vector<AnnotatedPhoto> readAnnotatedPhotos(const QString &path)
{
    std::vector<AnnotatedPhoto> photos;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return photos;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("image")) {
            photos.push_back({a.value(QLatin1String("file")).toString(), {}});
        } else if (xml.name() == QLatin1String("box") && !photos.empty()) {
            AnnotatedFace face;
            face.box =
                QRect(a.value(QLatin1String("left")).toInt(), a.value(QLatin1String("top")).toInt(),
                      a.value(QLatin1String("width")).toInt(), a.value(QLatin1String("height")).toInt());
            face.ignore = a.value(QLatin1String("ignore")).toInt() != 0;
            photos.back().faces.push_back(face);
        } else if (xml.name() == QLatin1String("part") && !photos.empty() && !photos.back().faces.empty()) {
            photos.back().faces.back().parts.emplace_back(a.value(QLatin1String("x")).toDouble(),
                                                          a.value(QLatin1String("y")).toDouble());
        }
    }
    if (xml.hasError())
        photos.clear();
    for (AnnotatedPhoto &p : photos)
        for (AnnotatedFace &f : p.faces)
            if (f.parts.size() != 68)
                f.parts.clear();
    return photos;
}

// Intersection over union of two boxes.
inline double overlapOf(const QRectF &a, const QRectF &b)
{
    const QRectF common = a.intersected(b);
    const double shared = common.width() * common.height();
    const double joined = a.width() * a.height() + b.width() * b.height() - shared;
    return joined > 0 ? shared / joined : 0;
}
