/*
 * Shows whether the photo is a supported RAW file, with its camera and lens, and passes requests
 * for the RAW editor on as requestEditor. setRawInfo decides between the supported and unsupported
 * look; setRawParams and fillRawParams carry the switch and the lens flag from and to a shared
 * record. While the photo is supported the group switch cannot stay off, because its handler turns
 * it back on. Apart from this, a menu keeps the choice of what opening RAW files does, stored in
 * the settings rather than in the record.
 */
#include "ui/panels/rawadjustmentswidget.h"
#include "base/settingsstore.h"

#include "ui_rawadjustmentswidget.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QWidgetAction>

namespace
{
// The enumeration's numbers are what gets stored under this key, so renumbering them would change
// the meaning of settings already saved.
const char kOpenRawSetting[] = "AlwaysOpenRawEditor";
// What opening RAW files does: the RAW editor, the main window with default
// settings, or a question each time.
enum OpenRawChoice { OpenInEditor = 0, OpenInMainWindow = 1, AskEachTime = 2 };
} // namespace

RAWAdjustmentsWidget::RAWAdjustmentsWidget(QWidget *parent)
    : GenericToolWidget(parent), ui(new Ui::RAWAdjustmentsWidget)
{
    // The request may cross a queued connection.
    qRegisterMetaType<RAWAdjustmentsWidget::EditorMode>();
    ui->setupUi(this);
    setFixedWidth(305);
    // The note keeps its place while hidden, so the panel does not jump
    // between a RAW photo and another.
    QSizePolicy notePolicy = ui->RawNotSupportedLabel->sizePolicy();
    notePolicy.setRetainSizeWhenHidden(true);
    ui->RawNotSupportedLabel->setSizePolicy(notePolicy);

    protectFromWheel();
    setGroupButton(ui->RawRadioButton);
    // Lens correction stays off-limits (see the form's tool tip); its record
    // value is kept and written back as it came.
    addActivationGroup({ui->reprocessButton});
    addActivationGroup({ui->reprocessAllButton});
    setupExpansion(QStringLiteral("ShowRawTool"), QKeySequence(Qt::Key_R), ui->showButton);

    // The panel starts in its unsupported form and stays there until setRawInfo reports a RAW
    // photo.
    showSupported(false);

    connect(ui->RawRadioButton, &QAbstractButton::toggled, this, &RAWAdjustmentsWidget::groupSwitchToggled);
    connect(ui->helpButton, &QAbstractButton::clicked, this, &RAWAdjustmentsWidget::helpButtonClicked);
    connect(ui->RawLensCheckBox, &QAbstractButton::toggled, this, [this] { emit changed(); });
    connect(ui->reprocessButton, &QAbstractButton::clicked, this, [this] { emit requestEditor(Reprocess); });
    connect(ui->reprocessAllButton, &QAbstractButton::clicked, this,
            [this] { emit requestEditor(ReprocessAll); });

    buildOpenRawMenu();
}

RAWAdjustmentsWidget::~RAWAdjustmentsWidget() = default;

void RAWAdjustmentsWidget::buildOpenRawMenu()
{
    m_openRawGroup = new QActionGroup(this);
    m_openRawGroup->setExclusive(true);
    const auto addChoice = [this](const QString &text, int value) {
        // An action whose parent is an action group joins that group, which makes the three
        // choices exclude one another.
        auto *action = new QAction(text, m_openRawGroup);
        action->setCheckable(true);
        action->setData(value);
        // triggered comes from a user's choice and not from setChecked, so restoring the stored
        // choice below does not write the setting again.
        connect(action, &QAction::triggered, this,
                [value] { SettingsStore::write(QLatin1String(kOpenRawSetting), value); });
        return action;
    };
    m_openInEditor = addChoice(tr("Open in RAW Editor"), OpenInEditor);
    m_openInMainWindow = addChoice(tr("Open in Lumetta"), OpenInMainWindow);
    m_askEachTime = addChoice(tr("Ask when I open RAW files"), AskEachTime);

    rawMenu = new QMenu(this);
    rawMenu->setObjectName(QStringLiteral("rawMenu"));
    auto *caption = new QLabel(tr("Action to take when loading RAW files:"), rawMenu);
    caption->setStyleSheet(QStringLiteral(
        "color:rgba(155,155,155,255); font-size: 13px; font-family: 'Open Sans';padding: 0 6px 3px 6px"));
    auto *captionAction = new QWidgetAction(rawMenu);
    captionAction->setDefaultWidget(caption);
    // Disabled, so the caption reads as a heading and cannot be chosen. The widget action takes
    // ownership of the label.
    captionAction->setEnabled(false);
    rawMenu->addAction(captionAction);
    rawMenu->addAction(m_openInEditor);
    rawMenu->addAction(m_openInMainWindow);
    rawMenu->addAction(m_askEachTime);

    // A value none of the entries carries leaves all three unchecked.
    const int stored = SettingsStore::read(QLatin1String(kOpenRawSetting), int(AskEachTime)).toInt();
    for (QAction *action : m_openRawGroup->actions())
        action->setChecked(action->data().toInt() == stored);

    ui->rawMenuButton->setMenu(rawMenu);
}

// Writes into the caller's shared record, so other holders of it see the new values; a null
// pointer is ignored.
void RAWAdjustmentsWidget::fillRawParams(QSharedPointer<VEKRAWParams> params)
{
    if (!params)
        return;
    params->valid = ui->RawRadioButton->isChecked();
    params->lensCorrection = ui->RawLensCheckBox->isChecked();
}

void RAWAdjustmentsWidget::setRawParams(QSharedPointer<VEKRAWParams> params)
{
    if (!params)
        return;
    const QSignalBlocker blocker(this);
    // The blocker silences the panel, not the switch, so groupSwitchToggled still runs. On a
    // supported photo a record with valid false therefore ends with the switch on, and the next
    // fill writes true.
    ui->RawRadioButton->setChecked(params->valid);
    ui->RawLensCheckBox->setChecked(params->lensCorrection);
    applyAutoCollapse();
}

void RAWAdjustmentsWidget::setRawInfo(bool supported, const QString &camera, const QString &lens)
{
    const QSignalBlocker blocker(this);
    // Set before the switch moves, because groupSwitchToggled reads it. If it still said
    // supported, switching off for an unsupported photo would be undone at once.
    m_supported = supported;
    if (supported) {
        ui->RawRadioButton->setChecked(true);
        ui->RawCameraLabel->setText(camera);
        ui->RawLensLabel->setText(lens);
    } else {
        // The camera and lens labels keep their old text here; showSupported hides them.
        ui->RawRadioButton->setChecked(false);
    }
    showSupported(supported);
    setActivationEnabled(supported);
    ui->groupBox->setEnabled(supported && ui->RawRadioButton->isChecked());
}

void RAWAdjustmentsWidget::showSupported(bool supported)
{
    ui->RawNotSupportedLabel->setVisible(!supported);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{ui->RawCameraLabel, ui->RawLensLabel, ui->RawLensCheckBox,
                                          ui->reprocessButton, ui->reprocessAllButton})
        widget->setVisible(supported);
}

// On a supported photo, switching off calls setChecked(true), which enters this slot again with
// checked true and emits changed there; the outer call returns without emitting, so one click
// gives one change. On an unsupported photo the switch moves freely, and changed is emitted
// directly.
void RAWAdjustmentsWidget::groupSwitchToggled(bool checked)
{
    if (m_supported) {
        ui->groupBox->setEnabled(true);
        if (!checked) {
            // The switch turned back on announces the change itself.
            ui->RawRadioButton->setChecked(true);
            return;
        }
    }
    emit changed();
}

void RAWAdjustmentsWidget::applyAutoCollapse()
{
    collapseWithGroupSwitch();
}

void RAWAdjustmentsWidget::helpButtonClicked()
{
    openHelpPage(QStringLiteral("v3-help-rawgroup.html"));
}

// Connected by name in setupUi, ahead of the constructor's connection to groupSwitchToggled. When
// that handler turns the switch back on, this slot has already run with false and runs again with
// true, so the icon ends up matching the switch; in the reverse order false would come last.
void RAWAdjustmentsWidget::on_RawRadioButton_toggled(bool checked)
{
    showHelpIcon(ui->helpButton, checked);
}
