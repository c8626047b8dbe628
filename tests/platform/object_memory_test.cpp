// Tests of the object memory count kept by the replaced operator new and delete.
#include "platform/object_memory.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <malloc.h>

#include <gtest/gtest.h>

namespace {

// A mebibyte, 1,048,576 bytes; being int64_t, products such as 8 * kMegabyte are worked out in 64
// bits.
constexpr int64_t kMegabyte = 1 << 20;

TEST(ObjectMemory, RisesWhileABigContainerLivesAndFallsAfter) {
  const int64_t before = platform::AllocatedObjectBytes();
  int64_t during = 0;
  {
    // The vector's buffer of 8 * kMegabyte = 8,388,608 bytes is the one large block alive in this
    // scope, so the count read next must sit between 8 and 9 megabytes above before.
    std::vector<char> big(8 * kMegabyte, 'x');
    during = platform::AllocatedObjectBytes();
    EXPECT_EQ(big.back(), 'x');
  }
  // Read once the scope has freed the buffer, so the count must be back to exactly what it was.
  const int64_t after = platform::AllocatedObjectBytes();
  EXPECT_GE(during - before, 8 * kMegabyte);
  EXPECT_LT(during - before, 9 * kMegabyte);
  EXPECT_EQ(after, before);
}

// An alignment of 256, above what plain new guarantees, sends new and delete of this type through
// the std::align_val_t overloads; sizeof is 1024, the 1000 bytes rounded up to a multiple of 256.
struct alignas(256) Overaligned {
  char bytes[1000];
};

// Each way of allocating, given the size it asks for; each must count at least that much while alive
// and give back exactly what it counted.
TEST(ObjectMemory, EveryOperatorVariantCountsAndReleasesExactly) {
  // Captureless lambdas convert to these plain function pointers, so each row pairs an allocation
  // with the release of the same form. bytes is only a lower bound, since an array or aligned
  // block may be counted with extra bytes, but the release must give back exactly what was
  // counted.
  const struct {
    const char* name;
    int64_t bytes;
    void* (*make)();
    void (*release)(void*);
  } cases[] = {
      {"new", 4000, [] { return static_cast<void*>(new char[4000]); },
       [](void* p) { delete[] static_cast<char*>(p); }},
      {"new object", sizeof(std::string), [] { return static_cast<void*>(new std::string("quill")); },
       [](void* p) { delete static_cast<std::string*>(p); }},
      {"nothrow", 5000, [] { return static_cast<void*>(new (std::nothrow) char[5000]); },
       [](void* p) { delete[] static_cast<char*>(p); }},
      {"aligned", sizeof(Overaligned), [] { return static_cast<void*>(new Overaligned); },
       [](void* p) { delete static_cast<Overaligned*>(p); }},
      {"aligned array", 3 * sizeof(Overaligned), [] { return static_cast<void*>(new Overaligned[3]); },
       [](void* p) { delete[] static_cast<Overaligned*>(p); }},
      {"aligned nothrow", sizeof(Overaligned),
       [] { return static_cast<void*>(new (std::nothrow) Overaligned); },
       [](void* p) { delete static_cast<Overaligned*>(p); }},
      {"operator new", 6000, [] { return ::operator new(6000); }, [](void* p) { ::operator delete(p, 6000); }},
      {"operator new aligned", 640,
       [] { return ::operator new(640, std::align_val_t{128}); },
       [](void* p) { ::operator delete(p, 640, std::align_val_t{128}); }},
  };
  for (const auto& c : cases) {
    const int64_t before = platform::AllocatedObjectBytes();
    void* block = c.make();
    // ASSERT ends the test here, so a null block is never handed to release.
    ASSERT_NE(block, nullptr) << c.name;
    // The count is read while the block is alive but compared only after release, so a failed
    // check leaves nothing allocated.
    const int64_t during = platform::AllocatedObjectBytes();
    c.release(block);
    EXPECT_GE(during - before, c.bytes) << c.name;
    EXPECT_EQ(platform::AllocatedObjectBytes(), before) << c.name;
  }
}

// The elements are 1024 bytes apart, so if the first lies on a 256-byte boundary all four do; the
// second half asks for 4096 directly.
TEST(ObjectMemory, AlignedObjectsAreAligned) {
  auto objects = std::make_unique<Overaligned[]>(4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reinterpret_cast<uintptr_t>(&objects[i]) % 256, 0u);
  void* block = ::operator new(100, std::align_val_t{4096});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u);
  ::operator delete(block, std::align_val_t{4096});
}

// Each zero-byte request must still give a distinct non-null pointer, and those blocks count as
// more than nothing.
TEST(ObjectMemory, ZeroByteAllocationsAreDistinctAndCounted) {
  const int64_t before = platform::AllocatedObjectBytes();
  void* first = ::operator new(0);
  void* second = ::operator new(0);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_GT(platform::AllocatedObjectBytes(), before);
  ::operator delete(first);
  ::operator delete(second);
  EXPECT_EQ(platform::AllocatedObjectBytes(), before);
}

TEST(ObjectMemory, SharedObjectsCountUntilTheLastReferenceGoes) {
  const int64_t before = platform::AllocatedObjectBytes();
  // make_shared puts the vector object and its control block in one allocation, while the 100,000
  // ints live in a separate buffer.
  auto owner = std::make_shared<std::vector<int>>(100000, 1);
  std::shared_ptr<std::vector<int>> other = owner;
  // other still holds the vector, so resetting owner frees nothing.
  owner.reset();
  // 100,000 ints of 4 bytes are 400,000 bytes that must still be counted.
  EXPECT_GE(platform::AllocatedObjectBytes() - before, static_cast<int64_t>(100000 * sizeof(int)));
  other.reset();
  platform::CollectObjects();
  EXPECT_EQ(platform::AllocatedObjectBytes(), before);
}

TEST(ObjectMemory, FailedHugeAllocationThrowsOrGivesNullWithoutCounting) {
  const int64_t before = platform::AllocatedObjectBytes();
  // On a 64-bit target this is 2^63, half the address space, which no allocation can satisfy.
  volatile size_t hidden = SIZE_MAX / 2 + 1;  // kept from the compiler, which warns on a constant
  const size_t absurd = hidden;
  // The nothrow form must answer null and the plain form throw std::bad_alloc; neither may leave
  // bytes in the count.
  EXPECT_EQ(::operator new(absurd, std::nothrow), nullptr);
  // The cast discards the result, which operator new marks nodiscard.
  EXPECT_THROW(static_cast<void>(::operator new(absurd)), std::bad_alloc);
  EXPECT_EQ(platform::AllocatedObjectBytes(), before);
}

TEST(ObjectMemoryCharge, CountsWhileItLivesAndMovesWithoutCountingTwice) {
  const int64_t before = platform::AllocatedObjectBytes();
  {
    platform::ObjectMemoryCharge charge(3 * kMegabyte);
    EXPECT_EQ(platform::AllocatedObjectBytes() - before, 3 * kMegabyte);

    // Moving hands the 3 megabytes to moved without counting them again.
    platform::ObjectMemoryCharge moved(std::move(charge));
    EXPECT_EQ(moved.Bytes(), 3 * kMegabyte);
    EXPECT_EQ(platform::AllocatedObjectBytes() - before, 3 * kMegabyte);

    platform::ObjectMemoryCharge replaced(kMegabyte);
    // The 1 megabyte replaced held is given back as it takes the moved 3, so the total stays at 3.
    replaced = std::move(moved);  // the megabyte it held goes back
    EXPECT_EQ(platform::AllocatedObjectBytes() - before, 3 * kMegabyte);

    // Release returns the bytes early and leaves the charge at zero, so its destructor has nothing
    // more to return.
    replaced.Release();
    EXPECT_EQ(replaced.Bytes(), 0);
    EXPECT_EQ(platform::AllocatedObjectBytes(), before);
    // This fresh megabyte is what the end of the scope must give back.
    replaced = platform::ObjectMemoryCharge(kMegabyte);
  }
  EXPECT_EQ(platform::AllocatedObjectBytes(), before) << "the destructor gives the bytes back";
  // A negative request is held as zero and counts nothing.
  platform::ObjectMemoryCharge negative(-5);
  EXPECT_EQ(negative.Bytes(), 0);
  EXPECT_EQ(platform::AllocatedObjectBytes(), before);
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Freeing a block from the system raises the allocator's own threshold to its size, after which
// blocks as large stay in the heap when freed. The set-up fixes the threshold instead.
TEST(ProcessMemory, LargeBlocksComeFromTheSystemAfterSetUp) {
  platform::SetUpProcessMemory();
  void* volatile large = std::malloc(8 * kMegabyte);  // volatile: the pair must not be optimised away
  std::free(large);
  // hblkhd is the bytes in blocks mapped directly from the system, read after the 8 MiB free so
  // that free's effect on the threshold is already in place.
  const size_t mapped_before = mallinfo2().hblkhd;
  void* block = std::malloc(2 * kMegabyte);
  ASSERT_NE(block, nullptr);
  // The 2 MiB block, a quarter of the one just freed, must still be mapped rather than taken from
  // the heap.
  EXPECT_GE(mallinfo2().hblkhd - mapped_before, static_cast<size_t>(2 * kMegabyte));
  std::free(block);
  EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "and they go back when freed";

  // Half of the set-up's large-block size falls below it, so this block comes from the heap and
  // leaves hblkhd as it was.
  void* volatile small = std::malloc(platform::kLargeBlockBytes / 2);
  EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "small blocks stay in the heap";
  std::free(small);
}
#endif

TEST(UncountedAllocator, PixelBuffersStayOutOfTheCount) {
  const int64_t before = platform::AllocatedObjectBytes();
  {
    // 16 MiB of pixels through UncountedAllocator, checked both while alive and after the scope
    // frees them.
    std::vector<uint8_t, platform::UncountedAllocator<uint8_t>> pixels(16 * kMegabyte, 0xAB);
    EXPECT_EQ(pixels[12345], 0xAB);
    EXPECT_EQ(platform::AllocatedObjectBytes(), before);
  }
  EXPECT_EQ(platform::AllocatedObjectBytes(), before);
}

}  // namespace
