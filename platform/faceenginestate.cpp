/*
 * The destructor hands the state to FaceRetouching::resetFaceEngine while its members still exist.
 */
#include "platform/faceenginestate.h"

#include "platform/faceretouching.h"

FaceEngineState::~FaceEngineState()
{
    FaceRetouching::resetFaceEngine(*this);
}
