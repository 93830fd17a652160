// Memory for runs of 128-byte blocks (the message image, the reply store). It is never
// cleared before use, since a file is read over it, and a large one is 2 MB-aligned and
// asks for transparent huge pages: reading 64 MB then faults in 32 pages instead of 16,000.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace zor {

void* AllocateImage(std::size_t bytes);
void FreeImage(void* memory, std::size_t bytes);

template <class T> struct ImageAllocator {
    using value_type = T;

    ImageAllocator() = default;
    template <class U> ImageAllocator(const ImageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(AllocateImage(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeImage(p, n * sizeof(T)); }

    // Growing the vector leaves the new bytes as they are (default-initialised).
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U> bool operator==(const ImageAllocator<U>&) const noexcept { return true; }
};

using MessageImage = std::vector<char, ImageAllocator<char>>;

} // namespace zor
