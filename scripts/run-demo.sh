#!/usr/bin/env bash
# Sets up, builds and starts Flarewave on its demo desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
# Without arguments it opens the demo desktop from the program folder.
exec build/bin/flarewave "${@:-demo.fwd}"
