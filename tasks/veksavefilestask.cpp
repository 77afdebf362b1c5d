/*
 * Decides where each photo of a run is written and which settings it is saved with. outputPath
 * makes the folder, builds a name and lets resolve apply the collision rules, with numbered as the
 * way out of a clash. Each target given out goes into m_assigned, which the choices for later
 * photos consult, so paths depend on the order in which photos are handled.
 */
#include "tasks/veksavefilestask.h"

#include "model/params/vekrawparams.h"
#include "tasks/modalseam.h"
#include "tasks/savefilecollisiondialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace
{

QString cleanAbsolute(const QString &path)
{
    // Makes spellings comparable as text: "/a/b/../x.jpg" and "/a/./x.jpg" both become "/a/x.jpg".
    // Symbolic links are not followed.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    // exists() is false for a link whose target is gone; isSymLink() still counts that name as
    // occupied.
    return info.exists() || info.isSymLink();
}

} // namespace

VekSaveFilesTask::VekSaveFilesTask(const QList<SharedVekImage> &images, const SaveDialogOptions &options,
                                   bool rememberSaveFolder, bool disableV3)
    : SaveFilesTask(images, rememberSaveFolder, disableV3), m_options(options)
{
}

QString VekSaveFilesTask::fileName(const SaveDialogOptions &options, const QString &sourcePath, int counter)
{
    const QString name = QFileInfo(sourcePath).fileName();
    // Only the last dot splits: "trip.day1.NEF" gives the base "trip.day1" and the suffix "nef".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    const QString jpg = QStringLiteral("jpg"), tif = QStringLiteral("tif");
    QString extension = jpg;
    // Types 3 and 4 follow the source: "a.JPEG" becomes jpg, "a.nef" becomes tif. Values outside 1
    // to 4 keep jpg.
    if (options.saveTypeOption == 1 || options.saveTypeOption == 2)
        extension = tif;
    else if (options.saveTypeOption == 3 || options.saveTypeOption == 4)
        extension = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? jpg : tif;
    switch (options.presetFileNameOption) {
    case 1:
        return QStringLiteral("%1%2.%3").arg(options.customName).arg(counter).arg(extension);
    case 2:
        // The arg() with several strings fills all places in one pass, so a "%1" inside a photo's
        // name stays as it is.
        return QStringLiteral("%1%2.%3").arg(base, options.customName, extension);
    default:
        return QStringLiteral("%1_%2.%3").arg(base, QStringLiteral("Lumetta"), extension);
    }
}

QString VekSaveFilesTask::outputPath(const SharedVekImage &image, int index, QString *whyNot)
{
    const QString source = QDir::toNativeSeparators(image->filePath());
    // Any location but the custom one is the source's folder, never the root.
    QString folder =
        m_options.saveLocationOption == 1 ? m_options.customSaveLocation : QFileInfo(source).absolutePath();
    folder += QLatin1Char('/');
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        *whyNot = tr("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    if (m_options.subFolder) {
        QDir().mkpath(folder + m_options.subfolderName); // a failure shows in the writability test
        folder += m_options.subfolderName + QLatin1Char('/');
    }
    // The counter follows the photo's place in the run, so a skipped photo leaves a gap in the
    // numbers.
    const QString candidate = folder + fileName(m_options, source, index + 1);
    const QString target = resolve(candidate, source);
    if (target.isEmpty())
        *whyNot =
            tr("\"%1\" exists and you chose not to replace it.").arg(QDir::toNativeSeparators(candidate));
    else
        m_assigned.insert(cleanAbsolute(target));
    return target;
}

bool VekSaveFilesTask::taken(const QString &path, const QString &source) const
{
    const QString clean = cleanAbsolute(path);
    // Targets are given out before the files are written, so the disk alone would not show a name
    // promised to an earlier photo.
    return exists(path) || m_assigned.contains(clean) || clean == cleanAbsolute(source);
}

QString VekSaveFilesTask::numbered(const QString &candidate, const QString &source) const
{
    const QFileInfo info(candidate);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = (dot < 0 ? name : name.left(dot)) + QLatin1Char('-');
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
    // For "out.jpg" this tries "out-1.jpg", then "out-2.jpg". A number already in the name is
    // kept, not raised: "out-1.jpg" leads to "out-1-1.jpg".
    for (int n = 1;; ++n) {
        const QString path =
            info.absolutePath() + QLatin1Char('/') + base + QString::number(n) + QLatin1Char('.') + suffix;
        if (!taken(path, source))
            return QFileInfo(path).absoluteFilePath();
    }
}

QString VekSaveFilesTask::resolve(const QString &candidate, const QString &source)
{
    const QString clean = cleanAbsolute(candidate);
    // Never over the source, never over another photo of this run.
    if (m_assigned.contains(clean) || clean == cleanAbsolute(source))
        return numbered(candidate, source);
    if (!exists(candidate))
        return candidate;
    switch (m_options.overwriteMode) {
    case 1:
        return numbered(candidate, source);
    case 2: {
        // Declared before the dialog because the connected lambda holds a reference to it; without
        // a rename it remains the candidate.
        QString chosen = candidate;
        SaveFileCollisionDialog dialog(candidate, nullptr);
        connect(&dialog, &SaveFileCollisionDialog::requestChangeName, &dialog,
                [&chosen](const QString &path) { chosen = path; });
        const int choice = ModalSeam::exec(&dialog);
        if (choice == SaveFileCollisionDialog::Cancel)
            return QString();
        if (choice == SaveFileCollisionDialog::KeepBoth)
            return numbered(chosen, source);
        // The user may have picked another name, which the test at the top has not seen, so it is
        // repeated here.
        const QString cleanChosen = cleanAbsolute(chosen);
        if (m_assigned.contains(cleanChosen) || cleanChosen == cleanAbsolute(source))
            return numbered(chosen, source);
        return chosen;
    }
    default:
        return candidate;
    }
}

QSharedPointer<VEKRAWParams> VekSaveFilesTask::rawParamsFor(const SharedVekImage &image)
{
    const QSharedPointer<VEKRAWParams> own = image->rawParams();
    if (!own)
        return own;
    // A copy: the photo's record is shared with its undo history.
    auto copy = QSharedPointer<VEKRAWParams>::create(*own);
    // fileName treats type 2 like 1 and 4 like 3; this is where they part, and only for photos
    // that have RAW settings.
    if (m_options.saveTypeOption == 2 || m_options.saveTypeOption == 4)
        copy->outputDepth = 1;
    return copy;
}

SaveOutputSettings VekSaveFilesTask::outputSettings()
{
    QMutexLocker lock(&mutex());
    // The result is copied before the lock is released, so the caller can use it without holding
    // the mutex.
    return m_options.outputSettings;
}
