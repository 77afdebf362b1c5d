/*
 * Builds presets and groups in memory, and the XML and files that describe such groups, for tests
 * to load, save and compare by name. Groups made in memory give their presets uid 0, while the XML
 * numbers them from 1.
 */
#pragma once

#include "model/presets/presetgroup.h"

#include <QFile>
#include <QSharedPointer>
#include <QStringList>

// Small presets and groups made in the tests.
inline QSharedPointer<Preset> namedPreset(const QString &name, int uid = 0, bool readOnly = false)
{
    QSharedPointer<Preset> preset(new Preset);
    preset->names.insert(QStringLiteral("user"), name);
    preset->uid = uid;
    preset->readOnly = readOnly;
    return preset;
}

inline PresetGroup *namedGroup(const QString &name, const QStringList &presets = {}, bool readOnly = false)
{
    // The caller receives a bare pointer and has to delete the group or hand it to an owner.
    auto *group = new PresetGroup(name);
    group->setReadOnly(readOnly);
    for (const QString &preset : presets)
        group->addPreset(namedPreset(preset, 0, readOnly));
    return group;
}

inline QStringList presetNames(const PresetGroup *group)
{
    QStringList names;
    for (const QSharedPointer<Preset> &preset : group->presets())
        names << preset->name();
    return names;
}

inline bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write counts as failure too; the file is closed when it leaves scope.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

inline QByteArray readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A profile element of version 3 with a "user" name.
inline QByteArray profileXml(const QString &name, int uid = 1)
{
    return QStringLiteral("<profile><names><name lang=\"user\">%1</name></names><uid>%2</uid>"
                          "<LXVersion>3</LXVersion></profile>")
        .arg(name)
        .arg(uid)
        .toUtf8();
}

inline QByteArray groupXml(const QString &name, const QStringList &presets, bool readOnly = false)
{
    QByteArray xml =
        QStringLiteral("<group><names><name lang=\"user\">%1</name></names><readonly>%2</readonly>")
            .arg(name, readOnly ? QStringLiteral("true") : QStringLiteral("false"))
            .toUtf8();
    // Uids follow the list order, so the second preset gets uid 2.
    int uid = 1;
    for (const QString &preset : presets)
        xml += profileXml(preset, uid++);
    return xml + "</group>";
}
