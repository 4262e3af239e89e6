// Extraction speed against outside tools on the same files: our extractor in process,
// each peer as one process per file (its start-up counts, as it would for a caller).
//   bench_extract <folder with *.docx and *.pdf>
#include "import/DocumentTextExtractor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>

#include <cstdio>
#include <functional>

namespace {

// The best of several rounds over all files, in seconds.
double bestOf(int rounds, const QStringList& files, const std::function<void(const QString&)>& handle)
{
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : files)
            handle(file);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (round == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

double ours(const QStringList& files, qsizetype& characters)
{
    characters = 0;
    return bestOf(5, files, [&](const QString& file) {
        const DocumentTextExtractor::ExtractedDocument d = DocumentTextExtractor::extractDocument(file);
        characters += d.text.size();
    });
}

double peer(const QString& program, const QStringList& before, const QStringList& after, const QStringList& files)
{
    return bestOf(2, files, [&](const QString& file) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, before + QStringList{file} + after);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            std::fprintf(stderr, "%s failed on %s\n", qPrintable(program), qPrintable(file));
    });
}

void line(const char* what, double seconds, qsizetype files)
{
    std::printf("  %-22s %8.3f s  %8.2f ms/file\n", what, seconds, seconds * 1000 / files);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_extract <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QStringList pdfs, docxs;
    for (const QString& name : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name))
        pdfs.append(dir.filePath(name));
    for (const QString& name : dir.entryList({"*.docx"}, QDir::Files, QDir::Name))
        docxs.append(dir.filePath(name));
    if (pdfs.isEmpty() || docxs.isEmpty()) {
        std::fprintf(stderr, "no PDF or DOCX files in %s\n", argv[1]);
        return 2;
    }
    for (const char* tool : {"pdftotext", "docx2txt", "pandoc"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is missing\n", tool);
            return 2;
        }
    }

    qsizetype characters = 0;
    const double oursPdf = ours(pdfs, characters);
    std::printf("PDF: %lld files, %lld characters extracted\n", qlonglong(pdfs.size()), qlonglong(characters));
    const double pdftotext = peer("pdftotext", {"-q"}, {"-"}, pdfs);
    line("quillStead", oursPdf, pdfs.size());
    line("pdftotext", pdftotext, pdfs.size());
    std::printf("  ratio quillStead/pdftotext: %.3f (goal <= 1)\n\n", oursPdf / pdftotext);

    const double oursDocx = ours(docxs, characters);
    std::printf("DOCX: %lld files, %lld characters extracted\n", qlonglong(docxs.size()), qlonglong(characters));
    const double docx2txt = peer("docx2txt", {}, {"-"}, docxs);
    const double pandoc = peer("pandoc", {"-t", "plain"}, {}, docxs);
    const double fastest = std::min(docx2txt, pandoc);
    line("quillStead", oursDocx, docxs.size());
    line("docx2txt", docx2txt, docxs.size());
    line("pandoc -t plain", pandoc, docxs.size());
    std::printf("  ratio quillStead/faster peer: %.3f (goal <= 0.5)\n", oursDocx / fastest);
    return 0;
}
