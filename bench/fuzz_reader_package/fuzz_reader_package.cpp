// libFuzzer target for the reader package decoder (QuillReaderPackageCodec over the streaming
// JSON reader). Besides crashes, hangs and huge allocations it checks that what the decoder
// accepts is written in a form it reads back the same: the encoding of a decoded package
// decodes to an equal package and encodes to the same bytes.
// Built and run by run.sh (clang++, -fsanitize=fuzzer,address,undefined), not by CMake.
#include "bench/FuzzApplication.h"

#include "backup_export/QuillReaderPackageCodec.h"
#include "platform/Error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzApplication("fuzz_reader_package");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView json(reinterpret_cast<const char*>(data), qsizetype(size));
    QuillReaderPackage package;
    try {
        package = QuillReaderPackageCodec::decode(json);
    } catch (const quill::Error&) {
        return 0;
    }
    const QByteArray once = QuillReaderPackageCodec::encode(package);
    try {
        const QuillReaderPackage again = QuillReaderPackageCodec::decode(once);
        if (QuillReaderPackageCodec::encode(again) != once)
            std::abort();
    } catch (const quill::Error&) {
        std::abort(); // what it wrote itself it must read
    }
    return 0;
}
