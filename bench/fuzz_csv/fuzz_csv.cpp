// libFuzzer target for the CSV poem import's reading half: bytes to text, delimiter, quoted
// rows, header keys and the values of every row with their dates (CSVImporter::readSheet,
// which needs no store). Besides crashes, hangs and huge allocations it checks what the
// import reports: a sheet either has an error and no records, or as many records as data rows.
// Built and run by run.sh (clang++, -fsanitize=fuzzer,address,undefined), not by CMake.
#include "bench/FuzzApplication.h"

#include "import/CSVImporter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzApplication("fuzz_csv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fixed day and zone: the same input always reads the same.
    static const CSVDateParser::Clock clock{QDate(2024, 5, 17), QTimeZone("Europe/Berlin")};
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CSVImporter::Sheet sheet = CSVImporter::readSheet(bytes, true, clock);
    if (sheet.result.error ? !sheet.records.isEmpty() : sheet.records.size() != sheet.result.rows)
        std::abort();
    return 0;
}
