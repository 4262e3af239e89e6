#!/usr/bin/env bash
# Sets everything up on Debian 12, builds, and runs the whole test suite offscreen.
set -euo pipefail
source "$(dirname "$0")/scripts/bootstrap.sh"
test_packages=(
  poppler-utils unzip sqlite3 python3 python3-docx libreoffice-writer-nogui
)
install_packages "${build_packages[@]}" "${test_packages[@]}"
# The libraries include one another only in their link order (the build checks it too).
cmake -DSOURCE_DIR="$root" -P "$root/cmake/CheckLayering.cmake"
configure_and_build
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
