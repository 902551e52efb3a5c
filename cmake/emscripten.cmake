# Toolchain for the WebAssembly build: Debian's emscripten, with exceptions
# handled by WebAssembly itself (the core reports format errors by throwing)
# and 128-bit SIMD for the structural kernel; every browser of the last
# years has both.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_C_FLAGS_INIT "-fwasm-exceptions -msimd128")
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -msimd128")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -msimd128")
