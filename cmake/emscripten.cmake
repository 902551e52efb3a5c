# Toolchain for the WebAssembly build: Debian's emscripten, with exceptions
# handled by WebAssembly itself (the core reports format errors by throwing),
# 128-bit SIMD for the structural kernel, and bulk memory, so that a copy of
# any size is one `memory.copy` in place (the C library's is a loop, byte
# by byte where the ends are not aligned); every browser of the last years
# has all three. OBJTABLE_WASM_LTO (the `web` preset's module) optimises the
# module across the library's objects: the C interface's walk over the rows
# then inlines the reader's calls into it.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(objtable_wasm_flags "-fwasm-exceptions -msimd128 -mbulk-memory")
if(OBJTABLE_WASM_LTO)
  string(APPEND objtable_wasm_flags " -flto")
endif()
set(CMAKE_C_FLAGS_INIT "${objtable_wasm_flags}")
set(CMAKE_CXX_FLAGS_INIT "${objtable_wasm_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${objtable_wasm_flags}")
