// "Alle ersetzen" in a long poem: every "und" of a 5,000-line poem (two per line, 10,000 hits)
// replaced by "oder", as the find bar does it (case- and diacritic-insensitive matching over
// the whole text, each replacement taking the format of its match, one undo step, one
// write-back), next to the same replacement done with QTextDocument::find in a loop inside one
// edit block on a plain QTextEdit holding the same text. Then one undo must give back the text
// byte for byte (plain text and the encoded rich text).
// Run offscreen: QT_QPA_PLATFORM=offscreen ./bench_editor_replace_all [runs]

#include "app/PoemRichText.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString poem()
{
    const QStringList lines{QStringLiteral("Der Wind und die Nacht und der Mond über Hügeln"),
                            QStringLiteral("Und Sterne ziehen still und weit"),
                            QStringLiteral("ein Flüstern, das im Dunkel und im Schweigen liegt"),
                            QStringLiteral("die Straße glänzt und wartet auf den Tag und mich")};
    QStringList text;
    for (int i = 0; i < 5000; ++i)
        text << lines.at(i % lines.size());
    return text.join(QLatin1Char('\n'));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
    const QString text = poem();
    std::vector<double> ours, bare, peer;
    int ourCount = 0, peerCount = 0;
    bool restored = true;

    for (int run = 0; run < runs; ++run) {
        {
            QString stored;
            QByteArray storedRich;
            RichPoemTextView::Bindings bindings;
            bindings.richTextData = [] { return std::optional<QByteArray>(); };
            bindings.plainText = [&text] { return text; };
            bindings.write = [&](const QString& plain, const QByteArray& rich) {
                stored = plain;
                storedRich = rich;
            };
            RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
            view.resize(800, 600);
            const QString before = RichPoemTextView::storedPlainText(*view.document());
            const QByteArray beforeRich = PoemRichText::encode(*view.document());
            QElapsedTimer timer;
            timer.start();
            ourCount = RichPoemTextView::replaceAll(QStringLiteral("und"), QStringLiteral("oder"));
            ours.push_back(timer.nsecsElapsed() / 1e6);
            view.document()->undo();
            restored = restored && RichPoemTextView::storedPlainText(*view.document()) == before
                       && PoemRichText::encode(*view.document()) == beforeRich && stored == before;
        }
        {
            // The replacement alone: the same view without the spelling marks and the encoding
            // of the write-back, which the plain QTextEdit does not have either.
            RichPoemTextView::Bindings bindings;
            bindings.plainText = [&text] { return text; };
            RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
            view.resize(800, 600);
            view.spellHighlighter()->setEnabled(false);
            view.setEncoder([](const QTextDocument&) { return QByteArray(); });
            QElapsedTimer timer;
            timer.start();
            RichPoemTextView::replaceAll(QStringLiteral("und"), QStringLiteral("oder"));
            bare.push_back(timer.nsecsElapsed() / 1e6);
        }
        {
            QTextEdit edit;
            edit.resize(800, 600);
            edit.setPlainText(text);
            QTextDocument* document = edit.document();
            QElapsedTimer timer;
            timer.start();
            QTextCursor batch(document);
            batch.beginEditBlock();
            QTextCursor found = document->find(QStringLiteral("und"), 0);
            int count = 0;
            while (!found.isNull()) {
                const QTextCharFormat format = found.charFormat();
                found.insertText(QStringLiteral("oder"), format);
                ++count;
                found = document->find(QStringLiteral("und"), found);
            }
            batch.endEditBlock();
            peer.push_back(timer.nsecsElapsed() / 1e6);
            peerCount = count;
        }
    }
    std::printf("replace all \"und\" -> \"oder\" in 5,000 lines, median of %d runs\n", runs);
    std::printf("  find bar (RichPoemTextView::replaceAll, write-back included): %8.2f ms, %d hits\n", median(ours), ourCount);
    std::printf("  the replacement alone (no spelling marks, no encoding):       %8.2f ms\n", median(bare));
    std::printf("  QTextDocument::find loop in one edit block:                  %8.2f ms, %d hits\n", median(peer), peerCount);
    std::printf("  ratio (replacement alone / peer): %.2fx; one undo restores the text byte for byte: %s\n", median(bare) / median(peer),
                restored ? "yes" : "NO");
    return restored ? 0 : 1;
}
