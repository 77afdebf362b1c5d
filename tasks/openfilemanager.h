#pragma once

#include "model/document/vekimage.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class Preset;

// The ordered list of a window's open photos, the current photo, the division of
// the list into pages and the range the film strip shows. It turns paths into
// photo documents, removes closed ones, moves the current photo on the user's
// commands and announces every change by signals; it owns no pixels and starts
// no background work. Owning thread only.
class OpenFileManager : public QObject
{
    Q_OBJECT

  public:
    // A page size below 1 counts as 1.
    explicit OpenFileManager(QObject *parent = nullptr, int pageSize = 1);

    SharedVekImage currentFile() const;
    QString currentFilePath() const;
    int currentFileIndex() const { return m_currentFileIndex; }
    int pageSize() const { return m_pageSize; }
    QList<SharedVekImage> files() const { return m_files; }
    QStringList filePaths() const;
    QList<SharedVekImage> currentPageFiles() const;
    QList<SharedVekImage> filmstripVisibleFiles() const;
    QList<SharedVekImage> rawFiles() const;
    QSharedPointer<Preset> preset() const { return m_preset; }
    void setPreset(QSharedPointer<Preset> preset);

    // The plain files directly inside the folder, hidden and system files left out.
    static QStringList listFolder(const QString &folder);
    // The paths whose suffix the open dialog accepts, in input order.
    static QStringList filterSupportedFiles(const QStringList &paths);
    // Whether the film strip's thumbnail of a closed photo is dropped from the
    // pixmap cache under the run-time Qt version `qtVersion` ("major.minor.patch"):
    // yes unless it reads as 5.8.0 to 5.9.1; no when it does not read at all.
    static bool dropsThumbnailOnClose(const QString &qtVersion);

    // Opens the paths (content decides, then the suffix), skipping those open already.
    void openFiles(const QStringList &paths, bool select);
    void addFiles(const QList<SharedVekImage> &images, bool select);
    // Replaces the list by the paths, unless it holds exactly them already.
    void setFiles(const QStringList &paths);
    void closeFiles(const QList<SharedVekImage> &images);
    // Does nothing without a current photo.
    void closeCurrentFile();
    void closeAllFiles();

  public slots:
    void setPageSize(int pageSize);
    void setCurrentFileIndex(int index);
    void setFilmstripVisibleRange(int indexLeft, int indexRight);
    void synchronizeCurrentPresetForward();
    void synchronizeCurrentRawSettingsForward();
    void selectNextFile();
    void selectPreviousFile();
    void selectFirstFile();
    void selectLastFile();
    void selectNextPage();
    void selectPreviousPage();
    void selectFirstPage();
    void selectLastPage();
    void selectFileByIndexOnCurrentPage(int idxOnPage);

  signals:
    void currentFileWillChange();
    void openFilesChanged(QStringList files, bool bAppend);
    void currentFileIndexChanged(int index, int pageNumber, int idxOnPage);
    void currentPageChanged(QList<SharedVekImage> images);
    void requestPreloadImages(QList<SharedVekImage> images);
    void openImagesChanged(QList<SharedVekImage> images);
    void nextFileSelected(int index);
    void previousFileSelected(int index);

  private:
    int currentPage() const;
    int lastPage() const;
    void emitCurrentFileIndexChanged();
    // Selects index i after 100 ms, unless there is nothing to choose from.
    void selectDelayed(int i);
    static void dropThumbnail(const SharedVekImage &image);

    int m_pageSize;
    int m_currentFileIndex = -1;
    QSharedPointer<Preset> m_preset;
    QList<SharedVekImage> m_files;
    int m_filmstripFirst = -1;
    int m_filmstripLast = -1;
};
