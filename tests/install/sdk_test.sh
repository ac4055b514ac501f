#!/usr/bin/env bash
# Installs the plug-in SDK alone into a temporary prefix, moves it, and builds the example
# plug-in out of the tree against it: with the CMake package, and with pkg-config and a plain
# compiler call. Each result goes into a small program folder, where the catalog lists it
# and a show plays it between a test source and a test sink.
set -euo pipefail
build=$(cd "$1" && pwd)
cmake=$2
generator=$3
cc=$4
source=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --component sdk --prefix "$tmp/installed" >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log"; fail "install of the sdk component"; }
# Moved: nothing in the SDK may depend on where it was installed.
sdk="$tmp/sdk"
mv "$tmp/installed" "$sdk"
expected=$( (cd "$source" && ls include/flarewave/*.h)
           printf '%s\n' share/cmake/Flarewave/Flarewave{Config,ConfigVersion,Plugin,Targets}.cmake share/pkgconfig/flarewave.pc)
diff <(echo "$expected" | sort) <(cd "$sdk" && find . -type f | sed 's|^\./||' | sort) >"$tmp/diff" \
  || { cat "$tmp/diff"; fail "the sdk holds other files than the headers, the package and flarewave.pc"; }
! grep -rlF -e "$source" -e "$build" -e "$tmp/installed" "$sdk" || fail "the sdk names the tree or the install prefix"

# Out of the tree: a copy of the example folder.
cp -r "$source/extensions/example" "$tmp/example"
version=$(sed -n 's/^project(Flarewave VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
warnings="-Wall -Wextra -Werror"

"$cmake" -S "$tmp/example" -B "$tmp/with-cmake" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$sdk" -DCMAKE_C_FLAGS="$warnings" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$tmp/cmake.log" 2>&1 \
  && "$cmake" --build "$tmp/with-cmake" >>"$tmp/cmake.log" 2>&1 || { cat "$tmp/cmake.log"; fail "cmake build of the example"; }
grep -qF -- "-fvisibility=hidden" "$tmp/with-cmake/compile_commands.json" || fail "the package builds without hidden visibility"
grep -qF "set(PACKAGE_VERSION \"$version\")" "$sdk/share/cmake/Flarewave/FlarewaveConfigVersion.cmake" \
  || fail "the package's version is not $version"

export PKG_CONFIG_PATH="$sdk/share/pkgconfig"
[ "$(pkg-config --modversion flarewave)" = "$version" ] || fail "flarewave.pc: version $(pkg-config --modversion flarewave)"
mkdir "$tmp/with-pkg-config"
# shellcheck disable=SC2046,SC2086 # the flags are words
"$cc" -shared -fPIC -fvisibility=hidden $warnings $(pkg-config --cflags flarewave) "$tmp/example/p_example.c" \
  -o "$tmp/with-pkg-config/p_example.dll" || fail "compiler call with pkg-config's flags"

# A program folder of the cli and the two test modules around the example.
folder="$tmp/program"
mkdir -p "$folder/module"
cp "$build/testbin/flarewave-cli" "$folder/"
cp "$build/testbin/module/in_testsource.dll" "$build/testbin/module/out_testsink.dll" "$folder/module/"
# The source's full level goes through the example into the sink's second input.
printf '%s\r\n' 'Flarewave|1.0' 3 'in_testsource.dll|10|10|1|||,||level=5119' 'p_example.dll|100|10|2|||,||' \
  'out_testsink.dll|200|10|3|||,||' 3 '1|1' '' '' 1 '2|2' 0 >"$tmp/halve.fwd"

check_plugin() {
  local plugin=$1
  nm -D --defined-only "$plugin" | awk '{print $3}' | sort | tr '\n' ' ' >"$tmp/exports"
  [ "$(cat "$tmp/exports")" = "action create destroy init open save " ] || fail "$plugin exports: $(cat "$tmp/exports")"
  cp "$plugin" "$folder/module/p_example.dll"
  "$folder/flarewave-cli" catalog >"$tmp/catalog.log" 2>&1 || { cat "$tmp/catalog.log"; fail "catalog with $plugin"; }
  grep -qxF "  p_example.dll  module  $folder/module/" "$tmp/catalog.log" || { cat "$tmp/catalog.log"; fail "$plugin not in the catalog"; }
  grep -A2 -xF '&Process' "$tmp/catalog.log" | tr '\n' '/' >"$tmp/menu"
  [ "$(cat "$tmp/menu")" = "&Process/  Examples/    Halve  [$folder/module/p_example.dll]/" ] \
    || { cat "$tmp/catalog.log"; fail "$plugin not in Process > Examples"; }
  rm -f "$tmp/calls.log"
  FWTEST_LOG_FILE="$tmp/calls.log" FLAREWAVE_CONFIG_DIR="$tmp/config" \
    "$folder/flarewave-cli" run "$tmp/halve.fwd" --passes 1 --default-settings >"$tmp/run.log" 2>&1 \
    || { cat "$tmp/run.log"; fail "the show with $plugin"; }
  grep -q "^1 passes over 3 modules" "$tmp/run.log" || { cat "$tmp/run.log"; fail "run report with $plugin"; }
  grep -qx "action in=2 out=0 li=|1| lo= avg=2559" "$tmp/calls.log" || { cat "$tmp/calls.log"; fail "the sink did not get half the level from $plugin"; }
}
check_plugin "$tmp/with-cmake/p_example.dll"
check_plugin "$tmp/with-pkg-config/p_example.dll"
echo "the example built against the sdk alone, with its package and with pkg-config; listed and played"
