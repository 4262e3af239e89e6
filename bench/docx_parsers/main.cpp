// The DOCX reader's own XML scanner against QXmlStreamReader on the same files in one
// process, both walking word/document.xml and word/styles.xml element by element, resolving
// each element's namespace, looking up its w:val attribute and reading the text of every w:t;
// beside them the ZIP container (the reader's package, libzip, from the file's bytes in
// memory: the four parts the reader reads) and the whole extraction of the same files
// (DocumentTextExtractor, file reading and all). Every figure is the median of five passes
// over all files. The last line says what the whole extraction would take with
// QXmlStreamReader: its time plus the difference of the two XML walks.
//   bench_docx_parsers <folder with *.docx>   (bench/extract/run.sh writes 200 of them)
#include "BenchSupport.h"
#include "app/AppPreferences.h"
#include "import/DocumentTextExtractor.h"
#include "import/DocxPackage.h"
#include "import/DocxScanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 5;
const QStringList kEntries{QStringLiteral("_rels/.rels"), QStringLiteral("word/document.xml"),
                           QStringLiteral("word/_rels/document.xml.rels"), QStringLiteral("word/styles.xml")};
const QString kWord = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

using BenchSupport::median;

qint64 package(const QByteArray& file)
{
    DocxParts::Package package(file);
    qint64 bytes = 0;
    for (const QString& name : kEntries)
        bytes += package.read(name).value_or(QByteArray()).size();
    return bytes;
}

qint64 ownXml(const QByteArray& part)
{
    DocxParts::XmlScanner xml(part);
    xml.enterRoot();
    qint64 seen = 0;
    int depth = 1;
    while (depth > 0) {
        if (xml.readNext() != DocxParts::XmlScanner::StartElement) {
            --depth;
            continue;
        }
        seen += xml.name().size() + xml.attribute(DocxParts::Ns::word, "val").size();
        if (xml.ns() == DocxParts::Ns::word && xml.name() == "t")
            seen += xml.readElementText().size();
        else
            ++depth;
    }
    return seen;
}

qint64 qtXml(const QByteArray& part)
{
    QXmlStreamReader xml(part);
    qint64 seen = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const bool word = xml.namespaceUri() == kWord;
        seen += xml.name().size() + xml.attributes().value(kWord, QStringLiteral("val")).size();
        if (word && xml.name() == u"t")
            seen += xml.readElementText().size();
    }
    return seen;
}

// One pass over all inputs; the seconds it took, and a sum of what it read into `check`.
double pass(const std::function<qint64(qsizetype)>& one, qsizetype count, qint64& check)
{
    QElapsedTimer timer;
    timer.start();
    check = 0;
    for (qsizetype i = 0; i < count; ++i)
        check += one(i);
    return timer.nsecsElapsed() / 1e9;
}

struct Figure {
    const char* name;
    std::function<qint64(qsizetype)> one;
    std::vector<double> times;
    qint64 check = 0;
};

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QGuiApplication> app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_docx_parsers <folder with *.docx>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QStringList paths;
    QList<QByteArray> files, parts;
    for (const QString& name : dir.entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        paths.append(file.fileName());
        files.append(file.readAll());
        DocxParts::Package package(files.last());
        for (const char* part : {"word/document.xml", "word/styles.xml"}) {
            if (const std::optional<QByteArray> bytes = package.read(QString::fromLatin1(part)))
                parts.append(*bytes);
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no DOCX files in %s\n", argv[1]);
        return 2;
    }
    const QString editorFont = AppPreferences::editorFontName();
    std::vector<Figure> figures{
        {"ZIP: package (libzip)", [&](qsizetype i) { return package(files[i]); }, {}},
        {"XML: own scanner", [&](qsizetype i) { return ownXml(parts[i]); }, {}},
        {"XML: QXmlStreamReader", [&](qsizetype i) { return qtXml(parts[i]); }, {}},
        {"whole extraction",
         [&](qsizetype i) { return qint64(DocumentTextExtractor::extractDocument(paths[i], editorFont).text.size()); },
         {}},
    };
    const qsizetype counts[] = {files.size(), parts.size(), parts.size(), paths.size()};
    for (int round = 0; round <= kRounds; ++round) { // round 0 warms up
        for (size_t f = 0; f < figures.size(); ++f) {
            const double seconds = pass(figures[f].one, counts[f], figures[f].check);
            if (round > 0)
                figures[f].times.push_back(seconds);
        }
    }
    std::printf("%lld DOCX files, %lld XML parts; medians of %d passes\n", qlonglong(files.size()), qlonglong(parts.size()),
                kRounds);
    for (const Figure& f : figures)
        std::printf("  %-24s %9.2f ms   (read %lld)\n", f.name, median(f.times) * 1e3, qlonglong(f.check));
    const double xmlGain = median(figures[2].times) - median(figures[1].times);
    const double whole = median(figures[3].times);
    std::printf("XML: QXmlStreamReader / own %.2fx\n", median(figures[2].times) / median(figures[1].times));
    std::printf("whole extraction with QXmlStreamReader instead (own + the difference): %.2f ms, %.2fx of now\n",
                (whole + xmlGain) * 1e3, (whole + xmlGain) / whole);
    return 0;
}
