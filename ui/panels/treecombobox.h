#pragma once

#include <QComboBox>
#include <QModelIndex>

class QTreeView;

// A combo box whose popup is a tree: the whole tree shows while it is open,
// the first group opens by itself, a click on an expand arrow (or beside the
// items) keeps the popup open, and the chosen item may sit at any depth. Which
// items can be chosen is up to the model's item flags.
class TreeComboBox : public QComboBox
{
  public:
    explicit TreeComboBox(QWidget *parent = nullptr);

    // The first item under the invisible root, searched from row 0, whose data
    // in role matches value; an invalid index when none does.
    QModelIndex findIndex(const QVariant &value, int role, Qt::MatchFlags flags) const;
    // Shows the item at index as the current one.
    void setCurrentModelIndex(const QModelIndex &index);

    QTreeView *treeView() const { return m_view; }

    void showPopup() override;
    void hidePopup() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QTreeView *m_view = nullptr;
    bool m_skipNextHide = false;
};
