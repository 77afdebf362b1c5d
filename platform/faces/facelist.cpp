/*
 * Makes deep copies of face records, pairing each record by index with a vector of its landmarks.
 * After append() or a plain copy of the vectors, the records still point at the source's
 * landmarks, so each constructor that copies, and the assignment, ends with relink().
 */
#include "platform/faces/facelist.h"

#include <cstring>

FaceList::FaceList(const SFBFaceRecord *faces, int count)
{
    static_assert(sizeof(SFBFaceRecord) == sizeof(VEK_FACE), "the two face records are one layout");
    for (int i = 0; faces && i < count; ++i)
        append(&faces[i]);
    relink();
}

FaceList::FaceList(const VEK_FACE *faces, int count)
{
    for (int i = 0; faces && i < count; ++i)
        append(&faces[i]);
    relink();
}

void FaceList::append(const void *record)
{
    VEK_FACE f;
    // Copying bytes serves both record types without reading one through the other's type.
    std::memcpy(&f, record, sizeof f);
    std::vector<VEK_POINT> points;
    if (f.landmarks && f.landmarkCount > 0)
        points.assign(f.landmarks, f.landmarks + f.landmarkCount);
    f.analysis = nullptr; // the engine's block is the engine's alone
    m_faces.push_back(f);
    m_landmarks.push_back(std::move(points));
}

FaceList::FaceList(const FaceList &other) : m_faces(other.m_faces), m_landmarks(other.m_landmarks)
{
    relink();
}

FaceList &FaceList::operator=(const FaceList &other)
{
    if (this != &other) {
        m_faces = other.m_faces;
        m_landmarks = other.m_landmarks;
        relink();
    }
    return *this;
}

void FaceList::relink()
{
    // An empty landmark vector gives a null pointer and a count of 0.
    for (size_t i = 0; i < m_faces.size(); ++i) {
        m_faces[i].landmarks = m_landmarks[i].empty() ? nullptr : m_landmarks[i].data();
        m_faces[i].landmarkCount = uint32_t(m_landmarks[i].size());
    }
}
