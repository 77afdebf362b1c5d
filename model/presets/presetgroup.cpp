/*
 * Keeps an ordered list of shared presets under names per language, reports changes to it by
 * signals, and reads and writes it as a "group" element. Adding a preset also connects its
 * changed() signal, and that connection stays until takePreset or the destructor ends it. Lookups
 * come in two kinds: indexOf compares content, while removal goes by object identity. Unknown
 * attributes and children met by readGroup are stored in the group and put back by write.
 */
#include "model/presets/presetgroup.h"

#include "model/presets/presetsource.h"

#include <QIODevice>
#include <QMetaType>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

PresetGroup::PresetGroup(const QString &name) : ExpandableGroup(nullptr)
{
    // The signals carry this handle type, which must be registered before a queued connection can
    // pass it. Registering it again for each group is harmless.
    qRegisterMetaType<QSharedPointer<Preset>>();
    if (!name.isEmpty())
        m_names.insert(QStringLiteral("user"), name);
}

PresetGroup::~PresetGroup()
{
    // The forwardings hold a handle of their member; end them with the group.
    for (const QMetaObject::Connection &connection : qAsConst(m_forwardings))
        disconnect(connection);
}

QString PresetGroup::name(QString language) const
{
    // Presence decides, not content, so an entry with an empty text is still returned. With the
    // entries de and en, asking for "fr" gives the en text; with de alone it gives the de text, as
    // the map's first key.
    auto it = m_names.constFind(language);
    if (it != m_names.constEnd())
        return it.value();
    it = m_names.constFind(QStringLiteral("user"));
    if (it != m_names.constEnd())
        return it.value();
    it = m_names.constFind(QStringLiteral("en"));
    if (it != m_names.constEnd())
        return it.value();
    return m_names.isEmpty() ? QString() : m_names.constBegin().value();
}

void PresetGroup::setName(const QString &name, const QString &language)
{
    // An absent entry counts as a change even when the new name is empty.
    auto it = m_names.constFind(language);
    if (it != m_names.constEnd() && it.value() == name)
        return;
    m_names.insert(language, name);
    emit namesChanged();
}

void PresetGroup::setPresets(const QList<QSharedPointer<Preset>> &presets)
{
    m_presets = presets;
    for (const QSharedPointer<Preset> &preset : presets) {
        if (!preset)
            continue;
        // Unlike insertPreset, this replaces a group the member already had.
        preset->group = this;
        forwardChanges(preset);
    }
}

void PresetGroup::insertPreset(const QSharedPointer<Preset> &preset, int index)
{
    if (!preset)
        return;
    const int count = m_presets.size();
    // -1 needs its own case because qBound would turn it into 0. With three members, -1 and 10
    // both give 3, and -5 gives 0.
    const int at = index == -1 ? count : qBound(0, index, count);
    if (preset->group.isNull())
        preset->group = this;
    // The list and the forwarding are in place before presetAdded goes out, so a receiver finds
    // the member here and a change it makes is already forwarded.
    m_presets.insert(at, preset);
    forwardChanges(preset);
    emit presetAdded(preset);
}

void PresetGroup::addPreset(const QSharedPointer<Preset> &preset)
{
    insertPreset(preset, -1);
}

int PresetGroup::indexOf(const QSharedPointer<Preset> &preset) const
{
    if (!preset)
        return -1;
    for (int i = 0; i < m_presets.size(); ++i) {
        // Equal copies are indistinguishable here: with copies at 1 and 3, asking with the one at
        // 3 returns 1. Code that means one particular object uses indexOfObject.
        if (presetsEqual(*m_presets.at(i), *preset))
            return i;
    }
    return -1;
}

QSharedPointer<Preset> PresetGroup::findPreset(const QString &name, const QString &language) const
{
    for (const QSharedPointer<Preset> &preset : m_presets) {
        if (preset->name(language) == name)
            return preset;
    }
    return QSharedPointer<Preset>();
}

int PresetGroup::indexOfObject(const Preset *preset) const
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i).data() == preset)
            return i;
    }
    return -1;
}

void PresetGroup::removePreset(const QSharedPointer<Preset> &preset)
{
    const int index = indexOfObject(preset.data());
    if (index >= 0)
        removeAt(index);
}

void PresetGroup::removeAt(int index)
{
    if (index < 0 || index >= m_presets.size())
        return;
    // This handle keeps the preset valid for both signals after the list has let go of it.
    const QSharedPointer<Preset> preset = m_presets.at(index);
    emit presetAboutToBeRemoved(preset);
    // A receiver may have changed the list; remove the very member announced.
    const int at = m_presets.value(index) == preset ? index : indexOfObject(preset.data());
    // If a receiver inserted a member at the front, a removal announced for index 2 now takes
    // index 3. -1 means a receiver already removed it; presetRemoved is still emitted, so the two
    // signals stay paired.
    if (at >= 0)
        m_presets.removeAt(at);
    emit presetRemoved(preset);
}

void PresetGroup::takePreset(const QSharedPointer<Preset> &preset)
{
    const int index = indexOfObject(preset.data());
    if (index < 0)
        return;
    m_presets.removeAt(index);
    // The member may belong to another group while also standing in this one; that link is left
    // alone.
    if (preset->group == this)
        preset->group = nullptr;
    // A preset added more than once has one connection per insertion, so all values under its key
    // are fetched and ended.
    const QList<QMetaObject::Connection> connections = m_forwardings.values(preset.data());
    for (const QMetaObject::Connection &connection : connections)
        disconnect(connection);
    m_forwardings.remove(preset.data());
}

void PresetGroup::forwardChanges(const QSharedPointer<Preset> &preset)
{
    // The lambda's copy lets presetChanged pass a shared handle. It also keeps the preset alive
    // while connected, so the raw pointer used as key in m_forwardings cannot come to mean another
    // object.
    const QSharedPointer<Preset> handle = preset;
    const QMetaObject::Connection connection = connect(
        preset.data(), &Preset::changed, this, [this, handle] { emit presetChanged(handle); },
        Qt::DirectConnection);
    m_forwardings.insert(preset.data(), connection);
}

void PresetGroup::write(QXmlStreamWriter &writer, QVector<QPair<qint64, qint64>> *spans) const
{
    writer.writeStartElement(QStringLiteral("group"));
    // Attributes can only be written while the start tag is open, so this must come before the
    // first child.
    writeKeptAttributes(writer, keptStartTag);
    writer.writeStartElement(QStringLiteral("names"));
    for (auto it = m_names.constBegin(); it != m_names.constEnd(); ++it) {
        writer.writeStartElement(QStringLiteral("name"));
        writer.writeAttribute(QStringLiteral("lang"), it.key());
        writePresetText(writer, it.value());
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeTextElement(QStringLiteral("readonly"), boolText(m_readOnly));
    // Kept children always go between "readonly" and the profiles, wherever they stood when read.
    for (const QByteArray &child : keptChildren)
        writeKeptElement(writer, child);
    writeProfiles(writer, m_presets, spans);
    writer.writeEndElement();
}

void writeProfiles(QXmlStreamWriter &writer, const QList<QSharedPointer<Preset>> &presets,
                   QVector<QPair<qint64, qint64>> *spans)
{
    QIODevice *device = spans ? writer.device() : nullptr;
    for (const QSharedPointer<Preset> &preset : presets) {
        // A start tag the writer still holds open is closed first, so the
        // span starts at the member's own element.
        if (device)
            writer.writeCharacters(QString());
        // Positions are byte offsets on the device, with the end exclusive: an element of 250
        // bytes starting at 100 gives {100, 350}, and a member written directly after it begins at
        // 350.
        const qint64 begin = device ? device->pos() : -1;
        preset->write(writer);
        if (device)
            spans->append({begin, device->pos()});
    }
}

bool presetGroupsEqual(const PresetGroup &a, const PresetGroup &b)
{
    const QList<QSharedPointer<Preset>> pa = a.presets();
    const QList<QSharedPointer<Preset>> pb = b.presets();
    // The size test also guards the loop below, which indexes both lists by the first one's size.
    // Origin, file name and kept elements do not count.
    if (a.names() != b.names() || pa.size() != pb.size() || a.isReadOnly() != b.isReadOnly())
        return false;
    for (int i = 0; i < pa.size(); ++i) {
        if (!presetsEqual(*pa.at(i), *pb.at(i)))
            return false;
    }
    return true;
}

PresetGroup *readGroup(QXmlStreamReader &reader, bool isBuiltIn, bool readIcons, const PresetSourceText *text)
{
    auto *group = new PresetGroup(QString());
    group->isBuiltIn = isBuiltIn;
    if (text && !reader.attributes().isEmpty()) {
        // The attributes are stored as a small complete element, so they can be parsed again on
        // their own.
        QXmlStreamWriter tag(&group->keptStartTag);
        tag.writeStartElement(QStringLiteral("group"));
        tag.writeAttributes(reader.attributes());
        tag.writeEndElement();
    }
    // Each branch must consume its element up to the end tag; otherwise the next call would
    // descend into its children instead of moving to the next sibling.
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString().toLower();
        if (name == QLatin1String("names")) {
            // The map is replaced as a whole, so a later "names" element overrides an earlier one,
            // and within one element the last entry for a language wins.
            QMap<QString, QString> names;
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("name") &&
                    reader.attributes().hasAttribute(QStringLiteral("lang"))) {
                    const QString lang = reader.attributes().value(QStringLiteral("lang")).toString();
                    const QString text = reader.readElementText();
                    if (!reader.hasError())
                        names.insert(lang, text);
                } else {
                    reader.skipCurrentElement();
                }
            }
            group->m_names = names;
        } else if (name == QLatin1String("profile")) {
            const QSharedPointer<Preset> preset = readProfile(reader, isBuiltIn, readIcons, text);
            if (!reader.hasError())
                group->addPreset(preset);
        } else if (name == QLatin1String("readonly")) {
            // Only "true" in any letter case sets the flag; "1" or an empty element clears it.
            group->m_readOnly = reader.readElementText().toLower() == QLatin1String("true");
        } else {
            // The start has to be taken before the skip, which moves the reader to the element's
            // end.
            const int start = text ? text->startOfElement(reader) : -1;
            reader.skipCurrentElement();
            const QByteArray kept =
                text && !reader.hasError() ? text->elementFrom(start, reader) : QByteArray();
            if (!kept.isEmpty() && keptElementReadsWhole(kept))
                group->keptChildren.append(kept);
        }
        if (reader.hasError())
            break;
    }
    return group;
}
