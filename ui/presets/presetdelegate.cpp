/*
 * Draws a trash can over writable preset and group rows and reports clicks on it as signals.
 * Painting and mouse handling ask the same helper whether a row is writable, and both take their
 * geometry from trashRect(), so the can and its click area stay aligned. Nothing is deleted here;
 * the signal's receiver decides.
 */
#include "ui/presets/presetdelegate.h"

#include "ui/presets/presetmodel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace
{
// The group or preset of a writable row; both null for a read-only one.
struct Writable {
    PresetGroup *group = nullptr;
    QSharedPointer<Preset> preset;
    bool any() const { return group || preset; }
};

Writable writableOf(const QModelIndex &index)
{
    Writable w;
    PresetCatalogItem *node = PresetModel::nodeOf(index);
    // A null node or the root matches neither cast, which leaves both members null.
    if (auto *g = dynamic_cast<PresetGroupItem *>(node)) {
        if (g->group && !g->group->isReadOnly())
            w.group = g->group;
    } else if (auto *p = dynamic_cast<PresetItem *>(node)) {
        if (p->preset && !p->preset->readOnly)
            w.preset = p->preset;
    }
    return w;
}
} // namespace

PresetDelegate::PresetDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect PresetDelegate::trashRect(const QRect &row)
{
    const int h = row.height();
    // With height 30 and right edge 199, w is 20: the icon covers columns 174 to 193, and the hit
    // area reaches 198.
    const int w = 2 * h / 3;
    return QRect(row.right() - w - 5, row.top(), w, h - 1);
}

QRect PresetDelegate::trashHitRect(const QRect &row)
{
    const QRect icon = trashRect(row);
    return QRect(icon.left(), icon.top(), icon.width() + 5, icon.height());
}

void PresetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    // The base paints first, so the can lies on top of the row's content.
    QStyledItemDelegate::paint(painter, option, index);
    if (!writableOf(index).any())
        return;
    if (!(option.state & (QStyle::State_Selected | QStyle::State_MouseOver)))
        return;
    // Loaded when the first can is painted, then shared by every delegate.
    static QSvgRenderer renderer(QStringLiteral(":/Style/Images/trashcan.svg"));
    renderer.render(painter, trashRect(option.rect));
}

bool PresetDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (press || release) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Writable w = writableOf(index);
        if (w.any() && trashHitRect(option.rect).contains(mouse->pos())) {
            // Press and release both stop here, so the base class sees neither; only the release
            // emits, giving one request per click.
            if (release) {
                if (w.group)
                    emit requestDeleteGroup(w.group);
                else
                    emit requestDeletePreset(w.preset);
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
