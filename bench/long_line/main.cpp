// Keys typed into one very long paragraph in the poem pane's editor (archive on disk): a poem of
// one paragraph of 100,000 characters, the caret in its middle. For each key a 10 ms timer on
// the window's thread measures the longest stretch away from the event loop from the key until
// everything the key started is done (the key's own handling, its write-back and save, the
// spelling marks, the paint; 150 ms of event loop after the key): how long the window holds
// a key. Beside it: the same text in lines of about 60 characters in the pane, and as the peer
// the long paragraph in a plain QTextEdit (no write-back, no spelling) showing what the pane
// shows: the editor's family at 17 pixels (the pane lays its 17 points out one point a pixel),
// in a view of the pane's size. Medians over the keys of each run, medians of 3 runs; the
// machine's load before and after.
// Run: bench_long_line [keys [characters]]   (offscreen unless a platform is chosen)
#include "BenchSupport.h"
#include "shared/ShownPoemPane.h"

#include "app/PersistenceController.h"
#include "editor/EditorFonts.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Words of a poem, every tenth one the dictionary lacks, to `characters` characters; with
// `lineLength`, a line break after about that many characters.
QString text(int characters, int lineLength)
{
    const QStringList words{QStringLiteral("Abend"), QStringLiteral("über"),   QStringLiteral("den"), QStringLiteral("Wäldern"),
                            QStringLiteral("leise"), QStringLiteral("fällt"),  QStringLiteral("der"), QStringLiteral("Schnee"),
                            QStringLiteral("auf"),   QStringLiteral("Gedihct")};
    QString out;
    out.reserve(characters + 16);
    int lineStart = 0;
    for (int i = 0; out.size() < characters; ++i) {
        if (!out.isEmpty()) {
            const bool lineEnds = lineLength > 0 && out.size() - lineStart >= lineLength;
            out += lineEnds ? QLatin1Char('\n') : QLatin1Char(' ');
            if (lineEnds)
                lineStart = int(out.size());
        }
        out += words.at((i * 7 + i / 10) % words.size());
    }
    return out.left(characters);
}

const QString typed = QStringLiteral("und leise fällt der Schnee ");

// Types `keys` keys at `position` of `target`; the median longest stretch per key, in ms.
double typeKeys(QWidget* target, QTextEdit* view, int position, int keys)
{
    QTextCursor caret(view->document());
    caret.setPosition(position);
    view->setTextCursor(caret);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    std::vector<double> stretches;
    BenchSupport::StretchMeter meter;
    for (int i = 0; i < keys; ++i) {
        const QChar c = typed.at(i % typed.size());
        const int key = c == u' ' ? Qt::Key_Space : Qt::Key_A;
        meter.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        stretches.push_back(meter.stop() * 1000);
    }
    return BenchSupport::median(stretches);
}

// The pane on a poem of `content`, on screen and editing, until its layout and marks are done;
// then `keys` keys in the middle of its longest paragraph. The median stretch in ms.
double paneKeys(const QString& content, int keys)
{
    QTemporaryDir dir;
    PersistenceController controller(dir.filePath(QStringLiteral("archive.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = savedPoem(context, QStringLiteral("Eine lange Zeile"), content);
    const auto pane = shownPane(poem);
    pane->setEditing(true);
    RichPoemTextView* editor = pane->editor();
    QElapsedTimer settle;
    settle.start();
    while ((!editor->isLaidOut() || editor->spellHighlighter()->isMarkingInSteps()) && settle.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QTextBlock longest = editor->document()->begin();
    for (QTextBlock b = longest; b.isValid(); b = b.next())
        longest = b.length() > longest.length() ? b : longest;
    const double ms = typeKeys(editor, editor, longest.position() + longest.length() / 2, keys);
    if (poem->text().value_or(QString()).size() != content.size() + keys || context.hasChanges())
        std::fprintf(stderr, "the keys were not all stored\n");
    return ms;
}

// The peer: the paragraph in a plain QTextEdit, set as the pane sets it (the editor's family at
// 17 pixels); the median stretch in ms.
double peerKeys(const QString& content, int keys)
{
    QTextEdit view;
    QFont shown = EditorFonts::editorFont(17);
    shown.setPixelSize(17);
    view.setFont(shown);
    view.setPlainText(content);
    view.resize(shownPaneSize);
    view.show();
    return typeKeys(&view, &view, int(content.size() / 2), keys);
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int keys = BenchSupport::argument(argc, argv, 1, 20);
    const int characters = BenchSupport::argument(argc, argv, 2, 100000, 100);
    const QString paragraph = text(characters, 0);
    const QString lines = text(characters, 60);
    std::printf("%d keys per run, 3 runs; %s platform\n", keys, qPrintable(QGuiApplication::platformName()));
    BenchSupport::printLoad("before");
    std::vector<double> pane, paneLines, peer;
    for (int run = 0; run < 3; ++run) {
        pane.push_back(paneKeys(paragraph, keys));
        paneLines.push_back(paneKeys(lines, keys));
        peer.push_back(peerKeys(paragraph, keys));
        std::printf("run %d: pane, one paragraph %.1f ms; pane, lines of 60 %.1f ms; QTextEdit, one paragraph %.1f ms\n", run + 1,
                    pane.back(), paneLines.back(), peer.back());
        std::fflush(stdout);
    }
    using BenchSupport::median;
    std::printf("a key, longest stretch (medians): pane with one paragraph of %d characters %.1f ms (%.2fx the QTextEdit); "
                "the same text in lines of 60 %.1f ms; QTextEdit with the paragraph in %s at 17 px %.1f ms\n",
                characters, median(pane), median(pane) / std::max(median(peer), 0.001), median(paneLines),
                qPrintable(EditorFonts::editorFont(17).family()), median(peer));
    BenchSupport::printLoad("after");
    return 0;
}
