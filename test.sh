#!/usr/bin/env bash
# Sets everything up on Debian 12, builds, and runs the whole test suite offscreen.
set -euo pipefail
source "$(dirname "$0")/scripts/bootstrap.sh"
test_packages=(
  poppler-utils unzip sqlite3 python3 python3-docx libreoffice-writer-nogui
  xvfb  # the X server the clipboard test starts for itself
  clang-format  # the formatting check (cmake/CheckFormatting.cmake)
)
# The fuzz targets (bench/fuzz_*/): clang with its libFuzzer and sanitizer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)
install_packages "${build_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}"
# The libraries include one another only in their link order (the build checks it too).
cmake -DSOURCE_DIR="$root" -P "$root/cmake/CheckLayering.cmake"
configure_and_build
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" -LE screenshots "$@"
# The pictures of the windows (screenshots/ in the build folder), apart from the checks.
ctest --output-on-failure --parallel "$(nproc)" -L screenshots "$@"
# Every reader of outside files briefly under libFuzzer (20 s each; QUILL_FUZZ_SECONDS=0
# leaves it out); a crash, a sanitizer report or a hang fails the run.
if [ "${QUILL_FUZZ_SECONDS:-20}" != 0 ]; then
  "$root/bench/fuzz_all.sh" "${QUILL_FUZZ_SECONDS:-20}"
else
  echo "Fuzzing skipped: QUILL_FUZZ_SECONDS=0."
fi
