#pragma once

#include "model/presets/expandablegroup.h"

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>

class Look;
class QXmlStreamReader;

// A named list of looks, shown as a collapsible section; owns its looks.
class LookGroup : public ExpandableGroup
{
    Q_OBJECT

  public:
    // A group named name (under "user") without looks: the favourites.
    explicit LookGroup(const QString &name = QString(), QObject *parent = nullptr);
    ~LookGroup() override;

    // The ".cube" files of base/relativePath, named after relativePath without
    // its first component.
    static LookGroup *fromFolder(const QString &baseFolder, const QString &relativePath,
                                 const QString &prefix);
    // The "group" element the reader stands on.
    static LookGroup *fromXml(QXmlStreamReader &reader, const QString &baseFolder,
                              const QString &relativePath, const QString &prefix);

    // language as given (a null one is not the interface language), then
    // "user", "en", the smallest key, empty.
    QString name(QString language) const override;
    QMap<QString, QString> names() const { return m_names; }
    void setName(const QString &name, const QString &language) { m_names.insert(language, name); }

    QList<Look *> looks() const { return m_looks; }
    // Appends, becomes its owner, emits lookAdded.
    void addLook(Look *look);
    // The look the index carries in role 257: removed, announced, deleted;
    // a look of another group changes nothing.
    void removeLook(const QModelIndex &index);

  signals:
    void lookAdded(Look *look);
    void lookRemoved(const QModelIndex &index);

  private:
    QMap<QString, QString> m_names;
    QList<Look *> m_looks;
};
