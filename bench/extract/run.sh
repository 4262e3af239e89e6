#!/usr/bin/env bash
# Runs the extraction benchmark: installs the peers (python3-gi with poppler's GLib
# interface) and LibreOffice when missing, writes the 200 DOCX and 200 PDF poems once (kept in
# build/bench-data/extract), builds bench_extract and prints medians and ratios.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/bootstrap.sh"
install_packages "${build_packages[@]}" python3-gi gir1.2-poppler-0.18 libreoffice-writer-nogui
data="${QUILL_BENCH_DATA:-$build_dir/bench-data/extract}"
if [ "$(ls "$data"/*.docx 2>/dev/null | wc -l)" -lt 200 ] || [ "$(ls "$data"/*.pdf 2>/dev/null | wc -l)" -lt 200 ]; then
  echo "Writing the benchmark documents with LibreOffice (once) …"
  /usr/bin/python3 "$here/make_data.py" "$data"
fi
configure_and_build
"$build_dir/bench/extract/bench_extract" "$data" "$here/peer.py"
