# Clang for 64-bit Windows, over MinGW-w64's headers and GCC's C++ library. Clang rather than GCC,
# because Snappy decompresses about six times as fast.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(PELORA_TARGET x86_64-w64-mingw32)
set(PELORA_GCC_FOLDER /usr/lib/gcc/${PELORA_TARGET}/14-win32)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${PELORA_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${PELORA_TARGET})
set(CMAKE_RC_COMPILER ${PELORA_TARGET}-windres)
# Wine kills a process that is slow to leave after ExitProcess, as one with a software GPU can be. Started
# through start.exe, its exit code is reported all the same.
set(CMAKE_CROSSCOMPILING_EMULATOR wine start /exec)

# GCC's library was built with emulated thread-local storage.
set(CMAKE_CXX_FLAGS_INIT "-femulated-tls -nostdinc++ -isystem ${PELORA_GCC_FOLDER}/include/c++ \
-isystem ${PELORA_GCC_FOLDER}/include/c++/${PELORA_TARGET} -isystem ${PELORA_GCC_FOLDER}/include/c++/backward")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -static -L${PELORA_GCC_FOLDER}")
endforeach()
