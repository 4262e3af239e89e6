// "Alle ersetzen" in a long poem, as a person runs it: the find bar of the poem pane with
// "und" in the find field and "oder" in the replace field, a click on "Alle", until the
// button's action returns. That is every match collected (case- and diacritic-insensitive
// over the whole text: 8,750 in the 5,000 lines), replaced with the format of its match as
// one undo step, the spelling marks brought up to date, and the text written back to the
// poem and saved in the archive on disk (WAL, synchronous FULL).
//
// Its peer: the same replacement done with QTextDocument::find in a loop inside one edit
// block on a plain QTextEdit on screen holding the same text (no spelling marks, nothing
// stored).
// The two run in turn (A B A B A B) so that the machine's load falls on both alike; medians.
// Afterwards one undo must give back the text as stored before, and the poem must hold the
// replaced text. The machine's load is printed before and after.
// Run: ./bench_editor_replace_all [runs]   (offscreen unless a platform is chosen)

#include "BenchSupport.h"
#include "shared/ShownPoemPane.h"

#include "app/PersistenceController.h"
#include "editor/FindReplaceBar.h"
#include "editor/RichPoemTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <cstdio>
#include <vector>

namespace {

const QString term = QStringLiteral("und");
const QString replacement = QStringLiteral("oder");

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

struct PaneRun {
    double milliseconds = 0;
    QString status;
    bool stored = false;   // the poem holds the replaced text
    bool restored = false; // one undo gives back the text as it was
};

// A: the find bar of the pane, on a poem in an archive on disk.
PaneRun runPane(const QString& text, const QString& expected)
{
    PaneRun result;
    QTemporaryDir dir;
    PersistenceController controller(dir.filePath(QStringLiteral("quillStead.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* stored = savedPoem(context, QStringLiteral("Messung"), text);
    const auto pane = shownPane(stored);
    pane->setEditing(true);
    pane->findReplace().setShown(true);
    QApplication::processEvents();
    // A long text is made off the window's thread: the find bar has no editor until it is in.
    while (pane->editor()->isLoading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    FindReplaceBar* bar = pane->findReplaceBar();
    QTest::keyClicks(bar->findField(), term);
    QTest::keyClicks(bar->replaceField(), replacement);
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    bar->replaceAllButton()->click();
    result.milliseconds = timer.nsecsElapsed() / 1e6;

    result.status = bar->statusLabel()->text();
    result.stored = stored->text().value_or(QString()) == expected && !stored->hasChanges();
    pane->editor()->document()->undo();
    result.restored = stored->text().value_or(QString()) == text;
    QApplication::processEvents();
    return result;
}

// B: the peer.
double runPeer(const QString& text, int& count)
{
    // On screen like the pane's editor, so that both lay out what they replaced.
    QTextEdit edit;
    edit.resize(800, 600);
    edit.setPlainText(text);
    edit.show();
    QApplication::processEvents();
    QTextDocument* document = edit.document();
    QElapsedTimer timer;
    timer.start();
    QTextCursor batch(document);
    batch.beginEditBlock();
    QTextCursor found = document->find(term, 0);
    count = 0;
    while (!found.isNull()) {
        const QTextCharFormat format = found.charFormat();
        found.insertText(replacement, format);
        ++count;
        found = document->find(term, found);
    }
    batch.endEditBlock();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int runs = BenchSupport::argument(argc, argv, 1, 3, 3);
    const QString text = poem();
    QString expected = text;
    {
        // What the replacement gives: every "und" whatever its case becomes "oder".
        QTextDocument document;
        document.setPlainText(text);
        int count = 0;
        QTextCursor found = document.find(term, 0);
        QTextCursor batch(&document);
        batch.beginEditBlock();
        while (!found.isNull()) {
            found.insertText(replacement);
            ++count;
            found = document.find(term, found);
        }
        batch.endEditBlock();
        expected = document.toPlainText();
    }

    std::printf("replace all \"%s\" -> \"%s\" in 5,000 lines, %d runs each, in turn, medians\n", qPrintable(term),
                qPrintable(replacement), runs);
    BenchSupport::printLoad("before");
    std::vector<double> pane, peer;
    int peerCount = 0;
    bool ok = true;
    QString status;
    for (int run = 0; run < runs; ++run) {
        const PaneRun a = runPane(text, expected);
        pane.push_back(a.milliseconds);
        status = a.status;
        ok = ok && a.stored && a.restored;
        peer.push_back(runPeer(text, peerCount));
    }
    BenchSupport::printLoad("after");
    const double ours = BenchSupport::median(pane);
    const double theirs = BenchSupport::median(peer);
    std::printf("  find bar \"Alle\" (marks, write-back, saved on disk): %8.2f ms  (\"%s\")\n", ours, qPrintable(status));
    std::printf("  QTextDocument::find loop in one edit block:         %8.2f ms, %d hits\n", theirs, peerCount);
    std::printf("  ratio find bar / peer: %.2fx; stored, and one undo gives the text back: %s\n", ours / theirs,
                ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
