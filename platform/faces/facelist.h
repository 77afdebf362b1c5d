#pragma once

#include "faceengine/sfbengine.h"
#include "model/document/vekface.h"

#include <vector>

// A caller's own copy of a photo's faces: the records and their landmark
// arrays, valid whatever the platform does to its faces later. The engine's
// analysis block is not carried into a copy.
class FaceList
{
  public:
    FaceList() = default;
    FaceList(const FaceList &other);
    FaceList &operator=(const FaceList &other);
    FaceList(const SFBFaceRecord *faces, int count);
    FaceList(const VEK_FACE *faces, int count);

    const VEK_FACE *faces() const { return m_faces.empty() ? nullptr : m_faces.data(); }
    int count() const { return int(m_faces.size()); }
    const VEK_FACE &at(int i) const { return m_faces[size_t(i)]; }

  private:
    // One 80-byte face record (either kind: they are one layout).
    void append(const void *record);
    void relink();
    std::vector<VEK_FACE> m_faces;
    std::vector<std::vector<VEK_POINT>> m_landmarks;
};
