#!/usr/bin/env bash
# The Debian package installs and runs a case on this machine, then removes
# cleanly. Installs into /usr, so it runs only as root under CI (CI=true);
# elsewhere it reports itself skipped (exit status 77).
#   deb_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
if [ "$(id -u)" -ne 0 ] || [ "${CI:-}" != "true" ]; then
  echo "deb_test: skipped (needs root and CI=true: it installs into /usr)"
  exit 77
fi
if dpkg-query -W -f='${Status}' dispmod 2>/dev/null | grep -q "install ok installed"; then
  echo "deb_test: skipped (a dispmod package is already installed here)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'dpkg -r dispmod >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$scratch"/pkg/*.deb)
dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i failed"; }
[ -x /usr/bin/dispmod ] || fail "/usr/bin/dispmod missing after dpkg -i"

mkdir -p "$scratch/case"
cp /usr/share/dispmod/examples/chlorine-puff/DISP.INP /usr/share/dispmod/examples/chlorine-puff/WINDIR.DAT \
   /usr/share/dispmod/examples/chlorine-puff/case.dat "$scratch/case/"
(cd "$scratch/case" && env -u DISPMOD_DATA /usr/bin/dispmod </dev/null >screen.log 2>err.log) ||
  fail "the installed dispmod failed: $(cat "$scratch/case/err.log")"
for f in xxsavexx.out TSTDSPLT.DAT TSTDSPLT.PNG RERUN.BAT; do
  [ -s "$scratch/case/$f" ] || fail "the run left no $f"
done
mkdir -p "$scratch/ref" && cp "$scratch/case/DISP.INP" "$scratch/case/WINDIR.DAT" "$scratch/case/case.dat" "$scratch/ref/"
(cd "$scratch/ref" && DISPMOD_DATA="$src/data" "$build/run/dispmod" </dev/null >screen.log)
cmp -s "$scratch/ref/xxsavexx.out" "$scratch/case/xxsavexx.out" || fail "the packaged run's report differs"

# A program of its own against the packaged library, found where the
# package put it (/usr) with no prefix given.
cmake -S "$src/examples" -B "$scratch/consumer" >"$scratch/consumer.log" 2>&1 ||
  { cat "$scratch/consumer.log" >&2; fail "the consumer project does not configure against /usr"; }
cmake --build "$scratch/consumer" >>"$scratch/consumer.log" 2>&1 ||
  { cat "$scratch/consumer.log" >&2; fail "the consumer project does not build against /usr"; }
out=$(cd "$scratch" && env -u DISPMOD_DATA "$scratch/consumer/chlorine_zones") || fail "the consumer program failed"
echo "$out" | grep -q '^last footprint distance' || fail "the consumer printed no footprint distance: $out"
grep -q '^dispmod_DIR:PATH=/usr/' "$scratch/consumer/CMakeCache.txt" || fail "the consumer did not find the packaged library under /usr"
# One that names no data folder at all finds the packaged one.
mkdir -p "$scratch/bare"
cat >"$scratch/bare/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(bare LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(dispmod REQUIRED)
add_executable(bare bare.cpp)
target_link_libraries(bare PRIVATE dispmod::dispmod)
CMAKE
cat >"$scratch/bare/bare.cpp" <<'CPP'
#include <dispmod/dispmod.h>
#include <iostream>
int main() {
    const dispmod::Data data = dispmod::Data::load();
    dispmod::Case c;
    c.amount = 1000.0; c.release_temperature_K = 239.2; c.initial_radius_m = 10.0;
    c.ambient_temperature_K = 293.2; c.wind_speed_m_s = 3.0; c.friction_velocity_m_s = 0.267;
    c.roughness_m = 0.1; c.ground_temperature_K = 293.2; c.level_ppm = 10.0;
    c.release_clock_h = 14.0; c.cutoff_clock_h = 16.0;
    const dispmod::Result r = dispmod::run_case(c, data);
    if (!r.ok()) { std::cerr << r.error->detail << '\n'; return 1; }
    std::cout << data.folder().string() << ' ' << r.contour.summary.max_hazard_distance_m << '\n';
}
CPP
(cmake -S "$scratch/bare" -B "$scratch/bare/build" && cmake --build "$scratch/bare/build") >"$scratch/bare.log" 2>&1 ||
  { cat "$scratch/bare.log" >&2; fail "a program naming no data folder does not build"; }
# On this machine the build's own data folder would be found first: where a
# private mount namespace can be had, it is hidden, as on a machine that
# only has the package.
mkdir -p "$scratch/empty"
if unshare -m true 2>/dev/null; then
  bare=$(cd / && env -u DISPMOD_DATA unshare -m sh -c 'mount --bind "$1" "$2" && exec "$3"' sh \
           "$scratch/empty" "$src/data" "$scratch/bare/build/bare") || fail "a program naming no data folder failed: $bare"
  case "$bare" in /usr/share/dispmod\ *) ;; *) fail "a program naming no data folder took '$bare'" ;; esac
else
  bare=$(cd / && env -u DISPMOD_DATA "$scratch/bare/build/bare") || fail "a program naming no data folder failed: $bare"
fi

dpkg -r dispmod >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -r failed"; }
[ ! -e /usr/bin/dispmod ] || fail "/usr/bin/dispmod left after dpkg -r"
[ ! -e /usr/share/dispmod ] || fail "/usr/share/dispmod left after dpkg -r"
echo "deb_test: $(basename "$deb") installed, ran the example, built and ran a program on its library, removed"
