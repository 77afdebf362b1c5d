/*
 * Runs a panel that shows one PresetModel twice, as a text tree and as thumbnails, each view with
 * its own selection model. A pick in either view leaves as requestActivatePreset and does not
 * change the current preset; setCurrentPreset does that, and moves both selections under
 * m_followingPhoto so that the move is not taken for a new pick. New groups and deletions also
 * leave as signals. Favourites are handled here instead: their group is made when first needed and
 * given up with its last preset. Loading favourites and importing do nothing until
 * setPresetManager has supplied a manager.
 */
#include "ui/presets/presetwidget.h"

#include "base/environment.h"
#include "base/settingsstore.h"
#include "base/sharedconstants.h"
#include "model/presets/presetgroup.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/helppage.h"
#include "ui/presets/presetdelegate.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetmodel.h"
#include "ui/presets/presetsfavoritesmanager.h"
#include "ui/presets/presettransfer.h"
#include "ui_presetwidget.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScopedValueRollback>

const char *const PresetWidget::kFavoritesKey = "favorite-presets";

namespace
{
const QString kFavorites = QString::fromLatin1(SharedConstants::kFavoritesGroupName);
// Holds 0 for the thumbnails and 1 for the text list; the constructor treats every value other
// than 0 as the list.
const QString kPanelView = QStringLiteral("PresetPanelView");
const QString kShowPanel = QStringLiteral("ShowPresetsPanel");
// A favourite is stored as the group it is in and its identifier there.
const QStringList kFavoriteFields = {QStringLiteral("group"), QStringLiteral("uid")};

// Turns the view's first selected row into a group or a preset by the dynamic type of its node. At
// most one of the two fields is set, and a node of neither type leaves the selection empty.
PresetSelection selectionOf(QTreeView *view)
{
    PresetSelection selection;
    const QModelIndexList rows =
        view->selectionModel() ? view->selectionModel()->selectedIndexes() : QModelIndexList();
    if (rows.isEmpty())
        return selection;
    PresetCatalogItem *node = PresetModel::nodeOf(rows.first());
    if (auto *group = dynamic_cast<PresetGroupItem *>(node))
        selection.group = group->group;
    else if (auto *preset = dynamic_cast<PresetItem *>(node))
        selection.preset = preset->preset;
    return selection;
}
} // namespace

PresetWidget::PresetWidget(QWidget *parent) : QWidget(parent), ui(new Ui::PresetWidget)
{
    m_model = new PresetModel(this);
    m_favorites = new PresetsFavoritesManager(this);
    ui->setupUi(this);
    m_delegate = new PresetDelegate(ui->presetTextView);
    QTreeView *tree = ui->presetTextView;
    tree->setItemDelegate(m_delegate);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setModel(m_model);
    tree->setIconSize(QSize(0, 0));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    // InternalMove limits dropping to rows dragged within this same tree.
    tree->setDragDropMode(QAbstractItemView::InternalMove);

    // Clicking the button runs the matching on_..._clicked slot, which hides one view and shows
    // the other. This works only after setupUi, which connects those slots by name.
    if (SettingsStore::read(kPanelView, 0).toInt() == 0)
        ui->thumbnailViewButton->click();
    else
        ui->listViewButton->click();

    QFile styles(QStringLiteral(":/Style/thumbnail-view-styles.css"));
    if (styles.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(styles.readAll()));

    ui->thumbnailCategoryView->setModel(m_model);
    connect(ui->thumbnailCategoryView, &PresetThumbnailCategoryView::presetSelected, this,
            &PresetWidget::forwardPick);
    connect(ui->thumbnailCategoryView, &PresetThumbnailCategoryView::presetFavorited, this,
            &PresetWidget::addPresetToFavorites);
    // Has to follow setModel, because the tree gets a new selection model there and a connection
    // to an earlier one would hear nothing.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PresetWidget::pickFromTextView);

    connect(ui->showButton, &QToolButton::toggled, this, [this](bool on) {
        ui->showButton->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        SettingsStore::write(kShowPanel, on);
    });
    connect(ui->groupNameEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { ui->okAddGroupButton->setEnabled(isGroupNameFree(text)); });
    // Return and accepted can arrive while the OK button is disabled, so both repeat the check
    // that textChanged uses to enable it. Blank names are turned away later, in addGroup.
    auto addIfFree = [this] {
        const QString name = ui->groupNameEdit->text();
        if (isGroupNameFree(name))
            addGroup(name);
    };
    connect(ui->groupNameEdit, &QLineEdit::returnPressed, this, addIfFree);
    connect(ui->groupNameEdit, &AcceptableLineEdit::accepted, this, addIfFree);
    connect(ui->okAddGroupButton, &QPushButton::clicked, this,
            [this] { addGroup(ui->groupNameEdit->text()); });
    ui->addGroupGroup->hide();
    connect(m_delegate, &PresetDelegate::requestDeletePreset, this, &PresetWidget::requestDeletePreset);
    connect(m_delegate, &PresetDelegate::requestDeleteGroup, this, &PresetWidget::requestDeleteGroup);
    // Restored after the toggled handler is connected, so that a change of state here also sets
    // the arrow. setChecked emits nothing when the button already has that state.
    ui->showButton->setChecked(SettingsStore::read(kShowPanel, true).toBool());
    buildPresetMenu();
    connect(ui->helpButton, &QPushButton::clicked, this, &PresetWidget::helpButtonClicked);
}

// Defined here because the unique_ptr needs the complete Ui::PresetWidget to delete it, and the
// header only declares that class.
PresetWidget::~PresetWidget() = default;

PresetThumbnailCategoryView *PresetWidget::thumbnailView() const
{
    return ui->thumbnailCategoryView;
}

QTreeView *PresetWidget::textView() const
{
    return ui->presetTextView;
}

void PresetWidget::on_listViewButton_clicked()
{
    ui->thumbnailCategoryView->hide();
    ui->presetTextView->show();
    SettingsStore::write(kPanelView, 1);
}

void PresetWidget::on_thumbnailViewButton_clicked()
{
    ui->presetTextView->hide();
    ui->thumbnailCategoryView->show();
    SettingsStore::write(kPanelView, 0);
}

// Collapsed, the panel is held to the height of its size hint; expanded, it may take the spare
// height of the layout. updateSizePolicy applies the same rule without a toggle.
void PresetWidget::on_showButton_toggled(bool on)
{
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(on ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    setSizePolicy(policy);
}

void PresetWidget::updateSizePolicy()
{
    on_showButton_toggled(ui->showButton->isChecked());
}

void PresetWidget::hidePresetMenuButton()
{
    ui->presetMenuButton->hide();
}

void PresetWidget::setPresetManager(PresetManager *manager)
{
    m_manager = manager;
}

void PresetWidget::setPresetGroups(const QList<PresetGroup *> &groups)
{
    m_model->setPresetGroups(groups);
}

void PresetWidget::appendPresetGroup(PresetGroup *group)
{
    m_model->appendGroup(group);
}

void PresetWidget::insertPresetGroup(PresetGroup *group, int position)
{
    m_model->insertGroup(group, position);
}

void PresetWidget::presetGroupAboutToBeRemoved(PresetGroup *group)
{
    m_model->removeGroup(group);
}

void PresetWidget::presetAboutToBeRemoved(QSharedPointer<Preset> preset)
{
    m_model->removePreset(preset);
}

// Without a current preset a thumbnail pick still goes out, unlike one in the text view, which
// pickFromTextView drops in that case.
void PresetWidget::forwardPick(const QSharedPointer<Preset> &preset)
{
    // Moving the selection to the photo's own preset is no pick, even when the
    // photo's copy has been edited since.
    if (!preset || m_followingPhoto || (m_currentPreset && !presetDiffers(*preset, *m_currentPreset)))
        return;
    emit requestActivatePreset(preset);
}

// Group rows and invalid indexes fail the cast to PresetItem, so moving through them with the
// keyboard asks for nothing.
void PresetWidget::pickFromTextView(const QModelIndex &current)
{
    auto *item = dynamic_cast<PresetItem *>(PresetModel::nodeOf(current));
    if (m_followingPhoto || !item || !item->preset || !m_currentPreset ||
        !presetDiffers(*item->preset, *m_currentPreset))
        return;
    emit requestActivatePreset(item->preset);
}

// While the model has no groups the call is ignored entirely, and the previous m_currentPreset
// stays. Callers therefore have to set the groups first.
void PresetWidget::setCurrentPreset(QSharedPointer<Preset> preset)
{
    if (m_model->presetGroups().isEmpty())
        return;
    m_currentPreset = preset;
    // Set while both selection models move, since their signals arrive during setCurrentIndex and
    // would otherwise be sent on as picks. The rollback restores the old value on leaving the
    // function.
    const QScopedValueRollback<bool> following(m_followingPhoto, true);
    const QModelIndex row = m_model->indexOf(preset);
    const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current;
    ui->presetTextView->selectionModel()->setCurrentIndex(row, flags);
    if (QItemSelectionModel *thumbs = ui->thumbnailCategoryView->selectionModel())
        thumbs->setCurrentIndex(row, flags);
}

// The reserved name is compared without regard to case or surrounding blanks, while the manager is
// asked for the name exactly as typed. With no manager, every name but the reserved one counts as
// free.
bool PresetWidget::isGroupNameFree(const QString &name) const
{
    if (name.trimmed().compare(kFavorites, Qt::CaseInsensitive) == 0)
        return false; // the favourites' name is reserved
    return !m_manager || !m_manager->findGroup(name);
}

void PresetWidget::addPresetGroup()
{
    ui->addGroupGroup->show();
    ui->groupNameEdit->setFocus(Qt::OtherFocusReason);
}

// Checks only for blank and reserved names; whether the name is taken is for the callers to
// settle. The new group has no parent and no pointer to it is kept here, so the receiver of the
// signal has to take it over.
void PresetWidget::addGroup(const QString &name)
{
    if (name.trimmed().isEmpty() || name.trimmed().compare(kFavorites, Qt::CaseInsensitive) == 0)
        return;
    ui->groupNameEdit->clear();
    auto *group = new PresetGroup(name);
    emit requestAppendPresetGroup(group);
    ui->addGroupGroup->hide();
}

void PresetWidget::addEditPreset()
{
    // With a preset row or nothing selected, the group sent is null.
    const PresetSelection selection = selectionOf(ui->presetTextView);
    emit requestCreateNewPreset(selection.group, QString());
    emit appEventGenerated("presets", "created");
}

void PresetWidget::exportPreset()
{
    PresetTransferQtDialogs dialogs(this);
    if (exportPresets(selectionOf(ui->presetTextView), m_currentPreset, dialogs))
        emit appEventGenerated("presets", "export");
}

void PresetWidget::importPreset()
{
    if (!m_manager)
        return;
    PresetTransferQtDialogs dialogs(this);
    if (importPresets(*m_manager, selectionOf(ui->presetTextView), dialogs))
        emit appEventGenerated("presets", "import");
}

// Returns the existing group, or null when there is neither a group nor a manager. The member, the
// model and the favourites helper are all set before the manager inserts the group at position 0,
// so whatever reacts to the insertion already finds it marked as the favourites.
PresetGroup *PresetWidget::createFavoritesGroup()
{
    if (m_favoritesGroup || !m_manager)
        return m_favoritesGroup;
    auto *group = new PresetGroup(kFavorites);
    group->setReadOnly(true);
    m_favoritesGroup = group;
    m_model->setFavoritesGroup(group);
    m_favorites->setFavoritesGroup(group);
    m_manager->insertGroup(group, 0);
    emit favoritesGroupChanged(group);
    return group;
}

void PresetWidget::addToFavorites(const QSharedPointer<Preset> &preset)
{
    const QModelIndex source = m_model->indexOf(preset);
    if (!source.isValid())
        return;
    // Adding the copy can insert rows, after which a plain index may no longer be used; the
    // persistent one follows its row. Both rows are then starred, the original and the copy.
    const QPersistentModelIndex kept(source);
    const QModelIndex copy = m_favorites->addFavorite(source);
    if (!copy.isValid())
        return;
    m_model->setFavorite(kept, true);
    m_model->setFavorite(copy, true);
}

// Clears the star on the row that toggleFavorite hands back. When that empties the group, the
// member is nulled and listeners are told before the manager removes it, so none of them still
// holds the group at that moment.
void PresetWidget::removeFromFavorites(const QSharedPointer<Preset> &preset)
{
    const QModelIndex source = m_favorites->toggleFavorite(m_model->indexOf(preset));
    m_model->setFavorite(source, false);
    if (m_favoritesGroup && m_favoritesGroup->presets().isEmpty() && m_manager) {
        PresetGroup *group = m_favoritesGroup;
        m_favoritesGroup = nullptr;
        emit favoritesGroupChanged(nullptr);
        m_manager->removeGroup(group);
    }
}

void PresetWidget::addPresetToFavorites(QSharedPointer<Preset> preset, bool checked)
{
    if (!checked) {
        removeFromFavorites(preset);
        return;
    }
    // The group comes first: inserting it at the top shifts the other groups, and addToFavorites
    // looks up the preset's index only afterwards.
    createFavoritesGroup();
    addToFavorites(preset);
}

// Finds each stored pair again by group name and then by identifier within that group, so uid 7 in
// one group is never confused with uid 7 in another. Entries whose group or preset is gone, or
// whose identifier is not a number, are skipped.
void PresetWidget::loadFavorites()
{
    if (!m_manager)
        return;
    QList<QPair<QString, qint32>> stored;
    // Values are read by position, so the order of kFavoriteFields must match the order in which
    // saveFavorites fills each entry: group first, then identifier.
    for (const QVariantList &entry : SettingsStore::readList(QLatin1String(kFavoritesKey), kFavoriteFields)) {
        bool ok = false;
        const qint32 uid = entry.at(1).toInt(&ok);
        if (ok)
            stored.append({entry.at(0).toString(), uid});
    }
    for (const auto &entry : stored) {
        PresetGroup *group = m_manager->findGroup(entry.first);
        if (!group || group == m_favoritesGroup)
            continue;
        QSharedPointer<Preset> match;
        for (const QSharedPointer<Preset> &preset : group->presets())
            if (preset->uid == entry.second)
                match = preset;
        if (!match)
            continue;
        // Made only once a match is found, so a list of stale entries does not leave an empty
        // favourites group.
        createFavoritesGroup();
        addToFavorites(match);
    }
}

void PresetWidget::saveFavorites()
{
    QList<QVariantList> entries;
    for (const QSharedPointer<Preset> &preset : m_favorites->favoritePresets()) {
        // The group's name is what loadFavorites later passes to findGroup; the two have to stay
        // in step.
        const PresetGroup *group = preset->group.data();
        entries.append({group ? group->name(QString()) : QString(), preset->uid});
    }
    SettingsStore::writeList(QLatin1String(kFavoritesKey), kFavoriteFields, entries);
}

void PresetWidget::generateThumbnails(const QString &imagePath, QVEKPlatform *platform)
{
    // Drops the request of an earlier photo, so that at most one waits. On the first call the
    // connection is empty and this does nothing.
    disconnect(m_pendingThumbnails);
    // isVisible is also false while a parent is hidden, so a collapsed or covered panel waits for
    // the view's shown signal as well.
    if (ui->thumbnailCategoryView->isVisible()) {
        m_model->generateThumbnails(imagePath, platform);
        return;
    }
    // The photo's platform may go before the view shows: held weakly.
    QPointer<QVEKPlatform> kept(platform);
    m_pendingThumbnails =
        connect(ui->thumbnailCategoryView, &ThumbnailCategoryView::shown, this, [this, imagePath, kept] {
            // Makes the connection serve once; otherwise each later showing would render this
            // photo again.
            disconnect(m_pendingThumbnails);
            m_model->generateThumbnails(imagePath, kept.data());
        });
}

void PresetWidget::buildPresetMenu()
{
    // Parented to the panel because setMenu does not take ownership.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("presetMenu"));
    menu->addAction(tr("+ Add or edit a preset"), this, &PresetWidget::addEditPreset);
    menu->addAction(tr("+ Add a group"), this, &PresetWidget::addPresetGroup);
    menu->addAction(tr("   Export presets"), this, &PresetWidget::exportPreset);
    menu->addAction(tr("   Import presets"), this, &PresetWidget::importPreset);
    ui->presetMenuButton->setMenu(menu);
}

void PresetWidget::helpButtonClicked()
{
    const QString page = QStringLiteral("v3-help-presetgroup.html");
    HelpPage::open(window(), Environment::panelHelpUrl(page), HelpPage::guidePageFor(page));
}

void PresetWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}
