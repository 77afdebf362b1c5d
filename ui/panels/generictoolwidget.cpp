/*
 * Gives the correction panels their shared behaviour: an expandable header remembered in the
 * settings, a group switch, rows that activate on a click and one changed signal. A subclass
 * builds its form, names its group button and hands rows and controls to the helpers; from then on
 * the filters and connections made here do the work. Clicks on a row switch the group on, and with
 * auto-collapse the header follows the group. A panel may lack a group or show button, and the
 * steps that need it are then skipped.
 */
#include "ui/panels/generictoolwidget.h"

#include "base/environment.h"
#include "base/settingsstore.h"
#include "tasks/helppage.h"
#include "ui/panels/doublespinboxwrapper.h"
#include "ui/panels/modifierbutton.h"
#include "ui/panels/sliderwrapper.h"
#include "ui/panels/spinboxwrapper.h"
#include "ui/panels/wheeleventfilter.h"
#include "ui/panels/widgeteventfilter.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QStandardItemModel>
#include <QToolButton>

GenericToolWidget::GenericToolWidget(QWidget *parent) : QWidget(parent) {}

void GenericToolWidget::setGroupButton(QAbstractButton *button)
{
    m_groupButton = button;
}

void GenericToolWidget::addActivationGroup(const QVector<QWidget *> &widgets)
{
    auto *filter = new WidgetEventFilter({QEvent::MouseButtonRelease}, this);
    filter->setHandler([this](QObject *first) { return activateOnClick(first); });
    filter->addWidgets(widgets);
}

void GenericToolWidget::switchGroupOn()
{
    if (m_groupButton && !m_groupButton->isChecked())
        m_groupButton->setChecked(true);
}

// Runs on a mouse release in a row, with the row's first widget rather than the one clicked.
// Returning true swallows the release; false lets the clicked widget handle it as usual.
bool GenericToolWidget::activateOnClick(QObject *first)
{
    if (!m_activationEnabled || !first)
        return false;
    if (auto *checkBox = qobject_cast<QCheckBox *>(first)) {
        switchGroupOn();
        // A switch disabled on its own (not through its row or panel) is
        // not the user's to change now: the release only ends here.
        if (checkBox->testAttribute(Qt::WA_ForceDisabled))
            return true;
        // A box that is already on lets the release through, so a click on it can still switch it
        // off.
        if (checkBox->isChecked())
            return false;
        checkBox->setChecked(true);
        // Swallowed, because a clicked box would otherwise toggle on the same release and go
        // straight off again.
        return true;
    }
    if (qobject_cast<ModifierButton *>(first)) {
        switchGroupOn();
        return false;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(first)) {
        switchGroupOn();
        // The click is carried out here, so the release must not reach the button and click it a
        // second time.
        button->click();
        return true;
    }
    // Rows led by a slider, combo box or label have no switch of their own: only the release that
    // switches the group on is used up, later ones pass.
    if (m_groupButton && !m_groupButton->isChecked()) {
        m_groupButton->setChecked(true);
        return true;
    }
    return false;
}

void GenericToolWidget::setupShowAction(const QString &settingsKey, QAction *action, QToolButton *showButton)
{
    tieShowAction(settingsKey, action, showButton, SettingsStore::read(settingsKey, true).toBool());
}

QAction *GenericToolWidget::setupExpansionStartingExpanded(const QString &settingsKey,
                                                           const QKeySequence &shortcut,
                                                           QToolButton *showButton)
{
    auto *action = new QAction(this);
    action->setShortcut(shortcut);
    tieShowAction(settingsKey, action, showButton, true);
    return action;
}

void GenericToolWidget::tieShowAction(const QString &settingsKey, QAction *action, QToolButton *showButton,
                                      bool expanded)
{
    // The starting state goes in before the connections, so restoring it writes nothing to the
    // settings.
    showButton->setChecked(expanded);
    showButton->setArrowType(expanded ? Qt::DownArrow : Qt::LeftArrow);
    action->setCheckable(true);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setChecked(expanded);
    // Tied both ways without a loop, since setChecked to the present state emits nothing.
    connect(showButton, &QToolButton::toggled, action, &QAction::setChecked);
    connect(action, &QAction::toggled, showButton, &QToolButton::setChecked);
    // The first show button is the panel's own, the one auto-collapse folds; a
    // panel with a second one (a section inside it) keeps that one's arrow and
    // setting apart.
    if (!m_showButton) {
        m_settingsKey = settingsKey;
        m_showButton = showButton;
        connect(action, &QAction::toggled, this, &GenericToolWidget::setToolExpanded);
    } else {
        connect(action, &QAction::toggled, showButton, [showButton, settingsKey](bool shown) {
            showButton->setArrowType(shown ? Qt::DownArrow : Qt::LeftArrow);
            SettingsStore::write(settingsKey, shown);
        });
    }
    // An action's shortcut works only once the action belongs to a widget.
    addAction(action);
}

QAction *GenericToolWidget::setupExpansion(const QString &settingsKey, const QKeySequence &shortcut,
                                           QToolButton *showButton)
{
    auto *action = new QAction(this);
    action->setShortcut(shortcut);
    setupShowAction(settingsKey, action, showButton);
    return action;
}

void GenericToolWidget::setToolExpanded(bool expanded)
{
    if (m_showButton)
        m_showButton->setArrowType(expanded ? Qt::DownArrow : Qt::LeftArrow);
    if (!m_settingsKey.isEmpty())
        SettingsStore::write(m_settingsKey, expanded);
}

void GenericToolWidget::setAutoCollapse(bool b)
{
    m_autoCollapse = b;
    applyAutoCollapse();
}

void GenericToolWidget::applyAutoCollapse() {}

// Does nothing while auto-collapse is off, so turning the option off leaves the panel as it
// stands. A fold made here passes through the tied action and is therefore written to the settings
// like the user's own.
void GenericToolWidget::collapseWithGroupSwitch()
{
    if (m_autoCollapse && m_showButton && m_groupButton)
        m_showButton->setChecked(m_groupButton->isChecked());
}

void GenericToolWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QString panelName = objectName();
    // Named on each show, when the form's children exist. A name is flat, panel/child, whatever
    // the nesting, and replaces one set in the form.
    setAccessibleName(panelName);
    for (QWidget *child : findChildren<QWidget *>())
        child->setAccessibleName(panelName + QLatin1Char('/') + child->objectName());
}

void GenericToolWidget::protectFromWheel()
{
    auto *filter = new WheelEventFilter(this);
    filter->installOnDescendants(this);
}

void GenericToolWidget::openHelpPage(const QString &page) const
{
    HelpPage::open(window(), Environment::panelHelpUrl(page), HelpPage::guidePageFor(page));
}

void GenericToolWidget::showHelpIcon(QAbstractButton *helpButton, bool groupOn)
{
    helpButton->setIcon(QIcon(groupOn ? QStringLiteral(":/Style/Images/question-on.svg")
                                      : QStringLiteral(":/Style/Images/question-off.svg")));
}

void GenericToolWidget::emitChangedOnSlide(SliderWrapper *slider)
{
    // Queued delivery also means that the emit happens later: a signal blocker on the panel that
    // has ended by then does not hold it back.
    connect(
        slider, &SliderWrapper::valueChanged, this, [this](int, bool moving) { emit changed(moving); },
        Qt::QueuedConnection);
}

void GenericToolWidget::emitChangedOnSpin(SpinBoxWrapper *spin)
{
    connect(
        spin, &SpinBoxWrapper::valueChanged, this, [this](int, bool moving) { emit changed(moving); },
        Qt::QueuedConnection);
}

void GenericToolWidget::emitChangedOnSpin(DoubleSpinBoxWrapper *spin)
{
    connect(
        spin, &DoubleSpinBoxWrapper::valueChanged, this,
        [this](double, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
}

void GenericToolWidget::emitChangedOnToggle(QAbstractButton *button)
{
    connect(button, &QAbstractButton::toggled, this, [this] { emit changed(false); });
}

void GenericToolWidget::emitChangedOnClick(QButtonGroup *group)
{
    // buttonClicked follows clicks, so checking a button of the group with setChecked announces
    // nothing.
    connect(group, qOverload<QAbstractButton *>(&QButtonGroup::buttonClicked), this,
            [this] { emit changed(false); });
}

QString GenericToolWidget::zeroLutText()
{
    return QString(32, QLatin1Char('0'));
}

// Builds the whole model before handing it to the combo, which owns it. Only looks count for the
// result: a list with nothing but None returns false. With None, a group of two looks and an empty
// group, the rows are None, the first group's name and its two looks.
bool GenericToolWidget::fillLutEntries(const QVector<LutGroupEntries> &groups, QComboBox *combo,
                                       bool withNone)
{
    combo->clear();
    auto *model = new QStandardItemModel(combo);
    if (withNone) {
        auto *none = new QStandardItem(tr("None"));
        none->setData(zeroLutText(), Qt::UserRole);
        none->setToolTip(tr("None"));
        model->appendRow(none);
    }
    // Several libraries' groups share one list: each group's looks follow its
    // name, so equal look names of two groups stay told apart.
    const bool headed = groups.size() > 1;
    bool listed = false;
    for (const LutGroupEntries &group : groups) {
        if (headed && !group.looks.isEmpty()) {
            auto *header = new QStandardItem(group.name);
            header->setFlags(Qt::NoItemFlags);
            model->appendRow(header);
        }
        for (const LutEntry &look : group.looks) {
            auto *item = new QStandardItem(look.name);
            item->setData(look.id, Qt::UserRole);
            item->setToolTip(look.name);
            model->appendRow(item);
            listed = true;
        }
    }
    combo->setModel(model);
    return listed;
}
