#!/usr/bin/env bash
# Builds the stored rich-text decoder with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, seeds it with the test fixtures and runs it for a bounded time.
#   bench/fuzz_richtext/run.sh [seconds]      (default 60)
# Work files (binary, corpus, crash artifacts) go to $FUZZ_WORK_DIR (default /tmp/quill-fuzz-richtext).
# Kept out of the CMake build on purpose: it needs clang, the main build uses g++.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
work="${FUZZ_WORK_DIR:-/tmp/quill-fuzz-richtext}"
mkdir -p "$work/corpus" "$work/moc"

moc="$(pkg-config --variable=libexecdir Qt6Core)/moc"
"$moc" -f"platform/RichTextDocument.h" "$root/platform/RichTextDocument.h" -o "$work/moc/moc_RichTextDocument.cpp"

sources=(
  "$here/fuzz_decode.cpp"
  "$root/app/PoemRichText.cpp"
  "$root/platform/CocoaError.cpp"
  "$root/platform/Error.cpp"
  "$root/platform/FlatRtfd.cpp"
  "$root/platform/RichTextDocument.cpp"
  "$root/platform/RichTextFormat.cpp"
  "$root/platform/RtfCodePages.cpp"
  "$root/platform/RtfControlWords.cpp"
  "$root/platform/RtfParser.cpp"
  "$root/platform/RtfReader.cpp"
  "$root/platform/RtfTokenizer.cpp"
  "$root/platform/RtfWriter.cpp"
  "$work/moc/moc_RichTextDocument.cpp"
)
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $(pkg-config --cflags Qt6Gui Qt6Core) "${sources[@]}" \
  $(pkg-config --libs Qt6Gui Qt6Core) -o "$work/fuzz_decode"

cp -n "$root"/tests/data/richtext/*.rtf "$root"/tests/data/richtext/*.rtfd "$work/corpus/" 2>/dev/null || true

export QT_QPA_PLATFORM=offscreen
exec "$work/fuzz_decode" -max_total_time="$seconds" -max_len=16384 -timeout=10 -malloc_limit_mb=64 \
  -dict="$here/rtf.dict" -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
