// A long poem read and edited the way a poet does it, each run in a fresh process (no font,
// glyph or layout cache from an earlier run): the library window on an archive holding a poem
// of 20,000 lines (about 969,000 characters, stored as the editor stores it: plain text and
// flat RTFD) and 20 short ones (or as many as asked for). Each run takes these turns, one after
// the other:
//   card        the long poem's card clicked, until the reading view is laid out;
//   edit        the pencil, until the editor is laid out and its spelling marks are done;
//   read        the pencil again (editing off), until the reading view is laid out;
//   edit again  the pencil, as edit;
//   other poem  a short poem's card, while editing;
//   back        the long poem's card again, as edit;
//   read again, edit third   the pencil twice more;
//   typed read  "Neu " typed at the caret (a key every 80 ms), then the pencil right after the
//               last key, until the reading view is laid out and shows what was typed;
//   edit fourth the pencil, as edit;
//   typing      "Neu " typed at the caret as before, the editor staying open, until every key is
//               written (the list's card of the poem following it within the second after);
//   typed again  once more typing and the pencil, as typed read.
// A 10 ms timer on the window's thread measures the longest stretch away from the event loop
// in each turn, from the click until one second after the turn is done: what a person at the
// window feels as a hold-up. Medians of the runs (default 3); the machine's load before and
// after.
// Run: bench_long_poem [runs [lines [plain|rich [short poems]]]]   (offscreen unless a platform is
//      chosen; "plain" stores the poem without rich text, as an import leaves it)
#include "BenchSupport.h"
#include "LibraryWindow.h"

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/DetailHeaderBar.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryListColumn.h"
#include "library/PoemListModel.h"
#include "platform/RichTextDocument.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QProcess>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <iterator>
#include <vector>

namespace {

const QString longTitle = QStringLiteral("Das lange Gedicht");

// Lines of about 48 characters from common words, every few lines one the dictionary lacks.
QString poemText(int lines)
{
    const QStringList words{
        QStringLiteral("Abend"), QStringLiteral("über"),   QStringLiteral("den"),    QStringLiteral("Wäldern"),
        QStringLiteral("leise"), QStringLiteral("fällt"),  QStringLiteral("der"),    QStringLiteral("Schnee"),
        QStringLiteral("auf"),   QStringLiteral("stille"), QStringLiteral("Dächer"), QStringLiteral("und"),
        QStringLiteral("Wege"),  QStringLiteral("im"),     QStringLiteral("Licht"),  QStringLiteral("Gedihct")};
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        QString line;
        for (int w = i; line.size() < 44; w += 7)
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + words.at((w * 31 + i) % (i % 5 ? 15 : 16));
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

void fillArchive(const QString& path, int lines, bool withRichText, int shortPoems)
{
    PersistenceController controller(path);
    ManagedObjectContext& context = controller.container().viewContext();
    for (int i = 0; i < shortPoems; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setTitle(QStringLiteral("Kurzes Gedicht %1").arg(i + 1));
        poem->setText(QStringLiteral("Ein kurzes Gedicht\nmit zwei Zeilen"));
    }
    Poem* poem = context.insertNewPoem();
    poem->setTitle(longTitle);
    const QString text = poemText(lines);
    poem->setText(text);
    if (withRichText) {
        RichTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat format;
        format.setFontPointSize(17);
        cursor.insertText(text, format);
        poem->setRichTextData(PoemRichText::encode(document));
    }
    context.save();
}

// Runs the event loop until `done` holds (then `quietMs` more), at most `limitMs`.
template <typename Done>
bool runUntil(Done&& done, int quietMs, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return true;
}

// The turns of one run, in order: what is clicked, and when the turn is done.
struct Turn {
    const char* name;
    const char* doneWhen;
};
const Turn turns[] = {
    {"card", "the reading view is laid out"},
    {"edit", "the editor is laid out and marked"},
    {"read", "the reading view is laid out"},
    {"edit again", "the editor is laid out and marked"},
    {"other poem", "the other poem's text is in the editor"},
    {"back", "the editor is laid out and marked"},
    {"read again", "the reading view is laid out"},
    {"edit third", "the editor is laid out and marked"},
    {"typed read", "the reading view shows the typed text laid out"},
    {"edit fourth", "the editor is laid out and marked"},
    {"typing", "every key is written"},
    {"typed again", "the reading view shows the typed text laid out"},
};
constexpr int turnCount = int(std::size(turns));

// One run in this process: prints "<stretch> <seconds>" for each turn, in order.
int turnOnce(const QString& path)
{
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);
    PersistenceController persistence(path);
    ContentView window(persistence.container().viewContext());
    window.resize(1400, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    runUntil([] { return true; }, 1000, 1000);

    const PoemListModel* model = window.listColumn()->model();
    const auto rowOf = [&](const QString& title) {
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->index(i).data().toString() == title)
                return i;
        }
        return -1;
    };
    const QString shortTitle = QStringLiteral("Kurzes Gedicht 1");
    int longRow = rowOf(longTitle);
    int shortRow = rowOf(shortTitle);
    if (longRow < 0 || shortRow < 0)
        return 2;
    QListView* list = window.listColumn()->listView();
    const auto clickCard = [&](int row) { BenchSupport::clickCard(window, row); };
    const auto pane = [&] { return BenchSupport::detailPane(window); };
    const auto showsLong = [&] { return pane() && pane()->poem() && pane()->poem()->title() == longTitle; };
    const auto read = [&] {
        return showsLong() && !pane()->isEditing() && pane()->reader()->isVisible() && pane()->reader()->isLaidOut();
    };
    const auto edited = [&] {
        RichPoemTextView* editor = pane() ? pane()->editor() : nullptr;
        return showsLong() && pane()->isEditing() && editor->isVisible() && editor->document()->characterCount() > 100000
            && editor->isLaidOut() && !editor->spellHighlighter()->isMarkingInSteps();
    };
    const auto pencil = [&] { QTest::mouseClick(pane()->headerBar()->editButton(), Qt::LeftButton); };
    // What the typing turns type at the caret (the start of the text), and how many times it
    // was typed so far.
    const QString typed = QStringLiteral("Neu ");
    int typings = 0;
    const auto readTyped = [&] {
        return read() && pane()->reader()->document()->firstBlock().text().startsWith(typed.repeated(typings));
    };
    const auto typeKeys = [&] {
        // Keys at a brisk typist's pace, each its own event.
        for (int i = 0; i < typed.size(); ++i) {
            if (i > 0)
                runUntil([] { return true; }, 80, 80);
            QTest::keyClick(pane()->editor(), typed.at(i).toLatin1());
        }
        ++typings;
    };
    const auto written = [&] {
        return showsLong() && !pane()->poem()->managedObjectContext()->isWritingText(pane()->poem())
            && pane()->poem()->text().value_or(QString()).startsWith(typed.repeated(typings));
    };
    list->scrollTo(list->model()->index(longRow, 0));
    runUntil([] { return true; }, 300, 300);

    BenchSupport::StretchMeter meter;
    QElapsedTimer clock;
    for (int turn = 0; turn < turnCount; ++turn) {
        const QString name = QString::fromLatin1(turns[turn].name);
        // A reload may have moved the cards (the long poem is the newest change once typed in).
        if (model->index(longRow).data().toString() != longTitle)
            longRow = rowOf(longTitle);
        if (model->index(shortRow).data().toString() != shortTitle)
            shortRow = rowOf(shortTitle);
        meter.start();
        clock.start();
        std::function<bool()> done;
        if (name == QStringLiteral("card")) {
            clickCard(longRow);
            done = read;
        } else if (name == QStringLiteral("other poem")) {
            clickCard(shortRow);
            done = [&] { return pane()->poem() && pane()->poem()->title() != longTitle && pane()->editor()->isLaidOut(); };
        } else if (name == QStringLiteral("back")) {
            clickCard(longRow);
            done = edited;
        } else if (name == QStringLiteral("typing")) {
            typeKeys();
            done = written;
        } else if (name.startsWith(QStringLiteral("typed"))) {
            // The pencil right after the last key.
            typeKeys();
            pencil();
            done = readTyped;
        } else {
            pencil();
            done = name.startsWith(QStringLiteral("read")) ? std::function<bool()>(read) : std::function<bool()>(edited);
        }
        const bool finished = runUntil(done, 0, 120000);
        const double seconds = clock.nsecsElapsed() / 1e9;
        runUntil([] { return true; }, 1000, 1000);
        const double stretch = meter.stop();
        if (!finished)
            return 3 + turn;
        std::printf("%.3f %.3f ", stretch, seconds);
    }
    // Every key typed is in the stored poem.
    pane()->poem()->finishTextWrites();
    if (!pane()->poem()->text().value_or(QString()).startsWith(typed.repeated(typings)))
        return 3 + turnCount;
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--turn") // a child: the archive is the parent's, the settings its own
        return turnOnce(QString::fromLocal8Bit(argv[2]));
    const int runs = BenchSupport::argument(argc, argv, 1, 3);
    const int lines = BenchSupport::argument(argc, argv, 2, 20000);
    const bool withRichText = !(argc > 3 && QByteArray(argv[3]) == "plain");
    const int shortPoems = BenchSupport::argument(argc, argv, 4, 20);
    const QString path = app.home().filePath(QStringLiteral("archive.sqlite"));
    fillArchive(path, lines, withRichText, shortPoems);
    std::printf("%d lines (%lld characters)%s, %d short poems; %s platform; load before: %s\n", lines,
                qlonglong(poemText(lines).size()), withRichText ? ", with rich text" : ", plain text only", shortPoems,
                qPrintable(QGuiApplication::platformName()), qPrintable(BenchSupport::loadAverage()));
    std::fflush(stdout);

    std::vector<std::vector<double>> stretches(turnCount), seconds(turnCount);
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--turn"), path});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed (exit code %d)\n", run + 1, child.exitCode());
            return 1;
        }
        const QStringList figures =
            QString::fromLocal8Bit(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (figures.size() != 2 * turnCount) {
            std::fprintf(stderr, "run %d printed no figures\n", run + 1);
            return 1;
        }
        std::printf("run %d:", run + 1);
        for (int turn = 0; turn < turnCount; ++turn) {
            stretches[turn].push_back(figures[2 * turn].toDouble());
            seconds[turn].push_back(figures[2 * turn + 1].toDouble());
            std::printf(" %s %.3f s held (%.2f s)%s", turns[turn].name, stretches[turn].back(), seconds[turn].back(),
                        turn + 1 < turnCount ? ";" : "\n");
        }
        std::fflush(stdout);
    }
    std::printf("medians of %d runs, the longest hold of the window in each turn (and until the turn was done):\n", runs);
    double longest = 0;
    for (int turn = 0; turn < turnCount; ++turn) {
        const double held = BenchSupport::median(stretches[turn]);
        longest = std::max(longest, held);
        std::printf("  %-11s %.3f s held  (%.2f s until %s)\n", turns[turn].name, held, BenchSupport::median(seconds[turn]),
                    turns[turn].doneWhen);
    }
    std::printf("longest hold of any turn: %.3f s\n", longest);
    BenchSupport::printLoad("after");
    return 0;
}
