#pragma once

#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QVariant>

// A node of the preset tree: the root, a group row or a preset row. A node owns
// its children; deleting it deletes them.
class PresetCatalogItem
{
  public:
    PresetCatalogItem() = default;
    PresetCatalogItem(const PresetCatalogItem &) = delete;
    PresetCatalogItem &operator=(const PresetCatalogItem &) = delete;
    virtual ~PresetCatalogItem();

    // The wrapped Preset* or PresetGroup*, null for the root.
    virtual QObject *object() const = 0;
    virtual QVariant text() const = 0;
    virtual QVariant toolTip() const = 0;
    // True when something changed.
    virtual bool setData(const QVariant &value) = 0;
    virtual QVariant icon() const = 0;
    virtual Qt::ItemFlags flags() const = 0;

    void appendChild(PresetCatalogItem *node);
    void insertChild(int position, PresetCatalogItem *node);
    PresetCatalogItem *child(int position) const;
    int childCount() const { return children.size(); }
    // Takes the node out and clears its parent; the caller deletes it.
    void removeChild(PresetCatalogItem *node);
    // The position among the parent's children; 0 without parent, -1 when not listed.
    int row() const;
    // The first child wrapping `object`; with `deep`, each child's children are
    // searched right after that child.
    PresetCatalogItem *findChild(const QObject *object, bool deep) const;

    QList<PresetCatalogItem *> children;
    PresetCatalogItem *parent = nullptr;
};

class PresetRootItem : public PresetCatalogItem
{
  public:
    QObject *object() const override { return nullptr; }
    QVariant text() const override { return QVariant(); }
    QVariant toolTip() const override { return QVariant(); }
    bool setData(const QVariant &) override { return false; }
    QVariant icon() const override { return QVariant(); }
    Qt::ItemFlags flags() const override { return Qt::NoItemFlags; }
};

class PresetGroupItem : public PresetCatalogItem
{
  public:
    explicit PresetGroupItem(PresetGroup *group) : group(group) {}

    QObject *object() const override { return group; }
    QVariant text() const override;
    QVariant toolTip() const override { return QVariant(); }
    // Renames a group that has a "user" name; refusing is the model's business.
    bool setData(const QVariant &value) override;
    QVariant icon() const override { return QVariant(); }
    Qt::ItemFlags flags() const override;

    PresetGroup *group = nullptr;
};

// A preset row. Also a value type ("PresetItem") so a row's display state can
// travel inside a variant; a copy has no children of its own.
class PresetItem : public PresetCatalogItem
{
  public:
    PresetItem() = default;
    explicit PresetItem(const QSharedPointer<Preset> &preset) : preset(preset) {}
    PresetItem(const PresetItem &other);
    PresetItem &operator=(const PresetItem &other);

    QObject *object() const override { return preset.data(); }
    QVariant text() const override;
    QVariant toolTip() const override;
    // Takes favorite, thumbnail and loading from a PresetItem value.
    bool setData(const QVariant &value) override;
    QVariant icon() const override;
    Qt::ItemFlags flags() const override;

    QSharedPointer<Preset> preset;
    QImage thumbnail;
    bool loading = false;
    bool favorite = false;
};

Q_DECLARE_METATYPE(PresetItem)
