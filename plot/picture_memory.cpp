// Memory of the adapter's screen. See picture_memory.h.
#include "plot/picture_memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plot {

#if defined(__linux__)

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mapped_size(std::size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* picture_allocate(std::size_t n) {
    if (n < kPictureMapMin) return ::operator new(n);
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
    return p;
}

void picture_deallocate(void* p, std::size_t n) noexcept {
    if (p == nullptr) return;
    if (n < kPictureMapMin) {
        ::operator delete(p);
        return;
    }
    munmap(p, mapped_size(n));
}

#else

void* picture_allocate(std::size_t n) { return ::operator new(n); }
void picture_deallocate(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace plot
