/*
 * Runs the looks panel: a text list and a thumbnail view over one LooksModel, a strength control,
 * and the favourites. A choice in either view sets the model's current index, and the model's
 * signal brings changeCurrentLook to select it in both. The favourites group is created with the
 * first star and dropped with the last. setLookGroups has to run before loadFavorites, which looks
 * for the stored entries among the groups in the model.
 */
#include "ui/presets/looksviewwidget.h"

#include "base/environment.h"
#include "base/settingsstore.h"
#include "base/sharedconstants.h"
#include "model/params/lutid.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/helppage.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksfavoritesmanager.h"
#include "ui/presets/looksmodel.h"
#include "ui_looksviewwidget.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>

const char *const LooksViewWidget::kFavoritesKey = "favorite-looks";

namespace
{
const QString kPanelView = QStringLiteral("LooksPanelView");
const QString kShowPanel = QStringLiteral("ShowLooksPanel");
// A favourite is stored as the group it is in and its identifier there.
const QStringList kFavoriteFields = {QStringLiteral("group"), QStringLiteral("uid")};
} // namespace

LooksViewWidget::LooksViewWidget(QWidget *parent) : QWidget(parent), ui(new Ui::LooksViewWidget)
{
    m_favorites = new LooksFavoritesManager(this);
    m_model = new LooksModel(this);
    ui->setupUi(this);
    QTreeView *tree = ui->looksTextView;
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setIconSize(QSize(0, 0));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);

    // Clicking the button runs the slot that setupUi connected by name, which shows one view,
    // hides the other and stores the choice. With nothing stored, the thumbnails are shown.
    if (SettingsStore::read(kPanelView, 0).toInt() == 0)
        ui->thumbnailViewButton->click();
    else
        ui->listViewButton->click();

    QFile styles(QStringLiteral(":/Style/thumbnail-view-styles.css"));
    if (styles.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(styles.readAll()));

    ui->thumbnailCategoryView->setModel(m_model);
    connect(m_model, &LooksModel::currentLookChanged, this, &LooksViewWidget::changeCurrentLook);
    connect(ui->thumbnailCategoryView, &LooksThumbnailCategoryView::lookFavorited, this,
            &LooksViewWidget::addLookToFavorites);
    connect(ui->lookStrength, &StrengthWidget::valueChanged, this, &LooksViewWidget::strengthChanged);
    ui->lookStrength->setDefaultValue(0);
    ui->looksMenuButton->setMenu(new QMenu(this));
    // Connected before the stored state is restored below, so that a change made by the restoring
    // turns the arrow too.
    connect(ui->showButton, &QToolButton::toggled, this, [this](bool on) {
        ui->showButton->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        SettingsStore::write(kShowPanel, on);
    });
    ui->showButton->setChecked(SettingsStore::read(kShowPanel, true).toBool());
    connect(ui->helpButton, &QPushButton::clicked, this, &LooksViewWidget::helpButtonClicked);
    ui->lookStrength->setCaptionText(tr("LOOKs"));
}

LooksViewWidget::~LooksViewWidget()
{
    // The group is a member and is destroyed before the model, which is a child object of this
    // widget. The model has to let go of it first.
    if (m_favoritesGroup)
        m_model->removeGroup(m_favoritesGroup.get());
}

QTreeView *LooksViewWidget::textView() const
{
    return ui->looksTextView;
}

LooksThumbnailCategoryView *LooksViewWidget::thumbnailView() const
{
    return ui->thumbnailCategoryView;
}

void LooksViewWidget::on_listViewButton_clicked()
{
    ui->thumbnailCategoryView->hide();
    ui->looksTextView->show();
    SettingsStore::write(kPanelView, 1);
}

void LooksViewWidget::on_thumbnailViewButton_clicked()
{
    ui->looksTextView->hide();
    ui->thumbnailCategoryView->show();
    SettingsStore::write(kPanelView, 0);
}

void LooksViewWidget::on_showButton_toggled(bool on)
{
    QSizePolicy policy = sizePolicy();
    // A folded panel keeps to its own height and leaves the remaining space to its neighbours.
    policy.setVerticalPolicy(on ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    setSizePolicy(policy);
}

void LooksViewWidget::updateSizePolicy()
{
    on_showButton_toggled(ui->showButton->isChecked());
}

void LooksViewWidget::setLookGroups(const QList<LookGroup *> &groups)
{
    ui->looksTextView->setItemDelegate(new LookItemDelegate(ui->looksTextView));
    m_model->setLookGroups(groups);
    // Replacing the groups also dropped the favourites' rows, so the group goes back to the top.
    if (m_favoritesGroup)
        m_model->insertGroup(m_favoritesGroup.get(), 0);
    ui->looksTextView->setModel(m_model);
    // Fetched after setModel, which creates the selection model. A later call with the same model
    // keeps it, and UniqueConnection then prevents each slot from running twice.
    QItemSelectionModel *selection = ui->looksTextView->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, &LooksViewWidget::onTextCurrentChanged,
            Qt::UniqueConnection);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &LooksViewWidget::onTextSelectionChanged,
            Qt::UniqueConnection);
}

void LooksViewWidget::onTextCurrentChanged(const QModelIndex &current)
{
    // Moving onto a group row leaves the current look as it is, whereas an invalid index passes
    // and clears it.
    if (m_following || LooksModel::groupAt(current))
        return;
    m_model->setCurrentIndex(current);
}

void LooksViewWidget::onTextSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (m_following)
        return;
    const QModelIndex current = ui->looksTextView->selectionModel()->currentIndex();
    // Catches a click on a row that is still the current index but was deselected, as
    // changeCurrentLook leaves it; currentChanged stays silent in that case.
    if (selected.contains(current) && current.parent().isValid())
        m_model->setCurrentIndex(current);
    if (deselected.contains(current))
        m_model->setCurrentIndex(QModelIndex());
}

void LooksViewWidget::changeCurrentLook()
{
    if (m_following)
        return; // the views' own echoes of this very change
    m_following = true;
    const QModelIndex current = m_model->currentIndex();
    QItemSelectionModel *views[2] = {ui->looksTextView->selectionModel(),
                                     ui->thumbnailCategoryView->selectionModel()};
    for (QItemSelectionModel *selection : views) {
        if (!selection)
            continue;
        if (current.isValid()) {
            selection->setCurrentIndex(current,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
        } else {
            // Only the selection is taken away; the view's current index stays. A selected group
            // row has no parent and keeps its selection.
            for (const QModelIndex &row : selection->selectedIndexes())
                if (row.parent().isValid())
                    selection->select(row, QItemSelectionModel::Deselect);
        }
    }
    m_following = false;
}

// Tells both the manager and the model about a new group, since addFavorite needs the first for
// the copy and the second for the copy's row. Later calls return the same group.
LookGroup *LooksViewWidget::createFavoritesGroup()
{
    if (!m_favoritesGroup) {
        m_favoritesGroup.reset(new LookGroup(QString::fromLatin1(SharedConstants::kFavoritesGroupName)));
        m_favorites->setFavoritesGroup(m_favoritesGroup.get());
        m_model->insertGroup(m_favoritesGroup.get(), 0);
    }
    return m_favoritesGroup.get();
}

void LooksViewWidget::addToFavorites(Look *look)
{
    const QModelIndex source = m_model->indexInGroup(look, m_model->groupIndex(look->group()));
    if (!source.isValid())
        return;
    // Adding the copy changes the model, so the plain index must not be used afterwards.
    const QPersistentModelIndex kept(source);
    const QModelIndex copy = m_favorites->addFavorite(source);
    if (!copy.isValid())
        return;
    // Source and copy are separate looks, each with its own flag, so both need the star.
    m_model->setFavorite(kept, true);
    m_model->setFavorite(copy, true);
}

void LooksViewWidget::removeFromFavorites(Look *look)
{
    const QModelIndex row = m_model->indexInGroup(look, m_model->groupIndex(look->group()));
    const QModelIndex source = m_favorites->toggleFavorite(row);
    // An invalid index has no look, and setFavorite then does nothing.
    m_model->setFavorite(source, false);
    if (m_favoritesGroup && m_favoritesGroup->looks().isEmpty()) {
        // The model lets go while the group still exists, because it has to disconnect from it.
        m_model->removeGroup(m_favoritesGroup.get());
        m_favoritesGroup.reset();
        m_favorites->setFavoritesGroup(nullptr);
    }
}

void LooksViewWidget::addLookToFavorites(Look *look, bool checked)
{
    if (!look)
        return;
    if (!checked) {
        removeFromFavorites(look);
        return;
    }
    // Creating the group shifts the rows below it. The look is therefore passed on by pointer, and
    // its row is looked up afterwards.
    createFavoritesGroup();
    addToFavorites(look);
}

void LooksViewWidget::loadFavorites()
{
    QList<QPair<QString, QString>> stored;
    for (const QVariantList &entry : SettingsStore::readList(QLatin1String(kFavoritesKey), kFavoriteFields))
        stored.append({entry.at(0).toString(), entry.at(1).toString()});
    for (const auto &entry : stored) {
        Look *match = nullptr;
        for (LookGroup *group : m_model->lookGroups()) {
            // The favourites group is skipped, so that a copy is not starred in its turn.
            if (group == m_favoritesGroup.get() || group->name(QString()) != entry.first)
                continue;
            for (Look *look : group->looks())
                if (look->id() == entry.second)
                    match = look;
            // Several groups may share a name: the search goes on to the next one until the
            // identifier is found.
            if (match)
                break;
        }
        // An entry whose look is gone is passed over, and the next saveFavorites no longer writes
        // it.
        if (!match)
            continue;
        createFavoritesGroup();
        addToFavorites(match);
    }
}

void LooksViewWidget::saveFavorites()
{
    QList<QVariantList> entries;
    for (Look *look : m_favorites->favoriteLooks())
        entries.append({look->group() ? look->group()->name(QString()) : QString(), look->id()});
    SettingsStore::writeList(QLatin1String(kFavoritesKey), kFavoriteFields, entries);
}

void LooksViewWidget::generateThumbnails(const QString &imagePath, QVEKPlatform *platform)
{
    // A newer request replaces one that still waits for the view to be shown.
    disconnect(m_pendingThumbnails);
    if (ui->thumbnailCategoryView->isVisible()) {
        m_model->generateThumbnails(imagePath, platform);
        return;
    }
    // The platform may be deleted before the view is shown; the pointer is then null instead of
    // dangling.
    QPointer<QVEKPlatform> kept(platform);
    m_pendingThumbnails =
        connect(ui->thumbnailCategoryView, &ThumbnailCategoryView::shown, this, [this, imagePath, kept] {
            // Runs once: otherwise each later showing would render the thumbnails again.
            disconnect(m_pendingThumbnails);
            m_model->generateThumbnails(imagePath, kept.data());
        });
}

void LooksViewWidget::fillParams(QVEKParams *params)
{
    if (VEKParams *block = firstLayerBlock(params))
        block->iOutLUTstrength = ui->lookStrength->value();
}

void LooksViewWidget::setParams(QVEKParams *params)
{
    VEKParams *block = firstLayerBlock(params);
    if (!block) {
        ui->lookStrength->setEnabled(false);
        return;
    }
    // The strength can be changed only with a look chosen in the model and a LUT set in the
    // parameters.
    ui->lookStrength->setEnabled(m_model->currentIndex().isValid() && !guidEqual(block->outLUT, zeroGuid()));
    // Showing the stored value must not come back through strengthChanged as if the user had moved
    // the control.
    const QSignalBlocker blocker(ui->lookStrength);
    ui->lookStrength->setValue(block->iOutLUTstrength);
}

void LooksViewWidget::helpButtonClicked()
{
    const QString page = QStringLiteral("v3-help-looksgroup.html");
    HelpPage::open(window(), Environment::panelHelpUrl(page), HelpPage::guidePageFor(page));
}

void LooksViewWidget::groupRadioButtonToggled(bool toggle)
{
    ui->helpButton->setIcon(QIcon(toggle ? QStringLiteral(":/Style/Images/question-on.svg")
                                         : QStringLiteral(":/Style/Images/question-off.svg")));
}
