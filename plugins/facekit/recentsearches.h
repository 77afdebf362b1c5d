#pragma once
// The answers of the last few face searches, by the exact grey copy and angles
// they were made on. A photo is searched when it is opened and again when it is
// saved, from the same pixels, and one analysis searches it twice at once (the
// face step beside the correction engine, on the same copy): the later search
// gives back the first's faces, waiting for them when the first is still under
// way, instead of running the detector over every angle again.

#include <condition_variable>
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
    // As find, but a search of the same copy under way on another thread is
    // waited for. False tells the caller to search: the copy is then under way
    // until the caller keeps its answer or abandons it.
    bool findOrStart(const GreyImage &grey, const std::vector<int> &angles, std::vector<FoundFace> *faces);
    // Keeps a search's answer and hands it to those waiting for it; the least
    // recently used one goes beyond the capacity.
    void keep(const GreyImage &grey, const std::vector<int> &angles, const std::vector<FoundFace> &faces);
    // A search that failed: one of those waiting for it searches instead.
    void abandon(const GreyImage &grey, const std::vector<int> &angles);

  private:
    struct Search {
        uint64_t hash = 0;
        long rows = 0, cols = 0;
        std::vector<unsigned char> pixels;
        std::vector<int> angles;
        std::vector<FoundFace> faces;
        bool underWay = false; // faces not known yet
    };

    static uint64_t hashOf(const GreyImage &grey);
    static bool samePixels(const Search &s, const GreyImage &grey);
    static Search searchOf(uint64_t hash, const GreyImage &grey, const std::vector<int> &angles);
    // The kept or pending search of this copy and angles; the caller holds the lock.
    std::list<Search>::iterator match(uint64_t hash, const GreyImage &grey, const std::vector<int> &angles);
    void trim();

    const size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_settled; // a search under way was kept or given up
    std::list<Search> m_searches;      // most recently used first
};

} // namespace facekit
