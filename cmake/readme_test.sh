#!/usr/bin/env bash
# readme_test.sh BUILD_DIR SOURCE_DIR: keeps the README true. The build is
# installed into ~/.local of a fresh home, as the README installs it, with
# ~/.local/bin on the PATH; then every example the README marks
#   <!-- tested: NAME -->
# (a ```sh block of commands, then a ``` block of what they print) is run
# there as written, in the README's order, and what it prints (standard
# output and error together, the home shown as /home/me) must be the block.
# A marked ```ini block is the sample machine profile: it must be a profile
# the tools open. Any other block of output must be marked
#   <!-- excerpt ... -->
# And the code map must name every top-level folder of the source tree.
set -uo pipefail

build=$1
src=$2
readme=$src/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_DATA_HOME VELA_MACHINE
mkdir -p "$HOME"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! cmake --install "$build" --prefix "$HOME/.local" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
export PATH=$HOME/.local/bin:$PATH

# The README cut into its fenced blocks: for each, the marker above it (if
# any), its language and its text, in files blocks/N.{mark,lang,text}.
mkdir "$work/blocks"
awk -v dir="$work/blocks" '
  /^<!-- (tested|excerpt)/ { mark = $0; next }
  /^```/ {
    if (!inside) { n++; inside = 1; lang = substr($0, 4); print mark > (dir "/" n ".mark"); print lang > (dir "/" n ".lang"); printf "" > (dir "/" n ".text"); mark = ""; next }
    inside = 0; next
  }
  inside { print >> (dir "/" n ".text"); next }
  /[^[:space:]]/ { mark = "" }
' "$readme"

count=$(ls "$work/blocks"/*.lang | wc -l)
expect_output=0
for n in $(seq 1 "$count"); do
  mark=$(cat "$work/blocks/$n.mark")
  lang=$(cat "$work/blocks/$n.lang")
  text=$work/blocks/$n.text
  if [ "$expect_output" -eq 1 ]; then
    expect_output=0
    if ! diff -u "$text" "$work/actual" > "$work/diff"; then
      fail "README example '$name' prints otherwise:"
      cat "$work/diff"
    fi
    continue
  fi
  case $mark in
    '<!-- tested: '*)
      name=${mark#<!-- tested: }
      name=${name% -->}
      if [ "$lang" = ini ]; then
        # The sample profile, with the folders it names.
        mkdir -p "$HOME/dosc/WINDOWS" "$HOME/products" "$HOME/floppies"
        cp "$text" "$HOME/profile.ini"
        out=$(dosbatch --profile "$HOME/profile.ini" 'D:\NONE.BAT' 2>&1)
        [ "$out" = 'dosbatch: D:\NONE.BAT: File not found.' ] || fail "the sample profile does not open: $out"
        continue
      fi
      (cd "$HOME" && bash "$text") > "$work/actual.raw" 2>&1
      sed "s|$HOME|/home/me|g" "$work/actual.raw" > "$work/actual"
      expect_output=1
      ;;
    '<!-- excerpt'*) ;;
    *)
      [ "$lang" = sh ] || fail "README block $n (\`\`\`$lang, starting '$(head -c 40 "$text")') is neither tested nor marked an excerpt"
      ;;
  esac
done
[ "$expect_output" -eq 0 ] || fail "README example '$name' has no block of output after it"

# The code map names every top-level folder.
for folder in $(cd "$src" && git ls-files 2>/dev/null | sed -n 's|^\([^/]*\)/.*|\1|p' | sort -u); do
  grep -q -- "^- \`$folder/" "$readme" || fail "the code map does not name $folder/"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the README failed"
  exit 1
fi
echo "the README's examples print what it says"
