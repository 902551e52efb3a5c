// Base: owns the large blocks the core fills from end to end (the table's
// chunks), and how their pages are brought in.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "base/uninitialised_buffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace objtable {

#if defined(__linux__)
struct MemoryBlockRelease {
  std::size_t size = 0;
  void operator()(char* block) const noexcept { ::munmap(block, size); }
};
#else
using MemoryBlockRelease = std::default_delete<char[]>;
#endif
using MemoryBlock = std::unique_ptr<char[], MemoryBlockRelease>;

// `size` bytes, not cleared. With `fillsAll` the caller will write every
// one of them: on Linux the pages are then mapped in one call, since a
// page fault for each 4 KiB costs more than the writes. Elsewhere, and for
// a block that may stay mostly empty, pages come as they are first
// touched. Throws std::bad_alloc.
inline MemoryBlock allocateMemoryBlock(std::size_t size, bool fillsAll) {
#if defined(__linux__)
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (fillsAll ? MAP_POPULATE : 0);
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return MemoryBlock(static_cast<char*>(block), MemoryBlockRelease{size});
#else
  (void)fillsAll;
  return makeUninitialisedBuffer<char>(size);
#endif
}

}  // namespace objtable
