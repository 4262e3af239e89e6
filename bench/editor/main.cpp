// The path of every keystroke in the poem editor: a key press in the editor of the detail pane
// until the typed character is on screen, and until the plain text and the flat RTFD bytes are
// stored in the archive (SQLite, saved).
//
// For a poem of 300 lines with 5 pictures and one of 5,000 lines with 50 pictures, stored as the
// editor stores typed text (the editor's family at 17 points), it times (3 runs, medians):
//   encode   PoemRichText::encode of the whole text alone;
//   plain    the same key press in a plain QTextEdit on the same text (no write-back);
//   write-back = the key press in the pane's editor on a store in memory - plain: a store
//            without a file is written on the window's thread (encoding, the plain text,
//            storing both values, saving, the pane's refresh);
//   painted  key to painted character, as a person sees it: the key is delivered, the event
//            loop runs as in the program, and the time is taken when the window has painted
//            the editor and handed the frame to the platform; a key every 40 ms at most, and
//            not before the last one is saved. The pane (archive on disk, WAL, synchronous
//            FULL) and its peer get their keys in turn, one each, so that the machine's load
//            falls on both alike. The peer is a plain QTextEdit in a window of the same size
//            showing what the pane shows: the same text, pictures and families, each size in
//            pixels as the pane lays out its points (one point a pixel);
//   stored   key to stored bytes on disk, in the same runs: until the pane's edit session
//            reports the save of the poem's plain text and flat RTFD (with every picture);
//   open     showing the poem in the pane until its text is in (decode, which a long text has
//            off the window's thread, layout, spelling marks).
// And for a poem of 20,000 lines with 50 pictures, on screen, laid out and marked: how long a
// key holds the window's thread (the longest stretch away from its event loop, from the key
// until its save is reported and 150 ms more), in the pane and in its peer; 20 keys a run.
// The machine's load is printed before and after each size, since the commit's sync to disk
// follows what else the disk is doing.
// Run: ./bench_editor [keystrokes [300|5000|20000]]   (offscreen unless a platform is chosen)

#include "BenchSupport.h"

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemEditSession.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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

// A poem as the editor stores what is typed: runs in the editor's family at 17 points, every
// third line with a bold word, and `pictures` pictures spread over it.
std::unique_ptr<QTextDocument> makePoem(int lines, int pictures)
{
    auto document = std::make_unique<RichTextDocument>();
    QTextCursor cursor(document.get());
    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{EditorFonts::editorFont(17).family()});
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
            RichTextFormat::insertPicture(
                cursor, {pictureBytes(i), QStringLiteral("Bild %1.png").arg(i), QStringLiteral("public.png"), QSizeF(280, 187)});
        }
    }
    return document;
}

// The peer: a plain QTextEdit showing what the pane shows. The pane lays its text out in points,
// one point a device-independent pixel; the peer gets the same text, pictures and families with
// every size in pixels, so that both set the same glyphs in lines of the same length.
std::unique_ptr<QTextDocument> peerDocument(const QByteArray& bytes)
{
    std::unique_ptr<QTextDocument> document = PoemRichText::decode(bytes);
    QFont shown = EditorFonts::editorFont(17);
    shown.setPixelSize(17);
    document->setDefaultFont(shown);
    document->setUndoRedoEnabled(false);
    QList<std::pair<QTextCursor, QTextCharFormat>> changes;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() || !format.hasProperty(QTextFormat::FontPointSize))
                continue;
            const int pixels = int(std::lround(format.fontPointSize()));
            format.clearProperty(QTextFormat::FontPointSize);
            format.setProperty(QTextFormat::FontPixelSize, pixels);
            QTextCursor cursor(document.get());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            changes.append({cursor, format});
        }
    }
    QTextCursor edit(document.get());
    edit.beginEditBlock();
    for (auto& [cursor, format] : changes)
        cursor.setCharFormat(format);
    edit.endEditBlock();
    document->setUndoRedoEnabled(true);
    return document;
}

using BenchSupport::median;

// The keys typed, as a poet types them: words and blanks (each new word is spell-checked).
const QString typedText = QStringLiteral("und leise fällt der Schnee auf stille Dächer ");

QKeyEvent letterPress(int i)
{
    const QChar c = typedText.at(i % typedText.size());
    return QKeyEvent(QEvent::KeyPress, c == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
}

// Median time of one key press delivered straight to the widget, without the event loop, in ms.
double timeKeys(QWidget* target, int keystrokes)
{
    std::vector<double> samples;
    samples.reserve(keystrokes);
    for (int i = 0; i < keystrokes; ++i) {
        QKeyEvent press = letterPress(i);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(target, &press);
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(samples);
}

// A window that notes the moment a frame holding a new paint of one widget (the editor's
// viewport) has been painted and handed to the platform: the end of the window's update
// request during which that widget painted.
class PaintClock : public QWidget {
public:
    explicit PaintClock(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

    void watch(QWidget* widget) { widget->installEventFilter(this); }

    // Starts the clock for one key.
    void arm()
    {
        m_painted = false;
        m_frameAt = -1;
        m_clock.start();
    }
    qint64 elapsed() const { return m_clock.nsecsElapsed(); }
    // Nanoseconds from arm() to the first frame with the watched widget painted; -1 before.
    qint64 frameAt() const { return m_frameAt; }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::UpdateRequest && m_painted && m_frameAt < 0)
            m_frameAt = m_clock.nsecsElapsed();
        return handled;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return QWidget::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clock;
    bool m_painted = false;
    qint64 m_frameAt = -1;
};

// Keys come at the pace of a fast typist, one every 40 ms (or as soon as the last one is done,
// when that takes longer): what a key leaves to run in the background (the store's checkpoint
// of its log) has the time it has when a person types.
constexpr int keyInterval = 40;

// Delivers a key as the platform does and runs the event loop until the typed character is on
// screen and everything the key started (the save, the caret scroll) is done, and until the
// next key is due. The key to painted character in ms.
double typeAndWaitForFrame(
    PaintClock& window, QWidget* target, int i, const std::function<bool()>& done = [] { return true; })
{
    window.arm();
    QKeyEvent press = letterPress(i);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, press.text());
    QApplication::sendEvent(target, &release);
    while (window.frameAt() < 0 && window.elapsed() < 5'000'000'000)
        QApplication::processEvents();
    const double painted = window.frameAt() / 1e6;
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
    while (!done() && window.elapsed() < 5'000'000'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const int due = keyInterval - int(window.elapsed() / 1'000'000);
    if (due > 0) {
        QEventLoop wait;
        QTimer::singleShot(due, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return painted;
}

struct Figures {
    double encode = 0;
    double plain = 0;
    double open = 0;
    double editorInMemory = 0;
    double paneToPaint = 0;
    double peerToPaint = 0;
    double paneToStored = 0;
    qsizetype bytes = 0; // the stored rich text
};

// The pane on a poem of `bytes` and `text` in an archive in `dir` (on disk) or in memory.
struct PaneOnPoem {
    std::unique_ptr<PersistenceController> controller;
    Poem* stored = nullptr;
    PoemDetailView* pane = nullptr; // owned by the window it is shown in
    double open = 0;

    PaneOnPoem(const QTemporaryDir* dir, const QString& text, const QByteArray& bytes)
    {
        controller = dir ? std::make_unique<PersistenceController>(dir->filePath(QStringLiteral("quillStead.sqlite")))
                         : std::make_unique<PersistenceController>(true);
        ManagedObjectContext& context = controller->container().viewContext();
        stored = context.insertNewPoem();
        stored->setTitle(QStringLiteral("Messung"));
        stored->setText(text);
        stored->setRichTextData(bytes);
        Poem* other = context.insertNewPoem();
        other->setText(QStringLiteral("anders"));
        context.save();

        PoemDetailPane::Inputs inputs;
        inputs.poem = other;
        pane = new PoemDetailView(inputs);
    }

    void showPoem(QWidget* window)
    {
        window->resize(1200, 900);
        window->show();
        pane->setEditing(true);
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        pane->showPoem(stored, false);
        QApplication::processEvents();
        // A long text is made off the window's thread: the keys wait until it is in.
        RichPoemTextView* editor = pane->editor();
        while (editor->isLoading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        open = timer.nsecsElapsed() / 1e6;
        QTextCursor middle(editor->document());
        middle.setPosition(editor->document()->characterCount() / 2);
        editor->setTextCursor(middle);
        QApplication::processEvents();
    }
};

Figures runOnce(int lines, int pictures, int keystrokes, int shownKeystrokes)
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
        std::unique_ptr<QTextDocument> copy = peerDocument(bytes);
        plain.setDocument(copy.get());
        plain.resize(1000, 800);
        plain.show();
        QTextCursor middle(copy.get());
        middle.setPosition(copy->characterCount() / 2);
        plain.setTextCursor(middle);
        QApplication::processEvents();
        figures.plain = timeKeys(&plain, keystrokes);
    }
    {
        // In memory the save costs next to nothing: the key press minus the plain one is the
        // write-back.
        PaneOnPoem inMemory(nullptr, text, bytes);
        PaintClock window(inMemory.pane);
        inMemory.showPoem(&window);
        figures.open = inMemory.open;
        figures.editorInMemory = timeKeys(inMemory.pane->editor(), keystrokes);
        if (inMemory.stored->text()->size() != text.size() + keystrokes)
            std::fprintf(stderr, "the keystrokes were not stored\n");
    }
    {
        // On screen: the pane on disk and the peer, a key to each in turn.
        QTemporaryDir dir;
        PaneOnPoem onDisk(&dir, text, bytes);
        PaintClock paneWindow(onDisk.pane);
        onDisk.showPoem(&paneWindow);
        RichPoemTextView* editor = onDisk.pane->editor();
        paneWindow.watch(editor->viewport());
        qint64 savedAt = -1;
        QObject::connect(onDisk.pane->session(), &PoemEditSession::saved, &paneWindow, [&] { savedAt = paneWindow.elapsed(); });

        auto* peer = new QTextEdit;
        std::unique_ptr<QTextDocument> copy = peerDocument(bytes);
        peer->setDocument(copy.get());
        PaintClock peerWindow(peer);
        peerWindow.watch(peer->viewport());
        peerWindow.resize(1200, 900);
        peerWindow.show();
        QTextCursor middle(copy.get());
        middle.setPosition(copy->characterCount() / 2);
        peer->setTextCursor(middle);
        QApplication::processEvents();

        std::vector<double> pane, other, stored;
        for (int i = 0; i < shownKeystrokes; ++i) {
            savedAt = -1;
            pane.push_back(typeAndWaitForFrame(paneWindow, editor, i, [&] { return savedAt >= 0; }));
            stored.push_back(savedAt / 1e6);
            other.push_back(typeAndWaitForFrame(peerWindow, peer, i));
        }
        if (onDisk.stored->text()->size() != text.size() + shownKeystrokes
            || onDisk.controller->container().viewContext().hasChanges())
            std::fprintf(stderr, "the keystrokes on screen were not stored\n");
        if (std::any_of(stored.begin(), stored.end(), [](double ms) { return ms < 0; }))
            std::fprintf(stderr, "a keystroke on screen was not saved\n");
        figures.paneToPaint = median(pane);
        figures.peerToPaint = median(other);
        figures.paneToStored = median(stored);
    }
    return figures;
}

// The longest stretch the window's thread spends away from its event loop for one key, in ms:
// from the key until its save is reported and the event loop has run 150 ms more, so that
// everything the key started (the paint, the write-back, the save, the spelling marks, the
// caret scroll) is inside. Keys come at most every 150 ms.
double heldForKey(QWidget* target, int i, const std::function<bool()>& saved)
{
    BenchSupport::StretchMeter meter;
    meter.start();
    QKeyEvent press = letterPress(i);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, press.text());
    QApplication::sendEvent(target, &release);
    QElapsedTimer clock;
    clock.start();
    while (!saved() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 150)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return meter.stop() * 1000;
}

struct Held {
    double pane = 0;
    double paneLongest = 0;
    double peer = 0;
    double open = 0;
    qsizetype bytes = 0;
};

// A long poem in the pane on disk and in its peer, both on screen, laid out and marked: keys
// in the middle of the text, one to each in turn; the median and the longest stretch held.
Held heldRun(int lines, int pictures, int keys)
{
    Held held;
    const std::unique_ptr<QTextDocument> poem = makePoem(lines, pictures);
    const QByteArray bytes = PoemRichText::encode(*poem);
    held.bytes = bytes.size();
    const QString text = RichPoemTextView::storedPlainText(*poem);

    QTemporaryDir dir;
    PaneOnPoem onDisk(&dir, text, bytes);
    PaintClock paneWindow(onDisk.pane);
    onDisk.showPoem(&paneWindow);
    held.open = onDisk.open;
    RichPoemTextView* editor = onDisk.pane->editor();
    QElapsedTimer settle;
    settle.start();
    while ((!editor->isLaidOut() || editor->spellHighlighter()->isMarkingInSteps()) && settle.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    int saves = 0;
    QObject::connect(onDisk.pane->session(), &PoemEditSession::saved, &paneWindow, [&] { ++saves; });

    auto* peer = new QTextEdit;
    std::unique_ptr<QTextDocument> copy = peerDocument(bytes);
    peer->setDocument(copy.get());
    PaintClock peerWindow(peer);
    peerWindow.resize(1200, 900);
    peerWindow.show();
    QTextCursor middle(copy.get());
    middle.setPosition(copy->characterCount() / 2);
    peer->setTextCursor(middle);
    settle.restart();
    while (settle.elapsed() < 500)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);

    std::vector<double> pane, other;
    for (int i = 0; i < keys; ++i) {
        const int before = saves;
        pane.push_back(heldForKey(editor, i, [&] { return saves > before; }));
        other.push_back(heldForKey(peer, i, [] { return true; }));
    }
    if (onDisk.stored->text()->size() != text.size() + keys || onDisk.controller->container().viewContext().hasChanges())
        std::fprintf(stderr, "the keys in the long poem were not stored\n");
    held.pane = median(pane);
    held.paneLongest = *std::max_element(pane.begin(), pane.end());
    held.peer = median(other);
    return held;
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int keystrokes = BenchSupport::argument(argc, argv, 1, 500);
    const int only = BenchSupport::argument(argc, argv, 2, 0, 0); // one size only (300, 5000 or 20000)
    std::printf("%d keystrokes per run (100 at 5,000 lines; on screen 120 and 40 to each; 20 held at 20,000 lines), "
                "3 runs, medians in ms\n",
                keystrokes);
    for (const auto& [lines, pictures] : {std::pair{300, 5}, std::pair{5000, 50}}) {
        if (only && only != lines)
            continue;
        BenchSupport::printLoad("before");
        std::vector<double> encode, plain, open, memory, paneToPaint, peerToPaint, stored;
        qsizetype bytes = 0;
        for (int run = 0; run < 3; ++run) {
            const bool long_ = lines > 1000;
            const Figures f = runOnce(lines, pictures, long_ ? std::min(keystrokes, 100) : keystrokes, long_ ? 40 : 120);
            encode.push_back(f.encode);
            plain.push_back(f.plain);
            open.push_back(f.open);
            memory.push_back(f.editorInMemory);
            paneToPaint.push_back(f.paneToPaint);
            peerToPaint.push_back(f.peerToPaint);
            stored.push_back(f.paneToStored);
            bytes = f.bytes;
        }
        // The write-back on the window's thread, in memory: what the editor adds to a key press there.
        const double writeBack = median(memory) - median(plain);
        std::printf("%5d lines, %2d pictures: encode %.3f | write-back %.3f (%.0f %% of encode) | plain key %.3f | "
                    "open %.1f | rich text %.2f MB\n",
                    lines, pictures, median(encode), writeBack, 100.0 * writeBack / median(encode), median(plain), median(open),
                    bytes / 1e6);
        std::printf("%5d lines, %2d pictures: key to painted character: pane %.3f, QTextEdit %.3f (%.2fx) | "
                    "key to stored bytes on disk %.3f\n",
                    lines, pictures, median(paneToPaint), median(peerToPaint), median(paneToPaint) / median(peerToPaint),
                    median(stored));
        BenchSupport::printLoad("after");
    }
    if (!only || only == 20000) {
        const int lines = 20000;
        const int pictures = 50;
        BenchSupport::printLoad("before");
        std::vector<double> pane, longest, peer, open;
        qsizetype bytes = 0;
        for (int run = 0; run < 3; ++run) {
            const Held held = heldRun(lines, pictures, 20);
            pane.push_back(held.pane);
            longest.push_back(held.paneLongest);
            peer.push_back(held.peer);
            open.push_back(held.open);
            bytes = held.bytes;
        }
        std::printf("%5d lines, %2d pictures: a key held the window: pane %.1f (longest %.1f), QTextEdit %.1f | open %.1f | "
                    "rich text %.2f MB\n",
                    lines, pictures, median(pane), median(longest), median(peer), median(open), bytes / 1e6);
        BenchSupport::printLoad("after");
    }
    return 0;
}
