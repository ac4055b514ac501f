#!/usr/bin/env bash
# Sets up, builds and starts Flarewave on its demo desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
exec build/bin/flarewave "$@"
