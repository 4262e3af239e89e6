// libFuzzer target for the DOCX reader. Built and run by run.sh (clang, not part of the
// CMake build).
//
// The first byte chooses what the rest is:
//   even: the bytes of a whole file (ZIP container and all);
//   odd:  parts of a package, separated by "\xff\xfe\xfd": word/document.xml,
//         word/styles.xml, word/_rels/document.xml.rels, word/media/image1.png. They are
//         packed here into a valid (stored) ZIP, so that mutations reach the XML readers
//         instead of stopping at the container's checksums.
#include "bench/FuzzApplication.h"
#include "bench/fuzz_docx/StoredZip.h"

#include "import/DocxReader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QTextDocument>

#include <cstdint>

namespace {

const QByteArray packageRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                               "Target=\"word/document.xml\"/></Relationships>";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzApplication<QGuiApplication>("fuzz_docx");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray file;
    if (data[0] % 2 == 0) {
        file = rest;
    } else {
        static const char* names[] = {"word/document.xml", "word/styles.xml", "word/_rels/document.xml.rels",
                                      "word/media/image1.png"};
        QList<QPair<QByteArray, QByteArray>> entries{{"_rels/.rels", packageRels}};
        const QList<QByteArray> parts = FuzzDocx::splitParts(rest, 4);
        for (qsizetype i = 0; i < parts.size(); ++i)
            entries.append({names[i], parts[i]});
        file = FuzzDocx::storedZip(entries);
    }
    try {
        const std::unique_ptr<QTextDocument> document = DocxReader::readData(file);
        (void)document->toPlainText();
    } catch (const DocxReader::Error&) {
    }
    return 0;
}
