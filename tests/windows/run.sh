#!/usr/bin/env bash
# Runs the Windows build in <folder> (scripts/build-windows.sh) under Wine: the engine tests,
# the live, network and device module tests, the catalog of the PE plug-ins and headless plays
# of the demo's component and of the demo desktop with flarewave-cli. Wine gets a prefix of its
# own inside the folder, made once; no display needed.
set -euo pipefail
dir=$(cd "${1:-build-win}" && pwd)
export WINEPREFIX=$dir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Each test program runs once as a whole: a Wine start per test would cost minutes.
# The network tests send over Wine's loopback to a socket of their own; their socket errors need
# a network namespace, which Wine has no part in (not built for Windows).
export FLAREWAVE_CONFIG_DIR=$dir/test-config
mkdir -p "$dir/test-config-net"
for tests in engine_tests live_tests net_tests devices_tests; do
  echo "== $tests under Wine"
  config=$FLAREWAVE_CONFIG_DIR
  [ "$tests" = net_tests ] && config=$dir/test-config-net
  (cd "$dir/tests" && FLAREWAVE_CONFIG_DIR=$config timeout 600 wine "./$tests.exe" --gtest_brief=1)
done

config=$(mktemp -d "$dir/wine-config.XXXXXX")
cli="wine $dir/bin/flarewave-cli.exe"
catalog=$(FLAREWAVE_CONFIG_DIR=$config $cli catalog)
for module in in_wave.dll p_invert.dll p_scale.dll out_meter.dll p_smooth.dll out_artnet.dll out_sacn.dll \
              in_wavein.dll out_bands.dll out_meters.dll out_text.dll; do
  grep -q "^  $module  module" <<<"$catalog" || { echo "catalog lacks $module:"; echo "$catalog"; exit 1; }
done
# The demo's component: XML with CR LF lines, run on demo plug-ins loaded as PE libraries.
FLAREWAVE_CONFIG_DIR=$config $cli run "$dir/bin/component/dimmed_invert.fwc" --passes 100 --default-settings 2>&1 \
  | tr -d '\r' | grep -q '^100 passes over 4 modules'
# The demo desktop: every area's modules as PE libraries, Art-Net to the loopback, the audio
# input without capture. It ends cleanly: nothing on stderr but the run's own lines, and the
# sender thread gone before its library.
passes=300
played=$(FLAREWAVE_CONFIG_DIR=$config timeout 120 $cli run "$dir/bin/demo.fwd" --passes $passes --default-settings 2>&1 | tr -d '\r') || {
  echo "the demo desktop failed under Wine:"; echo "$played"; exit 1; }
expected="settings: defaults
$passes passes over 23 modules, 10 ms apart
program 0 \"Demo\", scene 1 \"Cold\""
[ "$played" = "$expected" ] || { echo "the demo desktop's run under Wine said:"; echo "$played"; exit 1; }
rm -rf "$config"
echo "Windows build under Wine: module tests, catalog and headless plays passed"
