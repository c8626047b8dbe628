// Counts every heap allocation of a benchmark program, so a benchmark can show that its loop makes
// none. Include it in one source file of the program only: it defines malloc.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The platform layer already replaces operator new (on top of malloc), so malloc is the place.
inline std::atomic<int64_t> allocation_count{0};

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
