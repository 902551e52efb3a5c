// Base: owns the one way the core allocates a buffer it fills before reading.
#pragma once

#include <cstddef>
#include <memory>

namespace objtable {

// `size` elements, not cleared: pages never written are never backed by
// memory. Some standard libraries (the WebAssembly build's libc++) lack
// std::make_unique_for_overwrite, so the plain array form stands in there.
template <typename T>
std::unique_ptr<T[]> makeUninitialisedBuffer(std::size_t size) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<T[]>(size);
#else
  return std::unique_ptr<T[]>(new T[size]);
#endif
}

}  // namespace objtable
