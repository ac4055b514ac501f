#!/bin/sh
# Runs every fuzz target of a build for a while, each over a copy of its seed corpus
# (tests/fuzz/corpus/<name without fuzz_>), and fails when one of them finds a crash, a leak,
# a hang or a broken property.
#   tests/fuzz/run.sh <build-dir> <seconds per target>
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 <build-dir> <seconds per target>" >&2
    exit 2
fi
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

targets=$(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
if [ -z "$targets" ]; then
    echo "no fuzz targets in $build/fuzz (configure with clang, FW_BUILD_FUZZ=ON, FW_SANITIZE=ON)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

failed=0
for target in $targets; do
    name=$(basename "$target")
    corpus="$work/$name/corpus"
    mkdir -p "$corpus" "$work/$name/artifacts"
    seeds="$here/corpus/${name#fuzz_}"
    if [ -d "$seeds" ]; then cp -R "$seeds/." "$corpus/"; fi
    echo "== $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" "$corpus" \
        >"$work/$name/log" 2>&1; then
        failed=1
        echo "!! $name failed; the end of its log:" >&2
        tail -n 60 "$work/$name/log" >&2
        for artifact in "$work/$name/artifacts/"*; do
            [ -f "$artifact" ] || continue
            echo "-- input $(basename "$artifact") (base64):" >&2
            base64 "$artifact" >&2
        done
    else
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/$name/log" || true
    fi
done
exit $failed
