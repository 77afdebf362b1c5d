/*
 * Decides for each photo of a batch job where its result goes, copies the source to the backup
 * folder, and deletes the source once the result is written. outputPath does the planning before a
 * save: it makes the backup, picks a name that clashes with nothing else in the job, and notes
 * whether the source may go. removeSource acts on that note when fileProcessed reports the save.
 * Paths are compared in canonical form throughout, so that two spellings of one file count as the
 * same.
 */
#include "tasks/jobsavefilestask.h"

#include "model/params/vekrawparams.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{
// A path as the file system resolves it ("." and links included), also for a
// file not written yet whose folder exists.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString existing = info.canonicalFilePath();
    if (!existing.isEmpty())
        return existing;
    // canonicalFilePath is empty for a file that doesn't exist, so only the folder is resolved and
    // the name appended. If the folder is missing too, the cleaned absolute path has to do, with
    // links unresolved.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder + QLatin1Char('/') + info.fileName();
}

QString joined(const QString &folder, const QString &name)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

// Creates the folder of a file with every missing parent.
bool makeFolderFor(const QString &path)
{
    if (QDir().mkpath(QFileInfo(path).absolutePath()))
        return true;
    qWarning().noquote() << QStringLiteral("Can't create directory for file ") + path;
    return false;
}
} // namespace

JobSaveFilesTask::JobSaveFilesTask(const QList<SharedVekImage> &images, const JobConfiguration &job,
                                   bool rememberSaveFolder, bool disableV3)
    : SaveFilesTask(images, rememberSaveFolder, disableV3), m_job(job)
{
    // All sources are collected before the first save, so an early result can't be given the path
    // of a photo whose turn is still to come.
    for (const SharedVekImage &image : images) {
        if (image)
            m_sources.insert(canonical(image->filePath()));
    }
    // The lambda holds its own copy, so deletion follows the job as it was at construction.
    const JobConfiguration bound = job;
    connect(this, &SaveFilesTask::fileProcessed, this,
            [this, bound](int status, const QString &source, const QString &written) {
                removeSource(bound, status, source, written);
            });
}

// Not a plain query: it copies files and records the target in m_used. A second call for the same
// photo would make another backup and, unless overwriting, return a numbered name.
QString JobSaveFilesTask::outputPath(const SharedVekImage &image, int, QString *whyNot)
{
    const QString source = image->filePath();
    const QFileInfo sourceInfo(source);
    const QString name = sourceInfo.fileName();
    // Example with source folder /p and photo /p/a/x.jpg: relative is a/x.jpg. Output folder /out
    // gives /out/a/x.jpg, or /out/x.jpg for an external job; the relative folder Corrected gives
    // /p/Corrected/x.jpg, without the sub-folder.
    const QString relative = m_job.sourceFolder.relativeFilePath(sourceInfo.absoluteFilePath());
    const QString separator = QDir::separator();
    QString target;
    switch (m_job.outputMode) {
    case JobConfiguration::OutputToFolder:
        target = m_job.externalJob == 1 ? joined(m_job.outputFolder, name)
                                        : m_job.outputFolder + separator + relative;
        break;
    case JobConfiguration::OutputRelative:
        target = joined(m_job.sourceFolder.absolutePath() + separator + m_job.outputFolder, name);
        break;
    case JobConfiguration::OutputOverwrite:
        target = source;
        break;
    default:
        break;
    }
    if (!target.isEmpty())
        makeFolderFor(target); // a failure shows in the writability test of the save
    // The copy must be made before the path is returned, as an overwriting save then replaces the
    // source. It also precedes distinct, so a result avoids the backup's name.
    const QString backup = backUp(source, relative, name);
    if (target.isEmpty()) {
        *whyNot = tr("The job names no folder to save to.");
        return target;
    }

    const QString sourceCanonical = canonical(source);
    if (m_job.outputMode != JobConfiguration::OutputOverwrite)
        target = distinct(target, source);
    const QString targetCanonical = canonical(target);
    m_used.insert(targetCanonical);

    const bool moving = m_job.backupMode == JobConfiguration::BackupToFolder ||
                        m_job.backupMode == JobConfiguration::BackupRelative;
    // The source may go only if a wanted backup exists and the result is a different file. With
    // "." as relative output folder the target is the source itself, and deleting it would delete
    // the result.
    const bool removable = m_job.backupMode != JobConfiguration::BackupLeave &&
                           m_job.outputMode != JobConfiguration::OutputOverwrite &&
                           (!moving || !backup.isEmpty()) && targetCanonical != sourceCanonical;
    if (removable)
        m_removableFor.insert(sourceCanonical, targetCanonical);
    else
        m_removableFor.remove(sourceCanonical);
    return target;
}

// Copies and never moves; the source is deleted later, in removeSource. An empty result means that
// no backup was asked for or that it failed.
QString JobSaveFilesTask::backUp(const QString &source, const QString &relative, const QString &name)
{
    QString destination;
    switch (m_job.backupMode) {
    case JobConfiguration::BackupToFolder:
        destination = m_job.externalJob == 1 ? joined(m_job.backupFolder, name)
                                             : m_job.backupFolder + QDir::separator() + relative;
        break;
    case JobConfiguration::BackupRelative:
        destination =
            joined(m_job.sourceFolder.absolutePath() + QDir::separator() + m_job.backupFolder, name);
        break;
    default:
        return QString();
    }
    if (!makeFolderFor(destination))
        return QString();
    QFile file(source);
    if (file.copy(destination)) {
        m_used.insert(canonical(destination));
        return destination;
    }
    // A copy of that name is there already: the first free photo_1.jpg,
    // photo_2.jpg... beside it. Any other failure gives up.
    const QFileInfo first(destination);
    static const QRegularExpression alreadyThere(QStringLiteral("file.*exists"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // QFile::copy never overwrites, so a name in use fails and the next number is tried. The loop
    // ends with the first success or with a different error.
    for (int r = 1; alreadyThere.match(file.errorString()).hasMatch(); ++r) {
        const QString numbered = QStringLiteral("%1/%2_%3.%4")
                                     .arg(first.absolutePath(), first.completeBaseName())
                                     .arg(r)
                                     .arg(first.suffix());
        if (file.copy(numbered)) {
            m_used.insert(canonical(numbered));
            return numbered;
        }
    }
    qWarning().noquote() << QStringLiteral("Can't copy file ") + source + QStringLiteral(" to ") +
                                first.absolutePath();
    return QString();
}

// The photo's own path is not held against it, since a result may land on its own source; the
// other photos' paths are.
bool JobSaveFilesTask::taken(const QString &candidate, const QString &sourceCanonical) const
{
    return m_used.contains(candidate) || (candidate != sourceCanonical && m_sources.contains(candidate));
}

// Finds a name unused within this job: if x.jpg is taken, x-1.jpg and then x-2.jpg are tried.
// Files left on disk by earlier runs don't count.
QString JobSaveFilesTask::distinct(const QString &target, const QString &source) const
{
    const QString sourceCanonical = canonical(source);
    if (!taken(canonical(target), sourceCanonical))
        return target;
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    const QString base = info.completeBaseName() + QLatin1Char('-');
    for (int n = 1;; ++n) {
        const QString candidate = info.absolutePath() + QLatin1Char('/') + base + QString::number(n) +
                                  (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        if (!taken(canonical(candidate), sourceCanonical))
            return candidate;
    }
}

void JobSaveFilesTask::removeSource(const JobConfiguration &job, int status, const QString &source,
                                    const QString &written)
{
    if (job.backupMode == JobConfiguration::BackupLeave ||
        job.outputMode == JobConfiguration::OutputOverwrite || status != 0)
        return;
    const QString sourceCanonical = canonical(source);
    const auto removable = m_removableFor.constFind(sourceCanonical);
    if (removable == m_removableFor.constEnd())
        return;
    const QString target = removable.value();
    // The note is used up before the checks, so a repeated report for this photo deletes nothing.
    m_removableFor.remove(sourceCanonical);
    // The source goes only if the save wrote the planned file and that file is really there.
    if (canonical(written) != target || !QFileInfo::exists(target))
        return;
    QFile file(source);
    if (!file.remove())
        qWarning().noquote() << QStringLiteral("Can't delete original file ") + source +
                                    QStringLiteral(" (") + file.errorString() + QLatin1Char(')');
}

QSharedPointer<VEKRAWParams> JobSaveFilesTask::rawParamsFor(const SharedVekImage &image)
{
    const QSharedPointer<VEKRAWParams> own = image->rawParams();
    // The photo's settings as they are, in a copy: the develop of the save
    // writes its white balance back into the record it is given, on a pool
    // thread, and the photo's record is shared with its undo history.
    return own ? QSharedPointer<VEKRAWParams>::create(*own) : own;
}

SaveOutputSettings JobSaveFilesTask::outputSettings()
{
    // The job record has no choice of size, quality or colour space, so each photo gets these
    // fixed values.
    SaveOutputSettings settings;
    settings.resize = 0;
    settings.resizeMode = 0;
    settings.jpegQuality = 0.93f;
    settings.colourSpaceCode = SaveImageOptions::SourceElseSrgb;
    return settings;
}
