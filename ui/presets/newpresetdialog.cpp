/*
 * Runs the form built by the generated Ui class. Edits of the name or the group call
 * readyToAccept(), which leaves its verdict in the enabled state of the OK button. save(), reached
 * by a click or by releasing Return, relies on that state, asks before a replacement and then
 * accepts the dialog. fillGroups() rebuilds the group box and m_groups together, at construction
 * and again when the manager reports a new group. A null manager is allowed: the form then offers
 * a new group name and skips the lookups.
 */
#include "ui/presets/newpresetdialog.h"

#include "model/presets/presetgroup.h"
#include "ui/presets/presetmanager.h"
#include "ui_newpresetdialog.h"

#include <QKeyEvent>
#include <QMessageBox>

namespace
{

bool askReplace(QWidget *parent, const QString &preset, const QString &group)
{
    // The two-argument arg() fills both places in one pass, so a preset whose name contains "%2"
    // is shown as it is.
    QMessageBox box(QMessageBox::Question, NewPresetDialog::tr("Save preset"),
                    NewPresetDialog::tr("Replace “%1” in “%2”?").arg(preset, group),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    box.setInformativeText(NewPresetDialog::tr("The preset's settings, icon and description are replaced."));
    // With No as the default, pressing Return in the box keeps the old preset.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

NewPresetDialog::NewPresetDialog(PresetManager *manager, bool showExportButtons, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::NewPresetDialog>()), m_manager(manager),
      m_replaceQuestion(askReplace)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->exportToAPIButton->setVisible(showExportButtons);
    ui->exportToQuarnButton->setVisible(showExportButtons);
    if (m_manager)
        connect(m_manager, &PresetManager::presetGroupAdded, this, &NewPresetDialog::presetGroupAdded);
    connect(ui->okButton, &QPushButton::clicked, this, &NewPresetDialog::save);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->nameLineEdit, &QLineEdit::textChanged, this, &NewPresetDialog::readyToAccept);
    connect(ui->newGroupComboBox, &QComboBox::editTextChanged, this, &NewPresetDialog::readyToAccept);
    connect(ui->exportToAPIButton, &QPushButton::clicked, this, [this] { emit requestExportToAPI(this); });
    connect(ui->exportToQuarnButton, &QPushButton::clicked, this,
            [this] { emit requestExportToQuarn(this); });
    fillGroups();
    readyToAccept();
}

NewPresetDialog::~NewPresetDialog() = default;

QString NewPresetDialog::presetName() const
{
    return ui->nameLineEdit->text();
}

QString NewPresetDialog::groupName() const
{
    return ui->newGroupComboBox->currentText().simplified();
}

QString NewPresetDialog::iconName() const
{
    return ui->iconChooser->iconName();
}

QString NewPresetDialog::description() const
{
    return ui->descriptionPlainTextEdit->toPlainText().simplified();
}

void NewPresetDialog::setPresetName(const QString &name)
{
    ui->nameLineEdit->setText(name);
}

void NewPresetDialog::setDescription(const QString &description)
{
    ui->descriptionPlainTextEdit->setPlainText(description);
}

void NewPresetDialog::setIconName(const QString &name)
{
    ui->iconChooser->setIconName(name);
}

void NewPresetDialog::setPresetGroup(PresetGroup *group)
{
    // An index in m_groups is also the row in the combo box. Null, read-only and unknown groups
    // give -1 and leave the selection alone.
    const int row = group ? m_groups.indexOf(group) : -1;
    if (row >= 0)
        ui->newGroupComboBox->setCurrentIndex(row);
}

void NewPresetDialog::presetGroupAdded(PresetGroup *)
{
    fillGroups();
}

void NewPresetDialog::fillGroups()
{
    ui->newGroupComboBox->clear();
    m_groups.clear();
    ui->okButton->setEnabled(false);
    if (m_manager) {
        for (PresetGroup *group : m_manager->presetGroups()) {
            // A skipped group must be missing from both lists, or later rows would no longer match
            // their index in m_groups.
            if (group->isReadOnly())
                continue;
            ui->newGroupComboBox->addItem(group->name(QString()));
            m_groups.append(group);
        }
    }
    // Stands for no group yet: choosing it makes a group of that name.
    if (m_groups.isEmpty())
        ui->newGroupComboBox->addItem(tr("My Presets"));
    ui->newGroupComboBox->setCurrentIndex(0);
    // Called directly because setCurrentIndex(0) emits nothing when row 0 is already current,
    // which it is after adding to an empty box.
    readyToAccept();
}

void NewPresetDialog::readyToAccept()
{
    const QString group = groupName();
    const QString preset = presetName();
    // The group name is compared after simplified(), so blanks around the reserved name do not get
    // it past this check.
    bool valid = !group.isEmpty() && !preset.isEmpty() && group != favoritesGroupName();
    if (valid && m_manager) {
        // The name is looked up across the groups. If "Warm" exists in group A, choosing B finds
        // no "Warm" there and disables the button, as does a new group name; choosing A keeps it
        // enabled, and save() then asks.
        const QSharedPointer<Preset> existing = m_manager->findPreset(preset);
        if (const PresetGroup *found = m_manager->findGroup(group))
            valid = !found->isReadOnly() && !(existing && existing->readOnly);
        // An existing name may only be reused in its own group, which replaces it.
        if (valid && existing)
            valid = !m_manager->findPresetInGroup(group, preset).isNull();
    }
    ui->okButton->setEnabled(valid);
}

void NewPresetDialog::save()
{
    if (!ui->okButton->isEnabled())
        return;
    // An answer of false returns with the dialog still open and the input intact.
    // m_replaceQuestion must hold a callable, since calling an empty std::function throws.
    if (m_manager && m_manager->findPresetInGroup(groupName(), presetName()) &&
        !m_replaceQuestion(this, presetName(), groupName()))
        return;
    accept();
}

void NewPresetDialog::keyPressEvent(QKeyEvent *event)
{
    // Return saves on release, so it must not trigger a default button here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void NewPresetDialog::keyReleaseEvent(QKeyEvent *event)
{
    // While the description has the focus, Return belongs to the text as a line break, so its
    // release must not save.
    if (event->key() == Qt::Key_Return && ui->okButton->isEnabled() &&
        !ui->descriptionPlainTextEdit->hasFocus()) {
        save();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void NewPresetDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->nameLineEdit->setFocus();
    // Selecting the whole name lets the first key typed replace a suggested one.
    ui->nameLineEdit->selectAll();
}
