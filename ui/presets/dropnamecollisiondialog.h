#pragma once

#include <QDialog>
#include <QSharedPointer>
#include <QString>

#include <memory>

class Preset;
class PresetFileContents;
class PresetGroup;

namespace Ui
{
class DropNameCollisionDialog;
}

// The modal "Duplicated preset" dialog, shown when a preset is about to land
// where one of its name exists: result 0 cancel, 1 overwrite, 2 keep both and
// give the incoming one the name in the field, which it proposes free and only
// accepts while free.
class DropNameCollisionDialog : public QDialog
{
    Q_OBJECT

  public:
    enum Result { Cancel = 0, Overwrite = 1, ChangeName = 2 };

    // A preset that is to enter the group target.
    DropNameCollisionDialog(const QSharedPointer<Preset> &preset, PresetGroup *target,
                            QWidget *parent = nullptr);
    // A preset named presetName that is to enter the record target.
    DropNameCollisionDialog(const QString &presetName, PresetFileContents *target, QWidget *parent = nullptr);
    ~DropNameCollisionDialog() override;

    void setMessage(const QString &text);
    // As typed, not trimmed.
    QString newName() const;
    // The incoming name followed by " 1", " 2"... : the first one the target
    // does not hold; empty without a target.
    QString uniqueName() const;

  private slots:
    void validateSaveAs();

  private:
    void setUp();
    bool targetHolds(const QString &name) const;

    std::unique_ptr<Ui::DropNameCollisionDialog> ui;
    QSharedPointer<Preset> m_preset;
    PresetGroup *m_group = nullptr;
    PresetFileContents *m_contents = nullptr;
    QString m_presetName;
};
