/*
 * Looks a search up by hash, then by angles and pixels, in one list guarded by a mutex.
 * findOrStart hands over finished faces, sleeps while an equal search is pending, or puts a
 * pending entry at the front and returns false. That caller must then call keep or abandon with
 * the same copy and angles, or the threads waiting on the entry sleep on. keep fills the entry in,
 * abandon erases it, and both wake the sleepers, which look their copy up afresh.
 */
#include "plugins/facekit/recentsearches.h"

#include <algorithm>
#include <cstring>

namespace facekit
{

uint64_t RecentSearches::hashOf(const GreyImage &grey)
{
    // FNV-1a over the rows: only a quick first test, the pixels are compared after.
    uint64_t h = 14695981039346656037ull ^ uint64_t(grey.nr()) ^ (uint64_t(grey.nc()) << 32);
    for (long y = 0; y < grey.nr(); ++y) {
        const unsigned char *row = &grey[y][0];
        for (long x = 0; x < grey.nc(); ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

bool RecentSearches::samePixels(const Search &s, const GreyImage &grey)
{
    // Equal sizes are needed first: they keep memcmp inside both pixel buffers.
    if (s.rows != grey.nr() || s.cols != grey.nc())
        return false;
    for (long y = 0; y < s.rows; ++y)
        if (std::memcmp(s.pixels.data() + size_t(y) * size_t(s.cols), &grey[y][0], size_t(s.cols)) != 0)
            return false;
    return true;
}

RecentSearches::Search RecentSearches::searchOf(uint64_t hash, const GreyImage &grey,
                                                const std::vector<int> &angles)
{
    Search s;
    s.hash = hash;
    s.rows = grey.nr();
    s.cols = grey.nc();
    // Rows are packed without gaps: with 100 columns, row 3 starts at byte 300, where samePixels
    // looks for it.
    s.pixels.resize(size_t(s.rows) * size_t(s.cols));
    for (long y = 0; y < s.rows; ++y)
        std::memcpy(s.pixels.data() + size_t(y) * size_t(s.cols), &grey[y][0], size_t(s.cols));
    s.angles = angles;
    return s;
}

// Pending entries match too, so callers must test underWay before using the faces. Angles compare
// in order: {0, 90} and {90, 0} are different searches.
std::list<RecentSearches::Search>::iterator RecentSearches::match(uint64_t hash, const GreyImage &grey,
                                                                  const std::vector<int> &angles)
{
    return std::find_if(m_searches.begin(), m_searches.end(), [&](const Search &s) {
        return s.hash == hash && s.angles == angles && samePixels(s, grey);
    });
}

void RecentSearches::trim()
{
    // A search under way that goes is kept afresh when it ends.
    while (m_searches.size() > m_capacity)
        m_searches.pop_back();
}

bool RecentSearches::find(const GreyImage &grey, const std::vector<int> &angles,
                          std::vector<FoundFace> *faces)
{
    if (grey.size() == 0)
        return false;
    const uint64_t hash = hashOf(grey);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = match(hash, grey, angles);
    if (it == m_searches.end() || it->underWay)
        return false;
    *faces = it->faces;
    m_searches.splice(m_searches.begin(), m_searches, it);
    return true;
}

bool RecentSearches::findOrStart(const GreyImage &grey, const std::vector<int> &angles,
                                 std::vector<FoundFace> *faces)
{
    if (grey.size() == 0 || m_capacity == 0)
        return false;
    const uint64_t hash = hashOf(grey);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto it = match(hash, grey, angles);
        if (it == m_searches.end())
            break;
        if (!it->underWay) {
            *faces = it->faces;
            m_searches.splice(m_searches.begin(), m_searches, it);
            return true;
        }
        // The wait releases the lock, so the entry may be gone on waking and the loop must match
        // again. After an abandon, the first thread to take the lock finds nothing and becomes the
        // searcher; the others wait on its new entry.
        m_settled.wait(lock);
    }
    // Copied under the lock: another thread asking for this copy meanwhile
    // must find it under way.
    Search s = searchOf(hash, grey, angles);
    s.underWay = true;
    m_searches.push_front(std::move(s));
    trim();
    return false;
}

void RecentSearches::keep(const GreyImage &grey, const std::vector<int> &angles,
                          const std::vector<FoundFace> &faces)
{
    if (grey.size() == 0 || m_capacity == 0)
        return;
    const uint64_t hash = hashOf(grey);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = match(hash, grey, angles);
        // The pending entry may have been trimmed meanwhile; the answer then gets a new one.
        if (it == m_searches.end()) {
            m_searches.push_front(searchOf(hash, grey, angles));
            it = m_searches.begin();
        } else {
            m_searches.splice(m_searches.begin(), m_searches, it);
        }
        it->faces = faces;
        it->underWay = false;
        trim();
    }
    m_settled.notify_all();
}

void RecentSearches::abandon(const GreyImage &grey, const std::vector<int> &angles)
{
    if (grey.size() == 0 || m_capacity == 0)
        return;
    const uint64_t hash = hashOf(grey);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = match(hash, grey, angles);
        if (it != m_searches.end() && it->underWay)
            m_searches.erase(it);
    }
    // Notified even when nothing was erased, since trim may have dropped the entry while threads
    // still slept on it.
    m_settled.notify_all();
}

} // namespace facekit
