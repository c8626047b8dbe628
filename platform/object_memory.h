// Object memory: the bytes that the program's C++ objects and containers hold right now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace platform {

// Bytes currently held through the global operator new (every variant: plain, array, nothrow,
// aligned), as the allocator reports their usable size. Everything made with new, std::make_shared
// or a standard container counts, in the whole process. Memory from malloc does not: FreeImage's
// decoded bitmaps, SDL, the GL driver, and pixel buffers made with UncountedAllocator. Pictures'
// pixels are governed by the VRAM budget instead, so they are kept out of this figure.
int64_t AllocatedObjectBytes();

// Objects are freed the moment their last reference goes, so there is nothing to collect: the
// request exists because callers ask for it at the points where the show wants memory back.
inline void CollectObjects() {}

// A standard allocator over malloc that stays out of AllocatedObjectBytes, for large pixel buffers:
// std::vector<uint8_t, platform::UncountedAllocator<uint8_t>>.
template <typename T>
struct UncountedAllocator {
  using value_type = T;
  UncountedAllocator() noexcept = default;
  template <typename U>
  UncountedAllocator(const UncountedAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* memory = std::malloc(count ? count * sizeof(T) : 1);
    if (!memory) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* pointer, std::size_t) noexcept { std::free(pointer); }

  template <typename U>
  bool operator==(const UncountedAllocator<U>&) const noexcept { return true; }
};

}  // namespace platform
