#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a blank in its path) and checks what a user
# gets: the program folder and its launchers, a show played from there, the installed tree
# moved elsewhere, and with the window the desktop entry, icon and MIME type the desktop reads.
set -euo pipefail
build=$1
cmake=${2:-cmake}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/pre fix"
config="$tmp/config"
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install"; }

folder="$prefix/lib/flarewave"
for sub in module component lua dlop; do [ -d "$folder/$sub" ] || fail "no $sub/ in $folder"; done
[ -f "$folder/demo.fwd" ] || fail "no demo desktop"
gui=no
[ -x "$build/bin/flarewave" ] && gui=yes
programs=(flarewave-cli)
[ $gui = yes ] && programs+=(flarewave)
for program in "${programs[@]}"; do
  [ -x "$folder/$program" ] || fail "no $program in the program folder"
  [ -L "$prefix/bin/$program" ] || fail "bin/$program is no link"
  [ "$(readlink -f "$prefix/bin/$program")" = "$(readlink -f "$folder/$program")" ] || fail "bin/$program leads elsewhere"
done

# Every extension of the build's program folder is installed, and nothing the tests build.
listing() { (cd "$1" && find module component lua dlop -type f | sort); }
diff <(listing "$build/bin") <(listing "$folder") >"$tmp/diff" || { cat "$tmp/diff"; fail "extensions differ from the build's"; }
for test in "$build"/testbin/module/* "$build"/testbin/dlop/* "$build"/testext/* "$build"/foreign/*; do
  [ -e "$test" ] || continue
  [ -z "$(find "$prefix" -name "$(basename "$test")")" ] || fail "test extension $(basename "$test") installed"
done

# The demo played headless from anywhere, through the launcher, then once more from the tree moved.
modules=$(sed -n 2p "$folder/demo.fwd" | tr -d '\r')
play() {
  (cd / && FLAREWAVE_CONFIG_DIR="$config" "$1/bin/flarewave-cli" run "$1/lib/flarewave/demo.fwd" --passes 5) \
    >"$tmp/run.log" 2>&1 || { cat "$tmp/run.log"; fail "the demo did not run from $1"; }
  grep -q "^5 passes over $modules modules" "$tmp/run.log" || { cat "$tmp/run.log"; fail "run report from $1"; }
  (cd / && "$1/bin/flarewave-cli" catalog) >"$tmp/catalog.log" 2>&1
  grep -qF "[$1/lib/flarewave/module/in_wave.dll]" "$tmp/catalog.log" || { cat "$tmp/catalog.log"; fail "catalog from $1"; }
}
play "$prefix"
mv "$prefix" "$tmp/moved"
play "$tmp/moved"
mv "$tmp/moved" "$prefix"
[ ! -e "$config" ] || fail "the run made a settings store"

if [ $gui = no ]; then
  echo "installed and ran (no window built: no desktop entry)"
  exit 0
fi

for tool in desktop-file-validate update-desktop-database update-mime-database xdg-mime gio; do
  command -v $tool >/dev/null || fail "$tool is missing (packages desktop-file-utils, shared-mime-info, xdg-utils, libglib2.0-bin)"
done
share="$prefix/share"
entry="$share/applications/flarewave.desktop"
validation=$(desktop-file-validate "$entry" 2>&1) || { echo "$validation"; fail "desktop entry invalid"; }
[ -z "$validation" ] || { echo "$validation"; fail "desktop entry has warnings"; }
grep -qxF "Exec=\"$prefix/bin/flarewave\" %f" "$entry" || { cat "$entry"; fail "Exec line"; }
grep -qx "MimeType=application/x-flarewave-desktop;" "$entry" || fail "MimeType line"

# One PNG per size, each as large as its folder says.
for size in 16 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/flarewave.png"
  [ -f "$icon" ] || fail "no $icon"
  [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
  [ $((16#$(od -An -tx1 -j16 -N4 "$icon" | tr -d ' \n'))) -eq $size ] || fail "$icon is not $size wide"
done

# The desktop's view of a show: by name, in any case, and by its first line without one.
update-mime-database "$share/mime" >/dev/null 2>&1
update-desktop-database "$share/applications"
mkdir "$tmp/files"
cp "$folder/demo.fwd" "$tmp/files/Show.FWD"
printf 'Flarewave|1.0\r\n0\r\n' >"$tmp/files/unnamed"
printf 'just text\n' >"$tmp/files/notes.txt"
# xdg-mime splits its search path at blanks: it gets the prefix by a link of plain name.
ln -s "$share" "$tmp/share"
query() { XDG_DATA_DIRS="$tmp/share:/usr/share" XDG_CURRENT_DESKTOP=GNOME xdg-mime query "$@"; }
for file in "$folder/demo.fwd" "$tmp/files/Show.FWD" "$tmp/files/unnamed"; do
  [ "$(query filetype "$file")" = application/x-flarewave-desktop ] || fail "$file: $(query filetype "$file")"
done
[ "$(query filetype "$tmp/files/notes.txt")" = text/plain ] || fail "notes.txt: $(query filetype "$tmp/files/notes.txt")"
[ "$(query default application/x-flarewave-desktop)" = flarewave.desktop ] || fail "no default program for shows"

# The window starts from the installed place and ends cleanly.
"$here/../e2e/start_stop.sh" "$prefix/bin/flarewave" offscreen >"$tmp/window.log" 2>&1 || { cat "$tmp/window.log"; fail "the window"; }
echo "installed, ran, moved, and the desktop finds the entry, icon and type"
