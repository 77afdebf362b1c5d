#pragma once

#include <QObject>

// The face-tool display state shared by the main window, the face selection
// panel and the page grid. One instance for the whole application; main thread
// only.
class AppStateManager : public QObject
{
    Q_OBJECT

  public:
    static AppStateManager *instance();

    // Each setter emits faceStateChanged, also when nothing changed.
    void setFaceState(bool faceToolActive, bool controlPointsEnabled, bool faceDetectionEnabled);
    void setFaceDetectionEnabled(bool enabled);

    bool faceToolActive() const { return m_faceToolActive; }
    bool controlPointsEnabled() const { return m_controlPointsEnabled; }
    bool faceDetectionEnabled() const { return m_faceDetectionEnabled; }

  signals:
    void faceStateChanged();

  private:
    AppStateManager() = default;

    bool m_faceToolActive = false;
    bool m_controlPointsEnabled = false;
    bool m_faceDetectionEnabled = false;
};
