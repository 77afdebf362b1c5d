#include "ui/presets/presetfilecontents.h"

#include "model/presets/presetgroup.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

bool PresetFileContents::isEmpty() const
{
    return m_groups.isEmpty() && m_presets.isEmpty();
}

int PresetFileContents::presetCount() const
{
    int count = m_presets.size();
    for (const PresetGroup *group : m_groups)
        count += group->presets().size();
    return count;
}

QSharedPointer<Preset> PresetFileContents::findPreset(const QString &name) const
{
    for (const QSharedPointer<Preset> &preset : m_presets) {
        if (preset->name() == name)
            return preset;
    }
    for (const PresetGroup *group : m_groups) {
        if (const QSharedPointer<Preset> preset = group->findPreset(name))
            return preset;
    }
    return QSharedPointer<Preset>();
}

void PresetFileContents::removePreset(const QString &name)
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i)->name() == name) {
            m_presets.removeAt(i);
            return;
        }
    }
    for (PresetGroup *group : qAsConst(m_groups)) {
        if (const QSharedPointer<Preset> preset = group->findPreset(name))
            group->removePreset(preset);
    }
}

void PresetFileContents::removeUngroupedPreset(const QString &name)
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i)->name() == name) {
            m_presets.removeAt(i);
            return;
        }
    }
}

void PresetFileContents::deleteGroups()
{
    qDeleteAll(m_groups);
    m_groups.clear();
}

PresetFileContents readPresetFile(const QString &path, bool isBuiltIn, bool readIcons, QString *error)
{
    PresetFileContents contents;
    if (error)
        error->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QCoreApplication::translate("PresetFile", "The file could not be opened: %1")
                         .arg(file.errorString());
        return contents;
    }
    QList<PresetGroup *> groups;
    QXmlStreamReader reader(&file);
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
                groups.append(group);
        } else if (name == QLatin1String("profile")) {
            const QSharedPointer<Preset> preset = readProfile(reader, isBuiltIn, readIcons);
            if (!reader.hasError())
                contents.appendPreset(preset);
        } else {
            reader.skipCurrentElement();
        }
        // A lone root element is the whole document: reading on would only
        // report the end of the file as an error.
        if (!inProfiles)
            break;
    }
    contents.setGroups(groups);
    if (error && reader.hasError()) {
        *error = QCoreApplication::translate("PresetFile", "%1 (line %2, column %3)")
                     .arg(reader.errorString())
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber());
    }
    return contents;
}

bool writePresetFile(const PresetFileContents &contents, const QString &path, QString *error)
{
    // QSaveFile writes beside the target and renames over it on commit, so a
    // failure part-way (a full disk, a crash) never leaves a half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(false);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("profiles"));
    for (const PresetGroup *group : contents.groups())
        group->write(writer);
    for (const QSharedPointer<Preset> &preset : contents.presets())
        preset->write(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    if (writer.hasError()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

PresetGroup *makeUserPresetGroup(const PresetFileContents &contents, const QString &name)
{
    auto *group = new PresetGroup(QString());
    group->setName(name, QStringLiteral("user"));
    group->setPresets(contents.presets());
    return group;
}
