// Stored rich text against Qt's own HTML round trip on the same poem.
//
// A 200-line poem with mixed formatting and three pictures is encoded to flat RTFD and decoded
// again 1,000 times; the same document (pictures as data: URLs) goes through toHtml() and
// setHtml() as often. Then packages with many small attachments, each named once in the text,
// are decoded: the time per attachment should stay flat as their number grows.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./bench_richtext [rounds]

#include "BenchSupport.h"

#include "app/PoemRichText.h"
#include "platform/FlatRtfd.h"
#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextImageFormat>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// A 480×320 gradient with 200 ellipses, encoded as PNG. The seed shifts hues and positions so the
// three pictures differ: seed 1 runs from hue 90 to hue 210. The modulo keeps every centre inside
// the image.
QByteArray pictureBytes(int seed)
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 320);
    gradient.setColorAt(0, QColor::fromHsv(seed * 90 % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 90 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 200; ++i) {
        painter.setPen(QColor::fromHsv((i * 37 + seed * 11) % 360, 180, 200));
        painter.drawEllipse(QPoint((i * 53 + seed * 7) % 480, (i * 29 + seed * 13) % 320), i % 23 + 3, i % 17 + 3);
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

// The poem: stanzas of four lines between empty lines, every line with several runs.
void buildPoem(QTextDocument& document, const std::function<void(QTextCursor&, const QByteArray&)>& insertPicture)
{
    // The pictures are drawn and encoded again on each call, so the two documents each pay for
    // this once, outside any timing.
    const QByteArray pictures[] = {pictureBytes(1), pictureBytes(2), pictureBytes(3)};
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    RichTextFormat::setFontFamily(plain, QStringLiteral("Georgia"));
    plain.setFontPointSize(17);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    italic.setForeground(QColor(120, 40, 40));
    QTextCharFormat marked = plain;
    marked.setBackground(QColor(255, 240, 160));
    marked.setFontUnderline(true);
    for (int line = 0; line < 200; ++line) {
        QTextBlockFormat block;
        RichTextFormat::setAlignment(block,
                                     line % 20 < 4 ? RichTextFormat::Alignment::center : RichTextFormat::Alignment::natural);
        RichTextFormat::setLineHeightMultiple(block, 1.2);
        block.setBottomMargin(line % 5 == 4 ? 12 : 0);
        if (line > 0)
            cursor.insertBlock(block, plain);
        else
            cursor.setBlockFormat(block);
        if (line % 5 == 4)
            continue; // the empty line between stanzas
        cursor.insertText(QStringLiteral("Zeile %1: Über die ").arg(line + 1), plain);
        cursor.insertText(QStringLiteral("Wälder"), bold);
        cursor.insertText(QStringLiteral(" zieht der "), plain);
        cursor.insertText(QStringLiteral("Abendwind „leise“"), italic);
        cursor.insertText(QStringLiteral(" und "), plain);
        cursor.insertText(QStringLiteral("träumt"), marked);
        cursor.insertText(QStringLiteral(" – ein Vers ✨"), plain);
        if (line == 50 || line == 120 || line == 180) {
            cursor.insertText(QStringLiteral(" "), plain);
            insertPicture(cursor, pictures[line == 50 ? 0 : line == 120 ? 1 : 2]);
        }
    }
}

// Returns the total wall time of all rounds in seconds on the steady clock; callers divide by
// rounds for the per-round figure.
double seconds(const std::function<void()>& work, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QGuiApplication> app(argc, argv);
    const int rounds = BenchSupport::argument(argc, argv, 1, 1000);

    QTextDocument stored;
    // The stored poem takes pictures as attachments with a name, type and size. The HTML copy
    // below embeds each PNG as a base64 data: URL, so both documents carry the same image bytes.
    buildPoem(stored, [](QTextCursor& cursor, const QByteArray& png) {
        RichTextFormat::insertPicture(cursor, {png, QStringLiteral("Bild.png"), QStringLiteral("public.png"), QSizeF(240, 160)});
    });
    QTextDocument html;
    buildPoem(html, [](QTextCursor& cursor, const QByteArray& png) {
        QTextImageFormat format;
        format.setName(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        format.setWidth(240);
        format.setHeight(160);
        cursor.insertImage(format);
    });

    // Encoded once before timing, to report the size and check the round trip.
    QByteArray bytes = PoemRichText::encode(stored);
    const QString htmlText = html.toHtml();
    std::printf("poem: %d characters, flat RTFD %lld bytes, HTML %lld characters\n", stored.characterCount(),
                static_cast<long long>(bytes.size()), static_cast<long long>(htmlText.size()));
    // Only plain text is compared, so lost formatting would pass. A mismatch exits with 1 before
    // any timing.
    if (PoemRichText::decode(bytes)->toPlainText() != stored.toPlainText()) {
        std::printf("round trip lost text\n");
        return 1;
    }

    // Warm up both paths once.
    PoemRichText::decode(PoemRichText::encode(stored));
    QTextDocument().setHtml(html.toHtml());

    // Each round writes `bytes` again, so the decode loop reads what the last encode produced.
    const double encode = seconds([&] { bytes = PoemRichText::encode(stored); }, rounds);
    const double decode = seconds([&] { PoemRichText::decode(bytes); }, rounds);
    QString exported;
    // `exported` from the last toHtml round feeds every setHtml round. Each setHtml round builds a
    // fresh document, and that construction is timed too.
    const double toHtml = seconds([&] { exported = html.toHtml(); }, rounds);
    const double setHtml = seconds(
        [&] {
            QTextDocument document;
            document.setHtml(exported);
        },
        rounds);

    // The ratio divides our round trip by Qt's: 1.5 s against 2.0 s gives 0.75x, within the goal.
    const double ours = encode + decode;
    const double qt = toHtml + setHtml;
    std::printf("%d rounds\n", rounds);
    std::printf("flat RTFD  encode %8.3f ms  decode %8.3f ms  round trip %8.3f ms\n", encode * 1000 / rounds,
                decode * 1000 / rounds, ours * 1000 / rounds);
    std::printf("Qt HTML    toHtml %8.3f ms  setHtml %7.3f ms  round trip %8.3f ms\n", toHtml * 1000 / rounds,
                setHtml * 1000 / rounds, qt * 1000 / rounds);
    std::printf("ratio (flat RTFD / Qt HTML): %.2fx (goal: at most 1x)\n", ours / qt);

    // Packages of 5,000, 20,000 and 80,000 one-byte attachments, each named by exactly one graphic
    // group. Linear decoding keeps the microseconds per attachment flat: 80 ms over 20,000 is 4
    // µs. A rising figure means the cost grows faster than the count.
    for (const int count : {5000, 20000, 80000}) {
        FlatRtfd package;
        package.rtf = "{\\rtf1 ";
        for (int i = 0; i < count; ++i) {
            // The index keeps each attachment name unique, so every group in the text matches
            // exactly one file.
            const QByteArray name = "Bild " + QByteArray::number(i) + ".png";
            package.attachments.append(FlatRtfd::File{QString::fromLatin1(name), QByteArray("x")});
            package.rtf += "{{\\NeXTGraphic " + name + " \\width20 \\height20}\xac}";
        }
        package.rtf += '}';
        const QByteArray many = package.toByteArray();
        // One timed decode per size, with no warm-up round.
        const double time = seconds([&] { PoemRichText::decode(many); }, 1);
        std::printf("%6d attachments (%lld bytes): decode %8.1f ms, %6.2f us per attachment\n", count,
                    static_cast<long long>(many.size()), time * 1000, time * 1e6 / count);
    }
    return 0;
}
