#include "model/presets/presetdocument.h"

#include "model/presets/presetgroup.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

PresetDocument readPresetDocument(QIODevice &device, bool isBuiltIn, bool readIcons, QString *error)
{
    PresetDocument document;
    if (error)
        error->clear();
    QXmlStreamReader reader(&device);
    bool inProfiles = false;
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("profiles") && !inProfiles) {
            // The attribute once named the selected preset; it means nothing now.
            (void)reader.attributes().value(QStringLiteral("selectedprofile"));
            inProfiles = true;
            continue;
        }
        if (name == QLatin1String("group")) {
            PresetGroup *group = readGroup(reader, isBuiltIn, readIcons);
            if (reader.hasError())
                delete group;
            else
                document.groups.append(group);
        } else if (name == QLatin1String("profile")) {
            const QSharedPointer<Preset> preset = readProfile(reader, isBuiltIn, readIcons);
            if (!reader.hasError())
                document.presets.append(preset);
        } else {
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

void writePresetDocument(QXmlStreamWriter &writer, const QList<PresetGroup *> &groups,
                         const QList<QSharedPointer<Preset>> &presets)
{
    writer.setAutoFormatting(false);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("profiles"));
    for (const PresetGroup *group : groups)
        group->write(writer);
    for (const QSharedPointer<Preset> &preset : presets)
        preset->write(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
}
