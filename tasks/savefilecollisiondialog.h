#pragma once

#include <QDialog>
#include <QFileInfo>
#include <QString>

#include <memory>

namespace Ui
{
class SaveFileCollisionDialog;
}

// Asks what to do with one photo whose target exists already: cancel its save,
// overwrite, keep both (the save task picks a numbered name) or save under a
// name typed here. The answer is the modal run's result; a new name also comes
// through requestChangeName.
class SaveFileCollisionDialog : public QDialog
{
    Q_OBJECT

  public:
    enum CollisionChoice { Cancel = 0, KeepBoth = 1, ChangeName = 2, Replace = 3 };

    SaveFileCollisionDialog(const QString &existingFilePath, QWidget *parent = nullptr);
    ~SaveFileCollisionDialog() override;

  signals:
    // The complete path to write to; once, just before the dialog closes with ChangeName.
    void requestChangeName(QString newFilePath);

  private:
    // The first "<base>-<n>" that no file beside the existing one holds.
    static QString suggestedName(const QFileInfo &existing);
    static bool isNameAvailable(const QString &path);
    void onChangeName();

    QString m_existingFilePath;
    std::unique_ptr<Ui::SaveFileCollisionDialog> m_ui;
};
