#!/usr/bin/env bash
# Starts flarewave on a platform plug-in, lets it come up, asks it to end as a session manager
# would, and checks that it ended cleanly and wrote its settings.
set -euo pipefail
exe=$1
platform=$2
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
# No question about the SmallPort driver at start: nobody would answer it.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Flarewave]\n"SmallPortQuery"=dword:00000001\n' >"$config/registry.reg"

FLAREWAVE_CONFIG_DIR=$config QT_QPA_PLATFORM=$platform "$exe" >"$config/out.txt" 2>&1 &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  echo "flarewave ended before it was asked to"; cat "$config/out.txt"; exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
cat "$config/out.txt"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
settings=$(grep -l '"Interval"' "$config"/* 2>/dev/null | head -n 1 || true)
[ -n "$settings" ] || { echo "no settings file written in $config"; exit 1; }
grep -q '"Interval"=dword:0000000a' "$settings" || { echo "settings wrong:"; cat "$settings"; exit 1; }
grep -q '"ShowLayer9"=dword:00000000' "$settings" || { echo "settings incomplete:"; cat "$settings"; exit 1; }
echo "started and ended cleanly; settings written"
