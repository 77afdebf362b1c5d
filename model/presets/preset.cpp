/*
 * Holds one preset and carries it to and from its "profile" XML element. readProfile fills a
 * freshly constructed preset child by child and, when it has the reader's text, keeps the
 * element's source. On writing, that source is read again and compared with the preset: if they
 * are equal the source goes out unchanged, otherwise the element is built anew in the layout its
 * version calls for. The icon is drawn on first request and kept, so a change to the icon records
 * or the name shows only after clearIconCache.
 */
#include "model/presets/preset.h"

#include "base/sharedconstants.h"
#include "model/presets/initialsicon.h"
#include "model/presets/presetcorrectionxml.h"
#include "model/presets/presetgroup.h"
#include "model/presets/preseticonresource.h"
#include "model/presets/presetsource.h"
#include "model/presets/svgicon.h"
#include "model/presets/uilanguage.h"
#include "model/presets/vignettepreset.h"

#include <QCoreApplication>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace
{

// Name lookup shared by names and descriptions.
QString lookup(const QMap<QString, QString> &map, const QString &language)
{
    // Only a null language stands for the user-interface language; an empty but non-null text is
    // looked up as it is.
    const QString lang = language.isNull() ? presetUiLanguage() : language;
    auto it = map.constFind(lang);
    if (it != map.constEnd())
        return it.value();
    it = map.constFind(QStringLiteral("user"));
    if (it != map.constEnd())
        return it.value();
    it = map.constFind(QStringLiteral("en"));
    if (it != map.constEnd())
        return it.value();
    // QMap is ordered by key, so the last resort is the alphabetically first language: with only
    // "fr" and "de" present it is the "de" entry.
    return map.isEmpty() ? QString() : map.constBegin().value();
}

// Writes one child per language in key order, so the same map gives the same sequence of elements
// whatever order it was filled in.
void writeLanguageMap(QXmlStreamWriter &writer, const QString &element, const QString &child,
                      const QMap<QString, QString> &map)
{
    writer.writeStartElement(element);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        writer.writeStartElement(child);
        writer.writeAttribute(QStringLiteral("lang"), it.key());
        writePresetText(writer, it.value());
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// Children "child" with a "lang" attribute go into the map; others are skipped.
void readLanguageMap(QXmlStreamReader &reader, const QString &child, QMap<QString, QString> &map)
{
    while (reader.readNextStartElement()) {
        if (reader.name() == child && reader.attributes().hasAttribute(QStringLiteral("lang"))) {
            const QString lang = reader.attributes().value(QStringLiteral("lang")).toString();
            // This moves the reader to the child's end tag, which the loop relies on to find the
            // next sibling. The text is stored only without a reader error, and a repeated
            // language replaces the earlier entry.
            const QString text = reader.readElementText();
            if (!reader.hasError())
                map.insert(lang, text);
        } else {
            reader.skipCurrentElement();
        }
    }
}

// With keep false the records are still skipped one by one, so the reader ends on the closing tag
// of "icons" either way and the caller can go on with the next child.
void readIcons(QXmlStreamReader &reader, bool keep, QList<PresetIcon> &icons)
{
    while (reader.readNextStartElement()) {
        if (keep && reader.name() == QLatin1String("icon") &&
            reader.attributes().hasAttribute(QStringLiteral("format"))) {
            const QString format = reader.attributes().value(QStringLiteral("format")).toString();
            const QString text = reader.readElementText();
            if (!reader.hasError())
                icons.append({format, QByteArray::fromBase64(text.toUtf8())});
        } else {
            reader.skipCurrentElement();
        }
    }
}

// The children of "profile" that readProfile takes.
bool isProfileChild(const QStringRef &name)
{
    // Must match the branches of readProfile. writeProfileV3 writes these children itself and uses
    // this test to tell them from the source's unknown ones; a child added to the reader but not
    // here would count as unknown and be copied from the source beside the newly written one.
    static const QSet<QString> known = {QStringLiteral("name"),
                                        QStringLiteral("names"),
                                        QStringLiteral("description"),
                                        QStringLiteral("descriptions"),
                                        QStringLiteral("uid"),
                                        QStringLiteral("current"),
                                        QStringLiteral("redeye"),
                                        QStringLiteral("readonly"),
                                        QStringLiteral("LXVersion"),
                                        QStringLiteral("correction"),
                                        QStringLiteral("correctionLayer1"),
                                        QStringLiteral("correctionLayer2"),
                                        QStringLiteral("correctionLayer3"),
                                        QStringLiteral("icons")};
    return known.contains(name.toString());
}

// Text that is not a whole number reads as 0, not as the member's default: an "LXVersion" of "abc"
// gives version 0, which write later puts out in the full form.
int readInt(QXmlStreamReader &reader)
{
    bool ok = false;
    const int value = reader.readElementText().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

Preset::Preset() : m_params(std::make_unique<QVEKParams>(QVEKParams::kLayerCount))
{
    // readProfile starts from this state, so whatever a file does not mention keeps the values set
    // here. That includes the vignette's masks on the gradient layers, which writeCorrectionLayer
    // takes into account. The layers are switched off after the vignette is applied, so it lies
    // ready without being in effect.
    applyVignettePreset(vignettePresets(), *m_params,
                        QCoreApplication::translate("QObject", SharedConstants::kDefaultVignetteName));
    m_params->setLayersEnabled(false);
    m_params->layerParams(1).bGroupFinishing = false;
    m_params->layerParams(2).bGroupFinishing = false;
}

Preset::~Preset() = default;

QString Preset::name(const QString &language) const
{
    return lookup(names, language).trimmed();
}

QString Preset::description(const QString &language) const
{
    return lookup(descriptions, language);
}

void Preset::setName(const QString &name, const QString &language)
{
    // No entry is created: a call for "fr" on a preset that holds only "en" changes nothing. The
    // "user" entry changes along with the language's own because lookup falls back to it for
    // languages without an entry.
    const QString lang = language.isNull() ? presetUiLanguage() : language;
    if (names.contains(lang))
        names[lang] = name;
    if (names.contains(QStringLiteral("user")))
        names[QStringLiteral("user")] = name;
}

bool Preset::hasGroup() const
{
    return !group.isNull();
}

PresetIcon Preset::iconData(const QString &format) const
{
    for (const PresetIcon &record : icons) {
        if (record.format == format)
            return record;
    }
    return PresetIcon();
}

QIcon Preset::icon()
{
    if (!cachedIcon.isNull())
        return cachedIcon;
    for (const PresetIcon &record : icons) {
        if (record.format == QLatin1String("svg")) {
            cachedIcon = SvgIcon(record.data, QSize()).icon();
            break;
        }
    }
    // A "builtIn" record wins over an "svg" one wherever it stands in the list. If its resource
    // cannot be read, the icon is emptied again, so the initials below are used and not the "svg"
    // drawing.
    for (const PresetIcon &record : icons) {
        if (record.format == QLatin1String("builtIn")) {
            // Only the application's own icon resources, never a file the
            // preset names on disk.
            QByteArray svg;
            cachedIcon = readPresetIconResource(QString::fromUtf8(record.data), svg)
                             ? SvgIcon(svg, QSize()).icon()
                             : QIcon();
            break;
        }
    }
    if (cachedIcon.isNull())
        cachedIcon = InitialsIcon(name(), QSize()).icon();
    return cachedIcon;
}

void Preset::clearIconCache()
{
    cachedIcon = QIcon();
}

void Preset::copyParamsFrom(const QSharedPointer<Preset> &other)
{
    // Assigns into the existing parameter object and does not replace it, so pointers handed out
    // earlier by params() stay valid.
    if (other && other.data() != this)
        *m_params = *other->m_params;
}

void Preset::copyFrom(const QSharedPointer<Preset> &other)
{
    if (!other || other.data() == this)
        return;
    names = other->names;
    descriptions = other->descriptions;
    uid = other->uid;
    version = other->version;
    current = other->current;
    readOnly = other->readOnly;
    group = other->group;
    isBuiltIn = other->isBuiltIn;
    icons = other->icons;
    cachedIcon = other->cachedIcon;
    // The source travels with the data read from it. Left out, the copy would be compared with the
    // wrong text on writing and lose what only the source holds.
    source = other->source;
    sourceIcons = other->sourceIcons;
    copyParamsFrom(other);
}

bool Preset::differsFromSource() const
{
    if (source.isEmpty())
        return true;
    QXmlStreamReader reader(source);
    if (!reader.readNextStartElement())
        return true;
    // Reads with the same icon choice as the first time. If the icons were skipped then, reading
    // them now would make an untouched preset look edited.
    const QSharedPointer<Preset> read = readProfile(reader, isBuiltIn, sourceIcons);
    // Anything after the element would be lost on writing it back.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    return reader.hasError() || presetDiffers(*read, *this);
}

void Preset::write(QXmlStreamWriter &writer) const
{
    // A preset as it was read goes back as it was read, whatever its version
    // and whatever it holds that this version does not know.
    if (!differsFromSource()) {
        writeKeptElement(writer, source);
        return;
    }
    // An edited preset of a version this program does not know (a newer
    // program's, or a hand-made file's) is written in the full form, which is
    // what it then is; writing nothing would drop it from its file.
    if (version == 2)
        writeProfileV2(writer);
    else
        writeProfileV3(writer);
}

void Preset::writeProfileV3(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(QStringLiteral("profile"));
    // Has to follow the start tag directly: QXmlStreamWriter accepts attributes only before the
    // element gets any content.
    writeKeptAttributes(writer, source);
    writeLanguageMap(writer, QStringLiteral("names"), QStringLiteral("name"), names);
    writeLanguageMap(writer, QStringLiteral("descriptions"), QStringLiteral("description"), descriptions);
    writer.writeTextElement(QStringLiteral("uid"), QString::number(uid));
    writer.writeTextElement(QStringLiteral("current"), boolText(current));
    // Red-eye is stored outside "correction" and as it stands, without its group, because the full
    // form writes the group switches as elements of their own.
    writer.writeTextElement(QStringLiteral("redeye"), QString::number(m_params->layerParams(0).redeye));
    writer.writeTextElement(QStringLiteral("readonly"), boolText(readOnly));
    // Names the layout written here, not the version member: a preset of version 7 that was edited
    // goes out, and comes back, as version 3.
    writer.writeTextElement(QStringLiteral("LXVersion"), QStringLiteral("3"));
    writeCorrection(writer, *this);
    for (int layer = 1; layer < m_params->layerCount(); ++layer)
        writeCorrectionLayer(writer, *this, layer);
    writer.writeStartElement(QStringLiteral("icons"));
    for (const PresetIcon &record : icons) {
        writer.writeStartElement(QStringLiteral("icon"));
        writer.writeAttribute(QStringLiteral("format"), record.format);
        writer.writeCharacters(QString::fromLatin1(record.data.toBase64()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writeUnknownChildren(writer, source, isProfileChild);
    writer.writeEndElement();
}

// The older form holds layer 0 and a single name and description, so those of the user-interface
// language are picked through the usual lookup. Icons, the other layers and unknown children of
// the source are not written.
void Preset::writeProfileV2(QXmlStreamWriter &writer) const
{
    const VEKParams &block = m_params->layerParams(0);
    writer.writeStartElement(QStringLiteral("profile"));
    writer.writeStartElement(QStringLiteral("name"));
    writePresetText(writer, name());
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("description"));
    writePresetText(writer, description());
    writer.writeEndElement();
    writer.writeTextElement(QStringLiteral("uid"), QString::number(uid));
    writer.writeTextElement(QStringLiteral("current"), boolText(current));
    // This form has no element for the eye group, so the group is folded into the value: 1 with
    // the group on gives "1", with the group off "0".
    writer.writeTextElement(QStringLiteral("redeye"), block.redeye != 0 && block.bGroupEyes
                                                          ? QStringLiteral("1")
                                                          : QStringLiteral("0"));
    writer.writeTextElement(QStringLiteral("readonly"), boolText(readOnly));
    writer.writeTextElement(QStringLiteral("LXVersion"), QString::number(version));
    writeCorrectionV2(writer, *this);
    writer.writeEndElement();
}

// Decides whether write may return the stored source. A persistent member not compared here would
// have its edits lost on writing, because the preset would still count as unchanged.
bool presetsEqual(const Preset &a, const Preset &b)
{
    return *a.params() == *b.params() && a.names == b.names && a.icons == b.icons &&
           a.descriptions == b.descriptions && a.readOnly == b.readOnly && a.current == b.current &&
           a.version == b.version && a.uid == b.uid;
}

bool presetDiffers(const Preset &a, const Preset &b)
{
    return !presetsEqual(a, b);
}

QSharedPointer<Preset> readProfile(QXmlStreamReader &reader, bool isBuiltIn, bool readIconRecords,
                                   const PresetSourceText *text)
{
    QSharedPointer<Preset> preset(new Preset);
    preset->isBuiltIn = isBuiltIn;
    // Taken before the loop, while the reader still stands on the start tag of "profile";
    // afterwards the position is gone.
    const int start = text ? text->startOfElement(reader) : -1;

    // Each branch has to consume its child up to the end tag, or the loop would take inner
    // elements for children of "profile". The children may come in any order.
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("name")) {
            preset->names.insert(QStringLiteral("user"), reader.readElementText());
        } else if (name == QLatin1String("names")) {
            readLanguageMap(reader, QStringLiteral("name"), preset->names);
        } else if (name == QLatin1String("description")) {
            preset->descriptions.insert(QStringLiteral("user"), reader.readElementText());
        } else if (name == QLatin1String("descriptions")) {
            readLanguageMap(reader, QStringLiteral("description"), preset->descriptions);
        } else if (name == QLatin1String("uid")) {
            preset->uid = readInt(reader);
        } else if (name == QLatin1String("current")) {
            // Only the exact text "true" counts; "1" or "True" reads as false.
            preset->current = reader.readElementText() == QLatin1String("true");
        } else if (name == QLatin1String("redeye")) {
            preset->layerParams(0)->redeye = readInt(reader);
        } else if (name == QLatin1String("readonly")) {
            preset->readOnly = reader.readElementText() == QLatin1String("true");
        } else if (name == QLatin1String("LXVersion")) {
            preset->version = readInt(reader);
        } else if (name == QLatin1String("correction")) {
            readCorrection(reader, *preset);
        } else if (name == QLatin1String("correctionLayer1")) {
            readCorrectionLayer(reader, *preset, 1);
        } else if (name == QLatin1String("correctionLayer2")) {
            readCorrectionLayer(reader, *preset, 2);
        } else if (name == QLatin1String("correctionLayer3")) {
            readCorrectionLayer(reader, *preset, 3);
        } else if (name == QLatin1String("icons")) {
            readIcons(reader, readIconRecords, preset->icons);
        } else {
            reader.skipCurrentElement();
        }
        if (reader.hasError())
            break;
    }
    // After an error no source is kept, since the element was not read to its end. Without the
    // text, as in differsFromSource, the preset stays without a source.
    if (text && !reader.hasError()) {
        preset->source = text->elementFrom(start, reader);
        preset->sourceIcons = readIconRecords;
    }
    return preset;
}
