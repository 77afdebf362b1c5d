#pragma once

#include "model/document/vekimage.h"
#include "tasks/savedialogoptions.h"

#include <QDialog>
#include <QFileInfo>
#include <QList>

#include <memory>

namespace Ui
{
class SaveFileDialog;
}

// Collects how a list of photos is saved (location, naming, file type, colour
// space, collisions, size), remembers the choices in the settings and hands
// them on with requestSaveImages. The file types offered follow the mix of
// source types; the example shows the first photo's name.
class SaveFileDialog : public QDialog
{
    Q_OBJECT

  public:
    SaveFileDialog(const QList<SharedVekImage> &images, QWidget *parent = nullptr);
    ~SaveFileDialog() override;

    // The remembered choices, read as stored (ints 0, bools false, texts empty
    // and a quality of 0 when absent).
    static SaveDialogOptions loadPreservedOptions();
    // 0 only JPEG (or nothing), 1 only others, 2 only RAW, 3 JPEG and others,
    // 4 JPEG and RAW, 5 all three, 6 RAW and others.
    static int sourceMix(const QList<SharedVekImage> &images);

  signals:
    void requestSaveImages(SaveDialogOptions saveOptions, QList<SharedVekImage> images);

  public slots:
    void saveLocationIndexChanged(int index);
    void customSaveLocationButtonClicked(bool checked = false);
    void predefinedFileNameOptionsIndexChanged(int index);
    void saveButtonClicked(bool checked = false);

  private:
    void loadOptions();
    void showExample(int naming, const QString &custom);
    void chooseFolder();
    static void rememberOptions(const SaveDialogOptions &options, const QStringList &customLocations);

    std::unique_ptr<Ui::SaveFileDialog> m_ui;
    QList<SharedVekImage> m_images;
    QFileInfo m_firstFile;
    int m_sourceMix = 0;
};

Q_DECLARE_METATYPE(SaveDialogOptions)
