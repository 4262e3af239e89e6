#!/usr/bin/env bash
# Runs the text import benchmark on the extraction benchmark's documents (200 DOCX and 200 PDF,
# written once by LibreOffice into build/bench-data/extract), builds bench_import and the
# extraction worker, and prints files per second of the run and of extraction alone.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/bootstrap.sh"
install_packages "${build_packages[@]}" libreoffice-writer-nogui
data="${QUILL_BENCH_DATA:-$build_dir/bench-data/extract}"
if [ "$(ls "$data"/*.docx 2>/dev/null | wc -l)" -lt 200 ] || [ "$(ls "$data"/*.pdf 2>/dev/null | wc -l)" -lt 200 ]; then
  echo "Writing the benchmark documents with LibreOffice (once) …"
  /usr/bin/python3 "$here/../extract/make_data.py" "$data"
fi
configure_and_build
"$build_dir/bench/import/bench_import" "$data" "${1:-3}"
