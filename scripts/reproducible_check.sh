#!/usr/bin/env bash
# Builds one commit (HEAD) twice, from two copies of its sources in folders
# of different names and depths, for RelWithDebInfo and for Release, and
# compares every program and tool byte for byte, as built
# (with symbols and debug information) and stripped: no build folder and no
# source folder is compiled in.
#   JOBS   parallel jobs (default: nproc)
#   TYPES  the configurations (default: "RelWithDebInfo Release")
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trees=("$work/one" "$work/elsewhere/at/another/depth")
for tree in "${trees[@]}"; do
  mkdir -p "$tree"
  git archive HEAD | tar -x -C "$tree"
done
differ=0
dirs=()
for type in ${TYPES:-RelWithDebInfo Release}; do
  for tree in "${trees[@]}"; do
    dir=$tree/build-$type
    cmake -S "$tree" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF > /dev/null
    cmake --build "$dir" -j"${JOBS:-$(nproc)}" > "$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
    dirs+=("$dir")
  done
  a=${dirs[-2]} b=${dirs[-1]}
  for file in bin/diskpack bin/dosbatch bin/mkset bin/vela-settings lib/vela/install; do
    if ! cmp -s "$a/$file" "$b/$file"; then
      echo "$type: $file differs between two builds of one commit"
      differ=1
    fi
    strip -o "$a/$file.stripped" "$a/$file"
    strip -o "$b/$file.stripped" "$b/$file"
    if ! cmp -s "$a/$file.stripped" "$b/$file.stripped"; then
      echo "$type: $file differs, stripped, between two builds of one commit"
      differ=1
    fi
  done
done
[ "$differ" -eq 0 ] && echo "two builds of one commit are byte for byte the same"
