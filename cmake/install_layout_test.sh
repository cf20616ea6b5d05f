#!/usr/bin/env bash
# install_layout_test.sh BUILD_DIR COMMAND...: installs the build into a scratch prefix
# with `cmake --install` and checks what a user gets there: the commands in
# bin/ and nothing else beside them, the installer under lib/vela/, the
# builder's desktop entry (valid by desktop-file-validate) and its icon; the
# installed commands run from there, and the installed builder takes the
# installer that lies beside it.
set -euo pipefail

build=$1
shift
commands=("$@")  # what bin/ must hold: the builder and the tools
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# The whole layout, file by file.
expected=$({
  printf 'bin/%s\n' "${commands[@]}"
  echo lib/vela/install
  echo share/applications/vela-diskpack.desktop
  echo share/icons/hicolor/scalable/apps/vela-diskpack.svg
} | LC_ALL=C sort)
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  fail "installed files differ from the layout:"
  diff <(echo "$expected") <(echo "$actual") || true
fi

for command in "$prefix"/bin/* "$prefix/lib/vela/install"; do
  [ -x "$command" ] || fail "$command is not executable"
done

# The tools answer as a script calls them.
for tool in "${commands[@]}"; do
  [ "$tool" = diskpack ] && continue  # the builder reads no command line
  version=$("$prefix/bin/$tool" --version) || fail "$tool --version exits $?"
  [[ "$version" == "$tool (Vela Diskpack) "* ]] || fail "$tool --version printed '$version'"
done
shown=$("$prefix/bin/vela-settings" show "$prefix/lib/vela/install") || fail "vela-settings show of the installed installer"
[[ "$shown" == *'Destination directory: C:\VELA'* ]] || fail "vela-settings show printed: $shown"

# The desktop entry: valid, its command installed, its icon installed.
entry=$prefix/share/applications/vela-diskpack.desktop
if ! command -v desktop-file-validate > /dev/null; then
  fail "desktop-file-validate is missing (desktop-file-utils; scripts/setup.sh installs it)"
elif ! desktop-file-validate "$entry"; then
  fail "desktop-file-validate rejects $entry"
fi
exec_command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$exec_command" ] && [ -x "$prefix/bin/$exec_command" ] || fail "Exec=$exec_command is not a command in bin/"
[ -n "$icon" ] && [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not installed"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" || fail "the icon is no SVG image"

# The installed builder puts the installer beside it into its sample
# product: marked first (its group changed), so that the copy made from the
# build tree could not pass for it.
"$prefix/bin/vela-settings" set "$prefix/lib/vela/install" --in-place --group Installed ||
  fail "vela-settings set --in-place on the installed installer"
machine=$work/machine
mkdir -p "$machine"
if ! env ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QT_QPA_PLATFORM=offscreen \
    VELA_MACHINE="$machine/machine.ini" VELA_UI_DUMP="$machine/dump.txt" \
    timeout 60 "$prefix/bin/diskpack" > "$work/diskpack.log" 2>&1; then
  cat "$work/diskpack.log"
  fail "the installed builder did not start"
fi
if ! cmp "$prefix/lib/vela/install" "$machine/c/SAMPLE/INSTALL.EXE"; then
  fail "the builder's sample product does not carry the installed installer"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the installed layout failed"
  exit 1
fi
echo "installed layout as expected under $prefix"
