#!/usr/bin/env bash
# Fuzzes the decoder of stored rich text (flat RTFD and RTF) for a bounded time.
#   bench/fuzz_richtext/run.sh [seconds]      (default 60)
# See ../fuzz_common.sh for what it needs, where it works and the settings.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../fuzz_common.sh"
seconds="${1:-60}"

fuzz_build fuzz_richtext bench/fuzz_richtext/fuzz_decode.cpp app/PoemRichText.cpp platform/CocoaError.cpp \
  platform/FlatRtfd.cpp platform/RichTextDocument.cpp platform/RichTextFormat.cpp platform/RtfCodePages.cpp \
  platform/RtfControlWords.cpp platform/RtfParser.cpp platform/RtfReader.cpp platform/RtfTokenizer.cpp \
  platform/RtfWriter.cpp -- app platform
fuzz_seed fuzz_richtext "$fuzz_root"/tests/data/richtext/*.rtf "$fuzz_root"/tests/data/richtext/*.rtfd
fuzz_run fuzz_richtext "$seconds" -max_len=16384 -malloc_limit_mb=64 -dict="$here/rtf.dict"
