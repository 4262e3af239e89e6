// libFuzzer target for the DOCX reader. Built and run by run.sh (clang, not part of the
// CMake build).
//
// The first byte chooses what the rest is:
//   even: the bytes of a whole file (ZIP container and all);
//   odd:  parts of a package, separated by "\xff\xfe\xfd": word/document.xml,
//         word/styles.xml, word/_rels/document.xml.rels, word/media/image1.png. They are
//         packed here into a valid (stored) ZIP, so that mutations reach the XML readers
//         instead of stopping at the container's checksums.
#include "import/DocxReader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QTextDocument>

#include <zlib.h>

#include <cstdint>

namespace {

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    QByteArray out, directory;
    for (const auto& [name, data] : entries) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint16(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

const QByteArray packageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_docx";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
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
        qsizetype from = 0;
        for (int i = 0; i < 4 && from <= rest.size(); ++i) {
            qsizetype to = i == 3 ? -1 : rest.indexOf("\xff\xfe\xfd", from);
            if (to < 0)
                to = rest.size();
            entries.append({names[i], rest.mid(from, to - from)});
            from = to + 3;
        }
        file = storedZip(entries);
    }
    try {
        const std::unique_ptr<QTextDocument> document = DocxReader::readData(file);
        (void)document->toPlainText();
    } catch (const DocxReader::Error&) {
    }
    return 0;
}
