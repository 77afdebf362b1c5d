// A preset file as users have them: a "profiles" document (or a lone "group"
// or "profile") with everything in it, icons included. What reads is written,
// read again and written again: the second text must be the first (a preset or
// a value a save drops or moves is a finding). A preset not edited goes back
// as the element it was read from; every preset is also written in this
// version's own form and read back on its own: it must equal the one first
// read, and its SVG icons are drawn.
#include "model/params/veklayermask.h"
#include "model/presets/preset.h"
#include "model/presets/presetdocument.h"
#include "model/presets/presetgroup.h"
#include "model/presets/svgicon.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/fuzz/fuzztarget.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace
{

QByteArray written(const Preset &preset)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    preset.write(writer);
    return out;
}

QSharedPointer<Preset> readBack(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("profile"))
        return {};
    return readProfile(reader, false, true);
}

void check(const QSharedPointer<Preset> &handle)
{
    const Preset &read = *handle;
    for (const PresetIcon &icon : read.icons)
        if (icon.format == QLatin1String("svg"))
            SvgIcon(icon.data, QSize(24, 24)).icon().pixmap(24, 24);
    // A preset not edited goes back as the element it was read from.
    if (!read.differsFromSource())
        FUZZ_CHECK(written(read) == read.source);
    // This version's own form, as an edited preset is written.
    QSharedPointer<Preset> made(new Preset);
    made->copyFrom(handle);
    made->source.clear();
    const Preset &preset = *made;
    const QByteArray first = written(preset);
    if (first.isEmpty())
        return; // a version that is not written
    const QSharedPointer<Preset> again = readBack(first);
    FUZZ_CHECK(again);
    // A layer without a mask is not written at all, so it comes back as a new
    // preset's layer: only a preset with every layer masked keeps everything.
    bool everyLayerMasked = true;
    for (int layer = 1; layer < preset.params()->layerCount(); ++layer)
        everyLayerMasked = everyLayerMasked && preset.params()->layerMask(layer).type != MASK_NONE;
    if (!everyLayerMasked)
        return;
    // What was read is what a save keeps: nothing moves between the two (the
    // older version's form folds some switches into others, so it is held to
    // giving the same text again only).
    if (preset.version != 2) {
        // This form says version 3, whatever the preset was read as.
        FUZZ_CHECK(again->version == 3);
        again->version = preset.version;
        FUZZ_CHECK(presetsEqual(preset, *again));
        again->version = 3;
    }
    FUZZ_CHECK(written(*again) == first);
}

// Read as a preset file is read (text mode).
PresetDocument readDocument(const QByteArray &bytes, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return readPresetDocument(buffer, false, true, error);
}

QByteArray writtenDocument(const PresetDocument &document)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writePresetDocument(writer, document.groups, document.presets);
    return out;
}

int presetCount(const PresetDocument &document)
{
    int count = document.presets.size();
    for (const PresetGroup *group : document.groups)
        count += group->presets().size();
    return count;
}

// Owns a document's groups.
struct OwnedDocument {
    PresetDocument document;
    ~OwnedDocument() { qDeleteAll(document.groups); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OwnedDocument first{readDocument(fuzzBytes(data, size), nullptr)};
    for (const QSharedPointer<Preset> &preset : first.document.presets)
        check(preset);
    for (const PresetGroup *group : first.document.groups)
        for (const QSharedPointer<Preset> &preset : group->presets())
            check(preset);
    if (first.document.groups.isEmpty() && first.document.presets.isEmpty())
        return 0;
    // What a save wrote reads whole, with every preset, and saves as itself.
    const QByteArray once = writtenDocument(first.document);
    QString error;
    OwnedDocument second{readDocument(once, &error)};
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(second.document.groups.size() == first.document.groups.size());
    FUZZ_CHECK(presetCount(second.document) == presetCount(first.document));
    FUZZ_CHECK(writtenDocument(second.document) == once);
    return 0;
}
