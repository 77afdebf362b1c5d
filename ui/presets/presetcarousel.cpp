/*
 * Keeps three things in step: the combo rows with m_groups, m_buttons with the presets of
 * m_currentGroup, and the checked button with m_currentPreset. Rows and buttons are matched by
 * index, so a change of groups refills the combo, and a change of group or membership rebuilds the
 * strip. A click or key emits a request and changes no state here; setCurrentPreset() brings the
 * answer, may switch the group and marks the button. Code that moves the combo blocks its signals,
 * so the connected handler, which forces the switch, serves the user's own choice.
 */
#include "ui/presets/presetcarousel.h"

#include "base/settingsstore.h"
#include "base/sharedconstants.h"
#include "model/presets/presetgroup.h"
#include "ui_presetcarousel.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QToolButton>

namespace
{
// Holds a bool: setCurrentPresetGroup() writes it when one group replaces another, and
// insertGroup() reads it to return to the favourites.
const QString kFavoritesSelected = QStringLiteral("FavoritesGroupSelected");

// Whether the member of a group is the preset a photo carries. A photo holds
// its own copy of the preset it was given: the copy still names the group,
// identifier and name of the member it came from, until the user changes it
// (the copy then belongs to no group).
bool isPhotosPreset(const QSharedPointer<Preset> &member, const QSharedPointer<Preset> &photos)
{
    // Two null pointers do not count as a match, so a photo without a preset lights no button.
    if (!member || !photos)
        return false;
    // The group is part of the test, so a favourite with the same uid and name as a preset of
    // another group is not taken for it.
    return member == photos || (photos->group && photos->group == member->group &&
                                member->uid == photos->uid && member->name() == photos->name());
}
} // namespace

PresetCarousel::PresetCarousel(QWidget *parent) : QWidget(parent), ui(new Ui::PresetCarousel)
{
    ui->setupUi(this);
    ui->presetButtonsWidget->setStyleSheet(QStringLiteral("background:transparent"));
    connect(ui->groupComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int row) {
        setCurrentPresetGroup(row >= 0 && row < m_groups.size() ? m_groups[row] : nullptr, true);
    });
    QScrollBar *bar = ui->scrollArea->horizontalScrollBar();
    // setValue() clamps to the bar's range, so neither arrow needs a check at the ends.
    connect(ui->previousButton, &QPushButton::clicked, this,
            [bar] { bar->setValue(bar->value() - kButtonWidth); });
    connect(ui->nextButton, &QPushButton::clicked, this,
            [bar] { bar->setValue(bar->value() + kButtonWidth); });
    connect(bar, &QScrollBar::valueChanged, this, &PresetCarousel::updateNavigationButtons);
    const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                            Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
    // Index 0 gets key 1 and index 9 gets key 0, in keyboard order. The shortcut context limits
    // the keys to times when the carousel or a child has the focus, so digits typed elsewhere in
    // the window are left alone.
    for (int p = 0; p < 10; ++p) {
        auto *action = new QAction(this);
        action->setShortcut(QKeySequence(keys[p]));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, p] { activatePresetAt(p); });
        addAction(action);
    }
}

PresetCarousel::~PresetCarousel() = default;

bool PresetCarousel::isFavorites(const PresetGroup *group) const
{
    // Without the null test, having no group shown would compare equal to having no favourites
    // group.
    return group && group == m_favorites.data();
}

void PresetCarousel::activatePresetAt(int position)
{
    if (!m_currentGroup)
        return;
    const QList<QSharedPointer<Preset>> presets = m_currentGroup->presets();
    // With three presets, key 4 gives position 3 and is ignored. A key for the preset already on
    // the photo emits nothing.
    if (position >= presets.size() || isPhotosPreset(presets[position], m_currentPreset))
        return;
    emit requestActivatePreset(presets[position]);
}

void PresetCarousel::refillGroupList()
{
    // Unblocked, clear() and addItem() would emit index changes, and the handler would force
    // another group to be shown in the middle of the refill.
    const QSignalBlocker blocker(ui->groupComboBox);
    ui->groupComboBox->clear();
    for (PresetGroup *group : qAsConst(m_groups)) {
        ui->groupComboBox->addItem(group->name(QString()));
        ui->groupComboBox->setItemData(ui->groupComboBox->count() - 1, int(Qt::AlignRight),
                                       Qt::TextAlignmentRole);
    }
    ui->groupComboBox->setCurrentIndex(m_groups.indexOf(m_currentGroup));
}

QToolButton *PresetCarousel::makeButton(const QSharedPointer<Preset> &preset)
{
    auto *button = new QToolButton(ui->presetButtonsWidget);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedSize(kButtonWidth, 50);
    button->setIconSize(QSize(26, 26));
    button->setProperty("presetButton", true);
    button->setStyleSheet(QString::fromLatin1(SharedConstants::kToolTipStyleSheet));
    const QString name = preset->name();
    // The application style sheet sets the buttons' font; measure with it, not the default.
    button->ensurePolished();
    const QFontMetrics metrics(button->font());
    button->setText(metrics.elidedText(name, Qt::ElideRight, kButtonWidth));
    button->setIcon(preset->icon());
    const QString description = preset->description();
    if (!description.isEmpty()) {
        // Only a name too wide for the button is repeated in the tooltip: one of 130 pixels is
        // elided and appears in bold above the description, one of 90 is already readable on the
        // button.
        const bool wide = metrics.horizontalAdvance(name) > kButtonWidth;
        button->setToolTip((wide ? QStringLiteral("<p><b>%1</b></p>").arg(name) : QString()) +
                           QStringLiteral("<p>%1</p>").arg(description));
    } else {
        button->setToolTip(QStringLiteral("<p>%1</p>").arg(name));
    }
    // The click's own toggle is undone at once: the button stays lit only when
    // the photo takes the preset and the window tells it back.
    connect(button, &QToolButton::clicked, this, [this, preset] {
        emit requestActivatePreset(preset);
        markCurrentPreset();
    });
    return button;
}

void PresetCarousel::buildCarousel()
{
    // A widget refuses a second layout while it still has one, so the old one goes first. Deleting
    // a layout leaves its widgets alive, hence the separate deletion of the buttons.
    delete ui->presetButtonsWidget->layout();
    qDeleteAll(m_buttons);
    m_buttons.clear();
    auto *layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    if (!m_currentGroup) {
        ui->presetButtonsWidget->setLayout(layout);
        updateNavigationButtons();
        return;
    }
    const QList<QSharedPointer<Preset>> presets = m_currentGroup->presets();
    for (const QSharedPointer<Preset> &preset : presets) {
        QToolButton *button = makeButton(preset);
        m_buttons.append(button);
        layout->addWidget(button);
    }
    // Holds because spacing and margins are zero: seven presets take 700 pixels. Changing either
    // of those means changing this sum.
    const int width = kButtonWidth * presets.size();
    ui->presetButtonsWidget->setFixedWidth(width);
    ui->scrollArea->horizontalScrollBar()->setRange(0, width);
    ui->presetButtonsWidget->setLayout(layout);
    updateNavigationButtons();
    markCurrentPreset();
}

void PresetCarousel::updateNavigationButtons()
{
    const QScrollBar *bar = ui->scrollArea->horizontalScrollBar();
    // When everything fits, minimum, value and maximum coincide and both arrows disappear.
    ui->previousButton->setVisible(bar->value() != bar->minimum());
    ui->nextButton->setVisible(bar->value() != bar->maximum());
}

void PresetCarousel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can change the bar's range without changing its value, and then valueChanged does
    // not fire.
    updateNavigationButtons();
}

void PresetCarousel::setCurrentPresetGroup(PresetGroup *group, bool force)
{
    // Null empties the strip whatever the value of force, even while the favourites are shown, and
    // forgets the photo's preset too.
    if (!group) {
        m_currentGroup = nullptr;
        {
            const QSignalBlocker blocker(ui->groupComboBox);
            ui->groupComboBox->setCurrentIndex(-1);
        }
        buildCarousel();
        setCurrentPreset({});
        return;
    }
    if (!force && isFavorites(m_currentGroup))
        return;
    if (!m_groups.contains(group) || group == m_currentGroup)
        return;
    // The first group shown after none is not recorded. At start-up an ordinary group may be
    // inserted before the favourites; recording it would overwrite the remembered choice before
    // insertGroup() could act on it.
    if (m_currentGroup)
        SettingsStore::write(kFavoritesSelected, isFavorites(group));
    m_currentGroup = group;
    {
        const QSignalBlocker blocker(ui->groupComboBox);
        ui->groupComboBox->setCurrentIndex(m_groups.indexOf(group));
    }
    buildCarousel();
}

void PresetCarousel::markCurrentPreset()
{
    const QList<QSharedPointer<Preset>> presets =
        m_currentGroup ? m_currentGroup->presets() : QList<QSharedPointer<Preset>>();
    // setChecked() does not emit clicked, so marking sends no new request. The bound on presets
    // covers a group that has shrunk before its buttons are rebuilt.
    for (int at = 0; at < m_buttons.size(); ++at)
        m_buttons[at]->setChecked(at < presets.size() && isPhotosPreset(presets[at], m_currentPreset));
}

void PresetCarousel::setCurrentPreset(QSharedPointer<Preset> preset)
{
    PresetGroup *owner = preset ? preset->group.data() : nullptr;
    // The favourites stay shown for a preset of another group; no button is lit then.
    const bool staysOnFavorites = isFavorites(m_currentGroup) && owner != m_currentGroup;
    // Stored before the group switch, because that rebuilds the strip and marks its buttons from
    // this member.
    m_currentPreset = preset;
    if (!staysOnFavorites && owner && m_groups.contains(owner))
        setCurrentPresetGroup(owner, false);
    // Still needed when the group stays the same, as no rebuild has then marked the buttons.
    markCurrentPreset();
}

void PresetCarousel::setPresetGroups(const QList<PresetGroup *> &groups)
{
    m_groups = groups;
    refillGroupList();
    if (m_groups.contains(m_currentGroup))
        return;
    // Cleared before choosing the new group; if the favourites were still current, the unforced
    // call below would be refused.
    m_currentGroup = nullptr;
    setCurrentPresetGroup(m_groups.isEmpty() ? nullptr : m_groups.first(), false);
}

void PresetCarousel::appendGroup(PresetGroup *group)
{
    insertGroup(group, m_groups.size());
}

void PresetCarousel::insertGroup(PresetGroup *group, int position)
{
    if (!group)
        return;
    // Out-of-range positions are clamped: with three groups, -1 inserts at 0 and 9 at 3.
    m_groups.insert(qBound(0, position, m_groups.size()), group);
    refillGroupList();
    // Checked at each insertion, since the favourites may arrive after other groups. It takes
    // effect once setFavoritesGroup() has been called and that group is in the list.
    if (SettingsStore::read(kFavoritesSelected, false).toBool() && m_favorites &&
        m_groups.contains(m_favorites))
        setCurrentPresetGroup(m_favorites, false);
    else if (!m_currentGroup)
        setCurrentPresetGroup(group, false);
}

void PresetCarousel::presetGroupAboutToBeRemoved(PresetGroup *group)
{
    // The list holds plain pointers, and refilling the combo asks the remaining groups for their
    // names, so a group has to be taken out here before it is destroyed.
    m_groups.removeAll(group);
    refillGroupList();
    if (group != m_currentGroup)
        return;
    if (!m_groups.isEmpty()) {
        const bool wasFavorites = isFavorites(group);
        // With no current group, the switch below writes no setting, so removing the favourites
        // leaves the remembered choice as it was.
        m_currentGroup = nullptr;
        setCurrentPresetGroup(m_groups.first(), wasFavorites);
        return;
    }
    m_currentGroup = nullptr;
    {
        const QSignalBlocker blocker(ui->groupComboBox);
        ui->groupComboBox->setCurrentIndex(-1);
    }
    buildCarousel();
    setCurrentPreset({});
}

void PresetCarousel::presetAdded(QSharedPointer<Preset> preset)
{
    // The test of m_currentGroup matters for a preset without a group: its null owner would equal
    // a null current group.
    if (!preset || preset->group.data() != m_currentGroup || !m_currentGroup)
        return;
    buildCarousel();
    if (isFavorites(m_currentGroup))
        setCurrentPreset(m_currentPreset);
}

void PresetCarousel::presetRemoved(QSharedPointer<Preset> preset)
{
    if (!preset || !m_currentGroup)
        return;
    if (preset->group.data() != m_currentGroup)
        return;
    // The rebuild reads the group's list, so the preset must have left that list by now, while its
    // group pointer must still name the group to pass the test above.
    buildCarousel();
    // This compares pointers, so a photo holding its own copy keeps it as the current preset.
    if (preset == m_currentPreset)
        setCurrentPreset({});
    else if (isFavorites(m_currentGroup))
        setCurrentPreset(m_currentPreset);
}

void PresetCarousel::presetChanged(QSharedPointer<Preset> preset)
{
    if (!preset || !m_currentGroup || preset->group.data() != m_currentGroup)
        return;
    // The position in the group is the index of the button. Changing the button in place spares a
    // rebuild of the strip, and a preset not found gives -1 and is skipped.
    const int at = m_currentGroup->presets().indexOf(preset);
    if (at >= 0 && at < m_buttons.size())
        m_buttons[at]->setIcon(preset->icon());
}
