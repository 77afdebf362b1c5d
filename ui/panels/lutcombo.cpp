/*
 * Reads and sets the current look of a combo box through its item model, so a flat list and a tree
 * go through the same calls. showLutId searches for the identifier and moves the combo box to the
 * hit, or falls back on a marked entry that it adds or reuses for an identifier it cannot find.
 * currentLutId later reads the identifier back from either kind of entry alike.
 */
#include "ui/panels/lutcombo.h"

#include "ui/panels/treecombobox.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>

namespace
{
// Marks the entry that holds an identifier no look carries.
constexpr int kUnknownRole = Qt::UserRole + 1;

QModelIndex currentEntry(const QComboBox *combo)
{
    const QAbstractItemModel *model = combo->model();
    if (!model || combo->currentIndex() < 0)
        return {};
    return model->index(combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex());
}

// A plain combo box counts its rows below the root index, so the root moves to the entry's parent
// before the row is set; the tree box takes the index itself.
void select(QComboBox *combo, const QModelIndex &index)
{
    if (auto *tree = dynamic_cast<TreeComboBox *>(combo)) {
        tree->setCurrentModelIndex(index);
    } else {
        combo->setRootModelIndex(index.parent());
        combo->setCurrentIndex(index.row());
    }
}

// Starts at the first row, descends into child rows and stops at one hit; an empty model gives an
// invalid index.
QModelIndex findEntry(const QComboBox *combo, const QVariant &value, int role)
{
    const QAbstractItemModel *model = combo->model();
    if (!model || model->rowCount() == 0)
        return {};
    const QModelIndexList hits = model->match(model->index(0, combo->modelColumn()), role, value, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}
} // namespace

LutId currentLutId(const QComboBox *combo)
{
    const QModelIndex entry = currentEntry(combo);
    const QVariant data = entry.isValid() ? entry.data(Qt::UserRole) : QVariant();
    return data.isValid() ? guidFromHex(data.toString()) : zeroGuid();
}

bool showsUnknownLut(const QComboBox *combo)
{
    return currentEntry(combo).data(kUnknownRole).toBool();
}

void showLutId(QComboBox *combo, const LutId &id)
{
    if (guidEqual(id, zeroGuid()))
        return;
    QAbstractItemModel *model = combo->model();
    const QString hex = QString::fromLatin1(guidToHex(id));
    const QModelIndex unknown = findEntry(combo, true, kUnknownRole);
    QModelIndex entry = findEntry(combo, hex, Qt::UserRole);
    if (entry.isValid() && entry != unknown) {
        select(combo, entry);
        // Removed after the listed look has become current, so the row that goes is not the one
        // being shown.
        if (unknown.isValid())
            model->removeRow(unknown.row(), unknown.parent());
        return;
    }
    if (!unknown.isValid()) {
        const int row = model->rowCount();
        if (!model->insertRow(row))
            return;
        entry = model->index(row, combo->modelColumn());
        model->setData(entry, true, kUnknownRole);
    } else {
        entry = unknown;
    }
    const QString text = QCoreApplication::translate("LutCombo", "Look not installed");
    model->setData(entry, text, Qt::DisplayRole);
    model->setData(entry, hex, Qt::UserRole);
    model->setData(entry, text + QLatin1Char(' ') + hex, Qt::ToolTipRole);
    select(combo, entry);
}
