# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread flavour, which has
# std::thread and std::mutex). $FW_WINDOWS_DEPS names the prefix where scripts/build-windows.sh
# put LuaJIT, pugixml and GoogleTest built for Windows; programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FW_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${FW_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FW_MINGW} $ENV{FW_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the Windows libraries.
if(DEFINED ENV{FW_WINDOWS_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} $ENV{FW_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# The C and C++ runtimes linked in, so programs and plug-ins need no MinGW DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test discovery and ctest run the programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
