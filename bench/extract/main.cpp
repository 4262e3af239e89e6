// Extraction speed against library peers on the same files, each timed inside its own
// process: our extractor here, in process; Python's zipfile + ElementTree for DOCX and
// poppler's GLib interface for PDF inside one Python process (peer.py, which says what the
// peers do and do not do that ours does). Every figure is the median of the rounds'
// times for one whole pass over all files.
//   bench_extract <folder with *.docx and *.pdf> [<peer.py> [docx|pdf]]   (both kinds unless one is named)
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> ours(const QStringList& files, qsizetype& characters)
{
    std::vector<double> rounds;
    // One pass before timing: fonts, code pages and poppler's own tables are loaded once
    // per process, as the peers' modules are before their timing starts.
    for (int round = 0; round <= kRounds; ++round) {
        characters = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : files)
            characters += DocumentTextExtractor::extractDocument(file).text.size();
        if (round > 0)
            rounds.push_back(timer.nsecsElapsed() / 1e9);
    }
    return rounds;
}

std::vector<double> peer(const QString& script, const char* kind, const QStringList& files, qsizetype& characters)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{script, QString::fromLatin1(kind), QString::number(kRounds + 1)};
    arguments += files;
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    std::vector<double> rounds;
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "the %s peer failed\n", kind);
        return rounds;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first round warms up
        if (lines[i].startsWith("characters "))
            characters = lines[i].mid(11).toLongLong();
        else
            rounds.push_back(lines[i].toDouble());
    }
    return rounds;
}

void compare(const char* kind, const QStringList& files, const QString& script, const char* peerName, double goal)
{
    qsizetype ourCharacters = 0;
    qsizetype peerCharacters = 0;
    const std::vector<double> our = ours(files, ourCharacters);
    const std::vector<double> their = peer(script, kind, files, peerCharacters);
    if (their.empty())
        return;
    std::printf("%s: %lld files; characters: ours %lld, peer %lld\n", kind, qlonglong(files.size()),
                qlonglong(ourCharacters), qlonglong(peerCharacters));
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
