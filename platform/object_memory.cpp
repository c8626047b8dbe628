// A counting replacement of the global operator new and delete, behind AllocatedObjectBytes.
#include "platform/object_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <malloc.h>

// Every block comes from malloc (or aligned_alloc) and is measured with malloc_usable_size, which
// AddressSanitizer intercepts as well, so the count stays exact there too without a header in front
// of each block. The replacement is process-wide: libraries that allocate through operator new
// (libstdc++ itself, any C++ library loaded into the process) are counted along with our objects.

namespace {

// Constant-initialised, so allocations made during static initialisation are counted too.
std::atomic<int64_t> g_object_bytes{0};

// No object can be larger than the address space's signed half; such a request fails at once
// instead of reaching malloc (which AddressSanitizer would abort on).
bool Impossible(std::size_t size) { return size > static_cast<std::size_t>(PTRDIFF_MAX); }

void* Allocate(std::size_t size, bool nothrow) {
  if (size == 0) size = 1;  // every new gives a distinct pointer
  if (Impossible(size)) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  for (;;) {
    void* block = std::malloc(size);
    if (block) {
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

void* AllocateAligned(std::size_t size, std::align_val_t alignment, bool nothrow) {
  std::size_t align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);
  if (size == 0) size = 1;
  if (Impossible(size)) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  for (;;) {
    void* block = nullptr;
    if (posix_memalign(&block, align, size) == 0 && block) {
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

void Release(void* block) noexcept {
  if (!block) return;
  g_object_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

namespace platform {

int64_t AllocatedObjectBytes() { return g_object_bytes.load(std::memory_order_relaxed); }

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
