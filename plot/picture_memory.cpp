// Memory of the adapter's screen. See picture_memory.h.
#include "plot/picture_memory.h"

#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plot {

namespace {

#if defined(__linux__)

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mapped_size(std::size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

// n bytes, all 0.
std::uint8_t* allocate(std::size_t n) {
    if (n < kPictureMapMin) {
        auto* p = static_cast<std::uint8_t*>(::operator new(n));
        std::memset(p, 0, n);
        return p;
    }
    const std::size_t size = mapped_size(n);
    if (size < n || size + kHugePage < size) throw std::bad_alloc();
    // Map one huge page more than needed and give back the ends, so that
    // the block starts on a huge-page boundary.
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + size, end = start + size + kHugePage;
    if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
    void* p = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
    madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages the block works as well
#endif
    return static_cast<std::uint8_t*>(p);  // a fresh anonymous mapping reads as zeros
}

void deallocate(std::uint8_t* p, std::size_t n) noexcept {
    if (p == nullptr) return;
    if (n < kPictureMapMin) ::operator delete(p);
    else munmap(p, mapped_size(n));
}

#else

std::uint8_t* allocate(std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(::operator new(n));
    std::memset(p, 0, n);
    return p;
}

void deallocate(std::uint8_t* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace

PixelBuffer::PixelBuffer(const PixelBuffer& other) {
    if (other.n_ == 0) return;
    p_ = allocate(other.n_);
    n_ = other.n_;
    std::memcpy(p_, other.p_, n_);
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : p_(std::exchange(other.p_, nullptr)), n_(std::exchange(other.n_, 0)) {}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
    if (this == &other) return *this;
    if (n_ != other.n_) reset(other.n_);
    if (n_ != 0) std::memcpy(p_, other.p_, n_);
    return *this;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this == &other) return *this;
    release();
    p_ = std::exchange(other.p_, nullptr);
    n_ = std::exchange(other.n_, 0);
    return *this;
}

PixelBuffer::~PixelBuffer() { release(); }

void PixelBuffer::reset(std::size_t n) {
    release();
    if (n == 0) return;
    p_ = allocate(n);
    n_ = n;
}

void PixelBuffer::release() noexcept {
    deallocate(p_, n_);
    p_ = nullptr;
    n_ = 0;
}

bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
    return a.n_ == b.n_ && (a.n_ == 0 || std::memcmp(a.p_, b.p_, a.n_) == 0);
}

}  // namespace plot
