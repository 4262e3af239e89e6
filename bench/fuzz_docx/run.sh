#!/usr/bin/env bash
# Fuzzes the whole DOCX reader (ZIP container, XML parts, text document) for a bounded time;
# bench/fuzz_docx_parts/run.sh fuzzes the XML parts alone, much faster.
#   bench/fuzz_docx/run.sh [seconds]      (default 180)
# See ../fuzz_common.sh for what it needs, where it works and the settings.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../fuzz_common.sh"
seconds="${1:-180}"

fuzz_build fuzz_docx bench/fuzz_docx/fuzz_docx.cpp import/DocxReader.cpp import/DocxBodyReader.cpp \
  import/DocxPackage.cpp import/DocxStyles.cpp import/DocxXml.cpp import/DocxScanner.cpp -- import app platform
/usr/bin/python3 "$here/seeds.py" whole "$fuzz_root/tests/data/extract" "$fuzz_dir/fuzz_docx/corpus"
fuzz_run fuzz_docx "$seconds" -max_len=262144
