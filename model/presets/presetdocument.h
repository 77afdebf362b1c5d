#pragma once

#include "model/presets/preset.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class PresetGroup;
class QIODevice;
class QXmlStreamWriter;

// The content of a preset file: its groups and its ungrouped presets, in
// document order. The groups belong to whoever takes them.
struct PresetDocument {
    QList<PresetGroup *> groups;
    QList<QSharedPointer<Preset>> presets;
    // The root held elements other than groups and presets, which a document
    // written from this one would not hold.
    bool unknownElements = false;
};

// Reads a preset document: root "profiles" (its children), or a lone "group"
// or "profile". The first XML error ends the reading, keeping what was complete
// before it and dropping the element it struck; error (when given) receives a
// sentence naming the fault, empty when the document was read whole. Every
// preset keeps its element as its source, and every group what it holds that
// this version does not know.
PresetDocument readPresetDocument(QIODevice &device, bool isBuiltIn, bool readIcons,
                                  QString *error = nullptr);
PresetDocument readPresetBytes(const QByteArray &bytes, bool isBuiltIn, bool readIcons,
                               QString *error = nullptr);

// Writes the declaration and "profiles" with every group, then every ungrouped
// preset, on one line. With spans given and a writer on a device, receives
// where each preset's element begins and ends there, in document order.
void writePresetDocument(QXmlStreamWriter &writer, const QList<PresetGroup *> &groups,
                         const QList<QSharedPointer<Preset>> &presets,
                         QVector<QPair<qint64, qint64>> *spans = nullptr);
