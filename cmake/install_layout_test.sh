#!/usr/bin/env bash
# install_layout_test.sh BUILD_DIR COMMAND...: installs the build into a scratch prefix
# with `cmake --install` (through DESTDIR) and checks what a user gets there:
# the commands in bin/ and nothing else beside them, the installer under
# <libdir>/vela/, stripped, the builder's desktop entry (valid by
# desktop-file-validate), its icon and its AppStream metadata (valid by
# appstreamcli), a manual page of each command and of the machine profile
# (clean by mandoc -Tlint), the tools' bash completions, the README and the
# licence; the installed commands run from there, and the installed builder
# takes the installer that lies beside it.
#   LIBDIR, MANDIR, DATADIR, DOCDIR: the layout's folders (GNUInstallDirs)
set -euo pipefail

build=$1
shift
commands=("$@")  # what bin/ must hold: the builder and the tools
libdir=${LIBDIR:-lib}
mandir=${MANDIR:-share/man}
datadir=${DATADIR:-share}
docdir=${DOCDIR:-share/doc/vela-diskpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Installed as a package build installs: into a staging root, by DESTDIR.
if ! DESTDIR=$work/stage cmake --install "$build" --prefix /opt/vela > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
mv "$work/stage/opt/vela" "$prefix"

# The whole layout, file by file.
expected=$({
  printf 'bin/%s\n' "${commands[@]}"
  echo "$libdir/vela/install"
  echo "$datadir/applications/vela-diskpack.desktop"
  echo "$datadir/icons/hicolor/scalable/apps/vela-diskpack.svg"
  echo "$datadir/metainfo/org.vela.Diskpack.metainfo.xml"
  for tool in "${commands[@]}"; do
    echo "$mandir/man1/$tool.1.gz"
    [ "$tool" = diskpack ] || echo "$datadir/bash-completion/completions/$tool"
  done
  echo "$mandir/man5/vela-machine.5.gz"
  echo "$docdir/LICENSE"
  echo "$docdir/README.md"
  echo "$docdir/changelog.gz"
  echo "$docdir/copyright"
} | LC_ALL=C sort)
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  fail "installed files differ from the layout:"
  diff <(echo "$expected") <(echo "$actual") || true
fi

for command in "$prefix"/bin/* "$prefix/$libdir/vela/install"; do
  [ -x "$command" ] || fail "$command is not executable"
done

# The installer goes onto disk 1 as it is installed: stripped.
if readelf -S "$prefix/$libdir/vela/install" | grep -q '\.symtab'; then
  fail "the installed installer keeps its symbol table"
fi

# Every manual page renders without a fault; the metadata is valid.
for page in "$prefix/$mandir"/man*/*; do
  out=$(zcat "$page" | mandoc -Tlint -Wwarning 2>&1) || fail "mandoc cannot read $page"
  [ -z "$out" ] || fail "mandoc -Tlint on $page: $out"
done
if ! appstreamcli validate --no-net --explain "$prefix/$datadir/metainfo/org.vela.Diskpack.metainfo.xml" > "$work/appstream.log" 2>&1; then
  cat "$work/appstream.log"
  fail "appstreamcli rejects the metadata"
fi
grep -q '^MIT License' "$prefix/$docdir/LICENSE" || fail "the licence is not the MIT licence"

# The tools answer as a script calls them.
for tool in "${commands[@]}"; do
  [ "$tool" = diskpack ] && continue  # the builder reads no command line
  version=$("$prefix/bin/$tool" --version) || fail "$tool --version exits $?"
  [[ "$version" == "$tool (Vela Diskpack) "* ]] || fail "$tool --version printed '$version'"
done
shown=$("$prefix/bin/vela-settings" show "$prefix/$libdir/vela/install") || fail "vela-settings show of the installed installer"
[[ "$shown" == *'Destination directory: C:\VELA'* ]] || fail "vela-settings show printed: $shown"

# The desktop entry: valid, its command installed, its icon installed.
entry=$prefix/$datadir/applications/vela-diskpack.desktop
if ! command -v desktop-file-validate > /dev/null; then
  fail "desktop-file-validate is missing (desktop-file-utils; scripts/setup.sh installs it)"
elif ! desktop-file-validate "$entry"; then
  fail "desktop-file-validate rejects $entry"
fi
exec_command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$exec_command" ] && [ -x "$prefix/bin/$exec_command" ] || fail "Exec=$exec_command is not a command in bin/"
[ -n "$icon" ] && [ -f "$prefix/$datadir/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not installed"
grep -q '<svg' "$prefix/$datadir/icons/hicolor/scalable/apps/$icon.svg" || fail "the icon is no SVG image"

# The installed builder puts the installer beside it into its sample
# product: marked first (its group changed), so that the copy made from the
# build tree could not pass for it.
"$prefix/bin/vela-settings" set "$prefix/$libdir/vela/install" --in-place --group Installed ||
  fail "vela-settings set --in-place on the installed installer"
machine=$work/machine
mkdir -p "$machine"
if ! env ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QT_QPA_PLATFORM=offscreen \
    VELA_MACHINE="$machine/machine.ini" VELA_UI_DUMP="$machine/dump.txt" \
    timeout 60 "$prefix/bin/diskpack" > "$work/diskpack.log" 2>&1; then
  cat "$work/diskpack.log"
  fail "the installed builder did not start"
fi
if ! cmp "$prefix/$libdir/vela/install" "$machine/c/SAMPLE/INSTALL.EXE"; then
  fail "the builder's sample product does not carry the installed installer"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the installed layout failed"
  exit 1
fi
echo "installed layout as expected under $prefix"
