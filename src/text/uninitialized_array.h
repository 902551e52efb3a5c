// Owns the one way the core allocates a buffer it fills before reading:
// without clearing it, so a small input touches only what it fills.
#pragma once

#include <cstddef>
#include <memory>

namespace objtable::text {

// An array of `count` elements left uninitialised. Standard libraries
// without make_unique_for_overwrite (the WebAssembly build's) get the same
// default-initialised array spelled out.
template <class T>
std::unique_ptr<T[]> uninitializedArray(std::size_t count) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<T[]>(count);
#else
  return std::unique_ptr<T[]>(new T[count]);
#endif
}

}  // namespace objtable::text
