#pragma once

#include "tasks/jobconfiguration.h"
#include "tasks/savefilestask.h"

#include <QHash>
#include <QSet>

// Saves the photos of a batch job without asking: each corrected photo goes
// where the job's output rule puts it, relative to the job's source folder,
// and each source is dealt with by the job's originals rule: copied first
// (before its save), deleted once its corrected photo exists.
//
// A source is deleted only when nothing of it can be lost: its save succeeded,
// the file written is the target computed for it (a RAW source written as
// .jpg keeps its original), that target is not the source itself, and in the
// two moving modes its backup copy was made. Targets of one run never fall on
// one another, on another photo of the run or on a backup copy the run made:
// such a name gets a free numbered one (p.jpg, p-1.jpg).
class JobSaveFilesTask : public SaveFilesTask
{
    Q_OBJECT

  public:
    JobSaveFilesTask(const QList<SharedVekImage> &images, const JobConfiguration &job,
                     bool rememberSaveFolder, bool disableV3);

    const JobConfiguration &job() const { return m_job; }

  protected:
    QString outputPath(const SharedVekImage &image, int index, QString *whyNot) override;
    QSharedPointer<VEKRAWParams> rawParamsFor(const SharedVekImage &image) override;
    SaveOutputSettings outputSettings() override;

  private:
    // The copy of the source by the originals rule; the path of the copy, or
    // empty when none was made.
    QString backUp(const QString &source, const QString &relative, const QString &name);
    // The target, or a free numbered name beside it when the run already
    // uses that name.
    QString distinct(const QString &target, const QString &source) const;
    bool taken(const QString &canonical, const QString &sourceCanonical) const;
    // Once per file processed, on the application thread.
    void removeSource(const JobConfiguration &job, int status, const QString &source, const QString &written);

    const JobConfiguration m_job;
    // Application thread only (start and the removal step):
    QSet<QString> m_sources;                // every photo of the run
    QSet<QString> m_used;                   // targets given out and backup copies made
    QHash<QString, QString> m_removableFor; // source -> the target whose existence lets it go
};
