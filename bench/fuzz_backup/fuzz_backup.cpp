// libFuzzer target for the backup decoder (BackupCodec over the streaming JSON reader), the
// reader of backup files a person picks to restore. Besides crashes, hangs and huge
// allocations it checks that what the decoder accepts is written in a form it reads back the
// same: the encoding of a decoded backup decodes and encodes to the same bytes.
// Built and run by run.sh (clang++, -fsanitize=fuzzer,address,undefined), not by CMake.
#include "bench/FuzzApplication.h"

#include "backup_export/BackupCodec.h"
#include "platform/Error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzApplication("fuzz_backup");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView json(reinterpret_cast<const char*>(data), qsizetype(size));
    BackupExporter::Backup backup;
    try {
        backup = BackupCodec::decode(json);
    } catch (const quill::Error&) {
        return 0;
    }
    const QByteArray once = BackupCodec::encode(backup);
    try {
        if (BackupCodec::encode(BackupCodec::decode(once)) != once)
            std::abort();
    } catch (const quill::Error&) {
        std::abort(); // what it wrote itself it must read
    }
    return 0;
}
