// The path of every keystroke in the poem editor: a key press in the editor of the detail pane
// until the plain text and the flat RTFD bytes are stored in the archive (SQLite, saved).
//
// For a poem of 300 lines with 5 pictures and one of 5,000 lines with 50 pictures it times,
// 500 keystrokes each (3 runs, medians):
//   encode   PoemRichText::encode of the whole text alone;
//   plain    the same key press in a plain QTextEdit on the same text (no write-back);
//   editor   the key press in the pane's editor, until the save returned;
//   write-back = editor on an in-memory store - plain (encoding, the plain text, storing both
//            values, saving, the pane's refresh);
//   on disk  the same with the archive file (WAL, synchronous FULL): the store's commit on top;
//   open     showing the poem in the pane (decode, layout, spelling marks).
// "key to stored bytes on disk" is what a person waits for: from the key event into the
// editor until the save of the poem's plain text and flat RTFD (with every picture) through
// the pane's own save path and PoemStore returned. The machine's load is printed before and
// after, since the commit's sync to disk follows what else the disk is doing.
// Run: ./bench_editor [keystrokes [300|5000]]   (offscreen unless a platform is chosen)

#include "../BenchSupport.h"

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray pictureBytes(int seed)
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(seed * 37 % 360, 160, 220));
    for (int i = 0; i < 120; ++i) {
        painter.setPen(QColor::fromHsv((i * 37 + seed * 11) % 360, 180, 200));
        painter.drawEllipse(QPoint((i * 53 + seed * 7) % 480, (i * 29 + seed * 13) % 320), i % 23 + 3, i % 17 + 3);
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

std::unique_ptr<QTextDocument> makePoem(int lines, int pictures)
{
    auto document = std::make_unique<RichTextDocument>();
    QTextCursor cursor(document.get());
    QTextCharFormat plain;
    plain.setFontPointSize(17);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    const int every = pictures > 0 ? lines / pictures : lines + 1;
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Zeile %1 des Gedichts, ").arg(i + 1), plain);
        cursor.insertText(QStringLiteral("über Wälder"), i % 3 == 0 ? bold : plain);
        cursor.insertText(QStringLiteral(" und Städte im Abendlicht"), plain);
        if (pictures > 0 && i % every == every / 2 && i / every < pictures) {
            cursor.insertBlock();
            RichTextFormat::insertPicture(cursor, {pictureBytes(i), QStringLiteral("Bild %1.png").arg(i),
                                                   QStringLiteral("public.png"), QSizeF(280, 187)});
        }
    }
    return document;
}

using BenchSupport::median;

// Median time of one key press, in milliseconds.
double timeKeys(QWidget* target, int keystrokes)
{
    std::vector<double> samples;
    samples.reserve(keystrokes);
    for (int i = 0; i < keystrokes; ++i) {
        const QString letter(QChar(u'a' + i % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, letter);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(target, &press);
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(samples);
}

struct Figures {
    double encode = 0;
    double plain = 0;
    double editor = 0;
    double open = 0;
    double editorInMemory = 0;
    qsizetype bytes = 0; // the stored rich text
};

Figures runOnce(int lines, int pictures, int keystrokes)
{
    Figures figures;
    const std::unique_ptr<QTextDocument> poem = makePoem(lines, pictures);
    const QByteArray bytes = PoemRichText::encode(*poem);
    figures.bytes = bytes.size();
    const QString text = RichPoemTextView::storedPlainText(*poem);

    {
        std::vector<double> samples;
        for (int i = 0; i < keystrokes; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QByteArray encoded = PoemRichText::encode(*poem);
            samples.push_back(timer.nsecsElapsed() / 1e6);
            Q_UNUSED(encoded);
        }
        figures.encode = median(samples);
    }
    {
        QTextEdit plain;
        std::unique_ptr<QTextDocument> copy = PoemRichText::decode(bytes);
        plain.setDocument(copy.get());
        plain.resize(1000, 800);
        plain.show();
        QTextCursor middle(copy.get());
        middle.setPosition(copy->characterCount() / 2);
        plain.setTextCursor(middle);
        QApplication::processEvents();
        figures.plain = timeKeys(&plain, keystrokes);
    }
    auto typeInPane = [&](bool onDisk, bool measureOpen) {
        QTemporaryDir dir;
        std::unique_ptr<PersistenceController> controller =
            onDisk ? std::make_unique<PersistenceController>(dir.filePath(QStringLiteral("quillStead.sqlite")))
                   : std::make_unique<PersistenceController>(true);
        ManagedObjectContext& context = controller->container().viewContext();
        Poem* stored = context.insertNewPoem();
        stored->setTitle(QStringLiteral("Messung"));
        stored->setText(text);
        stored->setRichTextData(bytes);
        Poem* other = context.insertNewPoem();
        other->setText(QStringLiteral("anders"));
        context.save();

        PoemDetailPane::Inputs inputs;
        inputs.poem = other;
        PoemDetailView pane(inputs);
        pane.resize(1200, 900);
        pane.show();
        pane.setEditing(true);
        QApplication::processEvents();
        QElapsedTimer open;
        open.start();
        pane.showPoem(stored, false);
        QApplication::processEvents();
        if (measureOpen)
            figures.open = open.nsecsElapsed() / 1e6;

        RichPoemTextView* editor = pane.editor();
        QTextCursor middle(editor->document());
        middle.setPosition(editor->document()->characterCount() / 2);
        editor->setTextCursor(middle);
        QApplication::processEvents();
        const double key = timeKeys(editor, keystrokes);
        if (stored->text()->size() != text.size() + keystrokes)
            std::fprintf(stderr, "the keystrokes were not stored\n");
        return key;
    };
    // In memory the save costs next to nothing: the key press minus the plain one is the
    // write-back. On disk the store's commit (WAL, synchronous FULL) comes on top.
    figures.editorInMemory = typeInPane(false, true);
    figures.editor = typeInPane(true, false);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    BenchSupport::usePrivateHome(home);
    QApplication app(argc, argv);
    const int keystrokes = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    std::printf("%d keystrokes per run, 3 runs, medians in ms; load before: %s\n", keystrokes, qPrintable(BenchSupport::loadAverage()));
    const int only = argc > 2 ? atoi(argv[2]) : 0; // one size only (300 or 5000)
    for (const auto& [lines, pictures] : {std::pair{300, 5}, std::pair{5000, 50}}) {
        if (only && only != lines)
            continue;
        std::vector<double> encode, plain, editor, open, memory;
        qsizetype bytes = 0;
        for (int run = 0; run < 3; ++run) {
            const Figures f = runOnce(lines, pictures, lines > 1000 ? std::min(keystrokes, 100) : keystrokes);
            encode.push_back(f.encode);
            plain.push_back(f.plain);
            editor.push_back(f.editor);
            open.push_back(f.open);
            memory.push_back(f.editorInMemory);
            bytes = f.bytes;
        }
        // The write-back: what the editor adds to a key press, without the store's disk commit.
        const double writeBack = median(memory) - median(plain);
        std::printf("%5d lines, %2d pictures: encode %.3f | write-back %.3f (%.0f %% of encode) | "
                    "plain key %.3f | key to stored bytes: in memory %.3f, on disk %.3f | open %.1f | rich text %.2f MB\n",
                    lines, pictures, median(encode), writeBack, 100.0 * writeBack / median(encode), median(plain),
                    median(memory), median(editor), median(open), bytes / 1e6);
    }
    std::printf("load after: %s\n", qPrintable(BenchSupport::loadAverage()));
    return 0;
}
