/*
 * Turns the bytes of a preset file into groups and presets, and writes such lists back as one XML
 * document. Both public readers end in readDocument, which parses the raw bytes while a separately
 * decoded text, when there is one, supplies the sources that groups and presets keep. Groups come
 * out as raw pointers for the caller to delete, presets as shared handles.
 */
#include "model/presets/presetdocument.h"

#include "model/presets/presetgroup.h"
#include "model/presets/presetsource.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <utility>

namespace
{

PresetDocument readDocument(QXmlStreamReader &reader, const PresetSourceText *text, bool isBuiltIn,
                            bool readIcons, QString *error)
{
    PresetDocument document;
    if (error)
        error->clear();
    bool inProfiles = false;
    // The first pass yields the root. For "profiles" the continue leaves the reader inside it, so
    // later passes yield its children until its end tag stops the loop. A "profiles" nested in the
    // first fails the inProfiles test and is skipped as unknown.
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("profiles") && !inProfiles) {
            // The attribute once named the selected preset; it means nothing now.
            (void)reader.attributes().value(QStringLiteral("selectedprofile"));
            inProfiles = true;
            continue;
        }
        if (name == QLatin1String("group")) {
            PresetGroup *group = readGroup(reader, isBuiltIn, readIcons, text);
            // readGroup returns a group even after an error, so a half-read one has to be deleted
            // here.
            if (reader.hasError())
                delete group;
            else
                document.groups.append(group);
        } else if (name == QLatin1String("profile")) {
            const QSharedPointer<Preset> preset = readProfile(reader, isBuiltIn, readIcons, text);
            if (!reader.hasError())
                document.presets.append(preset);
        } else {
            document.unknownElements = true;
            reader.skipCurrentElement();
        }
        // A lone root element is the whole document: reading on would only
        // report the end of the file as an error.
        if (!inProfiles)
            break;
    }
    if (error && reader.hasError()) {
        *error = QCoreApplication::translate("PresetFile", "%1 (line %2, column %3)")
                     .arg(reader.errorString())
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber());
    }
    return document;
}

} // namespace

PresetDocument readPresetDocument(QIODevice &device, bool isBuiltIn, bool readIcons, QString *error)
{
    return readPresetBytes(device.readAll(), isBuiltIn, readIcons, error);
}

PresetDocument readPresetBytes(const QByteArray &bytes, bool isBuiltIn, bool readIcons, QString *error)
{
    QString decoded;
    if (!decodePresetDocument(bytes, &decoded)) {
        // An encoding this system does not know: the reader names it.
        QXmlStreamReader reader(bytes);
        return readDocument(reader, nullptr, isBuiltIn, readIcons, error);
    }
    // readDocument receives only a pointer to this text, so it must outlive that call.
    const PresetSourceText text(std::move(decoded));
    QXmlStreamReader reader(bytes);
    return readDocument(reader, &text, isBuiltIn, readIcons, error);
}

void writePresetDocument(QXmlStreamWriter &writer, const QList<PresetGroup *> &groups,
                         const QList<QSharedPointer<Preset>> &presets, QVector<QPair<qint64, qint64>> *spans)
{
    // Auto formatting would emit indentation as part of starting an element, where it could fall
    // inside a recorded span.
    writer.setAutoFormatting(false);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("profiles"));
    for (const PresetGroup *group : groups)
        group->write(writer, spans);
    writeProfiles(writer, presets, spans);
    writer.writeEndElement();
    writer.writeEndDocument();
}
