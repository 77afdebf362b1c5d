#pragma once

#include <QSharedPointer>
#include <QStyledItemDelegate>

class Preset;
class PresetGroup;

// Paints the rows of the preset list and turns a click on a writable row's
// trash can into a delete request. The can shows at the row's right end while
// the row is selected or under the mouse; the hit area does not depend on it.
class PresetDelegate : public QStyledItemDelegate
{
    Q_OBJECT

  public:
    explicit PresetDelegate(QObject *parent = nullptr);

    // For a row R of height h, w = 2h/3: the icon is (R.right - w - 5, R.top,
    // w, h - 1); the hit area is 5 pixels wider, to the row's last column but one.
    static QRect trashRect(const QRect &row);
    static QRect trashHitRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

  signals:
    void requestDeletePreset(QSharedPointer<Preset> preset);
    void requestDeleteGroup(PresetGroup *group);
};
