#pragma once
// The kit works on luma only: every image it is handed becomes one 8-bit grey
// plane first.

#include <type_traits>

#include <dlib/array2d.h>

#include "base/facekitapi.h"
#include "base/largeblock.h"

namespace facekit
{

// Where a grey image's pixels live. The face search makes a few dozen grey
// images of up to 2 MB each (the photo's copy enlarged, turned and shrunk
// level by level); touched page by page, their first writes cost the search
// more than making them. Blocks from half a megabyte on are therefore whole
// huge pages (base/largeblock.h); a block may be freed in the kit or in its
// AVX2 build alike.
template <typename T> class GreyMemory
{
    static_assert(std::is_trivially_default_constructible<T>::value &&
                      std::is_trivially_destructible<T>::value,
                  "pixels only");

  public:
    using type = T;
    static const bool is_stateless = true;
    template <typename U> struct rebind {
        using other = GreyMemory<U>;
    };

    T *allocate() { return allocate_array(1); }
    void deallocate(T *item) { deallocate_array(item); }
    T *allocate_array(size_t size) { return lumetta::px::LargeBlockAllocator<T>().allocate(size); }
    void deallocate_array(T *item) { lumetta::px::freeLargeBlock(item); }
    void swap(GreyMemory &) {}
};

using GreyImage = dlib::array2d<unsigned char, GreyMemory<char>>;

// The luma of a detector image by its format code; false for an unknown
// code, a missing plane or a size of 0 or less.
bool greyFromDetectorImage(const FKDetectorImage &image, GreyImage &out);
// A grey kit image (format 0x40000001); false when it is not one.
bool greyFromKitImage(const FKImage &image, GreyImage &out);

// The image at half its size, each pixel the rounded mean of the two by two
// it covers (an odd last row or column is left out): pixel (x, y) of the half
// is centred on (2x + 0.5, 2y + 0.5) of the whole.
void halvedGrey(const GreyImage &whole, GreyImage &half);

} // namespace facekit
