/*
 * Links the nodes of the preset tree and supplies what a view shows for each. The linking methods
 * keep two records in step: a parent's child list and each child's parent pointer, from which
 * row() finds a position. Group and preset nodes read their text from the wrapped object on each
 * call, while thumbnail, loading and favorite live in the preset node itself. setData() reports
 * whether anything changed.
 */
#include "ui/presets/presetcatalogitem.h"

PresetCatalogItem::~PresetCatalogItem()
{
    // Deleting a node does not take it out of its parent's list, so removeChild() must come first
    // or the parent would delete it again.
    qDeleteAll(children);
}

void PresetCatalogItem::appendChild(PresetCatalogItem *node)
{
    if (!node)
        return;
    node->parent = this;
    children.append(node);
}

void PresetCatalogItem::insertChild(int position, PresetCatalogItem *node)
{
    if (!node)
        return;
    node->parent = this;
    // Clamped, not refused: among 3 children, -1 inserts at 0 and 9 inserts at 3, the end.
    children.insert(qBound(0, position, children.size()), node);
}

PresetCatalogItem *PresetCatalogItem::child(int position) const
{
    return position >= 0 && position < children.size() ? children.at(position) : nullptr;
}

void PresetCatalogItem::removeChild(PresetCatalogItem *node)
{
    // A node that is not listed here keeps its parent pointer.
    if (children.removeOne(node))
        node->parent = nullptr;
}

int PresetCatalogItem::row() const
{
    return parent ? parent->children.indexOf(const_cast<PresetCatalogItem *>(this)) : 0;
}

PresetCatalogItem *PresetCatalogItem::findChild(const QObject *object, bool deep) const
{
    for (PresetCatalogItem *node : children) {
        if (node->object() == object)
            return node;
        if (deep)
            for (PresetCatalogItem *inner : node->children)
                if (inner->object() == object)
                    return inner;
    }
    return nullptr;
}

QVariant PresetGroupItem::text() const
{
    return group ? QVariant(group->name(QString())) : QVariant();
}

bool PresetGroupItem::setData(const QVariant &value)
{
    if (!group || !group->names().contains(QStringLiteral("user")))
        return false;
    const QString name = value.toString();
    // An unchanged name counts as no change, so setName() is not called for it.
    if (group->name(QStringLiteral("user")) == name)
        return false;
    group->setName(name, QStringLiteral("user"));
    return true;
}

Qt::ItemFlags PresetGroupItem::flags() const
{
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (group && !group->isReadOnly())
        flags |= Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    return flags;
}

PresetItem::PresetItem(const PresetItem &other)
    : PresetCatalogItem(), preset(other.preset), thumbnail(other.thumbnail), loading(other.loading),
      favorite(other.favorite)
{
    // The parent's list does not include the copy, so row() on a copy with a parent gives -1.
    parent = other.parent;
}

PresetItem &PresetItem::operator=(const PresetItem &other)
{
    parent = other.parent;
    preset = other.preset;
    thumbnail = other.thumbnail;
    loading = other.loading;
    favorite = other.favorite;
    return *this;
}

QVariant PresetItem::text() const
{
    return preset ? QVariant(preset->name()) : QVariant();
}

QVariant PresetItem::toolTip() const
{
    if (!preset || preset->description().isEmpty())
        return QVariant();
    // The paragraph tag makes Qt treat the tip as rich text, which wraps long descriptions.
    return QStringLiteral("<p>%1</p>").arg(preset->description());
}

bool PresetItem::setData(const QVariant &value)
{
    const PresetItem other = value.canConvert<PresetItem>() ? value.value<PresetItem>() : PresetItem();
    // Compared before the fields are overwritten. Cache keys tell images apart without reading
    // pixels, so an equal picture loaded separately still counts as changed.
    const bool changed = other.favorite != favorite || other.loading != loading ||
                         other.thumbnail.cacheKey() != thumbnail.cacheKey();
    favorite = other.favorite;
    thumbnail = other.thumbnail;
    loading = other.loading;
    return changed;
}

QVariant PresetItem::icon() const
{
    return preset ? QVariant(preset->icon()) : QVariant();
}

Qt::ItemFlags PresetItem::flags() const
{
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (preset && !preset->readOnly)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}
