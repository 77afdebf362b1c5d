/*
 * The destructor passes the state to resetFaceEngine before its mutex and smart pointers go.
 */
#include "platform/faces/faceenginestate.h"

#include "platform/faces/faceretouching.h"

FaceEngineState::~FaceEngineState()
{
    FaceRetouching::resetFaceEngine(*this);
}
