/*
 * Checks that the allocator frees and nulls pointers, accepts null and zero-sized blocks, and
 * reports failure by exception or by null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "core/MemoryAllocator.h"

TARVELLO_USING_NS

namespace {

TEST(MemoryAllocatorTest, AllocatesAndFrees) {
  CGenericMemoryAllocator allocator;
  void* p = allocator.AllocateArray(4096);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 4096);
  allocator.FreeSafe(p);
  EXPECT_EQ(p, nullptr);
  allocator.FreeSafe(p);  // null: nothing freed, stays null
  EXPECT_EQ(p, nullptr);
  allocator.FreeArray(nullptr);
  allocator.Free(allocator.AllocateArray(0));
}

TEST(MemoryAllocatorTest, FailureThrowsOrReportsNull) {
  CGenericMemoryAllocator allocator;
  EXPECT_THROW(allocator.AllocateArray(-1), std::bad_alloc);
  EXPECT_EQ(allocator.TryAllocateArray(-1), nullptr);

  // Overriding only the throwing method shows that TryAllocateArray goes through the virtual
  // AllocateArray and turns its bad_alloc into null.
  struct Exhausted : CGenericMemoryAllocator {
    void* AllocateArray(int) override { throw std::bad_alloc(); }
  } exhausted;
  EXPECT_EQ(exhausted.TryAllocateArray(16), nullptr);
}

}  // namespace
