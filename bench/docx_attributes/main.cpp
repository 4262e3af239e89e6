// Reads DOCX packages whose one paragraph carries n attributes (distinct names, or distinct
// namespace prefixes each bound on the element itself) for doubling n, and prints the median
// of five reads. A scanner that is linear in the attributes shows a flat time per attribute.
#include "BenchSupport.h"
#include "import/DocxReader.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <zlib.h>

namespace {

// Writes the low 16 bits of v as two bytes, least significant first, the byte order ZIP headers
// use.
void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void put32(QByteArray& out, quint32 v)
{
    // Two little-endian halves make a little-endian 32-bit value, low half first.
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A ZIP package with one stored entry.
QByteArray storedPackage(const QByteArray& name, const QByteArray& data)
{
    // The CRC-32 of the uncompressed data; since the entry is stored, the compressed and
    // uncompressed sizes below are both data.size().
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    QByteArray out, directory;
    // Builds the local header (central false) or the central directory header (central true); the
    // two share every field except the version made by field in front and the five trailing
    // central-only fields.
    const auto header = [&](QByteArray& to, bool central) {
        to.append(central ? "PK\x01\x02" : "PK\x03\x04", 4);
        if (central)
            put16(to, 20);
        put16(to, 20);
        // Method 0 marks the entry as stored, so the reader inflates nothing and the timing is the
        // XML scan.
        put16(to, 0);
        put16(to, 0);
        put32(to, 0);
        put32(to, crc);
        put32(to, quint32(data.size()));
        put32(to, quint32(data.size()));
        put16(to, quint32(name.size()));
        put16(to, 0);
        if (central) {
            put16(to, 0);
            put16(to, 0);
            put16(to, 0);
            put32(to, 0);
            // The local header's offset is 0, since it is the first thing written into out.
            put32(to, 0);
        }
        to += name;
    };
    header(out, false);
    out += data;
    header(directory, true);
    // The directory's offset is taken before it is appended, which is where the end record says it
    // starts.
    const quint32 offset = quint32(out.size());
    out += directory;
    out.append("PK\x05\x06", 4);
    put32(out, 0);
    // One entry on this disk and one in total.
    put16(out, 1);
    put16(out, 1);
    put32(out, quint32(directory.size()));
    put32(out, offset);
    put16(out, 0);
    return out;
}

QByteArray documentWith(int count, bool prefixes)
{
    QByteArray attributes;
    // An estimate of bytes per attribute, so that appending rarely reallocates.
    attributes.reserve(qsizetype(count) * 24);
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (prefixes)
            attributes += " xmlns:p" + n + "=\"urn:" + n + "\" p" + n + ":a=\"1\"";
        else
            attributes += " a" + n + "=\"1\"";
    }
    return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p" + attributes
        + "><w:r><w:t>Mond</w:t></w:r></w:p></w:body></w:document>";
}

double medianMilliseconds(const QByteArray& package)
{
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QTextDocument> document = DocxReader::readData(package);
        // Only the read is timed; the text check below it is not.
        rounds.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (document->toPlainText() != QStringLiteral("Mond"))
            std::fprintf(stderr, "unexpected text\n");
    }
    return BenchSupport::median(rounds);
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QGuiApplication> app(argc, argv);
    for (const bool prefixes : {false, true}) {
        std::printf("%s\n", prefixes ? "attributes with a prefix each, bound on the element" : "distinct attribute names");
        // Doubles from 37,500 to 300,000: four sizes per mode.
        for (int count = 37500; count <= 300000; count *= 2) {
            const double ms = medianMilliseconds(storedPackage("word/document.xml", documentWith(count, prefixes)));
            // The time per attribute in microseconds, e.g. 30 ms at 37,500 attributes gives 0.800
            // us.
            std::printf("  %7d attributes: median %9.2f ms  %7.3f us/attribute\n", count, ms, ms * 1000 / count);
        }
    }
    return 0;
}
