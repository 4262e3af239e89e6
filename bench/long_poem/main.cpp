// A long poem read and edited the way a poet does it, each run in a fresh process (no font,
// glyph or layout cache from an earlier run): the library window, set up as the program sets it
// up (its own size on a screen of 1600x1000, the focus ring), on an archive holding a poem of
// 20,000 lines (about 939,000 characters, stored as the editor stores it: plain text and flat
// RTFD) and 20 short ones (or as many as asked for). Each run takes these turns, one after the
// other:
//   card        the long poem's card clicked, until the reading view is laid out;
//   edit        the pencil, until the editor is laid out and its spelling marks are done;
//   read        the pencil again (editing off), until the reading view is laid out;
//   edit again  the pencil, as edit;
//   other poem  a short poem's card, while editing;
//   back        the long poem's card again, as edit;
//   read again, edit third   the pencil twice more;
//   typed 1, 2, 3   "Neu " typed at the caret (a key every 80 ms into the widget with the
//               keyboard), then the pencil right after the last key, until the reading view is
//               laid out and shows what was typed; the first, second and third typing since the
//               poem was opened, with the pencil between them;
//   other card, card again   a short poem's card and the long poem's again, while reading;
//   typed 1 +0.5s ...   the three typings again with the pencil half a second after the last
//               key, then (after other card, card again) two seconds after it;
//   6 keys      "Abend " typed as six keys at once and the pencil at once;
//   edit, typing   the pencil, then "Neu " typed at the caret as before, the editor staying open,
//               until every key is written.
// A 10 ms timer on the window's thread measures the longest stretch away from the event loop
// in each turn, from the click (or the first key) until one second after the turn is done:
// what a person at the window feels as a hold-up. At the end every key typed must be in the
// stored poem. Medians of the runs (default 3); the machine's load before and after.
// Run: bench_long_poem [runs [lines [plain|rich [short poems]]]]   (offscreen unless a platform
//      is chosen; "plain" stores the poem without rich text, as an import leaves it)
//      bench_long_poem --archive <file> [lines [plain|rich [short poems]]]   writes the archive
//      alone, to open it in the program itself
#include "BenchSupport.h"
#include "shared/LibraryWindow.h"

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
#include "widgets/FocusRing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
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

// The turns of one run, in order: what is done, and when the turn is done.
enum class Action {
    longCard,  // the long poem's card clicked
    otherCard, // a short poem's card clicked
    pencil,    // the pencil
    typed,     // "Neu " typed at the caret, a key every 80 ms, then the pencil `delay` ms after the last key
    burst,     // "Abend " typed as six keys at once, then the pencil at once
    typing,    // "Neu " typed at the caret, a key every 80 ms, the editor staying open
};
enum class Done { reading, editing, otherPoem, readingTyped, written };
struct Turn {
    const char* name;
    Action action;
    Done done;
    int delay = 0;
};
const Turn turns[] = {
    {"card", Action::longCard, Done::reading},
    {"edit", Action::pencil, Done::editing},
    {"read", Action::pencil, Done::reading},
    {"edit again", Action::pencil, Done::editing},
    {"other poem", Action::otherCard, Done::otherPoem},
    {"back", Action::longCard, Done::editing},
    {"read again", Action::pencil, Done::reading},
    {"edit third", Action::pencil, Done::editing},
    // Typing, and the pencil with the last key, half a second and two seconds after it, the first,
    // second and third time since the poem was opened.
    {"typed 1", Action::typed, Done::readingTyped, 0},
    {"edit", Action::pencil, Done::editing},
    {"typed 2", Action::typed, Done::readingTyped, 0},
    {"edit", Action::pencil, Done::editing},
    {"typed 3", Action::typed, Done::readingTyped, 0},
    {"other card", Action::otherCard, Done::otherPoem},
    {"card again", Action::longCard, Done::reading},
    {"edit", Action::pencil, Done::editing},
    {"typed 1 +0.5s", Action::typed, Done::readingTyped, 500},
    {"edit", Action::pencil, Done::editing},
    {"typed 2 +0.5s", Action::typed, Done::readingTyped, 500},
    {"edit", Action::pencil, Done::editing},
    {"typed 3 +0.5s", Action::typed, Done::readingTyped, 500},
    {"other card", Action::otherCard, Done::otherPoem},
    {"card again", Action::longCard, Done::reading},
    {"edit", Action::pencil, Done::editing},
    {"typed 1 +2s", Action::typed, Done::readingTyped, 2000},
    {"edit", Action::pencil, Done::editing},
    {"typed 2 +2s", Action::typed, Done::readingTyped, 2000},
    {"edit", Action::pencil, Done::editing},
    {"typed 3 +2s", Action::typed, Done::readingTyped, 2000},
    {"edit", Action::pencil, Done::editing},
    {"6 keys", Action::burst, Done::readingTyped},
    {"edit", Action::pencil, Done::editing},
    {"typing", Action::typing, Done::written},
};
constexpr int turnCount = int(std::size(turns));

const char* doneWhen(Done done)
{
    switch (done) {
    case Done::reading:
        return "the reading view is laid out";
    case Done::editing:
        return "the editor is laid out and marked";
    case Done::otherPoem:
        return "the other poem's text is shown";
    case Done::readingTyped:
        return "the reading view shows the typed text laid out";
    case Done::written:
        return "every key is written";
    }
    return "";
}

// One run in this process: prints "<stretch> <seconds>" for each turn, in order.
int turnOnce(const QString& path)
{
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);
    PersistenceController persistence(path);
    FocusRing::install();
    ContentView window(persistence.container().viewContext());
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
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
    const auto clickCard = [&](int row) { ::clickCard(window, row); };
    const auto pane = [&] { return detailPane(window); };
    const auto showsLong = [&] { return pane() && pane()->poem() && pane()->poem()->title() == longTitle; };
    const auto read = [&] {
        return showsLong() && !pane()->isEditing() && pane()->reader()->isVisible() && pane()->reader()->isLaidOut();
    };
    const auto edited = [&] {
        RichPoemTextView* editor = pane() ? pane()->editor() : nullptr;
        return showsLong() && pane()->isEditing() && editor->isVisible() && editor->document()->characterCount() > 100000
            && editor->isLaidOut() && !editor->spellHighlighter()->isMarkingInSteps();
    };
    const auto otherShown = [&] {
        if (!pane() || !pane()->poem() || pane()->poem()->title() == longTitle)
            return false;
        RichPoemTextView* shown = pane()->isEditing() ? pane()->editor() : pane()->reader();
        return shown->isLaidOut() && !shown->toPlainText().isEmpty();
    };
    const auto pencil = [&] { QTest::mouseClick(pane()->headerBar()->editButton(), Qt::LeftButton); };
    // A key into the widget that has the keyboard, as a person types it.
    const auto key = [&](QChar character) {
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClick(focused, character.toLatin1());
    };
    // What the start of the text is after the typing so far, and where the caret stands in it: the
    // typing goes on where the last one ended, and at the start of the text once the poem is
    // opened again.
    QString typed;
    int caret = 0;
    const auto type = [&](const QString& keys) {
        typed.insert(caret, keys);
        caret += keys.size();
    };
    const auto readTyped = [&] { return read() && pane()->reader()->document()->firstBlock().text().startsWith(typed); };
    const auto written = [&] {
        return showsLong() && !pane()->poem()->managedObjectContext()->isWritingText(pane()->poem())
            && pane()->poem()->text().value_or(QString()).startsWith(typed);
    };
    // Keys at a brisk typist's pace, each its own event.
    const auto typeKeys = [&](const QString& keys) {
        for (int i = 0; i < keys.size(); ++i) {
            if (i > 0)
                runUntil([] { return true; }, 80, 80);
            key(keys.at(i));
        }
        type(keys);
    };
    list->scrollTo(list->model()->index(longRow, 0));
    runUntil([] { return true; }, 300, 300);

    BenchSupport::StretchMeter meter;

    QElapsedTimer clock;
    for (const Turn& turn : turns) {
        // A reload may have moved the cards (the long poem is the newest change once typed in).
        if (model->index(longRow).data().toString() != longTitle)
            longRow = rowOf(longTitle);
        if (model->index(shortRow).data().toString() != shortTitle)
            shortRow = rowOf(shortTitle);
        meter.start();
        clock.start();
        switch (turn.action) {
        case Action::longCard:
            clickCard(longRow);
            caret = 0;
            break;
        case Action::otherCard:
            clickCard(shortRow);
            break;
        case Action::pencil:
            pencil();
            break;
        case Action::typed: {
            typeKeys(QStringLiteral("Neu "));
            if (turn.delay > 0)
                runUntil([] { return true; }, turn.delay, turn.delay);
            clock.start();
            pencil();
            break;
        }
        case Action::burst: {
            const QString keys = QStringLiteral("Abend ");
            // Six keys one right after the other, as they come when the window was busy, and the pencil.
            for (const QChar character : keys)
                key(character);
            type(keys);
            pencil();
            break;
        }
        case Action::typing:
            typeKeys(QStringLiteral("Neu "));
            break;
        }
        std::function<bool()> done;
        switch (turn.done) {
        case Done::reading:
            done = read;
            break;
        case Done::editing:
            done = edited;
            break;
        case Done::otherPoem:
            done = otherShown;
            break;
        case Done::readingTyped:
            done = readTyped;
            break;
        case Done::written:
            done = written;
            break;
        }
        const bool finished = runUntil(done, 0, 120000);
        const double seconds = clock.nsecsElapsed() / 1e9;
        runUntil([] { return true; }, 1000, 1000);
        const double stretch = meter.stop();
        if (!finished) {
            std::fprintf(stderr, "turn \"%s\" not done in time: %s\n", turn.name, doneWhen(turn.done));
            return 3 + int(&turn - turns);
        }
        std::printf("%.3f %.3f ", stretch, seconds);
    }
    // Every key typed is in the stored poem.
    pane()->poem()->finishTextWrites();
    if (!pane()->poem()->text().value_or(QString()).startsWith(typed))
        return 3 + turnCount;
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Offscreen, a screen as large as the one the program is tried on, so that the window takes
    // its own size (on the platform's default screen of 800x600 it would be squeezed).
    QTemporaryDir screens;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        QFile config(screens.filePath(QStringLiteral("screens.json")));
        if (config.open(QIODevice::WriteOnly))
            config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600, "height": 1000}]})");
        config.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    BenchSupport::Application<QApplication> app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--turn") // a child: the archive is the parent's, the settings its own
        return turnOnce(QString::fromLocal8Bit(argv[2]));
    if (argc > 2 && QByteArray(argv[1]) == "--archive") { // the archive alone, for the program itself
        const int lines = BenchSupport::argument(argc, argv, 3, 20000);
        fillArchive(QString::fromLocal8Bit(argv[2]), lines, !(argc > 4 && QByteArray(argv[4]) == "plain"),
                    BenchSupport::argument(argc, argv, 5, 20));
        return 0;
    }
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
        std::printf("  %-13s %.3f s held  (%.2f s until %s)\n", turns[turn].name, held, BenchSupport::median(seconds[turn]),
                    doneWhen(turns[turn].done));
    }
    std::printf("longest hold of any turn: %.3f s\n", longest);
    BenchSupport::printLoad("after");
    return 0;
}
