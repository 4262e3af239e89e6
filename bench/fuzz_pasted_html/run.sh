#!/usr/bin/env bash
# Fuzzes the reading of pasted HTML (the HTML5 parser, what is shown of its tree, the poem's
# text made of it) for a bounded time.
#   bench/fuzz_pasted_html/run.sh [seconds]      (default 60)
# See ../fuzz_common.sh for what it needs, where it works and the settings.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../fuzz_common.sh"
seconds="${1:-60}"

fuzz_build fuzz_pasted_html bench/fuzz_pasted_html/fuzz_pasted_html.cpp editor/PastedHtml.cpp editor/PastedText.cpp \
  -- editor widgets app platform
fuzz_seed fuzz_pasted_html "$fuzz_root"/tests/data/pasted_html/*.html
fuzz_run fuzz_pasted_html "$seconds" -max_len=8192 -dict="$here/html.dict"
