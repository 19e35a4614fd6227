// Memory of the adapter's screen.
//
// The screen is 1280 x 960 bytes. Taken from the heap it is some 300 fresh
// 4 KiB pages, each first touched through a page fault, which cost about
// 0.5 ms of a 4.5 ms dispmod run (hyperfine, against a 0.6 ms process start).
// A block of kPictureMapMin bytes or more is therefore mapped on its own,
// aligned to 2 MiB and marked for transparent huge pages, so that the whole
// screen is one page and one fault where the system offers them (Linux with
// transparent_hugepage "always" or "madvise"); elsewhere it is ordinary
// memory. Smaller blocks come from operator new.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace plot {

inline constexpr std::size_t kPictureMapMin = std::size_t{1} << 20;

// Bytes for a picture of `n` bytes; throws std::bad_alloc.
void* picture_allocate(std::size_t n);
// Gives back what picture_allocate(n) returned.
void picture_deallocate(void* p, std::size_t n) noexcept;

template <class T>
struct PictureAllocator {
    using value_type = T;
    PictureAllocator() noexcept = default;
    template <class U>
    PictureAllocator(const PictureAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(picture_allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { picture_deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PictureAllocator<U>&) const noexcept { return true; }
};

// Palette indices of a screen, row 0 at the top.
using PixelBuffer = std::vector<unsigned char, PictureAllocator<unsigned char>>;

}  // namespace plot
