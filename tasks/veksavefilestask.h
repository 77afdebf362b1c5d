#pragma once

#include "tasks/savedialogoptions.h"
#include "tasks/savefilestask.h"

#include <QSet>

// Saves photos with the save dialog's choices: the location (each source's
// folder or the custom one, optionally a sub-folder), the name pattern, the file
// type, the collision policy (replace, keep both, or ask with the collision
// dialog) and the output settings.
//
// Targets of one run never collide with each other, and never with a source:
// such a name always gets a free numbered one, whatever the policy, which
// concerns only files there before the run.
class VekSaveFilesTask : public SaveFilesTask
{
    Q_OBJECT

  public:
    VekSaveFilesTask(const QList<SharedVekImage> &images, const SaveDialogOptions &options,
                     bool rememberSaveFolder, bool disableV3);

    // The file name of the photo at `counter` (its position from 1) for the
    // source path under the options.
    static QString fileName(const SaveDialogOptions &options, const QString &sourcePath, int counter);

  protected:
    QString outputPath(const SharedVekImage &image, int index, QString *whyNot) override;
    QSharedPointer<VEKRAWParams> rawParamsFor(const SharedVekImage &image) override;
    SaveOutputSettings outputSettings() override;

  private:
    // The candidate after the collision policy; empty when the user canceled.
    QString resolve(const QString &candidate, const QString &source);
    // The first free "<base>-<n>.<suffix>" beside the candidate.
    QString numbered(const QString &candidate, const QString &source) const;
    // Something is there already, or this run writes there, or it is the source.
    bool taken(const QString &path, const QString &source) const;

    const SaveDialogOptions m_options;
    QSet<QString> m_assigned; // clean absolute targets given out in this run
};
