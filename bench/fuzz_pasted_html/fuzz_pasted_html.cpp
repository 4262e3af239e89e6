// libFuzzer target for HTML pasted into a poem (outside input from any program's clipboard):
// the HTML5 parser, the tree written out for Qt's reader and the conversion into the poem's
// text. Besides crashes, hangs and huge allocations it checks that the prepared HTML marks the
// copied piece exactly once and that no mark or noncharacter reaches the poem.
// Built and run by run.sh (clang++, -fsanitize=fuzzer,address,undefined), not by CMake.

#include "editor/PastedHtml.h"
#include "editor/PastedText.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_pasted_html";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)application;

    PastedText::Source source;
    source.html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (source.html.isEmpty())
        return 0;
    const QString prepared = PastedHtml::prepared(source.html);
    if (prepared.count(QChar(PastedHtml::startMark)) != 1 || prepared.count(QChar(PastedHtml::endMark)) != 1)
        std::abort();
    QTextCharFormat typing;
    typing.setFontFamilies({QStringLiteral("DejaVu Serif")});
    typing.setFontPointSize(17);
    const std::unique_ptr<QTextDocument> poem = PastedText::convert(source, typing);
    if (!poem)
        std::abort();
    const QString text = poem->toRawText();
    for (const QChar c : text) {
        if (c.unicode() >= 0xFDD0 && c.unicode() <= 0xFDEF)
            std::abort();
    }
    return 0;
}
