/*
 * Hands out raw byte arrays from new[] and releases them with the matching delete[].
 */
#include "core/MemoryAllocator.h"

#include <cstddef>
#include <new>

TARVELLO_NS_BEGIN

void* CGenericMemoryAllocator::AllocateArray(int size) {
  // Checked first, since the cast would turn -1 into a huge size.
  if (size < 0) throw std::bad_alloc();
  return new unsigned char[static_cast<size_t>(size)];
}

void CGenericMemoryAllocator::FreeArray(void* p) { delete[] static_cast<unsigned char*>(p); }

void* CGenericMemoryAllocator::TryAllocateArray(int size) noexcept {
  try {
    return AllocateArray(size);
  } catch (...) {
    return nullptr;
  }
}

TARVELLO_NS_END
