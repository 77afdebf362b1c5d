/*
 * Owns the pixel blocks given out to callers and frees them on release or at destruction. A block
 * is found again by its start address, and the mutex guards the list of them.
 */
#include "platform/facade/handedoutimages.h"

#include "platform/facade/platformimage.h"

#include <algorithm>
#include <new>

HandedOutImages::~HandedOutImages()
{
    releaseAll();
}

uint8_t *HandedOutImages::allocate(size_t bytes)
{
    // At least one byte, so a request for 0 still gets an address of its own; the empty
    // parentheses zero the memory.
    uint8_t *block = new (std::nothrow) uint8_t[std::max<size_t>(bytes, 1)]();
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.push_back(block);
    return block;
}

bool HandedOutImages::release(const PlatformImage &view)
{
    // The block starts at the lowest of the three channel pointers.
    uint8_t *start = nullptr;
    for (uint8_t *c : view.channels)
        if (c && (!start || c < start))
            start = c;
    if (!start)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_blocks.begin(), m_blocks.end(), start);
    // An address that is not in the list, such as one already released, frees nothing.
    if (it == m_blocks.end())
        return false;
    delete[] * it;
    m_blocks.erase(it);
    return true;
}

void HandedOutImages::releaseAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (uint8_t *b : m_blocks)
        delete[] b;
    m_blocks.clear();
}

size_t HandedOutImages::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}
