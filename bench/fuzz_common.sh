# What the libFuzzer targets under bench/fuzz_*/ share: sourced by their run.sh.
#
# A target compiles the reader it fuzzes (and the target itself) with clang, libFuzzer's
# coverage, AddressSanitizer and UndefinedBehaviorSanitizer; everything else it needs (the
# store, the window texts, Qt) is linked from the normal build's static libraries, which must
# have been built first (scripts/bootstrap.sh's configure_and_build, as ./test.sh does).
#   QUILL_FUZZ_SANITIZERS   default address,undefined
#   QUILL_FUZZ_DIR          work folder of all targets, default build/fuzz/ (one folder per
#                           target: binary, corpus kept between runs, findings as crash-*,
#                           leak-*, timeout-* and oom-*; a slow-unit-* is only noted)
# Needs clang++ with its libFuzzer runtime (Debian: clang, libclang-rt-14-dev).

fuzz_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_build_dir="${QUILL_BUILD_DIR:-$fuzz_root/build}"
fuzz_dir="${QUILL_FUZZ_DIR:-$fuzz_build_dir/fuzz}"
fuzz_sanitizers="${QUILL_FUZZ_SANITIZERS:-address,undefined}"

# The work folder of one target (made when missing).
fuzz_work() {
  mkdir -p "$fuzz_dir/$1/corpus"
  echo "$fuzz_dir/$1"
}

# fuzz_build NAME SOURCE... [-- LIBRARY...]
#   Compiles the sources (paths relative to the source root, or absolute) into
#   $fuzz_dir/NAME/NAME and links the named project libraries (platform, app, import,
#   backup_export: in link order, the using one first) from the normal build.
fuzz_build() {
  local name="$1"
  shift
  local work
  work="$(fuzz_work "$name")"
  local sources=() libraries=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case "$1" in
      /*) sources+=("$1") ;;
      *) sources+=("$fuzz_root/$1") ;;
    esac
    shift
  done
  [ $# -gt 0 ] && shift
  local library
  for library in "$@"; do
    local archive="$fuzz_build_dir/libquill_$library.a"
    if [ ! -f "$archive" ]; then
      echo "fuzz: $archive is missing: build the project first (cmake --build build)" >&2
      return 1
    fi
    libraries+=("$archive")
  done
  local compiler=(clang++)
  if command -v ccache >/dev/null; then compiler=(ccache clang++); fi
  local flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
    -fsanitize=fuzzer,"$fuzz_sanitizers" -fno-sanitize-recover=all -I"$fuzz_root")
  local modules=(Qt6Widgets Qt6Sql Qt6Network Qt6DBus Qt6Concurrent Qt6PrintSupport Qt6Svg
    sqlite3 icu-i18n libzip zlib poppler-qt6 gumbo)
  # Each source on its own (so that ccache keeps it), four at a time, then one link.
  mkdir -p "$work/obj"
  local objects=() pids=() source object pid
  for source in "${sources[@]}"; do
    object="$work/obj/$(basename "${source%.cpp}").o"
    objects+=("$object")
    # shellcheck disable=SC2046
    "${compiler[@]}" "${flags[@]}" $(pkg-config --cflags "${modules[@]}") -c "$source" -o "$object" &
    pids+=($!)
    if [ ${#pids[@]} -ge 4 ]; then
      wait "${pids[0]}" || return 1
      pids=("${pids[@]:1}")
    fi
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || return 1
  done
  # shellcheck disable=SC2046
  clang++ "${flags[@]}" "${objects[@]}" "${libraries[@]}" $(pkg-config --libs "${modules[@]}") -o "$work/$name"
}

# fuzz_seed NAME FILE...: copies seed files into the target's corpus (named by their hash).
fuzz_seed() {
  local corpus="$fuzz_dir/$1/corpus"
  shift
  local file
  for file in "$@"; do
    [ -f "$file" ] || continue
    cp "$file" "$corpus/$(sha1sum "$file" | cut -c1-40)"
  done
}

# fuzz_run NAME SECONDS [LIBFUZZER OPTION...]: runs the target over its corpus for a bounded
# time. Exits non-zero on a finding; the finding lies in the target's work folder.
fuzz_run() {
  local name="$1" seconds="$2"
  shift 2
  local work="$fuzz_dir/$name"
  cd "$work"
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  "./$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -artifact_prefix="$work/" -print_final_stats=1 "$@" corpus
}
