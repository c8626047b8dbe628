// Object memory: the bytes that the program's objects hold right now, and how the process allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace platform {

// Bytes currently held through the global operator new (every variant: plain, array, nothrow,
// aligned), as the allocator reports their usable size. Everything made with new, std::make_shared
// or a standard container counts, in the whole process, and so does every live ObjectMemoryCharge.
// Memory from malloc does not: FreeImage's decoded bitmaps, SDL, the GL driver, and pixel buffers made
// with UncountedAllocator, which only pass through on their way to a texture.
int64_t AllocatedObjectBytes();

// Memory that an object holds outside operator new but that still counts as the object's: a
// picture's texture, whose pixels only the GL driver keeps. The bytes are in AllocatedObjectBytes
// while the charge lives; moving hands them over, and Release or the destructor gives them back.
class ObjectMemoryCharge {
 public:
  ObjectMemoryCharge() = default;
  explicit ObjectMemoryCharge(int64_t bytes);  // a negative amount counts as 0
  ObjectMemoryCharge(ObjectMemoryCharge&& other) noexcept;
  ObjectMemoryCharge& operator=(ObjectMemoryCharge&& other) noexcept;
  ObjectMemoryCharge(const ObjectMemoryCharge&) = delete;
  ObjectMemoryCharge& operator=(const ObjectMemoryCharge&) = delete;
  ~ObjectMemoryCharge() { Release(); }

  int64_t Bytes() const { return bytes_; }
  void Release() noexcept;

 private:
  int64_t bytes_ = 0;
};

// Sets the process's allocator up for a long show: blocks of kLargeBlockBytes and more come straight
// from the system and go back to it when freed, so that a decoded picture's buffers, freed by any
// thread, do not stay resident in the heap. Both programs call it first, before any thread starts.
inline constexpr std::size_t kLargeBlockBytes = 128 * 1024;
void SetUpProcessMemory();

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
