/*
 * Streams a folder's XML files, in name order, into one list of photos. A photo and its current
 * face are started at their opening tags and kept or dropped at their closing ones, so a face
 * joins its photo when its box ends and a photo joins the list when its image ends. The set of
 * paths is shared by the files, which makes the first usable entry for a photo win.
 */
#include "bench/faceplacement/annotatedfaces.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

namespace
{

void readFile(const QString &path, const QDir &folder, QVector<AnnotatedPhoto> &out, QSet<QString> &seen)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    AnnotatedPhoto photo;
    AnnotatedFace face;
    bool inPhoto = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        if (xml.isStartElement() && name == QLatin1String("image")) {
            photo =
                AnnotatedPhoto{folder.filePath(xml.attributes().value(QLatin1String("file")).toString()), {}};
            // A path enters the set when its photo is kept, so an entry dropped for lack of a
            // complete face leaves a later one free to supply the photo.
            inPhoto = !seen.contains(photo.file);
        } else if (xml.isStartElement() && name == QLatin1String("box")) {
            face = AnnotatedFace{};
            face.points.resize(68);
            // The value -1 marks a landmark not read yet. A negative x left at the box's end drops
            // the face, including one annotated left of the photo's edge.
            face.points.fill(QPointF(-1, -1));
        } else if (xml.isStartElement() && name == QLatin1String("part")) {
            const int k = xml.attributes().value(QLatin1String("name")).toInt();
            if (k >= 0 && k < 68)
                face.points[k] = QPointF(xml.attributes().value(QLatin1String("x")).toDouble(),
                                         xml.attributes().value(QLatin1String("y")).toDouble());
        } else if (xml.isEndElement() && name == QLatin1String("box")) {
            bool complete = true;
            for (const QPointF &p : face.points)
                complete = complete && p.x() >= 0;
            if (complete)
                photo.faces.push_back(face);
        } else if (xml.isEndElement() && name == QLatin1String("image") && inPhoto) {
            if (!photo.faces.isEmpty() && QFile::exists(photo.file)) {
                seen.insert(photo.file);
                out.push_back(photo);
            }
        }
    }
    // A parse error also ends the loop; photos completed before it stay in the list.
    if (xml.hasError())
        qWarning("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
}

} // namespace

QVector<AnnotatedPhoto> readAnnotatedPhotos(const QString &folder)
{
    QVector<AnnotatedPhoto> out;
    QSet<QString> seen;
    const QDir dir(folder);
    for (const QString &xml : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        readFile(dir.filePath(xml), dir, out, seen);
    return out;
}
