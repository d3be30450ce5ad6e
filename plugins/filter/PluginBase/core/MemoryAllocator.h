// CGenericMemoryAllocator: the allocator of tile and image buffers. The
// application creates one; every buffer it hands out goes back through it.
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CGenericMemoryAllocator {
 public:
  virtual ~CGenericMemoryAllocator() = default;

  // A new array of size bytes. Throws std::bad_alloc when it cannot be had,
  // a negative size included.
  virtual void* AllocateArray(int size);
  // Releases an array of AllocateArray; null is ignored.
  virtual void FreeArray(void* p);

  void Free(void* p) { FreeArray(p); }
  void FreeSafe(void*& p) {
    if (p) FreeArray(p);
    p = nullptr;
  }

  // AllocateArray for callers that report a failed allocation as false:
  // null instead of the exception.
  void* TryAllocateArray(int size) noexcept;
};

TARVELLO_NS_END
