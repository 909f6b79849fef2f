# Cross build for 64-bit Windows with Debian's MinGW-w64.
# QZA_MINGW_THREADS selects the compiler variant: "win32" (no std::thread, smallest images; the stub)
# or "posix" (std::thread through winpthread; the multi-threaded qza.exe).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
if(NOT QZA_MINGW_THREADS)
  set(QZA_MINGW_THREADS win32)
endif()
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-${QZA_MINGW_THREADS})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
