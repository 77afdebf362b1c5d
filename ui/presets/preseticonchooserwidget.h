#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QStandardItemModel;

namespace Ui
{
class PresetIconChooserWidget;
}

// The one-row strip of icons of the save-preset dialog: first an initials tile
// that stands for no icon, then every embedded preset icon in name order. The
// chosen icon is named by its resource path.
class PresetIconChooserWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit PresetIconChooserWidget(QWidget *parent = nullptr);
    ~PresetIconChooserWidget() override;

    // The resource path of the current icon; empty for the initials tile, null
    // when nothing is current.
    QString iconName() const;
    // Makes current the first icon of that path (empty: the initials tile);
    // an unlisted path changes nothing.
    void setIconName(const QString &name);

  private:
    std::unique_ptr<Ui::PresetIconChooserWidget> ui;
    QStandardItemModel *m_model = nullptr;
};
