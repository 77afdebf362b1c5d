#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class PresetGroup;
class PresetManager;

// Keeps the user preset folder up to date while the application runs: a
// writable group that changes (a preset added, removed or edited, a rename) is
// written to its own file about a second after its last change, and whatever
// is still pending when the application quits. A deleted group's file goes at
// once. A write that fails is reported through saveFailed and stays pending.
// A save that found another window's changes in the group's file (merged, or
// left as they are) says so through otherWriterMerged.
class PresetGroupSaver : public QObject
{
    Q_OBJECT

  public:
    // An empty folder means Environment::presetsFolder().
    explicit PresetGroupSaver(PresetManager *manager, const QString &folder = QString(),
                              QObject *parent = nullptr);
    // Writes what is pending.
    ~PresetGroupSaver() override;

    // The quiet time after the last change before writing, 1000 ms unless set.
    void setDelay(int milliseconds) { m_timer.setInterval(milliseconds); }
    bool hasPending() const;

  public slots:
    // Writes every pending group now; true when every write succeeded.
    bool flush();

  signals:
    // A sentence for the user naming the group and the reason.
    void saveFailed(const QString &message);
    // A sentence for the user naming the group and what was merged.
    void otherWriterMerged(const QString &message);

  private:
    void watch(PresetGroup *group);
    void markChanged(PresetGroup *group);
    void groupAboutToBeRemoved(PresetGroup *group);

    QPointer<PresetManager> m_manager;
    QString m_folder;
    QTimer m_timer;
    QList<QPointer<PresetGroup>> m_pending;
    // While writing: what a merge brings into a group is written with it.
    bool m_flushing = false;
};
