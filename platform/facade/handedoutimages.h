#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct PlatformImage;

// The pixel blocks a platform object hands out (thumbnails, mask overlays):
// each lives until it is released through the platform, or until the object
// goes. Releasing a view that is not (or no longer) in the list does nothing,
// so releasing twice frees once.
class HandedOutImages
{
  public:
    HandedOutImages() = default;
    ~HandedOutImages();
    HandedOutImages(const HandedOutImages &) = delete;
    HandedOutImages &operator=(const HandedOutImages &) = delete;

    // A zero-filled block of `bytes`, recorded in the list; null when memory runs out.
    uint8_t *allocate(size_t bytes);
    // Frees the block the view's first channel points into the start of; false when it is not in the list.
    bool release(const PlatformImage &view);
    void releaseAll();
    size_t count() const;

  private:
    mutable std::mutex m_mutex;
    std::vector<uint8_t *> m_blocks;
};
