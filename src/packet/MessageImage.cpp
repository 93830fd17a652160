/*
 * Chooses plain operator new below 2 MB and aligned_alloc from there up, by byte count alone, so
 * FreeImage must get the count that AllocateImage got.
 */
#include "packet/MessageImage.h"

#include <cstdlib>
#include <sys/mman.h>

namespace zor {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

bool IsLarge(std::size_t bytes) {
    return bytes >= HugePage;
}

std::size_t WholeHugePages(std::size_t bytes) {
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

} // namespace

void* AllocateImage(std::size_t bytes) {
    if (!IsLarge(bytes)) {
        return ::operator new(bytes);
    }
    // aligned_alloc takes a multiple of the alignment: a request of 3 MB becomes 4 MB.
    const std::size_t size = WholeHugePages(bytes);
    void* memory = std::aligned_alloc(HugePage, size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    ::madvise(memory, size, MADV_HUGEPAGE); // only advice: ordinary pages work as well
    return memory;
}

void FreeImage(void* memory, std::size_t bytes) {
    if (IsLarge(bytes)) {
        std::free(memory);
    } else {
        ::operator delete(memory);
    }
}

} // namespace zor
