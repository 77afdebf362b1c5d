/*
 * Drives a panel from a table of rows and modes instead of code for each control. setupPanel must
 * run once the form exists and before parameters are moved, since it stores the Setup and creates
 * the level bindings that fillParams and setParams use. Both walk the rows in the same order and
 * finish with a hook for the derived panel's extra fields.
 */
#include "ui/panels/faceretouchpanel.h"

#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QToolButton>

FaceRetouchPanel::FaceRetouchPanel(QWidget *parent) : GenericToolWidget(parent) {}

void FaceRetouchPanel::setupPanel(Setup setup)
{
    // Everything below reads m_setup, as the parameter has been moved from; the slots need it for
    // the panel's whole life too.
    m_setup = std::move(setup);
    setFixedWidth(305);
    protectFromWheel();
    for (const Mode &mode : m_setup.modes)
        for (const QString &item : mode.items)
            mode.combo->addItem(item);

    setGroupButton(m_setup.groupSwitch);
    for (const Row &row : m_setup.rows) {
        QVector<QWidget *> group{row.toggle};
        // A row may have no slider; it then gets no level binding either.
        if (row.slider)
            group << row.slider << row.spin;
        // A combo box joins the activation group of the row that its mode names. at() throws if
        // that row number is out of range.
        for (const Mode &mode : m_setup.modes)
            if (m_setup.rows.at(std::size_t(mode.row)).toggle == row.toggle)
                group << mode.combo;
        group << row.more;
        addActivationGroup(group);
    }

    // The key works only while the focus is inside the panel: the four face
    // panels' keys would otherwise meet the other panels' in the window.
    QAction *expand = setupExpansion(m_setup.settingsKey, QKeySequence(m_setup.shortcut), m_setup.showButton);
    expand->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_setup.groupSwitch, &QAbstractButton::toggled, this, &FaceRetouchPanel::groupRadioButtonToggled);

    emitChangedOnToggle(m_setup.groupSwitch);
    for (const Row &row : m_setup.rows) {
        emitChangedOnToggle(row.toggle);
        if (row.slider) {
            emitChangedOnSlide(row.slider);
            emitChangedOnSpin(row.spin);
        }
    }
    for (const Mode &mode : m_setup.modes)
        connect(mode.combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this] { emit changed(false); });

    // The bindings give each slider its range and double-click default.
    for (const Row &row : m_setup.rows)
        if (row.slider)
            m_levels.emplace_back(row.levelField, row.slider, row.spin);
    connect(m_setup.helpButton, &QAbstractButton::clicked, this, &FaceRetouchPanel::helpButtonClicked);
}

void FaceRetouchPanel::groupRadioButtonToggled(bool b)
{
    showHelpIcon(m_setup.helpButton, b);
}

void FaceRetouchPanel::helpButtonClicked()
{
    openHelpPage(m_setup.helpPage);
}

void FaceRetouchPanel::applyAutoCollapse()
{
    collapseWithGroupSwitch();
}

void FaceRetouchPanel::updateAnalysis(QVEKParams *, VEKDetector *) {}

void FaceRetouchPanel::fillMore(VEKParams &) {}

void FaceRetouchPanel::showMore(const VEKParams &) {}

void FaceRetouchPanel::fillParams(QVEKParams *params)
{
    VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    block->*m_setup.groupField = m_setup.groupSwitch->isChecked();
    // m_levels holds bindings for rows with a slider and no others, so it needs its own index. If
    // row 0 had no slider, row 1 would use binding 0.
    std::size_t level = 0;
    for (std::size_t i = 0; i < m_setup.rows.size(); ++i) {
        const Row &row = m_setup.rows.at(i);
        const bool on = row.toggle->isChecked();
        // The switch itself is stored even when off; just the level and modes depend on write.
        block->*row.on = on;
        const bool write = on || m_setup.writeOffRows;
        if (row.slider) {
            if (write)
                m_levels.at(level).write(*block);
            // Advances for rows that are skipped too, or the following rows would write through
            // the wrong binding.
            ++level;
        }
        if (!write)
            continue;
        for (const Mode &mode : m_setup.modes)
            if (std::size_t(mode.row) == i)
                block->*mode.field = mode.combo->currentIndex() + mode.offset;
    }
    fillMore(*block);
}

void FaceRetouchPanel::setParams(QVEKParams *params)
{
    const VEKParams *block = firstLayerBlock(params);
    if (!block)
        return;
    // Child controls still signal, so the help icon follows the group switch, while the panel's
    // own signals stay silent.
    const QSignalBlocker blocker(this);
    m_setup.groupSwitch->setChecked(block->*m_setup.groupField);
    std::size_t level = 0;
    for (const Row &row : m_setup.rows) {
        row.toggle->setChecked(block->*row.on);
        if (row.slider)
            m_levels.at(level++).show(*block);
    }
    // With offset 1 and five items, a stored 3 selects index 2. A stored 9 gives 8, is clamped to
    // 4 and goes back as 5 at the next fill of that row; a stored 0 gives -1 and shows item 0.
    for (const Mode &mode : m_setup.modes)
        mode.combo->setCurrentIndex(qBound(0, block->*mode.field - mode.offset, mode.combo->count() - 1));
    showMore(*block);
}
