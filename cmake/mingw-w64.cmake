# Toolchain for the Windows programs: mingw-w64 for x86_64. The POSIX-threads
# flavour of the compiler comes first because the C++ thread library needs it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VT_MINGW x86_64-w64-mingw32)

find_program(CMAKE_CXX_COMPILER NAMES ${VT_MINGW}-g++-posix ${VT_MINGW}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${VT_MINGW}-gcc-posix ${VT_MINGW}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VT_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
