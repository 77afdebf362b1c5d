/*
 * Builds named lists of looks from a folder of cube files or from an XML element, and announces
 * each look that joins or leaves. Both factories fill a new group through addLook, which also sets
 * the pointer that leads a look back to its group. Removal starts from a model row instead of a
 * look, because the listeners need that row to drop it.
 */
#include "ui/presets/lookgroup.h"

#include "ui/presets/look.h"

#include <QDir>
#include <QXmlStreamReader>

LookGroup::LookGroup(const QString &name, QObject *parent) : ExpandableGroup(parent)
{
    qRegisterMetaType<Look *>();
    if (!name.isEmpty())
        m_names.insert(QStringLiteral("user"), name);
}

LookGroup::~LookGroup()
{
    qDeleteAll(m_looks);
}

LookGroup *LookGroup::fromFolder(const QString &baseFolder, const QString &relativePath,
                                 const QString &prefix)
{
    auto *group = new LookGroup;
    // The first component is the library root: "Output/Film/Warm" gives "Film/Warm", while plain
    // "Output" gives an empty name.
    group->m_names.insert(QStringLiteral("user"), relativePath.contains(QLatin1Char('/'))
                                                      ? relativePath.section(QLatin1Char('/'), 1)
                                                      : QString());
    const QDir folder(baseFolder + QLatin1Char('/') + relativePath);
    const QStringList files = folder.entryList(QDir::Files, QDir::Unsorted);
    for (const QString &file : files) {
        if (QFileInfo(file).suffix().toLower() == QLatin1String("cube"))
            group->addLook(new Look(baseFolder, relativePath, file, prefix));
    }
    return group;
}

LookGroup *LookGroup::fromXml(QXmlStreamReader &reader, const QString &baseFolder,
                              const QString &relativePath, const QString &prefix)
{
    auto *group = new LookGroup;
    // Each branch has to consume its whole element, or the loop would stop early or descend into
    // the element's children.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("names"))
            readLookNames(reader, group->m_names);
        else if (reader.name() == QLatin1String("look"))
            group->addLook(Look::fromXml(reader, baseFolder, relativePath, prefix));
        else
            reader.skipCurrentElement();
    }
    return group;
}

QString LookGroup::name(QString language) const
{
    for (const QString &key : {language, QStringLiteral("user"), QStringLiteral("en")}) {
        const auto it = m_names.constFind(key);
        if (it != m_names.constEnd())
            return it.value();
    }
    return m_names.isEmpty() ? QString() : m_names.constBegin().value();
}

void LookGroup::addLook(Look *look)
{
    if (!look)
        return;
    m_looks.append(look);
    look->setGroup(this);
    emit lookAdded(look);
}

void LookGroup::removeLook(const QModelIndex &index)
{
    Look *look = index.data(257).value<Look *>();
    if (!look || !m_looks.contains(look))
        return;
    m_looks.removeAll(look);
    // Listeners drop the row while the look still exists, so no row is left pointing at a deleted
    // look.
    emit lookRemoved(index);
    delete look;
}
