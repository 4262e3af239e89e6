// libFuzzer target for the decoder of stored rich text (outside input from stores, backups and
// reader packages). Besides crashes, hangs and huge allocations it checks that whatever the
// decoder accepts is written back in a form it reads again with the same text.
// Built and run by run.sh (clang++, -fsanitize=fuzzer,address,undefined), not by CMake.

#include "app/PoemRichText.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_decode";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)application;

    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::unique_ptr<QTextDocument> document = PoemRichText::decode(bytes);
    if (!document)
        return 0;
    const std::unique_ptr<QTextDocument> again = PoemRichText::decode(PoemRichText::encode(*document));
    if (!again || again->toRawText() != document->toRawText())
        std::abort();
    return 0;
}
