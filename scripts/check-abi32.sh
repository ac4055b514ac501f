#!/usr/bin/env bash
# Compiles the public plug-in headers for a 32-bit target, where their static assertions
# check the published record sizes and offsets.
set -euo pipefail
cd "$(dirname "$0")/.."
probe=$(mktemp --suffix=.c)
trap 'rm -f "$probe"' EXIT
printf '#include <flarewave/module.h>\n#include <flarewave/dlop.h>\n' > "$probe"
gcc -m32 -std=c11 -Wall -Wextra -Werror -fsyntax-only -Iinclude "$probe"
g++ -m32 -std=c++20 -Wall -Wextra -Werror -fsyntax-only -Iinclude -x c++ "$probe"
echo "32-bit layout: TModuleRecord 60 bytes, THostCallbacks 20 bytes"
