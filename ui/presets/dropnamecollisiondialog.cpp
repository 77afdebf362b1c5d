/*
 * Lets the user settle a name clash by cancelling, overwriting or renaming. Each constructor
 * stores one kind of target, a group or a file's contents, and setUp then does the rest for both.
 * targetHolds hides which kind it is from uniqueName, which proposes a name, and validateSaveAs,
 * which checks the typed one. The caller reads the choice from the dialog's result and the name
 * from newName.
 */
#include "ui/presets/dropnamecollisiondialog.h"

#include "model/presets/presetgroup.h"
#include "ui/presets/presetfilecontents.h"
#include "ui_dropnamecollisiondialog.h"

DropNameCollisionDialog::DropNameCollisionDialog(const QSharedPointer<Preset> &preset, PresetGroup *target,
                                                 QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DropNameCollisionDialog>()), m_preset(preset), m_group(target)
{
    setUp();
}

DropNameCollisionDialog::DropNameCollisionDialog(const QString &presetName, PresetFileContents *target,
                                                 QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DropNameCollisionDialog>()), m_contents(target),
      m_presetName(presetName)
{
    setUp();
}

DropNameCollisionDialog::~DropNameCollisionDialog() = default;

// Needs the target and the incoming name already stored, as the proposed name is computed from
// them.
void DropNameCollisionDialog::setUp()
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->newNameLineEdit->setText(uniqueName());
    connect(ui->cancelButton, &QPushButton::clicked, this, [this] { done(Cancel); });
    connect(ui->overwriteButton, &QPushButton::clicked, this, [this] { done(Overwrite); });
    connect(ui->saveAsButton, &QPushButton::clicked, this, [this] { done(ChangeName); });
    connect(ui->newNameLineEdit, &QLineEdit::textChanged, this, &DropNameCollisionDialog::validateSaveAs);
    // The proposal was entered before textChanged was connected, so the first check is made by
    // hand.
    validateSaveAs();
}

void DropNameCollisionDialog::setMessage(const QString &text)
{
    ui->label->setText(text);
}

QString DropNameCollisionDialog::newName() const
{
    return ui->newNameLineEdit->text();
}

bool DropNameCollisionDialog::targetHolds(const QString &name) const
{
    if (m_group)
        return !m_group->findPreset(name).isNull();
    if (m_contents)
        return !m_contents->findPreset(name).isNull();
    return false;
}

QString DropNameCollisionDialog::uniqueName() const
{
    if (!m_group && !m_contents)
        return QString();
    const QString base = m_preset ? m_preset->name() : m_presetName;
    // If the target holds "Soft 1", the incoming "Soft" is offered "Soft 2". Counting starts at 1,
    // so the bare name is never proposed.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base).arg(n);
        if (!targetHolds(candidate))
            return candidate;
    }
}

void DropNameCollisionDialog::validateSaveAs()
{
    // Only saving under a new name depends on the field; cancelling and overwriting stay possible
    // with a taken name.
    ui->saveAsButton->setEnabled(!targetHolds(newName()));
}
