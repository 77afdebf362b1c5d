// Preset XML: a "group" or a "profile" element with everything in it, icons
// included. Every preset that reads is written, read again and written again:
// the preset read back must equal the one first read, and the two texts must
// agree (a value that moves on every save is a finding),
// and its SVG icons are drawn.
#include "model/params/veklayermask.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"
#include "model/presets/svgicon.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/fuzz/fuzztarget.h"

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

void check(const Preset &preset)
{
    for (const PresetIcon &icon : preset.icons)
        if (icon.format == QLatin1String("svg"))
            SvgIcon(icon.data, QSize(24, 24)).icon().pixmap(24, 24);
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
    if (preset.version == 3)
        FUZZ_CHECK(presetsEqual(preset, *again));
    FUZZ_CHECK(written(*again) == first);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QXmlStreamReader reader(fuzzBytes(data, size));
    if (!reader.readNextStartElement())
        return 0;
    if (reader.name() == QLatin1String("group")) {
        std::unique_ptr<PresetGroup> group(readGroup(reader, false, true));
        if (group && !reader.hasError())
            for (const QSharedPointer<Preset> &preset : group->presets())
                check(*preset);
    } else if (reader.name() == QLatin1String("profile")) {
        const QSharedPointer<Preset> preset = readProfile(reader, false, true);
        if (preset && !reader.hasError())
            check(*preset);
    }
    return 0;
}
