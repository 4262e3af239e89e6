#!/usr/bin/env bash
# Fuzzes the DOCX reader with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer for
# a bounded time; any report of either stops the run as a finding.
#   bench/fuzz_docx/run.sh [seconds]      (default 180)
#   QUILL_FUZZ_SANITIZERS=undefined bench/fuzz_docx/run.sh   (UBSan alone; default address,undefined)
# Needs clang (with its libFuzzer runtime), Qt 6 and libzip development files. Builds into
# build/fuzz_docx/, seeds the corpus from tests/data/extract and keeps it between runs;
# findings (crash-*, leak-*, timeout-*, oom-*) land in build/fuzz_docx/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${QUILL_FUZZ_DIR:-$root/build/fuzz_docx}"
seconds="${1:-180}"
sanitizers="${QUILL_FUZZ_SANITIZERS:-address,undefined}"
mkdir -p "$out/corpus" "$out/moc"

moc="$(pkg-config --variable=libexecdir Qt6Core)/moc"
"$moc" -f"platform/RichTextDocument.h" "$root/platform/RichTextDocument.h" -o "$out/moc/moc_RichTextDocument.cpp"

clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,"$sanitizers" -fno-sanitize-recover=all -fno-omit-frame-pointer \
  -I"$root" $(pkg-config --cflags Qt6Gui libzip) \
  "$here/fuzz_docx.cpp" "$root/import/DocxReader.cpp" "$root/import/DocxBodyReader.cpp" \
  "$root/import/DocxPackage.cpp" "$root/import/DocxStyles.cpp" "$root/import/DocxXml.cpp" "$root/import/DocxScanner.cpp" \
  "$root/platform/RichTextFormat.cpp" "$root/platform/RichTextDocument.cpp" "$out/moc/moc_RichTextDocument.cpp" \
  "$root/platform/Error.cpp" \
  $(pkg-config --libs Qt6Gui libzip) -lz -o "$out/fuzz_docx"

# Seeds: every fixture as a whole file, and the parts of each office-made one.
/usr/bin/python3 - "$root/tests/data/extract" "$out/corpus" <<'PY'
import hashlib, os, sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
def seed(data):
    with open(os.path.join(dst, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)
for name in sorted(os.listdir(src)):
    path = os.path.join(src, name)
    if not name.endswith(".docx") or os.path.getsize(path) > 64 * 1024:
        continue
    seed(b"\0" + open(path, "rb").read())
    try:
        with zipfile.ZipFile(path) as z:
            parts = []
            for part in ("word/document.xml", "word/styles.xml", "word/_rels/document.xml.rels", "word/media/image1.png"):
                parts.append(z.read(part) if part in z.namelist() else b"")
        seed(b"\1" + b"\xff\xfe\xfd".join(parts))
    except Exception:
        pass
PY

cd "$out"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
./fuzz_docx -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
  -jobs="${QUILL_FUZZ_JOBS:-1}" -workers="${QUILL_FUZZ_JOBS:-1}" -print_final_stats=1 corpus
