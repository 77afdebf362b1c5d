/*
 * Mirrors the look groups as a two-level item model and drives the rendering of their thumbnails.
 * Group signals keep the rows parallel to each group's own list, which lets a list position serve
 * as a row number. generateThumbnails resets the tiles and starts a new processor; imageLoaded
 * then supplies the jobs of the open groups, groups opened later enqueue theirs, and pictures come
 * back through setThumbnailAsync.
 */
#include "ui/presets/looksmodel.h"

#include "model/params/lutid.h"
#include "model/presets/vignettepreset.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/thumbnailprocessor.h"

namespace
{
// Deleter of the shared pointer. Destruction waits for the event loop, so letting go of a
// processor during one of its own signals does not destroy the sender in mid-call.
void deleteLaterProcessor(ThumbnailProcessor *processor)
{
    if (processor)
        processor->deleteLater();
}

// Leaves out editing, dragging and dropping, which a QStandardItem allows by default.
constexpr Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
} // namespace

LooksModel::LooksModel(QObject *parent) : QStandardItemModel(parent)
{
    qRegisterMetaType<ThumbnailInfo>();
    qRegisterMetaType<QList<ThumbnailInfo>>();
    // A processor exists from the start, so a group can be opened before there is a photo without
    // meeting a null pointer.
    createThumbnailProcessor(nullptr);
}

LooksModel::~LooksModel()
{
    if (m_processor)
        m_processor->cancel(true);
}

Look *LooksModel::lookAt(const QModelIndex &index)
{
    return index.isValid() ? index.data(ObjectRole).value<Look *>() : nullptr;
}

LookGroup *LooksModel::groupAt(const QModelIndex &index)
{
    // A row that holds something else, such as a look, gives null; callers use this to tell group
    // rows from look rows.
    return index.isValid() ? qobject_cast<LookGroup *>(index.data(ObjectRole).value<QObject *>()) : nullptr;
}

QStandardItem *LooksModel::makeGroupRow(LookGroup *group) const
{
    const QString name = group->name(QString());
    auto *item = new QStandardItem(name);
    item->setToolTip(name);
    item->setData(name, NameRole);
    item->setData(QVariant::fromValue(group), ObjectRole);
    item->setFlags(kRowFlags);
    return item;
}

QStandardItem *LooksModel::makeLookRow(Look *look) const
{
    const QString name = look->name();
    auto *item = new QStandardItem(name);
    item->setToolTip(name);
    item->setData(name, NameRole);
    item->setData(QVariant::fromValue(look), ObjectRole);
    item->setFlags(kRowFlags);
    return item;
}

void LooksModel::setLookGroups(const QList<LookGroup *> &groups)
{
    // The old groups live on outside the model, and their later changes must not touch the new
    // rows.
    for (LookGroup *group : qAsConst(m_groups))
        disconnect(group, nullptr, this, nullptr);
    // The reset also invalidates persistent indexes, the current look's among them.
    clear();
    m_groups.clear(); // rows and list stay aligned
    m_queuedGroups.clear();
    // The list's size is the position, not a counter, because insertGroup skips null and repeated
    // groups: {A, null, B} puts B in row 1.
    for (LookGroup *group : groups)
        insertGroup(group, m_groups.size());
}

void LooksModel::insertGroup(LookGroup *group, int position)
{
    if (!group || m_groups.contains(group))
        return;
    position = qBound(0, position, m_groups.size());
    m_groups.insert(position, group);
    QStandardItem *row = makeGroupRow(group);
    insertRow(position, row);
    // The row is looked up when the signal arrives, since groups inserted or removed above would
    // make a stored position wrong.
    connect(group, &ExpandableGroup::statusChanged, this,
            [this, group](bool open) { groupStatusChanged(groupIndex(group), open); });
    connect(group, &LookGroup::lookAdded, this, &LooksModel::addLook);
    connect(group, &LookGroup::lookRemoved, this, &LooksModel::removeLook);
    for (Look *look : group->looks())
        row->appendRow(makeLookRow(look));
}

void LooksModel::removeGroup(LookGroup *group)
{
    const int position = m_groups.indexOf(group);
    if (position < 0)
        return;
    m_groups.removeAt(position);
    disconnect(group, nullptr, this, nullptr);
    // Has to happen while the row exists: once the row is removed, its index can no longer be
    // formed to find the entry.
    m_queuedGroups.remove(QPersistentModelIndex(index(position, 0)));
    removeRow(position);
}

// Relies on LookGroup::addLook having set the group and appended the look before the signal. The
// new last row then matches the look's place in the list.
QModelIndex LooksModel::addLook(Look *look)
{
    if (!look)
        return QModelIndex();
    for (int g = 0; g < rowCount(); ++g) {
        if (groupAt(index(g, 0)) != look->group())
            continue;
        QStandardItem *row = item(g, 0);
        row->appendRow(makeLookRow(look));
        return index(row->rowCount() - 1, 0, index(g, 0));
    }
    return QModelIndex();
}

void LooksModel::removeLook(const QModelIndex &at)
{
    // An index of another model is ignored, as its row number would name an unrelated row here.
    if (at.isValid() && at.model() == this)
        removeRow(at.row(), at.parent());
}

QModelIndex LooksModel::groupIndex(const QString &name) const
{
    for (int g = 0; g < rowCount(); ++g)
        if (LookGroup *group = groupAt(index(g, 0)); group && group->name(QString()) == name)
            return index(g, 0);
    return QModelIndex();
}

QModelIndex LooksModel::groupIndex(const LookGroup *group) const
{
    for (int g = 0; g < rowCount(); ++g)
        if (group && groupAt(index(g, 0)) == group)
            return index(g, 0);
    return QModelIndex();
}

// Turns the position in the group's list straight into a row, which holds only while rows and list
// have the same order. A look that is not in the group gives an invalid index.
QModelIndex LooksModel::indexInGroup(Look *look, const QModelIndex &group) const
{
    LookGroup *owner = groupAt(group);
    const int row = owner ? owner->looks().indexOf(look) : -1;
    return row < 0 ? QModelIndex() : index(row, 0, group);
}

QModelIndex LooksModel::indexOf(const Look *look) const
{
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int r = 0; r < rowCount(group); ++r)
            if (lookAt(index(r, 0, group)) == look)
                return index(r, 0, group);
    }
    return QModelIndex();
}

// Several rows can match, since a favourite copy shares its source's identifier.
QList<QModelIndex> LooksModel::findLookIndexes(const QString &id) const
{
    QList<QModelIndex> found;
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int r = 0; r < rowCount(group); ++r)
            if (Look *look = lookAt(index(r, 0, group)); look && look->id() == id)
                found.append(index(r, 0, group));
    }
    return found;
}

void LooksModel::setCurrentIndex(const QModelIndex &at)
{
    m_currentLook = QPersistentModelIndex(at);
    emit currentLookChanged();
}

void LooksModel::setFavorite(const QModelIndex &at, bool favorite)
{
    Look *look = lookAt(at);
    if (!look || look->isFavorite() == favorite)
        return;
    look->setFavorite(favorite);
    // The empty role list tells views that anything may have changed; the flag has no role of its
    // own.
    emit dataChanged(at, at, {});
}

void LooksModel::setThumbnail(const QModelIndex &at, const QImage &image, bool loading)
{
    Look *look = lookAt(at);
    if (!look)
        return;
    look->setThumbnail(image);
    look->setLoading(loading);
    emit dataChanged(at, at, {});
}

ThumbnailInfo LooksModel::jobFor(const Look *look)
{
    VEKParams block;
    // The block is cleared first, so that the tile shows the look's LUT without other adjustments.
    clearParamBlock(block);
    block.outLUT = guidFromHex(look->id().toLatin1());
    block.boutLUT = true;
    block.iOutLUTstrength = 100;
    block.bGroupLooks = true;
    ThumbnailInfo job;
    // The same identifier later leads setThumbnailAsync from the finished picture back to the
    // rows.
    job.uid = look->id();
    job.params = QSharedPointer<QVEKParams>(new QVEKParams(QVEKParams::fromParams(block)));
    return job;
}

QList<ThumbnailInfo> LooksModel::thumbnailJobs(const QList<QModelIndex> &groups) const
{
    QList<ThumbnailInfo> jobs;
    for (const QModelIndex &at : groups)
        if (LookGroup *group = groupAt(at))
            for (Look *look : group->looks())
                jobs.append(jobFor(look));
    return jobs;
}

void LooksModel::createThumbnailProcessor(QVEKPlatform *platform)
{
    if (m_processor)
        m_processor->cancel(false); // a replaced processor stops; its late results are dropped by path
    m_processor = QSharedPointer<ThumbnailProcessor>(new ThumbnailProcessor(platform), deleteLaterProcessor);
    connect(m_processor.data(), &ThumbnailProcessor::setThumbnailAsync, this, &LooksModel::setThumbnailAsync);
    connect(m_processor.data(), &ThumbnailProcessor::imageLoaded, this, &LooksModel::imageLoaded);
    connect(m_processor.data(), &ThumbnailProcessor::sourceUnavailable, this, &LooksModel::stopWaiting);
}

void LooksModel::stopWaiting()
{
    // Without a photo the tiles show the looks' names, not a spinner.
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int r = 0; r < rowCount(group); ++r)
            setThumbnail(index(r, 0, group), QImage(), false);
    }
}

void LooksModel::generateThumbnails(const QString &imagePath, QVEKPlatform *platform)
{
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int r = 0; r < rowCount(group); ++r)
            setThumbnail(index(r, 0, group), QImage(), true);
    }
    // Forgetting the queued groups lets each be enqueued again for the new photo.
    m_queuedGroups.clear();
    createThumbnailProcessor(platform);
    m_processor->start(imagePath);
}

void LooksModel::showPlaceholders(const QModelIndex &group)
{
    const QImage source = m_processor->sourceImage();
    for (int r = 0; r < rowCount(group); ++r)
        setThumbnail(index(r, 0, group), source, true);
}

QList<ThumbnailInfo> LooksModel::imageLoaded()
{
    QList<QModelIndex> open;
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        if (LookGroup *look = groupAt(group); look && look->isExpanded()) {
            showPlaceholders(group);
            open.append(group);
        }
    }
    return thumbnailJobs(open);
}

// Enqueues a group's jobs when it opens. Closing and reopening it does not enqueue them again,
// because m_queuedGroups remembers it until the next photo or until the rows are replaced.
void LooksModel::groupStatusChanged(const QModelIndex &group, bool open)
{
    if (!open || !group.isValid() || m_queuedGroups.contains(QPersistentModelIndex(group)))
        return;
    // Leaves before the group is marked as queued, so opening it again later makes a new attempt.
    if (m_processor && m_processor->sourceMissing())
        return; // nothing to draw on: the tiles keep their names

    // The tiles show the plain photo with the loading mark until their own pictures arrive.
    showPlaceholders(group);
    m_processor->enqueue(thumbnailJobs({group}));
    m_queuedGroups.insert(QPersistentModelIndex(group));
}

void LooksModel::setThumbnailAsync(const QVariant &uid, const QImage &thumbnail, const QString &filePath,
                                   bool loadingIndicator)
{
    // A result for "a.jpg" that arrives after the switch to "b.jpg" is dropped here.
    if (!m_processor || filePath != m_processor->sourcePath())
        return;
    for (const QModelIndex &at : findLookIndexes(uid.toString()))
        setThumbnail(at, thumbnail, loadingIndicator);
}
