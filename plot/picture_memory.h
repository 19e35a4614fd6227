// Memory of the adapter's screen.
//
// The screen is 1280 x 960 bytes. Taken from the heap it is some 300 fresh
// 4 KiB pages, each first touched through a page fault, which cost about
// 0.5 ms of a 4.5 ms dispmod run (hyperfine, against a 0.6 ms process start).
// A block of kPictureMapMin bytes or more is therefore mapped on its own,
// aligned to 2 MiB and marked for transparent huge pages, so that the whole
// screen is one page and one fault where the system offers them (Linux with
// transparent_hugepage "always" or "madvise"); elsewhere it is ordinary
// memory. A fresh mapping is zero already, so a new screen is not cleared a
// second time. Smaller blocks come from operator new.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plot {

inline constexpr std::size_t kPictureMapMin = std::size_t{1} << 20;

// Palette indices of a screen, row 0 at the top: a fixed-size block of
// bytes, copied whole.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer();

    // n bytes, all 0 (the earlier contents are given back). Throws std::bad_alloc.
    void reset(std::size_t n);
    // No bytes.
    void release() noexcept;

    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    std::uint8_t* data() { return p_; }
    const std::uint8_t* data() const { return p_; }
    std::uint8_t& operator[](std::size_t i) { return p_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return p_[i]; }
    std::uint8_t* begin() { return p_; }
    std::uint8_t* end() { return p_ + n_; }
    const std::uint8_t* begin() const { return p_; }
    const std::uint8_t* end() const { return p_ + n_; }

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b);

private:
    std::uint8_t* p_ = nullptr;
    std::size_t n_ = 0;
};

}  // namespace plot
