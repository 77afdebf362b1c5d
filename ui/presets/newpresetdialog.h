#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class PresetGroup;
class PresetManager;

namespace Ui
{
class NewPresetDialog;
}

// The modal "Save preset" dialog: a preset name, an existing writable group or
// a new group name, an icon and a description. It only collects and checks the
// input; the caller stores the preset. "Save" is enabled only for input the
// caller can store: a name that a read-only preset holds, or one that another
// group holds, cannot be saved, and neither can the reserved "Favorites".
class NewPresetDialog : public QDialog
{
    Q_OBJECT

  public:
    // Asked before a preset of the chosen group is replaced: true to go on.
    using ReplaceQuestion = std::function<bool(QWidget *parent, const QString &preset, const QString &group)>;

    NewPresetDialog(PresetManager *manager, bool showExportButtons, QWidget *parent = nullptr);
    ~NewPresetDialog() override;

    // As typed.
    QString presetName() const;
    // White space collapsed.
    QString groupName() const;
    // A resource path, or empty for the initials tile.
    QString iconName() const;
    // White space collapsed, so line breaks become blanks.
    QString description() const;

    void setPresetName(const QString &name);
    void setDescription(const QString &description);
    void setIconName(const QString &name);
    // Selects the group's row when the box lists it.
    void setPresetGroup(PresetGroup *group);

    // Tests script the answer; the default asks with a message box.
    void setReplaceQuestion(ReplaceQuestion question) { m_replaceQuestion = std::move(question); }

  signals:
    void requestExportToAPI(QWidget *parent);
    void requestExportToQuarn(QWidget *parent);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private slots:
    void presetGroupAdded(PresetGroup *group);
    void readyToAccept();

  private:
    void fillGroups();
    // Accepts, after asking when the name replaces a preset of the group.
    void save();

    std::unique_ptr<Ui::NewPresetDialog> ui;
    PresetManager *m_manager;
    QList<PresetGroup *> m_groups;
    ReplaceQuestion m_replaceQuestion;
};
