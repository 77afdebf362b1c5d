/*
 * Keeps three face-tool flags in one function-local static object and emits faceStateChanged after
 * the new values are stored, so a directly connected slot reads the new state.
 */
#include "ui/state/appstatemanager.h"

AppStateManager *AppStateManager::instance()
{
    static AppStateManager manager;
    return &manager;
}

void AppStateManager::setFaceState(bool faceToolActive, bool controlPointsEnabled, bool faceDetectionEnabled)
{
    m_faceToolActive = faceToolActive;
    m_controlPointsEnabled = controlPointsEnabled;
    m_faceDetectionEnabled = faceDetectionEnabled;
    emit faceStateChanged();
}

void AppStateManager::setFaceDetectionEnabled(bool enabled)
{
    m_faceDetectionEnabled = enabled;
    emit faceStateChanged();
}
