#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then starts Pelirex ("run"),
# runs every test ("test"), the benchmark ("bench"), builds the Debian
# package ("package") or takes the README's picture of the main window
# ("screenshot").
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-translations-l10n qtkeychain-qt6-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql libsqlite3-dev libicu-dev libzip-dev fonts-dejavu-core fonts-liberation
  mdbtools-dev)
test_packages=(clang-14 clang-format libclang-rt-14-dev sqlite3 postgresql desktop-file-utils appstream dpkg-dev file
               chromium chromium-driver python3-selenium mdbtools)
package_packages=(dpkg-dev file)
screenshot_packages=(xvfb x11-apps netpbm sqlite3)
bench_packages=(xvfb mdbtools)

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)
case "${1:-run}" in
  run)
    install_missing "${packages[@]}"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs"
    exec build/pelirex
    ;;
  test)
    # Soak knobs: kills per write path in the crash test, seconds per fuzzer,
    # seconds of the concurrent soak on one server.
    crash_rounds=0
    fuzz_seconds=20
    soak_seconds=75
    shift
    while [ $# -gt 0 ]; do
      case "$1" in
        --crash-rounds) crash_rounds="$2"; shift 2 ;;
        --fuzz-seconds) fuzz_seconds="$2"; shift 2 ;;
        --soak-seconds) soak_seconds="$2"; shift 2 ;;
        *) echo "usage: $0 test [--crash-rounds N] [--fuzz-seconds S] [--soak-seconds S]" >&2; exit 2 ;;
      esac
    done
    install_missing "${packages[@]}" "${test_packages[@]}"
    cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug -DPELIREX_TESTS=ON -DPELIREX_SANITIZE=ON \
      -DPELIREX_CRASH_ROUNDS="$crash_rounds" -DPELIREX_SOAK_SECONDS="$soak_seconds" >/dev/null
    cmake --build build-tests -j "$jobs"
    (cd build-tests && ctest --output-on-failure -j "$jobs")
    # A short run of each fuzzer, built by clang with libFuzzer.
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELIREX_FUZZ=ON \
      -DPELIREX_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
    cmake --build build-fuzz -j "$jobs" --target pelirex_fuzzers
    (cd build-fuzz && ctest --output-on-failure -j "$jobs")
    ;;
  bench)
    install_missing "${packages[@]}" "${bench_packages[@]}"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs"
    exec build/bench "${@:2}"
    ;;
  screenshot)
    install_missing "${packages[@]}" "${screenshot_packages[@]}"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs" --target pelirex pelirex-mkcatalogue
    exec scripts/screenshot.sh build docs/pelirex.png
    ;;
  package)
    install_missing "${packages[@]}" "${package_packages[@]}"
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
    cmake --build build-package -j "$jobs"
    (cd build-package && cpack)
    ;;
  *)
    echo "usage: $0 run|test [--crash-rounds N] [--fuzz-seconds S]|bench [options]|package|screenshot" >&2
    exit 2
    ;;
esac
