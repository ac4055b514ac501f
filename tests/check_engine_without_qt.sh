#!/usr/bin/env bash
# The engine and the command-line tool must stay free of Qt: no Qt include in their sources
# and no Qt library linked into flarewave-cli.
set -euo pipefail
src=$1
cli=$2
if grep -rnE '#\s*include\s*[<"]Q' "$src/src/engine" "$src/src/platform" "$src/include"; then
  echo "Qt headers included above"; exit 1
fi
if ldd "$cli" | grep -i 'libQt'; then
  echo "flarewave-cli links Qt"; exit 1
fi
echo "engine and flarewave-cli are free of Qt"
