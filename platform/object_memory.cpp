// A counting replacement of the global operator new and delete, behind AllocatedObjectBytes, the
// charges for memory held elsewhere, and the allocator's set-up for the programs.
#include "platform/object_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <malloc.h>

// Every block comes from malloc (or posix_memalign) and is measured with malloc_usable_size, which
// AddressSanitizer intercepts as well, so the count stays exact there too without a header in front
// of each block. The replacement is process-wide: libraries that allocate through operator new
// (libstdc++ itself, any C++ library loaded into the process) are counted along with our objects.

namespace {

// Constant-initialised, so allocations made during static initialisation are counted too.
std::atomic<int64_t> g_object_bytes{0};

// No object can be larger than the address space's signed half; such a request fails at once
// instead of reaching malloc (which AddressSanitizer would abort on).
bool Impossible(std::size_t size) { return size > static_cast<std::size_t>(PTRDIFF_MAX); }

// Takes a block from `raw` (malloc or posix_memalign), retrying through the new-handler as operator
// new must, and counts what the allocator really gave.
template <typename RawAllocate>
void* AllocateCounted(std::size_t size, bool nothrow, RawAllocate raw) {
  if (size == 0) size = 1;  // every new gives a distinct pointer
  if (Impossible(size)) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  for (;;) {
    if (void* block = raw(size)) {
      g_object_bytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
      return block;
    }
    std::new_handler handler = std::get_new_handler();
    if (!handler) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    handler();
  }
}

void* Allocate(std::size_t size, bool nothrow) {
  return AllocateCounted(size, nothrow, [](std::size_t bytes) { return std::malloc(bytes); });
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment, bool nothrow) {
  const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
  return AllocateCounted(size, nothrow, [align](std::size_t bytes) -> void* {
    void* block = nullptr;
    return posix_memalign(&block, align, bytes) == 0 ? block : nullptr;
  });
}

void Release(void* block) noexcept {
  if (!block) return;
  g_object_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

namespace platform {

int64_t AllocatedObjectBytes() { return g_object_bytes.load(std::memory_order_relaxed); }

ObjectMemoryCharge::ObjectMemoryCharge(int64_t bytes) : bytes_(std::max<int64_t>(bytes, 0)) {
  g_object_bytes.fetch_add(bytes_, std::memory_order_relaxed);
}

ObjectMemoryCharge::ObjectMemoryCharge(ObjectMemoryCharge&& other) noexcept : bytes_(other.bytes_) {
  other.bytes_ = 0;
}

ObjectMemoryCharge& ObjectMemoryCharge::operator=(ObjectMemoryCharge&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = other.bytes_;
    other.bytes_ = 0;
  }
  return *this;
}

void ObjectMemoryCharge::Release() noexcept {
  g_object_bytes.fetch_sub(bytes_, std::memory_order_relaxed);
  bytes_ = 0;
}

void SetUpProcessMemory() {
#if defined(__GLIBC__)
  // A fixed threshold also stops the allocator from raising it after each large free, which is what
  // kept freed decoding buffers in the heap.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes));
#endif
}

}  // namespace platform

void* operator new(std::size_t size) { return Allocate(size, false); }
void* operator new[](std::size_t size) { return Allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment, false);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment, false);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment, true);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment, true);
}

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
