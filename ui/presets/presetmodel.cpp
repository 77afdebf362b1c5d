/*
 * Presents preset groups and their presets as a two-level tree, with thumbnails that a separate
 * processor delivers later. Each index carries a pointer to its node; the root node is hidden and
 * stands for the invalid index. m_groups and the root's children run in parallel, so a row in one
 * is the row in the other, and each insertion or removal has to change both. Presets added to a
 * group arrive through its signal, and finished thumbnails are matched by source path and preset
 * identifier.
 */
#include "ui/presets/presetmodel.h"

#include "base/sharedconstants.h"

#include "ui/presets/dropnamecollisiondialog.h"
#include "ui/presets/thumbnailprocessor.h"

#include <QMimeData>
#include <QUuid>

const char *const PresetModel::kMimeType = "VEKPresetModel";

namespace
{
const QString kFavorites = QString::fromLatin1(SharedConstants::kFavoritesGroupName);

// Serves as the shared pointer's deleter. Deleting through the event loop keeps the processor
// alive until a signal it is just sending has returned.
void deleteLaterProcessor(ThumbnailProcessor *processor)
{
    if (processor)
        processor->deleteLater();
}

// dropMimeData() reads the result: 0 gives the drop up, 1 replaces the content of the preset
// already there, 2 moves the dragged one under newName.
int askWithDialog(const QSharedPointer<Preset> &dragged, PresetGroup *target, QString *newName)
{
    DropNameCollisionDialog dialog(dragged, target);
    const int result = dialog.exec();
    if (newName)
        *newName = dialog.newName();
    return result;
}
} // namespace

PresetModel::PresetModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(new PresetRootItem), m_askClash(askWithDialog)
{
    qRegisterMetaType<ThumbnailInfo>();
    qRegisterMetaType<QList<ThumbnailInfo>>();
    // A processor exists from the start, even without a platform, because showPlaceholders() and
    // queueThumbnail() use it without a null test.
    createThumbnailProcessor(nullptr);
}

PresetModel::~PresetModel()
{
    // The deleter only schedules the deletion, so the processor is told to cancel here explicitly.
    if (m_processor)
        m_processor->cancel(true);
}

PresetCatalogItem *PresetModel::nodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<PresetCatalogItem *>(index.internalPointer()) : nullptr;
}

// Unlike nodeOf(), this maps the invalid index to the hidden root, so index() and rowCount() treat
// the top level like any other.
PresetCatalogItem *PresetModel::nodeFor(const QModelIndex &index) const
{
    return index.isValid() ? nodeOf(index) : m_root.get();
}

QModelIndex PresetModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex() checks row and column against rowCount() and columnCount(), so child() is not
    // asked for a row out of range.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    PresetCatalogItem *node = nodeFor(parent)->child(row);
    return node ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex PresetModel::parent(const QModelIndex &index) const
{
    PresetCatalogItem *node = nodeOf(index);
    // A group's parent is the hidden root, which views must see as an invalid index.
    if (!node || !node->parent || node->parent == m_root.get())
        return QModelIndex();
    return createIndex(node->parent->row(), 0, node->parent);
}

int PresetModel::rowCount(const QModelIndex &parent) const
{
    return nodeFor(parent)->childCount();
}

int PresetModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant PresetModel::data(const QModelIndex &index, int role) const
{
    PresetCatalogItem *node = nodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return node->text();
    case Qt::DecorationRole:
        return node->icon();
    case Qt::ToolTipRole:
        return node->toolTip();
    case NodeRole:
        // The node travels as a void pointer and is valid only as long as its row exists.
        return QVariant::fromValue(static_cast<void *>(node));
    case ObjectRole:
        if (auto *preset = dynamic_cast<PresetItem *>(node))
            return QVariant::fromValue(preset->preset.data());
        if (auto *group = dynamic_cast<PresetGroupItem *>(node))
            return QVariant::fromValue(group->group);
        return QVariant();
    default:
        return QVariant();
    }
}

// Names are compared without regard to case, and the group itself is left out, so "soft" can
// become "Soft" while another group's "SOFT" blocks it. The trimmed name is what gets stored.
bool PresetModel::renameGroup(PresetGroupItem *node, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(kFavorites, Qt::CaseInsensitive) == 0)
        return false;
    for (PresetGroup *group : qAsConst(m_groups))
        if (group != node->group && group->name(QString()).compare(trimmed, Qt::CaseInsensitive) == 0)
            return false;
    return node->setData(trimmed);
}

bool PresetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    PresetCatalogItem *node = nodeOf(index);
    if (!node || role != Qt::EditRole)
        return false;
    bool changed = false;
    if (auto *group = dynamic_cast<PresetGroupItem *>(node))
        changed = renameGroup(group, value.toString());
    else
        changed = node->setData(value);
    // The empty role list tells views that any role may have changed.
    if (changed)
        emit dataChanged(index, index, {});
    return changed;
}

Qt::ItemFlags PresetModel::flags(const QModelIndex &index) const
{
    PresetCatalogItem *node = nodeOf(index);
    return node ? node->flags() : Qt::NoItemFlags;
}

QStringList PresetModel::mimeTypes() const
{
    return {QString::fromLatin1(kMimeType)};
}

QMimeData *PresetModel::mimeData(const QModelIndexList &indexes) const
{
    auto *data = new QMimeData;
    if (indexes.isEmpty())
        return data;
    // The payload is a token only this model can resolve, naming the row while it lives.
    m_dragToken = QUuid::createUuid().toByteArray();
    // A persistent index follows its row when others are inserted or removed, and turns invalid
    // when the row itself goes; dropMimeData() tests for that.
    m_dragRow = QPersistentModelIndex(indexes.first());
    data->setData(QString::fromLatin1(kMimeType), m_dragToken);
    return data;
}

// Only format and action are judged here. Whether the target is a fitting group is decided in
// dropMimeData().
bool PresetModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                  const QModelIndex &) const
{
    return data && data->hasFormat(QString::fromLatin1(kMimeType)) && action == Qt::MoveAction;
}

// Removes a preset from both the tree and its group. The local shared pointer keeps the preset
// alive after the group lets go of it. Tree and group change between the begin and end calls, so
// views never see one without the other, and the node is deleted last. The node must have a
// parent.
void PresetModel::takeRow(PresetItem *node)
{
    PresetCatalogItem *groupNode = node->parent;
    auto *sourceGroup = groupNode ? dynamic_cast<PresetGroupItem *>(groupNode) : nullptr;
    const QModelIndex parentIndex = createIndex(groupNode->row(), 0, groupNode);
    const int row = node->row();
    const QSharedPointer<Preset> preset = node->preset;
    beginRemoveRows(parentIndex, row, row);
    groupNode->removeChild(node);
    if (sourceGroup && sourceGroup->group)
        sourceGroup->group->takePreset(preset);
    endRemoveRows();
    delete node;
}

// Moves a preset from one group to another. The checks all come before the first change, so a
// refused or abandoned drop leaves both groups as they were. On a name clash m_askClash decides;
// without such a function the drop is given up.
bool PresetModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                               const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent) || !parent.isValid())
        return false;
    // Only a token of this model's drag in progress, naming a row still there, is taken.
    if (m_dragToken.isEmpty() || data->data(QString::fromLatin1(kMimeType)) != m_dragToken ||
        !m_dragRow.isValid())
        return false;
    auto *dragged = dynamic_cast<PresetItem *>(nodeOf(m_dragRow));
    auto *targetNode = dynamic_cast<PresetGroupItem *>(nodeOf(parent));
    if (!dragged || !dragged->preset || !targetNode || !targetNode->group || !dragged->parent)
        return false;
    auto *sourceNode = dynamic_cast<PresetGroupItem *>(dragged->parent);
    PresetGroup *target = targetNode->group;
    // Equal groups are refused, so dropping a preset back into its own group moves nothing.
    if (!sourceNode || !sourceNode->group || presetGroupsEqual(*sourceNode->group, *target))
        return false;
    const QSharedPointer<Preset> preset = dragged->preset;
    if (const QSharedPointer<Preset> existing = target->findPreset(preset->name())) {
        QString newName;
        const int answer = m_askClash ? m_askClash(preset, target, &newName) : 0;
        if (answer == 0)
            return false;
        if (answer == 1) {
            // The preset already there takes the content only: it stays in its
            // group with its own uid and flags.
            const qint32 uid = existing->uid;
            // copyFrom() takes over the dragged preset's fields, so those that belong to the place
            // rather than the content are saved first and put back after it.
            const bool readOnly = existing->readOnly, current = existing->current,
                       builtIn = existing->isBuiltIn;
            QPointer<PresetGroup> owner = existing->group;
            existing->copyFrom(preset);
            existing->uid = uid;
            existing->readOnly = readOnly;
            existing->current = current;
            existing->isBuiltIn = builtIn;
            existing->group = owner;
            existing->clearIconCache();
            // The dragged row goes only after its content has been copied. The index of the
            // surviving preset is looked up after that, when the rows are final.
            takeRow(dragged);
            // Clearing the token ends the drag, so the same payload cannot be dropped a second
            // time.
            m_dragToken.clear();
            const QModelIndex at = indexOf(existing);
            emit dataChanged(at, at, {});
            emit existing->changed();
            queueThumbnail(existing);
            return true;
        }
        // The new name is set before the preset joins the target, so it does not arrive there
        // under the clashing one.
        if (answer == 2)
            preset->names.insert(QStringLiteral("user"), newName);
    }
    takeRow(dragged);
    m_dragToken.clear();
    // No node is made here: presetAdded() does that when the target group signals the new member.
    target->insertPreset(preset, row);
    return true;
}

// Qt::UniqueConnection works for the member function but not for a lambda. A group must therefore
// be disconnected before it is connected again, or groupStatusChanged() would run twice for each
// change.
void PresetModel::connectGroup(PresetGroup *group)
{
    connect(group, &PresetGroup::presetAdded, this, &PresetModel::presetAdded, Qt::UniqueConnection);
    connect(group, &ExpandableGroup::statusChanged, this,
            [this, group](bool open) { groupStatusChanged(group, open); });
}

// Children are appended in the group's own order, so a preset's row equals its position in
// group->presets().
PresetGroupItem *PresetModel::makeGroupNode(PresetGroup *group) const
{
    auto *node = new PresetGroupItem(group);
    for (const QSharedPointer<Preset> &preset : group->presets())
        node->appendChild(new PresetItem(preset));
    return node;
}

void PresetModel::setPresetGroups(const QList<PresetGroup *> &groups)
{
    beginResetModel();
    for (PresetGroup *group : qAsConst(m_groups))
        disconnect(group, nullptr, this, nullptr);
    m_groups = groups;
    // Replacing the root frees the old nodes, to which existing indexes point. The model reset
    // around it makes views drop those indexes.
    m_root.reset(new PresetRootItem);
    for (PresetGroup *group : groups) {
        connectGroup(group);
        m_root->appendChild(makeGroupNode(group));
    }
    endResetModel();
}

void PresetModel::appendGroup(PresetGroup *group)
{
    insertGroup(group, m_groups.size());
}

void PresetModel::insertGroup(PresetGroup *group, int position)
{
    if (!group || m_groups.contains(group))
        return;
    position = qBound(0, position, m_groups.size());
    beginInsertRows(QModelIndex(), position, position);
    // Both lists receive the group at the same clamped position, which keeps a row valid for
    // either.
    m_groups.insert(position, group);
    m_root->insertChild(position, makeGroupNode(group));
    connectGroup(group);
    endInsertRows();
}

void PresetModel::removeGroup(PresetGroup *group)
{
    const int position = m_groups.indexOf(group);
    if (position < 0)
        return;
    beginRemoveRows(QModelIndex(), position, position);
    m_groups.removeAt(position);
    PresetCatalogItem *node = m_root->child(position);
    m_root->removeChild(node);
    disconnect(group, nullptr, this, nullptr);
    m_queuedGroups.remove(group);
    // Persistent indexes to the row become invalid in this call, so the node is freed only
    // afterwards. The group itself is not deleted.
    endRemoveRows();
    delete node;
}

// Removes only the tree's node and leaves the group's own list alone. It finds the row through
// preset->group, so it has to be called while the preset still names its group; otherwise nothing
// happens.
void PresetModel::removePreset(const QSharedPointer<Preset> &preset)
{
    if (!preset || !preset->group)
        return;
    const int groupRow = m_groups.indexOf(preset->group.data());
    if (groupRow < 0)
        return;
    PresetCatalogItem *groupNode = m_root->child(groupRow);
    PresetCatalogItem *node = nullptr;
    int row = -1;
    for (int i = 0; i < groupNode->childCount(); ++i)
        if (groupNode->child(i)->object() == preset.data()) {
            node = groupNode->child(i);
            row = i;
            break;
        }
    if (!node)
        return;
    beginRemoveRows(createIndex(groupRow, 0, groupNode), row, row);
    groupNode->removeChild(node);
    endRemoveRows();
    delete node;
}

QModelIndex PresetModel::indexOf(const QSharedPointer<Preset> &preset) const
{
    if (!preset || !preset->group)
        return QModelIndex();
    const int groupRow = m_groups.indexOf(preset->group.data());
    if (groupRow < 0)
        return QModelIndex();
    PresetCatalogItem *groupNode = m_root->child(groupRow);
    // The very same object is looked for first, so an exact member wins over another with an equal
    // identifier and name.
    for (int i = 0; i < groupNode->childCount(); ++i)
        if (groupNode->child(i)->object() == preset.data())
            return createIndex(i, 0, groupNode->child(i));
    // A photo holds its own copy of the preset it was given: the copy still
    // names its group, identifier and name, and finds the member it came from.
    for (int i = 0; i < groupNode->childCount(); ++i) {
        auto *item = static_cast<PresetItem *>(groupNode->child(i));
        if (item->preset && item->preset->uid == preset->uid && item->preset->name() == preset->name())
            return createIndex(i, 0, item);
    }
    return QModelIndex();
}

QModelIndex PresetModel::indexOfGroup(PresetGroup *group) const
{
    const int row = m_groups.indexOf(group);
    return row < 0 ? QModelIndex() : createIndex(row, 0, m_root->child(row));
}

QModelIndex PresetModel::groupIndex(const QString &name) const
{
    for (int row = 0; row < m_root->childCount(); ++row)
        if (m_root->child(row)->text().toString() == name)
            return createIndex(row, 0, m_root->child(row));
    return QModelIndex();
}

QList<QSharedPointer<Preset>> PresetModel::findPresets(const QString &name) const
{
    QList<QSharedPointer<Preset>> found;
    for (PresetCatalogItem *group : m_root->children)
        for (PresetCatalogItem *node : group->children) {
            auto *item = static_cast<PresetItem *>(node);
            if (item->preset && item->preset->name() == name)
                found.append(item->preset);
        }
    return found;
}

void PresetModel::setFavorite(const QModelIndex &index, bool favorite)
{
    auto *item = dynamic_cast<PresetItem *>(nodeOf(index));
    if (!item || item->favorite == favorite)
        return;
    item->favorite = favorite;
    emit dataChanged(index, index, {});
}

// A preset that is not in the tree yields an invalid index and so no node, and the call does
// nothing.
void PresetModel::setThumbnail(const QSharedPointer<Preset> &preset, const QImage &image, bool loading)
{
    const QModelIndex at = indexOf(preset);
    auto *item = dynamic_cast<PresetItem *>(nodeOf(at));
    if (!item)
        return;
    item->thumbnail = image;
    item->loading = loading;
    emit dataChanged(at, at, {});
}

void PresetModel::createThumbnailProcessor(QVEKPlatform *platform)
{
    if (m_processor)
        m_processor->cancel(false); // its queued results are dropped by their path
    m_processor = QSharedPointer<ThumbnailProcessor>(new ThumbnailProcessor(platform), deleteLaterProcessor);
    connect(m_processor.data(), &ThumbnailProcessor::setThumbnailAsync, this,
            &PresetModel::setThumbnailAsync);
    connect(m_processor.data(), &ThumbnailProcessor::imageLoaded, this, &PresetModel::imageLoaded);
    connect(m_processor.data(), &ThumbnailProcessor::sourceUnavailable, this, &PresetModel::stopWaiting);
}

void PresetModel::stopWaiting()
{
    // Without a photo the tiles show the presets' names, not a spinner.
    for (PresetGroup *group : qAsConst(m_groups))
        for (const QSharedPointer<Preset> &preset : group->presets())
            setThumbnail(preset, QImage(), false);
}

void PresetModel::generateThumbnails(const QString &imagePath, QVEKPlatform *platform)
{
    // Each tile is emptied and marked as loading, since its old image shows the previous photo.
    for (PresetGroup *group : qAsConst(m_groups))
        for (const QSharedPointer<Preset> &preset : group->presets())
            setThumbnail(preset, QImage(), true);
    // Forgetting the queued groups lets each be queued again for the new photo when it is opened.
    m_queuedGroups.clear();
    createThumbnailProcessor(platform);
    m_processor->start(imagePath);
}

// The job gets a parameter object of its own, built from layer 0. The identifier comes back with
// the result, where setThumbnailAsync() uses it to find the tile.
ThumbnailInfo PresetModel::jobFor(const QSharedPointer<Preset> &preset)
{
    ThumbnailInfo job;
    job.uid = QVariant(preset->uid);
    job.params = QSharedPointer<QVEKParams>(new QVEKParams(QVEKParams::fromParams(*preset->layerParams(0))));
    return job;
}

QList<ThumbnailInfo> PresetModel::thumbnailJobs(const QList<PresetGroup *> &groups) const
{
    QList<ThumbnailInfo> jobs;
    for (PresetGroup *group : groups)
        for (const QSharedPointer<Preset> &preset : group->presets())
            jobs.append(jobFor(preset));
    return jobs;
}

// Until its own thumbnail is ready, each preset shows the plain source image with the loading
// mark.
void PresetModel::showPlaceholders(PresetGroup *group)
{
    const QImage source = m_processor->sourceImage();
    for (const QSharedPointer<Preset> &preset : group->presets())
        setThumbnail(preset, source, true);
}

// Only expanded groups are given work at this point; a closed one waits for groupStatusChanged().
// The jobs are returned to the caller and not enqueued here.
QList<ThumbnailInfo> PresetModel::imageLoaded()
{
    QList<PresetGroup *> open;
    for (PresetGroup *group : qAsConst(m_groups))
        if (group->isExpanded()) {
            showPlaceholders(group);
            open.append(group);
        }
    return thumbnailJobs(open);
}

void PresetModel::groupStatusChanged(PresetGroup *group, bool open)
{
    // Closing a group asks for nothing, and a group already in m_queuedGroups is not queued again
    // by being closed and reopened.
    if (!open || m_queuedGroups.contains(group) || !m_groups.contains(group))
        return;
    if (m_processor && m_processor->sourceMissing())
        return; // nothing to draw on: the tiles keep their names

    showPlaceholders(group);
    m_processor->enqueue(thumbnailJobs({group}));
    m_queuedGroups.insert(group);
}

// The preset must already have its node, because setThumbnail() looks the row up before it can
// show the placeholder.
void PresetModel::queueThumbnail(const QSharedPointer<Preset> &preset)
{
    setThumbnail(preset, m_processor->sourceImage(), true);
    m_processor->enqueue({jobFor(preset)});
}

void PresetModel::presetAdded(QSharedPointer<Preset> preset)
{
    // The signal carries no group, so the sender identifies it. When called directly, with no
    // sender, no row is inserted.
    auto *group = qobject_cast<PresetGroup *>(sender());
    if (!preset)
        return;
    for (int g = 0; g < m_root->childCount(); ++g) {
        auto *node = static_cast<PresetGroupItem *>(m_root->child(g));
        if (!group || node->group != group)
            continue;
        // The group already holds the preset, so its position there is the row the node must take.
        // The tree itself changes only between the begin and end calls.
        const int row = group->presets().indexOf(preset);
        if (row < 0)
            continue;
        beginInsertRows(createIndex(g, 0, node), row, row);
        node->insertChild(row, new PresetItem(preset));
        endInsertRows();
    }
    queueThumbnail(preset);
}

void PresetModel::setThumbnailAsync(const QVariant &uid, const QImage &thumbnail, const QString &filePath,
                                    bool loadingIndicator)
{
    // A result for an earlier photo can still arrive after a new one was chosen; its path no
    // longer matches and it is dropped.
    if (!m_processor || filePath != m_processor->sourcePath())
        return;
    const qint32 wanted = uid.toInt();
    // The search goes on after a match, because presets may share an identifier: if two of them
    // have 5, a result for 5 is shown on both.
    for (int g = 0; g < m_root->childCount(); ++g) {
        PresetCatalogItem *groupNode = m_root->child(g);
        for (int r = 0; r < groupNode->childCount(); ++r) {
            auto *item = static_cast<PresetItem *>(groupNode->child(r));
            if (!item->preset || item->preset->uid != wanted)
                continue;
            item->thumbnail = thumbnail;
            item->loading = loadingIndicator;
            const QModelIndex at = createIndex(r, 0, item);
            emit dataChanged(at, at, {});
        }
    }
}
