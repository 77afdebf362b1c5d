#pragma once

#include "model/presets/preset.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class PresetGroup;
class QIODevice;
class QXmlStreamWriter;

// The content of a preset file: its groups and its ungrouped presets, in
// document order. The groups belong to whoever takes them.
struct PresetDocument {
    QList<PresetGroup *> groups;
    QList<QSharedPointer<Preset>> presets;
};

// Reads a preset document: root "profiles" (its children), or a lone "group"
// or "profile". The first XML error ends the reading, keeping what was complete
// before it and dropping the element it struck; error (when given) receives a
// sentence naming the fault, empty when the document was read whole.
PresetDocument readPresetDocument(QIODevice &device, bool isBuiltIn, bool readIcons,
                                  QString *error = nullptr);

// Writes the declaration and "profiles" with every group, then every ungrouped
// preset, on one line.
void writePresetDocument(QXmlStreamWriter &writer, const QList<PresetGroup *> &groups,
                         const QList<QSharedPointer<Preset>> &presets);
