/*
 * Fills a one-column model with an initials tile and one tile per icon file, and translates
 * between the view's current row and a resource path. The path is kept in Qt::UserRole, and its
 * absence marks the initials tile; both iconName() and setIconName() rely on that.
 */
#include "ui/presets/preseticonchooserwidget.h"

#include "base/sharedconstants.h"
#include "model/presets/initialsicon.h"
#include "model/presets/preseticonresource.h"
#include "model/presets/svgicon.h"
#include "ui/presets/preseticonchooserdelegate.h"
#include "ui_preseticonchooserwidget.h"

#include <QDir>
#include <QStandardItemModel>

namespace
{
const QSize kCell = SharedConstants::kPresetIconSize;
}

PresetIconChooserWidget::PresetIconChooserWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::PresetIconChooserWidget>())
{
    ui->setupUi(this);
    m_model = new QStandardItemModel(this);

    // No Qt::UserRole value is set on this item. Giving it one, even an empty string, would stop
    // setIconName() from finding it for an empty name.
    auto *initials = new QStandardItem;
    initials->setData(InitialsIcon(QStringLiteral("A B C"), QSize(26, 26)).icon(), Qt::DecorationRole);
    initials->setSizeHint(kCell);
    initials->setEditable(false);
    m_model->appendRow(initials);

    // Folder and file name are joined with nothing between them, so the folder has to end with a
    // slash.
    const QString folder = presetIconResourceFolder();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const QString &file : files) {
        auto *item = new QStandardItem;
        item->setData(SvgIcon(folder + file, kCell).icon(), Qt::DecorationRole);
        item->setData(folder + file, Qt::UserRole);
        item->setSizeHint(kCell);
        item->setEditable(false);
        m_model->appendRow(item);
    }

    ui->iconList->setModel(m_model);
    ui->iconList->setItemDelegate(new PresetIconChooserDelegate(ui->iconList));
    ui->iconList->setCurrentIndex(m_model->index(0, 0));
}

PresetIconChooserWidget::~PresetIconChooserWidget() = default;

QString PresetIconChooserWidget::iconName() const
{
    const QModelIndex current = ui->iconList->currentIndex();
    if (!current.isValid())
        return QString();
    const QVariant path = current.data(Qt::UserRole);
    // QStringLiteral("") is empty but not null, which keeps the initials tile distinct from the
    // null string returned when nothing is current.
    return path.isValid() ? path.toString() : QStringLiteral("");
}

void PresetIconChooserWidget::setIconName(const QString &name)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const QVariant path = index.data(Qt::UserRole);
        if ((name.isEmpty() && !path.isValid()) || (path.isValid() && path.toString() == name)) {
            ui->iconList->setCurrentIndex(index);
            ui->iconList->scrollTo(index);
            return;
        }
    }
}
