#!/usr/bin/env bash
# Fuzzes the XML parts of a DOCX document (body, relationships, styles) read directly, without
# the ZIP container and the text document, for a bounded time.
#   bench/fuzz_docx_parts/run.sh [seconds]      (default 60)
# See ../fuzz_common.sh for what it needs, where it works and the settings.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../fuzz_common.sh"
seconds="${1:-60}"

fuzz_build fuzz_docx_parts bench/fuzz_docx_parts/fuzz_docx_parts.cpp import/DocxBodyReader.cpp \
  import/DocxPackage.cpp import/DocxStyles.cpp import/DocxXml.cpp import/DocxScanner.cpp -- import app platform
/usr/bin/python3 "$here/../fuzz_docx/seeds.py" parts "$fuzz_root/tests/data/extract" "$fuzz_dir/fuzz_docx_parts/corpus"
fuzz_run fuzz_docx_parts "$seconds" -max_len=16384 -dict="$here/docx.dict"
