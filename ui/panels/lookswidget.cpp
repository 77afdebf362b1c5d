/*
 * Lists the looks of a LooksModel in a group box and a look box and turns the user's choices into
 * the model's current index. The model decides what is shown: the handlers ask it for a current
 * look, and its currentLookChanged comes back to showCurrentLook, which sets switches and boxes
 * and emits changed. While code moves the boxes, m_following keeps their handlers from changing
 * the model. setLooksModel has to run before the boxes list anything; fillParams and setParams
 * carry the state to and from the first layer's block.
 */
#include "ui/panels/lookswidget.h"

#include "model/params/lutid.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksmodel.h"
#include "ui_lookswidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace
{
// The form is set up inside the initialiser list because m_strength takes its slider and spin box
// from ui, so ui must be declared before m_strength in the class. The caller takes over the new
// form.
Ui::LooksWidget *buildForm(QWidget *panel)
{
    auto *form = new Ui::LooksWidget;
    form->setupUi(panel);
    return form;
}

// The combo rows carry the same roles as the model's rows.
constexpr int kNameRole = LooksModel::NameRole;
constexpr int kObjectRole = LooksModel::ObjectRole;

Look *comboLook(const QComboBox *combo)
{
    if (combo->currentIndex() < 0 || !combo->currentData(kNameRole).isValid())
        return nullptr;
    return combo->currentData(kObjectRole).value<Look *>();
}

// A null group still gets a row, with an empty name, so the box's rows stay in step with m_groups.
QStandardItem *makeGroupItem(const LookGroup *group)
{
    const QString name = group ? group->name(QString()) : QString();
    auto *item = new QStandardItem(name);
    item->setToolTip(name);
    item->setData(name, kNameRole);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QStandardItem *makeLookItem(Look *look)
{
    const QString name = look->name();
    auto *item = new QStandardItem(name);
    item->setToolTip(name);
    item->setData(name, kNameRole);
    // The row holds a bare pointer and does not own the look, so rows must go before their looks
    // do; hence the panel acts on rowsAboutToBeRemoved and modelAboutToBeReset.
    item->setData(QVariant::fromValue(look), kObjectRole);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// The row of the combo box that holds look (compared by address only: the
// look may be on its way out).
int rowOfLook(const QComboBox *combo, const Look *look)
{
    for (int row = 0; row < combo->count(); ++row) {
        if (combo->itemData(row, kObjectRole).value<Look *>() == look)
            return row;
    }
    return -1;
}

QStandardItemModel *itemsOf(QComboBox *combo)
{
    return qobject_cast<QStandardItemModel *>(combo->model());
}
} // namespace

LooksWidget::LooksWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(buildForm(this)),
      m_strength("iOutLUTstrength", ui->lookStrengthSliderOut, ui->strengthSpinBoxOut),
      m_model(new LooksModel(this))
{
    setFixedWidth(305);
    m_strength.show(m_strength.defaultShown());
    protectFromWheel();
    setupExpansion(QStringLiteral("ShowLooksTool"), QKeySequence(Qt::Key_L), ui->showButton);
    setGroupButton(ui->looksRadioButton);
    addActivationGroup({ui->lookCheckBox, ui->groupLookComboBox, ui->lookComboBox, ui->lookStrengthSliderOut,
                        ui->strengthSpinBoxOut, ui->strengthLabelOut});

    connect(ui->looksRadioButton, &QAbstractButton::toggled, this, &LooksWidget::groupSwitchToggled);
    connect(ui->lookCheckBox, &QAbstractButton::toggled, this, &LooksWidget::lookSwitchToggled);
    connect(ui->lookComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &LooksWidget::lookComboChanged);
    connect(ui->groupLookComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &LooksWidget::groupSelectionChanged);
    emitChangedOnSpin(ui->strengthSpinBoxOut);
    emitChangedOnSlide(ui->lookStrengthSliderOut);
    connect(ui->helpButton, &QAbstractButton::clicked, this, &LooksWidget::helpButtonClicked);

    // A combo box deletes a replaced model only if it is that model's parent, so each new model is
    // parented to its box.
    ui->groupLookComboBox->setModel(new QStandardItemModel(ui->groupLookComboBox));
    ui->lookComboBox->setModel(new QStandardItemModel(ui->lookComboBox));
    ui->lookCheckBox->setCheckable(false);
}

LooksWidget::~LooksWidget() = default;

void LooksWidget::setLooksModel(LooksModel *model)
{
    if (!model)
        return;
    // Without this the former model would go on moving the boxes, and setting the same model again
    // would run each handler twice.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setGroupItems(model->lookGroups());
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first) { rowsInserted(parent, first); });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first) { removeGroup(parent, first); });
    // A model refilled from scratch (the catalogue read again) takes every
    // group and look the combo boxes point to: they are emptied first and
    // refilled by the rows that follow.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_following = true;
        m_groups.clear();
        ui->groupLookComboBox->setModel(new QStandardItemModel(ui->groupLookComboBox));
        ui->lookComboBox->setModel(new QStandardItemModel(ui->lookComboBox));
        m_following = false;
    });
    connect(model, &LooksModel::currentLookChanged, this, &LooksWidget::showCurrentLook);
    // The boxes show the first group; nothing is chosen until the user or
    // a photo chooses, so the group switch stays off.
    m_following = true;
    if (!m_groups.isEmpty())
        groupSelectionChanged(0);
    m_following = false;
    // Filling the boxes in setGroupItems can make the first look current, because a combo box
    // selects the first row added to it and m_following is off there. This takes that choice back.
    m_model->setCurrentIndex(QModelIndex());
}

int LooksWidget::strength() const
{
    return ui->lookStrengthSliderOut->value();
}

void LooksWidget::setGroupItems(const QList<LookGroup *> &groups)
{
    ui->groupLookComboBox->clear();
    // The list must be in place before the rows go in: the first one added selects itself and
    // calls groupSelectionChanged(0), which reads m_groups.
    m_groups = groups;
    QAbstractItemDelegate *oldDelegate = ui->lookComboBox->view()->itemDelegate();
    ui->lookComboBox->view()->setItemDelegate(new LookItemDelegate(this));
    if (oldDelegate && oldDelegate->parent() == this)
        oldDelegate->deleteLater();
    ui->groupLookComboBox->setModel(new QStandardItemModel(ui->groupLookComboBox));
    for (LookGroup *group : groups)
        insertGroupItem(group, ui->groupLookComboBox->count());
    if (groups.isEmpty())
        ui->lookComboBox->setModel(new QStandardItemModel(ui->lookComboBox));
    ui->lookCheckBox->setCheckable(!m_groups.isEmpty());
    ui->looksRadioButton->setChecked(false);
    ui->lookCheckBox->setChecked(false);
}

void LooksWidget::insertGroupItem(LookGroup *group, int row)
{
    if (QStandardItemModel *items = itemsOf(ui->groupLookComboBox))
        items->insertRow(row, makeGroupItem(group));
}

// Appends to what the box already holds, so callers give it an empty model first.
void LooksWidget::fillLookCombo(LookGroup *group)
{
    QStandardItemModel *items = itemsOf(ui->lookComboBox);
    if (!items || !group)
        return;
    for (Look *look : group->looks()) {
        if (look)
            items->appendRow(makeLookItem(look));
    }
}

// Refills the look box even while following, since showInCombos and removeGroup count on that; the
// steps that reach the model are skipped then. An index of -1 leaves the look box as it is.
void LooksWidget::groupSelectionChanged(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    // The combo box deletes the model it owned.
    ui->lookComboBox->setModel(new QStandardItemModel(ui->lookComboBox));
    fillLookCombo(m_groups.at(index));
    if (m_following || !m_model)
        return;
    const QModelIndex chosen = comboIndex();
    if (chosen.isValid() && ui->looksRadioButton->isChecked())
        makeCurrent(chosen);
}

QModelIndex LooksWidget::comboIndex() const
{
    if (!m_model)
        return {};
    // Box rows serve as model rows, so both boxes must keep the model's order: group row 2 and
    // look row 0 give row 0 under top-level row 2.
    const int group = ui->groupLookComboBox->currentIndex();
    const int look = ui->lookComboBox->currentIndex();
    if (group < 0 || look < 0)
        return {};
    return m_model->index(look, 0, m_model->index(group, 0));
}

void LooksWidget::makeCurrent(const QModelIndex &index)
{
    // The refill of the look combo box already made its first look current:
    // announcing it twice would apply the photo twice.
    if (m_model->currentIndex() != index)
        m_model->setCurrentIndex(index);
}

void LooksWidget::lookComboChanged()
{
    if (m_following || !m_model)
        return;
    const Look *look = comboLook(ui->lookComboBox);
    if (!look)
        return;
    const QModelIndex index = m_model->indexOf(look);
    if (index.isValid())
        m_model->setCurrentIndex(index);
}

void LooksWidget::lookSwitchToggled(bool on)
{
    // While the panel follows the model, its switches only show the look.
    if (!m_model || m_following)
        return;
    // Turning on keeps a look that is already current, else takes the one in the boxes. Turning
    // off clears the model's index but not the boxes, so the same look can come back.
    if (on) {
        if (!m_model->currentIndex().isValid()) {
            const QModelIndex chosen = comboIndex();
            if (chosen.isValid())
                m_model->setCurrentIndex(chosen);
        }
    } else if (m_model->currentIndex().isValid()) {
        m_model->setCurrentIndex(QModelIndex());
    }
}

void LooksWidget::groupSwitchToggled(bool on)
{
    // The look switch keeps its state while the group is off. With a look on and the group turned
    // off, lookSwitchToggled(false) clears the model's look and showCurrentLook unticks the look
    // box on the way, so the state is read first and put back with signals blocked. Turning the
    // group on again then passes true and the look in the boxes becomes current.
    const bool lookOn = ui->lookCheckBox->isChecked();
    groupRadioButtonToggled(on);
    lookSwitchToggled(lookOn && on);
    const QSignalBlocker blocker(ui->lookCheckBox);
    ui->lookCheckBox->setChecked(lookOn);
    for (QWidget *control :
         std::initializer_list<QWidget *>{ui->lookComboBox, ui->groupLookComboBox, ui->lookStrengthSliderOut,
                                          ui->strengthSpinBoxOut, ui->strengthLabelOut})
        control->setEnabled(lookOn);
}

void LooksWidget::groupRadioButtonToggled(bool b)
{
    showHelpIcon(ui->helpButton, b);
}

void LooksWidget::showInCombos(const QModelIndex &index)
{
    const bool wasFollowing = m_following;
    m_following = true;
    if (index.isValid() && index.parent().isValid()) {
        // The group goes first, because changing it refills the look box and selects its first
        // look.
        const int group = index.parent().row();
        if (ui->groupLookComboBox->currentIndex() != group)
            ui->groupLookComboBox->setCurrentIndex(group);
        ui->lookComboBox->setCurrentIndex(index.row());
    } else {
        // An invalid index, or that of a group, clears both selections; the look rows stay listed.
        ui->lookComboBox->setCurrentIndex(-1);
        ui->groupLookComboBox->setCurrentIndex(-1);
    }
    m_following = wasFollowing;
}

void LooksWidget::showCurrentLook()
{
    const QModelIndex current = m_model ? m_model->currentIndex() : QModelIndex();
    if (current.isValid()) {
        // Following must start before the switches move: ticking the group switch runs
        // groupSwitchToggled, and with the look switch still off that would clear the very look
        // being shown. The panel's own signals wait too, so changed goes out at the end.
        const bool wasBlocked = blockSignals(true);
        const bool wasFollowing = m_following;
        m_following = true;
        ui->looksRadioButton->setChecked(true);
        showInCombos(current);
        ui->lookCheckBox->setChecked(true);
        m_following = wasFollowing;
        blockSignals(wasBlocked);
    } else {
        ui->lookCheckBox->setChecked(false);
    }
    // Silent when the caller has blocked the panel, as setParams does while loading.
    if (!signalsBlocked())
        emit changed(false);
}

void LooksWidget::rowsInserted(const QModelIndex &parent, int row)
{
    if (parent.isValid() || !m_model)
        return;
    // The list is extended before the box, for a first row selects itself and reads m_groups.
    // Looks inserted under a group are not taken up here.
    const int at = qBound(0, row, m_groups.size());
    m_groups.insert(at, LooksModel::groupAt(m_model->index(row, 0)));
    insertGroupItem(m_groups.at(at), at);
    ui->lookCheckBox->setCheckable(true);
}

void LooksWidget::removeGroup(const QModelIndex &parent, int row)
{
    // Removing the shown item moves a combo box to another one: that is no
    // choice of the user's and must not change the look.
    const bool wasFollowing = m_following;
    m_following = true;
    if (!parent.isValid()) {
        if (row >= 0 && row < m_groups.size()) {
            // A row above the shown group moves the group box down by one,
            // which refills the look box: the shown look is picked again.
            const Look *shown = comboLook(ui->lookComboBox);
            // With groups A, B, C and C shown, removing A leaves B, C in the list before
            // removeItem moves the box to row 1, so groupSelectionChanged(1) refills from C. In
            // the other order it would refill from B.
            m_groups.removeAt(row);
            ui->groupLookComboBox->removeItem(row);
            const int again = shown ? rowOfLook(ui->lookComboBox, shown) : -1;
            if (again >= 0)
                ui->lookComboBox->setCurrentIndex(again);
            if (m_groups.isEmpty()) {
                ui->lookComboBox->setModel(new QStandardItemModel(ui->lookComboBox));
                ui->lookCheckBox->setCheckable(false);
            }
        }
    } else if (!parent.parent().isValid() && ui->groupLookComboBox->currentIndex() == parent.row()) {
        ui->lookComboBox->removeItem(row);
    }
    m_following = wasFollowing;
}

void LooksWidget::fillParams(QVEKParams *params)
{
    VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    block->bGroupLooks = ui->looksRadioButton->isChecked();
    block->boutLUT = m_model && m_model->currentIndex().isValid() && ui->lookCheckBox->isChecked();
    // The chosen look's id is written even while the look is off, with boutLUT carrying the on
    // state; it stays zero only if the box has no look.
    block->outLUT = zeroGuid();
    if (const Look *look = comboLook(ui->lookComboBox))
        block->outLUT = guidFromHex(look->id());
    block->iOutLUTstrength = ui->lookStrengthSliderOut->value();
}

void LooksWidget::setParams(QVEKParams *params)
{
    const QSignalBlocker blocker(this);
    const VEKParams *block = firstLayerBlock(params);
    if (!m_model || !block)
        return;
    // Noted before the group switch is set, because toggling that may clear the model's current
    // look or pick the one in the boxes.
    const QPersistentModelIndex noted = m_model->currentIndex();
    ui->looksRadioButton->setChecked(block->bGroupLooks);
    m_strength.show(*block);
    if (!block->bGroupLooks || !block->boutLUT || guidEqual(block->outLUT, zeroGuid()))
        return;
    // An id may match in several groups. With hits under groups 0 and 3, nothing noted picks 0, a
    // noted hit is kept, and a noted look outside the hits picks 3.
    const QList<QModelIndex> hits = m_model->findLookIndexes(QString::fromLatin1(guidToHex(block->outLUT)));
    QModelIndex chosen;
    if (!noted.isValid())
        chosen = hits.isEmpty() ? QModelIndex() : hits.first();
    else if (hits.contains(noted))
        chosen = noted;
    else
        chosen = hits.isEmpty() ? QModelIndex() : hits.last();
    if (chosen.isValid() && chosen != m_model->currentIndex())
        m_model->setCurrentIndex(chosen);
    // Needed even when the model's index stays the same, as no currentLookChanged then sets the
    // boxes.
    showInCombos(m_model->currentIndex());
}

void LooksWidget::updateAnalysis(QVEKParams *, VEKDetector *) {}

void LooksWidget::setStrength(int value, bool moving)
{
    // The slider is set before the signal, since fillParams reads the strength from it.
    m_strength.show(value);
    emit changed(moving);
}

void LooksWidget::helpButtonClicked()
{
    openHelpPage(QStringLiteral("v3-help-looksgroup.html"));
}
