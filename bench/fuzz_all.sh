#!/usr/bin/env bash
# Runs every libFuzzer target under bench/fuzz_*/ for a short bounded time each, one after
# the other, and prints what each reached. Exits non-zero when a target found something (a
# crash, a sanitizer report, a hang, a huge allocation) or did not build; exits 0 with a
# clear "skipped" line when clang++ with libFuzzer is not there.
#   bench/fuzz_all.sh [seconds per target]     (default 20; QUILL_FUZZ_SECONDS too)
# The project must have been built first (see fuzz_common.sh).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/fuzz_common.sh"
seconds="${1:-${QUILL_FUZZ_SECONDS:-20}}"

probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer,address "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "Fuzzing skipped: no clang++ with libFuzzer (Debian: clang libclang-rt-14-dev)."
  exit 0
fi

mkdir -p "$fuzz_dir"
failed=()
passed=0
for script in "$here"/fuzz_*/run.sh; do
  name="$(basename "$(dirname "$script")")"
  log="$fuzz_dir/$name.log"
  start=$SECONDS
  if "$script" "$seconds" >"$log" 2>&1; then
    units="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    rate="$(grep -o 'exec/s: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
    echo "fuzz $name: ok, ${units:-?} inputs, ${rate:-?} exec/s ($((SECONDS - start)) s with its build)"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED ($((SECONDS - start)) s); the end of $log:"
    tail -n 60 "$log"
    ls "$fuzz_dir/$name"/crash-* "$fuzz_dir/$name"/leak-* "$fuzz_dir/$name"/timeout-* "$fuzz_dir/$name"/oom-* 2>/dev/null
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
else
  echo "Fuzzing: every target ran ${seconds} s without a finding."
fi
echo "Fuzzing: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
