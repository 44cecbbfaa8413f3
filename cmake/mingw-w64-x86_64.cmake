# Cross-compiles the Windows console program with MinGW-w64 (the posix thread
# model, for std::mutex) and runs its tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Wine's 64-bit loader, which Debian keeps out of the PATH in /usr/lib/wine.
find_program(QUILLFADER_WINE NAMES wine64 wine PATHS /usr/lib/wine DOC "Wine, to run the tests")
if(QUILLFADER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLFADER_WINE})
endif()
