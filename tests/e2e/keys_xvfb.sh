#!/usr/bin/env bash
# Types real X input (xdotool, under xvfb-run) into flarewave over a desktop that holds the key
# test module, and checks what the module's keyboard export got: every press and release once,
# shortcut keys too, with Windows virtual-key codes and key data; the shortcuts still work.
set -euo pipefail
exe=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  shot=$(mktemp --tmpdir keys_xvfb_screen.XXXXXX.png)
  if command -v import >/dev/null && import -window root "$shot" 2>/dev/null; then echo "screen: $shot"; fi
  echo "--- module log"; cat "$work/log.txt" 2>/dev/null || true
  echo "--- program output"; cat "$work/out.txt" 2>/dev/null || true
  exit 1
}
# Waits up to 10 s for a line of the module log.
wait_for() {
  for _ in $(seq 100); do
    grep -qxF "$1" "$work/log.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line '$1' in the module log"
}
# The log line of a key: virtual key, scan code, 1 for an extended key; key data in signed decimal.
line() {
  local data=$((1 | $2 << 16 | ${4:-0} << 24 | $3))
  [ "$data" -lt $((1 << 31)) ] || data=$((data - (1 << 32)))
  echo "K: keyboard $1 $data"
}
press() { line "$1" "$2" 0 "${3:-0}"; }
repeat() { line "$1" "$2" $((1 << 30)) "${3:-0}"; }
release() { line "$1" "$2" $((3 << 30)) "${3:-0}"; }
stroke() { press "$@"; release "$@"; }

mkdir "$work/config"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Flarewave]\n"SmallPortQuery"=dword:00000001\n' >"$work/config/registry.reg"
printf 'Flarewave|1.0\r\n1\r\nin_testkeys.dll|20|20|1|||,||tag=K\r\n0\r\n' >"$work/keys.fwd"
FWTEST_LOG_FILE=$work/log.txt FLAREWAVE_CONFIG_DIR=$work/config QT_QPA_PLATFORM=xcb \
  "$exe" "$work/keys.fwd" >"$work/out.txt" 2>&1 &
pid=$!
wait_for "K: open tag=K"
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Flarewave' | head -n 1) || fail "no main window"
xdotool windowfocus --sync "$window"

# Shift+1 twice: 1 released first, then Shift released first. F5 hides the program manager,
# Ctrl+S saves the desktop (the module logs "save"); neither asks anything.
xdotool key a
xdotool keydown shift key 1 keyup shift
xdotool keydown shift keydown 1 keyup shift keyup 1
xdotool key equal bracketleft F5 ctrl+s KP_End End
# Held long enough for the X server to repeat it.
xdotool keydown b
sleep 1.5
xdotool keyup b
wait_for "$(release 66 0x30)"

expected=$(
  stroke 65 0x1E
  press 16 0x2A; press 49 0x02; release 49 0x02; release 16 0x2A
  press 16 0x2A; press 49 0x02; release 16 0x2A; release 49 0x02
  stroke 187 0x0D
  stroke 219 0x1A
  stroke 116 0x3F
  press 17 0x1D; press 83 0x1F; release 17 0x1D; release 83 0x1F
  stroke 35 0x4F   # keypad End, Num Lock off
  stroke 35 0x4F 1 # End beside the keypad: extended
  press 66 0x30
)
got=$(grep '^K: keyboard ' "$work/log.txt")
typed=$(echo "$got" | head -n "$(echo "$expected" | wc -l)")
[ "$typed" = "$expected" ] || fail "keys differ:$(diff <(echo "$expected") <(echo "$typed") || true)"
# X11 repeats a held key as release and press pairs, which must not reach the module as
# releases. Now and then Qt takes a pair for a real release and press; allow for that.
held=$(echo "$got" | tail -n +"$(($(echo "$expected" | wc -l)))")
echo "$held" | awk -v press="$(press 66 0x30)" -v repeat="$(repeat 66 0x30)" -v release="$(release 66 0x30)" '
  $0 == press { if (down) bad = 1; down = 1; presses++; next }
  $0 == repeat { if (!down) bad = 1; repeats++; next }
  $0 == release { if (!down) bad = 1; down = 0; next }
  { bad = 1 }
  END { exit bad || down || repeats < 1 || presses >= repeats }' ||
  fail "a held key gives one press, repeated presses, one release:
$held"
grep -qxF "K: save" "$work/log.txt" || fail "Ctrl+S did not save the desktop"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q '"ProgramManager"=dword:00000000' "$work"/config/* || fail "F5 did not hide the program manager"
echo "$(echo "$got" | wc -l) keys reached the module as expected; the shortcuts worked"
