// libFuzzer target for the XML parts of a DOCX document, read directly: no ZIP container, no
// text document built. The input is word/document.xml, then optionally
// word/_rels/document.xml.rels and word/styles.xml, separated by "\xff\xfe\xfd"; the package
// around them holds one small PNG picture as word/media/image1.png. The body's paragraphs go
// to a sink that drops them. Many more inputs a second than the whole-file target (bench/fuzz_docx), so it goes
// deeper into the XML scanner, the styles and the body reader.
// Built and run by run.sh (clang++, -fsanitize=fuzzer,address,undefined), not by CMake.
#include "bench/FuzzApplication.h"
#include "bench/fuzz_docx/StoredZip.h"

#include "import/DocxBodyReader.h"
#include "import/DocxPackage.h"
#include "import/DocxStyles.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>

namespace {

class DroppingSink : public DocxReader::Sink {
public:
    void paragraph(const QTextBlockFormat&, const QTextCharFormat&, const QList<DocxReader::Piece>&) override { }
};

DocxParts::Package* package()
{
    static DocxParts::Package* package = [] {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return new DocxParts::Package(FuzzDocx::storedZip({{"word/media/image1.png", png}}));
    }();
    return package;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzApplication<QGuiApplication>("fuzz_docx_parts");
    package();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = FuzzDocx::splitParts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), 3);
    try {
        QHash<QString, DocxParts::Relationship> rels;
        if (parts.size() > 1)
            rels = DocxParts::readRelationships(parts[1]);
        DocxParts::StyleSheet styles;
        if (parts.size() > 2)
            styles.read(parts[2]);
        DroppingSink sink;
        DocxParts::readBody(*package(), styles, std::move(rels), QStringLiteral("word"), parts.value(0), sink);
    } catch (const DocxReader::Error&) {
    }
    return 0;
}
