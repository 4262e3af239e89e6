// Extraction speed against library peers on the same files, each timed inside its own
// process: our extractor here, in process; Python's zipfile + ElementTree for DOCX and
// poppler's GLib interface for PDF inside one Python process (peer.py, which says what the
// peers do and do not do that ours does). Our rounds and the peer's alternate (one pass of
// ours, then one of the peer's), so that both meet the same machine load. Every figure is
// the median of the rounds' times for one whole pass over all files.
//   bench_extract <folder with *.docx and *.pdf> [<peer.py> [docx|pdf]]   (both kinds unless one is named)
#include "BenchSupport.h"
#include "app/AppPreferences.h"
#include "import/DocumentTextExtractor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRounds = 5;

using BenchSupport::median;

// Alternating rounds: one pass of ours, then one of the peer (started once, warmed up like
// ours by a first pass that is not counted).
bool alternate(const QString& script, const char* kind, const QStringList& files, std::vector<double>& our,
               std::vector<double>& their, qsizetype& ourCharacters, qsizetype& peerCharacters)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{script, QString::fromLatin1(kind), QStringLiteral("0")};
    arguments += files;
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process.waitForStarted(-1))
        return false;
    for (int round = 0; round <= kRounds; ++round) {
        ourCharacters = 0;
        QElapsedTimer timer;
        timer.start();
        // One pass is one import run: the editor font setting is read once, as the
        // extraction workers of a run do.
        const QString editorFont = AppPreferences::editorFontName();
        for (const QString& file : files)
            ourCharacters += DocumentTextExtractor::extractDocument(file, editorFont).text.size();
        const double ours = timer.nsecsElapsed() / 1e9;

        process.write("\n");
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(-1))
                return false;
        }
        const double theirs = process.readLine().trimmed().toDouble();
        if (round > 0) {
            our.push_back(ours);
            their.push_back(theirs);
        }
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return false;
    const QByteArray last = process.readAllStandardOutput().trimmed();
    if (last.startsWith("characters "))
        peerCharacters = last.mid(11).toLongLong();
    return true;
}

void compare(const char* kind, const QStringList& files, const QString& script, const char* peerName, double goal)
{
    qsizetype ourCharacters = 0;
    qsizetype peerCharacters = 0;
    std::vector<double> our, their;
    if (!alternate(script, kind, files, our, their, ourCharacters, peerCharacters)) {
        std::fprintf(stderr, "the %s peer failed\n", kind);
        return;
    }
    std::printf("%s: %lld files; characters: ours %lld, peer %lld\n", kind, qlonglong(files.size()), qlonglong(ourCharacters),
                qlonglong(peerCharacters));
    const auto show = [&](const char* who, const std::vector<double>& rounds) {
        std::printf("  %-30s median %7.3f s  %6.3f ms/file   rounds:", who, median(rounds),
                    median(rounds) * 1000 / double(files.size()));
        for (double r : rounds)
            std::printf(" %.3f", r);
        std::printf("\n");
    };
    show("quillStead", our);
    show(peerName, their);
    std::printf("  ratio quillStead/peer (medians): %.3f (goal <= %.1f)\n\n", median(our) / median(their), goal);
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QGuiApplication> app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_extract <folder> [<peer.py> [docx|pdf]]\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString script = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QFileInfo(QString::fromLocal8Bit(__FILE__)).dir().filePath(QStringLiteral("peer.py"));
    QStringList pdfs, docxs;
    for (const QString& name : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name))
        pdfs.append(dir.absoluteFilePath(name));
    for (const QString& name : dir.entryList({"*.docx"}, QDir::Files, QDir::Name))
        docxs.append(dir.absoluteFilePath(name));
    if (pdfs.isEmpty() || docxs.isEmpty()) {
        std::fprintf(stderr, "no PDF or DOCX files in %s\n", argv[1]);
        return 2;
    }
    const QByteArray only = argc > 3 ? QByteArray(argv[3]).toLower() : QByteArray();
    if (only.isEmpty() || only == "docx")
        compare("DOCX", docxs, script, "zipfile + ElementTree", 0.5);
    if (only.isEmpty() || only == "pdf")
        compare("PDF", pdfs, script, "poppler GLib (get_text)", 1.0);
    return 0;
}
