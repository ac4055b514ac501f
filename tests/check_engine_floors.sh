#!/usr/bin/env bash
# No folder of the engine includes from a floor above its own: the floors are the list in
# src/engine/README.md, top first, one floor a line of folder names before two blanks.
set -euo pipefail
engine=$1/src/engine
declare -A floor
level=0
while read -r line; do
  names=${line%%  *}
  for folder in $names; do floor[$folder]=$level; done
  level=$((level - 1))
done < <(sed -n '/^```floors$/,/^```$/{/^```/d;p}' "$engine/README.md")
[ ${#floor[@]} -gt 0 ] || { echo "no floors listed in $engine/README.md"; exit 1; }
bad=0
for dir in "$engine"/*/; do
  folder=$(basename "$dir")
  if [ -z "${floor[$folder]+set}" ]; then
    echo "src/engine/$folder is on no floor of src/engine/README.md"; bad=1; continue
  fi
  while IFS=: read -r file number text; do
    target=$(sed -E 's|.*"engine/([^/"]+)/.*|\1|' <<<"$text")
    if [ -z "${floor[$target]+set}" ] || [ "${floor[$target]}" -gt "${floor[$folder]}" ]; then
      echo "${file#$1/}:$number includes from a floor above: $text"; bad=1
    fi
  done < <(grep -rnE '^\s*#\s*include\s*"engine/' "$dir" || true)
done
[ $bad -eq 0 ] && echo "every include of the engine stays on its floor or goes down"
exit $bad
