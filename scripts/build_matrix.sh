#!/usr/bin/env bash
# Builds and tests every configuration a packager may choose: Release, Debug,
# RelWithDebInfo and MinSizeRel, with GCC and with clang, each with and
# without the flags of Debian's dpkg-buildflags. Each has a build folder of
# its own, build/matrix/<compiler>-<type>[-dpkg]; the installer's size is
# printed for each (the size test holds the cap in the shipping
# configuration only). CI builds two of these; this script builds them all
# (about 16 builds: long).
#   MATRIX_COMPILERS  default "g++ clang++"
#   MATRIX_TYPES      default "Release Debug RelWithDebInfo MinSizeRel"
#   MATRIX_FLAGS      default "plain dpkg"
#   JOBS              parallel jobs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${JOBS:-$(nproc)}
results=()
failed=0
for cxx in ${MATRIX_COMPILERS:-g++ clang++}; do
  for type in ${MATRIX_TYPES:-Release Debug RelWithDebInfo MinSizeRel}; do
    for flags in ${MATRIX_FLAGS:-plain dpkg}; do
      name=${cxx%++}-$type
      env=()
      if [ "$flags" = dpkg ]; then
        name=$name-dpkg
        # The distribution's flags, as a package build passes them.
        env=(CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
             LDFLAGS="$(dpkg-buildflags --get LDFLAGS)")
      fi
      dir=build/matrix/$name
      echo "== $name"
      if env "${env[@]}" CXX="$cxx" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DVELA_WITH_BENCH=OFF > /dev/null &&
         cmake --build "$dir" -j"$jobs" > "$dir.log" 2>&1 &&
         QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" -j"$jobs" --timeout 600 --output-on-failure >> "$dir.log" 2>&1; then
        status=passed
      else
        status="FAILED (see $dir.log)"
        failed=$((failed + 1))
      fi
      size=$(strip -o "$dir/install.stripped" "$dir"/lib*/vela/install 2>/dev/null && stat -c %s "$dir/install.stripped" || echo "?")
      results+=("$(printf '%-28s %-10s installer stripped %s bytes' "$name" "$status" "$size")")
    done
  done
done
printf '%s\n' "${results[@]}"
[ "$failed" -eq 0 ]
