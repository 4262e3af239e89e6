#!/usr/bin/env bash
# Fuzzes the reading half of the CSV poem import (CSVImporter::readSheet: text, delimiter,
# rows, header, values, dates; no store) for a bounded time.
#   bench/fuzz_csv/run.sh [seconds]      (default 60)
# See ../fuzz_common.sh for what it needs, where it works and the settings.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../fuzz_common.sh"
seconds="${1:-60}"

fuzz_build fuzz_csv bench/fuzz_csv/fuzz_csv.cpp import/CSVImporter.cpp import/CSVParser.cpp \
  import/CSVDateParser.cpp -- import app platform
fuzz_seed fuzz_csv "$fuzz_root"/tests/data/csv/*.csv "$fuzz_root"/tests/data/csv-spectrum/csvs/*.csv
fuzz_run fuzz_csv "$seconds" -max_len=4096 -dict="$here/csv.dict"
