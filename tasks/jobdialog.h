#pragma once

#include "tasks/jobconfiguration.h"

#include <QDialog>
#include <QDir>
#include <QList>
#include <QVariant>

#include <memory>

class PresetGroup;
class QComboBox;

namespace Ui
{
class JobDialog;
}

// "Session Configuration": sets a batch job up (source folder, preset, where
// the corrected photos go, what becomes of the sources, the photo-lab upload)
// and remembers the choices for the next time. Run modally; when accepted,
// ask once for jobSettings, which also stores the choices. The upload
// password is never stored: it lives in the returned record only.
class JobDialog : public QDialog
{
    Q_OBJECT

  public:
    JobDialog(const QString &sourceFolder, const QList<PresetGroup *> &presetGroups,
              bool sourceFolderChangeable, QWidget *parent = nullptr);
    ~JobDialog() override;

    // The job as the controls say; stores the dialog's settings.
    JobConfiguration jobSettings();

    // An existing folder in which a file can be created.
    static bool isFolderWritable(const QString &path);

    // The host of a server as the user typed it (a bare name or a full
    // address); empty when it is no valid address.
    static QString hostFromUserInput(const QString &text);

  private slots:
    void on_chooseSourceFolderButton_clicked();
    void on_chooseOutputFolderButton_clicked();
    void on_chooseOriginalFolderButton_clicked();
    void on_presetGroupComboBox_currentIndexChanged(int index);
    void on_outOverwriteRadioButton_toggled(bool checked);
    void on_roesButton_clicked();
    void on_helpQuorlabButton_clicked();
    void on_uploadQuorlabServerButton_clicked();
    void checkInputValidity();

  private:
    void fillPresetGroups();
    void loadSettings();
    void saveSettings(const JobConfiguration &job);
    void connectValidation();
    QString selectWritableFolder(const QString &start);
    static void showNotWritableMessage();
    void onServerTextChanged(const QString &text);
    // The custom server the user types; empty when cancelled or unusable.
    QString askCustomServer(bool *confirmed);
    static int findOrAddItem(QComboBox *combo, const QString &text, const QVariant &data = QVariant());
    static QList<QVariant> itemTexts(const QComboBox *combo);

    std::unique_ptr<Ui::JobDialog> ui;
    QList<PresetGroup *> presetGroups;
    QDir sourceDir;
    QDir outputDir;
    QDir backupDir;
    bool outputFolderValid = true;
    bool outputRelativeValid = true;
    bool backupFolderValid = true;
    bool backupRelativeValid = true;
    bool uploadFormValid = true;
};
