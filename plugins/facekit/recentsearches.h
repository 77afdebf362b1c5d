#pragma once
// The answers of the last few face searches, by the exact grey copy and angles
// they were made on. A photo is searched when it is opened and again when it is
// saved, from the same pixels: the second search gives back the first's faces
// instead of running the detector over every angle again.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "plugins/facekit/facefinder.h"

namespace facekit
{

class RecentSearches
{
  public:
    explicit RecentSearches(size_t capacity) : m_capacity(capacity) {}

    // The faces found on exactly this grey copy with exactly these angles, when
    // it is among the last searches kept; the match is kept longest then.
    bool find(const GreyImage &grey, const std::vector<int> &angles, std::vector<FoundFace> *faces);
    // Keeps a search's answer; the least recently used one goes beyond the capacity.
    void keep(const GreyImage &grey, const std::vector<int> &angles, const std::vector<FoundFace> &faces);

  private:
    struct Search {
        uint64_t hash = 0;
        long rows = 0, cols = 0;
        std::vector<unsigned char> pixels;
        std::vector<int> angles;
        std::vector<FoundFace> faces;
    };

    static uint64_t hashOf(const GreyImage &grey);
    static bool samePixels(const Search &s, const GreyImage &grey);

    const size_t m_capacity;
    std::mutex m_mutex;
    std::list<Search> m_searches; // most recently used first
};

} // namespace facekit
