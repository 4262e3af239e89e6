// Writes one 100-line poem with two pictures as DOCX and as PDF many times, and lets
// LibreOffice convert the same poem (as RTF) to DOCX and to PDF, many files per call.
// Prints the time per file of each and the ratios. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/export/bench_export [copies]

#include "BenchSupport.h"

#include "backup_export/DOCXExporter.h"
#include "backup_export/PDFExporter.h"
#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the work once and returns the elapsed steady-clock time in seconds, so the result does not
// move if the wall clock is adjusted.
double secondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A picture with some detail, so that it does not compress to nothing.
QImage samplePicture(QSize size, QColor from, QColor to)
{
    // The gradient plus 40 outlined ellipses keeps neighbouring pixels different. Centres wrap
    // with modulo: at 900x600, i = 30 gives (1110 % 900, 1590 % 600) = (210, 390). Radii grow from
    // 10x6 to 49x25.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 3));
    for (int i = 0; i < 40; ++i)
        painter.drawEllipse(QPoint((i * 37) % size.width(), (i * 53) % size.height()), 10 + i, 6 + i / 2);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

struct Line {
    QString text;
    bool bold = false;
    bool italic = false;
    bool red = false;
};

// Line i (1 to 100) takes words[i % 6] plus its number: i = 1 gives "der Wind erzählt vom Sommer,
// Vers 1", bold. Bold falls on i % 10 == 1 (10 lines), italic on i % 7 == 3 (14 lines), red on i %
// 13 == 5 (8 lines).
QList<Line> poemLines()
{
    static const QStringList words{QStringLiteral("Die Blätter fallen leise"), QStringLiteral("der Wind erzählt vom Sommer"),
                                   QStringLiteral("und über stille Felder"),   QStringLiteral("zieht Nebel grau und schwer"),
                                   QStringLiteral("ein Vogel ruft im Dunkel"), QStringLiteral("die Sterne glühen fern")};
    QList<Line> lines;
    for (int i = 1; i <= 100; ++i)
        lines.append({QStringLiteral("%1, Vers %2").arg(words[i % words.size()]).arg(i), i % 10 == 1, i % 7 == 3, i % 13 == 5});
    return lines;
}

std::shared_ptr<QTextDocument> richPoem(const QList<Line>& lines, const QByteArray& first, const QByteArray& second)
{
    auto document = std::make_shared<QTextDocument>();
    QTextCursor cursor(document.get());
    const auto picture = [&](const QByteArray& bytes, const QString& name, const QString& type) {
        QTextBlockFormat centred;
        RichTextFormat::setAlignment(centred, RichTextFormat::Alignment::center);
        cursor.insertBlock(centred);
        RichTextFormat::insertPicture(cursor, {bytes, name, type, QSizeF(300, 200)});
        cursor.insertBlock(QTextBlockFormat());
    };
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0 && i != 33 && i != 66)
            cursor.insertBlock(QTextBlockFormat());
        QTextCharFormat format;
        RichTextFormat::setFontFamily(format, QStringLiteral("Roboto"));
        format.setFontPointSize(17);
        format.setFontWeight(lines[i].bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(lines[i].italic);
        if (lines[i].red)
            format.setForeground(QColor(200, 30, 30));
        cursor.insertText(lines[i].text, format);
        if (i == 32)
            picture(first, QStringLiteral("Bild 1.png"), QStringLiteral("public.png"));
        if (i == 65) {
            // A JPEG is recognised by its leading FF D8 marker. Anything else is named and typed
            // as PNG.
            const bool jpeg = second.startsWith("\xFF\xD8");
            picture(second, jpeg ? QStringLiteral("Bild 2.jpg") : QStringLiteral("Bild 2.png"),
                    jpeg ? QStringLiteral("public.jpeg") : QStringLiteral("public.png"));
        }
    }
    return document;
}

QByteArray rtfText(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += '\\' + QByteArray(1, char(c.unicode()));
        else if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode()) + '?';
    }
    return out;
}

// The picture bytes go in as hex. picw/pich give the pixel size. The goal of 6000x4000 twips is
// 300x200 points, the same size richPoem gives the picture.
QByteArray rtfPicture(const QByteArray& bytes, const char* kind, QSize pixels)
{
    return QByteArray("{\\pict\\") + kind + "\\picw" + QByteArray::number(pixels.width()) + "\\pich"
        + QByteArray::number(pixels.height()) + "\\picwgoal6000\\pichgoal4000\n" + bytes.toHex() + "}";
}

// The same poem as plain RTF of our own: Roboto 17 points, bold, italic, red lines, the two
// pictures in centred paragraphs.
QByteArray rtfPoem(const QString& title, const QList<Line>& lines, const QByteArray& first, const QByteArray& second,
                   QSize pixels)
{
    // The paper size is A4 in twips. Colour table entry 0 is the automatic colour, 1 is the red
    // used for red lines, and 2 colours the title. \fs counts half-points, so fs44 is a 22-point
    // title and fs34 gives the 17-point lines of the rich document.
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Roboto;}}{\\colortbl;\\red200\\green30\\blue30;\\red179\\green144\\blue67;}\n"
        "\\paperw11906\\paperh16838\\margl1280\\margr1280\\margt1800\\margb1280\n";
    rtf += "\\pard\\sa360\\f0\\fs44\\b\\cf2 " + rtfText(title) + "\\b0\\cf0\\par\n";
    for (int i = 0; i < lines.size(); ++i) {
        rtf += "\\pard\\f0\\fs34 ";
        if (lines[i].bold)
            rtf += "\\b ";
        if (lines[i].italic)
            rtf += "\\i ";
        if (lines[i].red)
            rtf += "\\cf1 ";
        rtf += rtfText(lines[i].text) + "\\b0\\i0\\cf0\\par\n";
        if (i == 32)
            rtf += "\\pard\\qc " + rtfPicture(first, "pngblip", pixels) + "\\par\n";
        // The second picture is always declared as pngblip, which matches because main passes two
        // PNG pictures.
        if (i == 65)
            rtf += "\\pard\\qc " + rtfPicture(second, "pngblip", pixels) + "\\par\n";
    }
    return rtf + "}\n";
}

struct Conversion {
    double one = 0;  // seconds for a call converting one file
    double many = 0; // seconds for a call converting all copies
    int converted = 0;
};

// The output directory is emptied and recreated first, so the file count afterwards reflects only
// this call. Every call uses the same separate profile through -env:UserInstallation, which keeps
// the user's own profile out of it. waitForFinished(-1) waits without a time limit.
double runOffice(const QString& profile, const QString& target, const QString& outDir, const QStringList& files, int& converted)
{
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                          QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"),
                          target,
                          QStringLiteral("--outdir"),
                          outDir};
    arguments += files;
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    QProcess process;
    const double seconds = secondsOf([&] {
        process.start(QStringLiteral("soffice"), arguments);
        process.waitForFinished(-1);
    });
    converted = int(QDir(outDir).entryList(QDir::Files).size());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QGuiApplication> app(argc, argv);
    // The per-file figure below divides by copies - 1, so a run needs at least two copies.
    const int copies = BenchSupport::argument(argc, argv, 1, 200, 2);
    const QTemporaryDir& dir = app.home();
    // Pictures added in the editor are stored as PNG, so the poem carries two PNG pictures.
    const QSize pixels(900, 600);
    const QByteArray first = encoded(samplePicture(pixels, QColor(40, 90, 160), QColor(220, 180, 90)), "PNG");
    const QByteArray second = encoded(samplePicture(pixels, QColor(30, 120, 60), QColor(240, 240, 200)), "PNG");
    const QList<Line> lines = poemLines();

    PDFExporter::Document document;
    document.title = QStringLiteral("Herbstballade");
    document.metadata = {{QStringLiteral("Datum"), QStringLiteral("17.05.2024")},
                         {QStringLiteral("Kategorie"), QStringLiteral("Natur")},
                         {QStringLiteral("Veröffentlicht"), QStringLiteral("Nein")},
                         {QStringLiteral("Podcast"), QStringLiteral("Nein")}};
    document.richBody = richPoem(lines, first, second);
    // The plain text is built alongside the rich body, with a newline after each line.
    for (const Line& line : lines)
        document.text += line.text + u'\n';

    std::printf("Poem: %lld lines, two PNG pictures of %dx%d pixels (%lld and %lld KB), %d copies\n", qint64(lines.size()),
                pixels.width(), pixels.height(), qint64(first.size() / 1024), qint64(second.size() / 1024), copies);

    QDir().mkpath(dir.filePath(QStringLiteral("ours")));
    // Writes count files under ours/ as poem-0, poem-1 and so on with the given suffix, and times
    // the whole loop. Later calls overwrite the same names.
    const auto writeAll = [&](const PDFExporter::Document& d, int count, const char* suffix, auto writer) {
        return secondsOf([&] {
            for (int i = 0; i < count; ++i)
                writer(d, dir.filePath(QStringLiteral("ours/poem-%1.%2").arg(i).arg(QLatin1String(suffix))));
        });
    };
    // DOCX runs before PDF, each over all copies. Their totals feed the ratios at the end.
    const double docx = writeAll(document, copies, "docx", &DOCXExporter::write);
    const double pdf = writeAll(document, copies, "pdf", &PDFExporter::write);
    std::printf("quillStead DOCX: %8.2f ms per file (%d files in %.2f s)\n", docx * 1000 / copies, copies, docx);
    std::printf("quillStead PDF:  %8.2f ms per file (%d files in %.2f s)\n", pdf * 1000 / copies, copies, pdf);

    // For information: a JPEG picture has to become PNG for the DOCX package.
    PDFExporter::Document withJpeg = document;
    withJpeg.richBody =
        richPoem(lines, first, encoded(samplePicture(pixels, QColor(30, 120, 60), QColor(240, 240, 200)), "JPEG"));
    // The JPEG variant runs a tenth of the copies, but never fewer than two: 200 copies give 20.
    const int fewer = std::max(2, copies / 10);
    std::printf("  (second picture as JPEG: DOCX %.2f ms, PDF %.2f ms per file)\n",
                writeAll(withJpeg, fewer, "docx", &DOCXExporter::write) * 1000 / fewer,
                writeAll(withJpeg, fewer, "pdf", &PDFExporter::write) * 1000 / fewer);

    // Without soffice on the path, only the exporter figures are printed and the program exits
    // successfully.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        std::printf("LibreOffice (soffice) not installed: no comparison.\n");
        return 0;
    }
    const QByteArray rtf = rtfPoem(document.title, lines, first, second, pixels);
    QStringList rtfFiles;
    QDir().mkpath(dir.filePath(QStringLiteral("rtf")));
    for (int i = 0; i < copies; ++i) {
        QFile file(dir.filePath(QStringLiteral("rtf/poem-%1.rtf").arg(i)));
        file.open(QIODevice::WriteOnly);
        file.write(rtf);
        rtfFiles.append(file.fileName());
    }
    const QString profile = dir.filePath(QStringLiteral("office-profile"));
    int converted = 0;
    // This first call pays for creating the new profile. It is printed on its own and kept out of
    // the per-file figures.
    const double firstStart =
        runOffice(profile, QStringLiteral("docx"), dir.filePath(QStringLiteral("warm")), {rtfFiles.first()}, converted);
    std::printf("LibreOffice first start with a new profile, one file: %.2f s\n", firstStart);

    const auto measure = [&](const QString& target, const char* label, double ours) {
        Conversion c;
        c.one = runOffice(profile, target, dir.filePath(QStringLiteral("one-") + target), {rtfFiles.first()}, c.converted);
        c.many = runOffice(profile, target, dir.filePath(QStringLiteral("many-") + target), rtfFiles, c.converted);
        // Both calls include start-up, so their difference leaves the cost of the extra copies - 1
        // files. For example, one = 3.00 s, many = 12.95 s and 200 copies give a per-file time of
        // 0.05 s and a start-up of 2.95 s. c.converted ends up holding the count from the
        // many-file call.
        const double perFile = (c.many - c.one) / (copies - 1);
        const double startUp = c.one - perFile;
        std::printf("LibreOffice RTF -> %s: start-up %.2f s, %8.2f ms per file (%d of %d files in %.2f s)\n", label, startUp,
                    perFile * 1000, c.converted, copies, c.many);
        // ours / copies is the exporter's seconds per file. For example, 0.004 s against
        // LibreOffice's 0.05 s prints 0.080x.
        std::printf("  ratio quillStead / LibreOffice per file: %.3fx (goal: at most 0.1x)\n", (ours / copies) / perFile);
    };
    measure(QStringLiteral("docx"), "DOCX", docx);
    measure(QStringLiteral("pdf"), "PDF ", pdf);
    return 0;
}
