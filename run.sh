#!/usr/bin/env bash
# Sets everything up on Debian 12 (missing packages, configure, build) and starts quillStead.
set -euo pipefail
source "$(dirname "$0")/scripts/bootstrap.sh"
install_packages "${build_packages[@]}"
configure_and_build
exec "$build_dir/quillStead" "$@"
