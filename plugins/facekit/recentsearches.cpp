#include "plugins/facekit/recentsearches.h"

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
    if (s.rows != grey.nr() || s.cols != grey.nc())
        return false;
    for (long y = 0; y < s.rows; ++y)
        if (std::memcmp(s.pixels.data() + size_t(y) * size_t(s.cols), &grey[y][0], size_t(s.cols)) != 0)
            return false;
    return true;
}

bool RecentSearches::find(const GreyImage &grey, const std::vector<int> &angles,
                          std::vector<FoundFace> *faces)
{
    if (grey.size() == 0)
        return false;
    const uint64_t hash = hashOf(grey);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_searches.begin(); it != m_searches.end(); ++it) {
        if (it->hash != hash || it->angles != angles || !samePixels(*it, grey))
            continue;
        *faces = it->faces;
        m_searches.splice(m_searches.begin(), m_searches, it);
        return true;
    }
    return false;
}

void RecentSearches::keep(const GreyImage &grey, const std::vector<int> &angles,
                          const std::vector<FoundFace> &faces)
{
    if (grey.size() == 0 || m_capacity == 0)
        return;
    Search s;
    s.hash = hashOf(grey);
    s.rows = grey.nr();
    s.cols = grey.nc();
    s.pixels.resize(size_t(s.rows) * size_t(s.cols));
    for (long y = 0; y < s.rows; ++y)
        std::memcpy(s.pixels.data() + size_t(y) * size_t(s.cols), &grey[y][0], size_t(s.cols));
    s.angles = angles;
    s.faces = faces;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searches.push_front(std::move(s));
    while (m_searches.size() > m_capacity)
        m_searches.pop_back();
}

} // namespace facekit
