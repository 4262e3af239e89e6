#!/usr/bin/env bash
# Fuzzes the backup decoder (BackupCodec over the streaming JSON reader) for a bounded time.
#   bench/fuzz_backup/run.sh [seconds]      (default 60)
# See ../fuzz_common.sh for what it needs, where it works and the settings.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../fuzz_common.sh"
seconds="${1:-60}"

fuzz_build fuzz_backup bench/fuzz_backup/fuzz_backup.cpp backup_export/BackupCodec.cpp \
  backup_export/StrictJsonDecoder.cpp platform/JsonPullReader.cpp platform/JsonReader.cpp -- backup_export app platform
fuzz_seed fuzz_backup "$fuzz_root"/tests/data/backup/*.json
fuzz_run fuzz_backup "$seconds" -max_len=16384 -dict="$here/json.dict"
