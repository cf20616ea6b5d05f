#!/usr/bin/env bash
# package_test.sh BUILD_DIR: makes the Debian package of the build with CPack,
# as README says, and checks it as a distribution would: lintian reports no
# error and no warning; its dependencies were computed (Qt among them); its
# copyright file names the MIT licence. The package is then unpacked into a
# scratch root and its programs run from there: each tool's --version, the
# settings of the packaged installer, and the packaged builder, which puts
# the packaged installer into its sample product.
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! (cd "$build" && cpack -G DEB -B "$work/out") > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$work"/out/*.deb)
[ "${#debs[@]}" -eq 1 ] || { echo "FAIL: cpack made ${#debs[@]} packages"; exit 1; }
deb=${debs[0]}

# lintian: errors and warnings fail; the rest is shown.
lintian --tag-display-limit 0 -I "$deb" > "$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.log" || true
if grep -q '^[EW]: ' "$work/lintian.log"; then
  fail "lintian reports errors or warnings"
fi

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* && $depends == *libc6* ]] || fail "Depends is '$depends'"
[ "$(dpkg-deb -f "$deb" Section)" = devel ] || fail "the section is not devel"

root=$work/root
dpkg-deb -x "$deb" "$root"
grep -q '^License: MIT' "$root/usr/share/doc/vela-diskpack/copyright" || fail "the copyright file names no MIT licence"
installer=$root/usr/lib/vela/install
[ -x "$installer" ] || fail "the package holds no installer at /usr/lib/vela/install"
for tool in dosbatch mkset vela-settings; do
  version=$("$root/usr/bin/$tool" --version) || fail "$tool --version exits $?"
  [[ $version == "$tool (Vela Diskpack) "* ]] || fail "$tool --version printed '$version'"
done
shown=$("$root/usr/bin/vela-settings" show "$installer") || fail "vela-settings show of the packaged installer"
[[ $shown == *'Destination directory: C:\VELA'* ]] || fail "vela-settings show printed: $shown"

machine=$work/machine
mkdir -p "$machine"
if ! env QT_QPA_PLATFORM=offscreen VELA_MACHINE="$machine/machine.ini" VELA_UI_DUMP="$machine/dump.txt" \
    timeout 60 "$root/usr/bin/diskpack" > "$work/diskpack.log" 2>&1; then
  cat "$work/diskpack.log"
  fail "the packaged builder did not start"
fi
cmp "$installer" "$machine/c/SAMPLE/INSTALL.EXE" || fail "the builder's sample product does not carry the packaged installer"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the package failed"
  exit 1
fi
echo "package $(basename "$deb") as expected"
