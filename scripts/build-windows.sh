#!/usr/bin/env bash
# Cross-builds the Windows half into build-win/ (or the folder given as $1, with any further
# CMake options): src/platform with its _win32 files, the engine, flarewave-cli, the test and
# demo plug-ins and the engine tests, with MinGW-w64 for 64-bit Windows. There is no Qt for
# Windows on Debian, so no window. LuaJIT and pugixml are built from their Debian source
# packages and GoogleTest from /usr/src/googletest, once, into <folder>/deps.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win}
shift || true
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
deps=$dir/deps
export FW_WINDOWS_DEPS=$deps
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
mingw=x86_64-w64-mingw32

# The Debian source packages, through apt with a source list of our own (the system's stays as
# it is).
fetch_sources() {
  local apt=$dir/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/src"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt/sources.list"
  local options=(-o "Dir::Etc::sourcelist=$apt/sources.list" -o Dir::Etc::sourceparts=- -o "Dir::State::Lists=$apt/lists"
                 -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get -qq "${options[@]}" update
  (cd "$dir/src" && apt-get -qq "${options[@]}" source --download-only "$@")
}

# The upstream tree of a downloaded source package, unpacked once.
unpack() {
  local name=$1 tree=$dir/src/$1
  if [ ! -d "$tree" ]; then
    mkdir -p "$tree"
    tar -xf "$(ls "$dir"/src/"${name}"_*.orig.tar.* | head -n1)" -C "$tree"
  fi
  # Some tarballs hold one folder, others the files themselves.
  local inner
  inner=$(find "$tree" -mindepth 1 -maxdepth 1)
  if [ "$(echo "$inner" | wc -l)" -eq 1 ] && [ -d "$inner" ]; then tree=$inner; fi
  echo "$tree"
}

build_pugixml() {
  local tree
  tree=$(unpack pugixml)
  cmake -S "$tree" -B "$dir/src/pugixml-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF >/dev/null
  cmake --build "$dir/src/pugixml-build" --target install >/dev/null
}

build_luajit() {
  local tree
  tree=$(unpack luajit)
  # A 64-bit host compiler builds the build tools, the cross compiler the static library.
  make -s -C "$tree/src" -j"$(nproc)" HOST_CC=gcc CROSS=$mingw- TARGET_SYS=Windows BUILDMODE=static libluajit.a >/dev/null
  mkdir -p "$deps/include/luajit-2.1" "$deps/lib/pkgconfig"
  cp "$tree"/src/{lua.h,lualib.h,lauxlib.h,luaconf.h,lua.hpp,luajit.h} "$deps/include/luajit-2.1/"
  cp "$tree/src/libluajit.a" "$deps/lib/libluajit-5.1.a"
  cat >"$deps/lib/pkgconfig/luajit.pc" <<PC
prefix=$deps
Name: LuaJIT
Description: Just-in-time compiler for Lua, built for Windows
Version: 2.1.0
Libs: -L\${prefix}/lib -lluajit-5.1
Cflags: -I\${prefix}/include/luajit-2.1
PC
}

build_googletest() {
  cmake -S /usr/src/googletest -B "$dir/src/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$dir/src/googletest-build" --target install >/dev/null
}

if [ ! -f "$deps/lib/pkgconfig/luajit.pc" ] || [ ! -f "$deps/lib/pkgconfig/pugixml.pc" ] ||
   [ ! -d "$deps/lib/cmake/GTest" ]; then
  echo "Building LuaJIT, pugixml and GoogleTest for Windows"
  ls "$dir"/src/luajit_*.orig.tar.* "$dir"/src/pugixml_*.orig.tar.* >/dev/null 2>&1 || fetch_sources luajit pugixml
  build_pugixml
  build_luajit
  build_googletest
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFW_WERROR=ON -DFW_BUILD_GUI=OFF "$@" >/dev/null
cmake --build "$dir"
