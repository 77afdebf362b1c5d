/*
 * Keeps the open photos as one list plus an index into it, and works out pages from that index and
 * the page size instead of storing them. Paths pass through openFiles, which filters them and
 * builds the photos, to addFiles, which appends and announces them. The select commands compute a
 * target index and hand it to a delayed call of setCurrentFileIndex, which clamps it to the list.
 * currentFileWillChange goes out while the old photo is still current; the other change signals
 * follow the change.
 */
#include "tasks/openfilemanager.h"

#include "base/environment.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kSelectDelayMs = 100;

// floor(index / pageSize), in floating point as the page numbers are defined.
int pageOf(int index, int pageSize)
{
    // Rounds down below zero too: index -1 with page size 4 gives page -1, where integer division
    // would give 0.
    return int(std::floor(double(index) / double(pageSize)));
}

} // namespace

// The page size is a divisor, so it must never be 0.
OpenFileManager::OpenFileManager(QObject *parent, int pageSize)
    : QObject(parent), m_pageSize(std::max(1, pageSize))
{
}

SharedVekImage OpenFileManager::currentFile() const
{
    if (m_currentFileIndex < 0 || m_currentFileIndex >= m_files.size())
        return SharedVekImage();
    return m_files.at(m_currentFileIndex);
}

QString OpenFileManager::currentFilePath() const
{
    const SharedVekImage current = currentFile();
    return current ? current->filePath() : QString();
}

QStringList OpenFileManager::filePaths() const
{
    QStringList paths;
    for (const SharedVekImage &image : m_files)
        paths << image->filePath();
    return paths;
}

int OpenFileManager::currentPage() const
{
    // Without a current photo (index -1) the first page counts as the current one.
    return pageOf(std::max(m_currentFileIndex, 0), m_pageSize);
}

int OpenFileManager::lastPage() const
{
    // 10 photos at page size 4 end on page 2; an empty list gives -1.
    return pageOf(m_files.size() - 1, m_pageSize);
}

QList<SharedVekImage> OpenFileManager::currentPageFiles() const
{
    const int first = currentPage() * m_pageSize;
    // The last page may be short: with 10 photos at page size 4, page 2 runs from 8 to min(11, 9)
    // = 9. An empty list gives last = -1 and the loop adds nothing.
    const int last = std::min((currentPage() + 1) * m_pageSize - 1, m_files.size() - 1);
    QList<SharedVekImage> page;
    for (int i = first; i <= last; ++i)
        page << m_files.at(i);
    return page;
}

QList<SharedVekImage> OpenFileManager::filmstripVisibleFiles() const
{
    // A range left over from before photos were closed is cut to the list.
    const int first = std::clamp(m_filmstripFirst, 0, int(m_files.size()));
    // The lower bound is the clamped first, so std::clamp gets ordered bounds and mid a length of
    // 0 or more. The initial -1, -1 yields an empty list.
    const int last = std::clamp(m_filmstripLast, first, int(m_files.size()));
    return m_files.mid(first, last - first);
}

QList<SharedVekImage> OpenFileManager::rawFiles() const
{
    QList<SharedVekImage> raws;
    for (const SharedVekImage &image : m_files)
        if (Environment::isRawExtension(QFileInfo(image->filePath()).suffix()))
            raws << image;
    return raws;
}

// Photos already open keep their preset; openFiles gives this one to the photos it creates later.
void OpenFileManager::setPreset(QSharedPointer<Preset> preset)
{
    if (preset != m_preset)
        m_preset = preset;
}

QStringList OpenFileManager::listFolder(const QString &folder)
{
    QStringList paths;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries)
        paths << entry.absoluteFilePath();
    return paths;
}

QStringList OpenFileManager::filterSupportedFiles(const QStringList &paths)
{
    QStringList kept;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (Environment::isOpenableExtension(dot < 0 ? QString() : name.mid(dot + 1)))
            kept << path;
    }
    return kept;
}

bool OpenFileManager::dropsThumbnailOnClose(const QString &qtVersion)
{
    // Anchored at both ends, so "5.15" or a version with a suffix does not match.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(qtVersion);
    if (!match.hasMatch())
        return false;
    // 5.8.0 becomes 580 and 5.9.1 becomes 591, the bounds below; 5.12.3 becomes 500 + 120 + 3 =
    // 623 and lies above them.
    const int v =
        100 * match.captured(1).toInt() + 10 * match.captured(2).toInt() + match.captured(3).toInt();
    return v < 580 || v > 591;
}

void OpenFileManager::dropThumbnail(const SharedVekImage &image)
{
    if (image && dropsThumbnailOnClose(QString::fromLatin1(qVersion())))
        QPixmapCache::remove(image->filePath());
}

void OpenFileManager::openFiles(const QStringList &paths, bool select)
{
    QMimeDatabase mimes;
    QStringList accepted;
    for (const QString &path : paths) {
        // The type comes from the file's data, so a JPEG or TIFF is accepted under any name; the
        // suffix is asked only for the rest.
        const QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchContent);
        if (type.inherits(QStringLiteral("image/jpeg")) || type.inherits(QStringLiteral("image/tiff")) ||
            !filterSupportedFiles({path}).isEmpty())
            accepted << path;
    }
    // One photo per file: a path already open, or repeated in the list, opens once.
    accepted.removeDuplicates();
    const QStringList open = filePaths();
    // A photo handed over again is shown, as a new one would be.
    int handedOpen = -1;
    // Must run before the loop below strikes the open paths from accepted. The first handed path
    // that is open wins, and its position in open is also its index in m_files.
    for (const QString &path : qAsConst(accepted))
        if ((handedOpen = open.indexOf(path)) >= 0)
            break;
    for (const QString &path : open)
        accepted.removeAll(path);

    QList<SharedVekImage> images;
    for (const QString &path : accepted) {
        // Deleted through the event loop once the last holder lets go.
        SharedVekImage image(new VekImage(path), &QObject::deleteLater);
        // A QObject starts in the thread that creates it; the move lets the manager's thread
        // handle its events, the deferred deletion included.
        if (image->thread() != thread())
            image->moveToThread(thread());
        image->setPreset(m_preset, QString(), PushNoRecord);
        images << image;
    }
    addFiles(images, select);
    // With new photos addFiles has already selected the first of them; only when none was new is
    // the open one shown.
    if (select && images.isEmpty() && handedOpen >= 0)
        setCurrentFileIndex(handedOpen);
}

void OpenFileManager::addFiles(const QList<SharedVekImage> &images, bool select)
{
    int toSelect = m_currentFileIndex;
    const QList<SharedVekImage> pageBefore = currentPageFiles();
    if (!images.isEmpty()) {
        // The old size is the index of the first new photo: with 3 open, it is 3.
        toSelect = m_files.size();
        QStringList paths;
        for (const SharedVekImage &image : images) {
            m_files << image;
            if (!image->filePath().isEmpty())
                paths << image->filePath();
        }
        emit openImagesChanged(m_files);
        // With true the signal carries only the added paths; the closing methods send all
        // remaining paths with false.
        emit openFilesChanged(paths, true);
        // Appending changes the current page only if it had room: 3 photos at page size 4 do, 4 do
        // not.
        const QList<SharedVekImage> page = currentPageFiles();
        if (page != pageBefore)
            emit currentPageChanged(page);
    }
    if (select && toSelect != m_currentFileIndex)
        setCurrentFileIndex(toSelect);
}

void OpenFileManager::setFiles(const QStringList &paths)
{
    if (!m_files.isEmpty() && filePaths() == paths)
        return;
    m_files.clear();
    // Without the reset an old index of 0 would equal the first new photo's index, and addFiles
    // would not select it.
    m_currentFileIndex = -1;
    openFiles(paths, true);
}

void OpenFileManager::closeFiles(const QList<SharedVekImage> &images)
{
    if (images.isEmpty())
        return;
    emit currentFileWillChange();
    // Held by pointer, because removals shift the indices; it is looked up again afterwards.
    const SharedVekImage current = currentFile();
    const int countBefore = m_files.size();
    const QList<SharedVekImage> pageBefore = currentPageFiles();
    for (const SharedVekImage &image : images) {
        if (m_files.removeOne(image))
            dropThumbnail(image);
    }
    if (m_files.size() == countBefore)
        return;
    emit openImagesChanged(m_files);
    emit openFilesChanged(filePaths(), false);
    // The current photo stays current under its new index: closing photos 0 and 1 moves it from 4
    // to 2.
    if (current && m_files.contains(current)) {
        setCurrentFileIndex(m_files.indexOf(current));
        return;
    }
    // The index stays where it was, so when only photo 2 of 5 closes, the former photo 3 becomes
    // current. Past the end it falls back to the last photo, and to -1 in an empty list.
    m_currentFileIndex = std::max(-1, std::min(m_currentFileIndex, m_files.size() - 1));
    const QList<SharedVekImage> page = currentPageFiles();
    if (page != pageBefore)
        emit currentPageChanged(page);
    // Sent even if the number is unchanged, since another photo now stands at it.
    emitCurrentFileIndexChanged();
}

void OpenFileManager::closeCurrentFile()
{
    const SharedVekImage current = currentFile();
    if (!current)
        return;
    emit currentFileWillChange();
    dropThumbnail(current);
    m_files.removeAt(m_currentFileIndex);
    emit openImagesChanged(m_files);
    emit openFilesChanged(filePaths(), false);
    m_currentFileIndex = std::max(-1, std::min(m_currentFileIndex, m_files.size() - 1));
    emit currentPageChanged(currentPageFiles());
    emitCurrentFileIndexChanged();
}

void OpenFileManager::closeAllFiles()
{
    // The copy is needed: closeFiles walks its argument while removing from m_files, so the two
    // must not be the same list.
    closeFiles(QList<SharedVekImage>(m_files));
}

void OpenFileManager::emitCurrentFileIndexChanged()
{
    // Index 9 at page size 4 is sent as page 2, place 1. Index -1 gives page -1.
    emit currentFileIndexChanged(m_currentFileIndex, pageOf(m_currentFileIndex, m_pageSize),
                                 m_currentFileIndex % m_pageSize);
}

void OpenFileManager::setPageSize(int pageSize)
{
    pageSize = std::max(1, pageSize);
    if (pageSize == m_pageSize)
        return;
    m_pageSize = pageSize;
    emit currentPageChanged(currentPageFiles());
    // The index is the same but its page and place may not be: index 5 is page 1, place 1 at size
    // 4, and page 2, place 1 at size 2.
    emitCurrentFileIndexChanged();
}

void OpenFileManager::setCurrentFileIndex(int index)
{
    if (index == m_currentFileIndex || m_files.isEmpty())
        return;
    // Sent before the index moves, so currentFile() still returns the outgoing photo to listeners.
    emit currentFileWillChange();
    const int pageBefore = currentPage();
    // Timers deliver indices computed earlier; if photos closed meanwhile, the last one left is
    // taken.
    m_currentFileIndex = std::max(-1, std::min(index, m_files.size() - 1));
    if (currentPage() != pageBefore)
        emit currentPageChanged(currentPageFiles());
    emitCurrentFileIndexChanged();
}

void OpenFileManager::setFilmstripVisibleRange(int indexLeft, int indexRight)
{
    m_filmstripFirst = indexLeft;
    m_filmstripLast = std::max(indexLeft, std::min(indexRight, m_files.size() - 1));
    const QList<SharedVekImage> visible = filmstripVisibleFiles();
    if (!visible.isEmpty())
        emit requestPreloadImages(visible);
}

void OpenFileManager::synchronizeCurrentPresetForward()
{
    const SharedVekImage current = currentFile();
    if (!current)
        return;
    const QSharedPointer<Preset> preset = current->preset();
    for (int i = m_currentFileIndex + 1; i < m_files.size(); ++i)
        m_files.at(i)->setPreset(preset, QStringLiteral("sync"), PushRecord);
}

void OpenFileManager::synchronizeCurrentRawSettingsForward()
{
    const SharedVekImage current = currentFile();
    if (!current || !current->rawParams())
        return;
    // Copied once, then each later photo gets a parameter object of its own, not one shared with
    // the current photo.
    const VEKRAWParams settings = *current->rawParams();
    for (int i = m_currentFileIndex + 1; i < m_files.size(); ++i)
        m_files.at(i)->setCorrectionParamsRaw(QSharedPointer<VEKRAWParams>::create(settings));
}

// The target is fixed at the request: two quick calls of selectNextFile from index 2 both ask for
// 3, and the second timer changes nothing.
void OpenFileManager::selectDelayed(int i)
{
    if (m_files.size() <= 1 || i == m_currentFileIndex)
        return;
    // Each request arms its own timer; they fire in turn. The manager is the
    // timer's context, so none fires after it is gone.
    QTimer::singleShot(kSelectDelayMs, this, [this, i] { setCurrentFileIndex(i); });
}

void OpenFileManager::selectNextFile()
{
    if (m_files.isEmpty())
        return;
    const int i = (m_currentFileIndex + 1) % m_files.size();
    selectDelayed(i);
    // Sent at once, ahead of the delayed move, and also when a single photo leaves nothing to move
    // to.
    emit nextFileSelected(i);
}

void OpenFileManager::selectPreviousFile()
{
    if (m_files.isEmpty())
        return;
    // Adding the size first keeps the remainder from going negative: from 0 of 5 photos, (0 + 5 -
    // 1) % 5 = 4.
    const int i = (m_currentFileIndex + m_files.size() - 1) % m_files.size();
    selectDelayed(i);
    emit previousFileSelected(i);
}

void OpenFileManager::selectFirstFile()
{
    if (!m_files.isEmpty())
        selectDelayed(0);
}

void OpenFileManager::selectLastFile()
{
    if (!m_files.isEmpty())
        selectDelayed(m_files.size() - 1);
}

void OpenFileManager::selectNextPage()
{
    // Goes to the next page's first photo and wraps: with pages 0 to 2, page 2 leads to index 0.
    if (!m_files.isEmpty())
        selectDelayed(((currentPage() + 1) % (lastPage() + 1)) * m_pageSize);
}

void OpenFileManager::selectPreviousPage()
{
    if (m_files.isEmpty())
        return;
    const int target = currentPage() == 0 ? lastPage() : currentPage() - 1;
    // Lands on the last photo of the target page: with 10 photos at page size 4, page 2 leads to
    // 7, and page 0 wraps to min(9, 11) = 9.
    selectDelayed(std::max(0, std::min(m_files.size() - 1, (target + 1) * m_pageSize - 1)));
}

void OpenFileManager::selectFirstPage()
{
    selectFirstFile();
}

void OpenFileManager::selectLastPage()
{
    if (!m_files.isEmpty())
        selectDelayed(lastPage() * m_pageSize);
}

void OpenFileManager::selectFileByIndexOnCurrentPage(int idxOnPage)
{
    // A place beyond a short last page is cut later by setCurrentFileIndex: place 3 on page 2 asks
    // for 11 and gets 9 of 10 photos.
    if (!m_files.isEmpty())
        selectDelayed(idxOnPage + currentPage() * m_pageSize);
}
