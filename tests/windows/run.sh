#!/usr/bin/env bash
# Runs the Windows build in <folder> (scripts/build-windows.sh) under Wine: the engine and live
# module tests, the catalog of the PE plug-ins and a headless play with
# flarewave-cli. Wine gets a prefix of its own inside the folder, made once; no display needed.
set -euo pipefail
dir=$(cd "${1:-build-win}" && pwd)
export WINEPREFIX=$dir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Each test program runs once as a whole: a Wine start per test would cost minutes.
export FLAREWAVE_CONFIG_DIR=$dir/test-config
for tests in engine_tests live_tests; do
  echo "== $tests under Wine"
  (cd "$dir/tests" && timeout 600 wine "./$tests.exe" --gtest_brief=1)
done

config=$(mktemp -d "$dir/wine-config.XXXXXX")
cli="wine $dir/bin/flarewave-cli.exe"
catalog=$(FLAREWAVE_CONFIG_DIR=$config $cli catalog)
for module in in_wave.dll p_invert.dll p_scale.dll out_meter.dll p_smooth.dll; do
  grep -q "^  $module  module" <<<"$catalog" || { echo "catalog lacks $module:"; echo "$catalog"; exit 1; }
done
# The demo's component: XML with CR LF lines, run on demo plug-ins loaded as PE libraries.
FLAREWAVE_CONFIG_DIR=$config $cli run "$dir/bin/component/dimmed_invert.fwc" --passes 100 --default-settings 2>&1 \
  | tr -d '\r' | grep -q '^100 passes over 4 modules'
rm -rf "$config"
echo "Windows build under Wine: catalog and headless play passed"
