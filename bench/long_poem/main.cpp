// A long poem turned to editing the way a poet does it, each run in a fresh process (no font,
// glyph or layout cache from an earlier run): the library window on an archive holding a poem
// of 20,000 lines (about 969,000 characters, stored as the editor stores it: plain text and
// flat RTFD), its card clicked, the reading view shown until its layout is done, then the
// pencil clicked and the editor shown until its layout and its spelling marks are done.
// A 10 ms timer on the window's thread measures the longest stretch away from the event loop
// (what a person at the window feels as a hold-up):
//   card     from the click on the card until the reading view is laid out;
//   pencil   from the click on the pencil until the editor is laid out and marked (and one
//            second more);
// and how long each took. Medians of the runs (default 3); the machine's load before and after.
// Run: bench_long_poem [runs [lines [plain]]]   (offscreen unless a platform is chosen;
//      "plain" stores the poem without rich text, as an import leaves it)
#include "BenchSupport.h"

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

void fillArchive(const QString& path, int lines, bool withRichText)
{
    PersistenceController controller(path);
    ManagedObjectContext& context = controller.container().viewContext();
    for (int i = 0; i < 20; ++i) {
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

// One run in this process: prints "card <stretch> <seconds> pencil <stretch> <seconds>".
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
    int row = -1;
    for (int i = 0; i < model->rowCount() && row < 0; ++i)
        row = model->index(i).data().toString() == longTitle ? i : -1;
    if (row < 0)
        return 2;
    QListView* list = window.listColumn()->listView();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    runUntil([] { return true; }, 300, 300);

    BenchSupport::StretchMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    const auto pane = [&] { return qobject_cast<PoemDetailView*>(window.detailColumn()->pane()); };
    const bool read = runUntil(
        [&] {
            return pane() && pane()->poem() && pane()->poem()->title() == longTitle && pane()->reader()->isVisible()
                && pane()->reader()->isLaidOut();
        },
        0, 120000);
    const double cardSeconds = clock.nsecsElapsed() / 1e9;
    runUntil([] { return true; }, 500, 500);
    const double cardStretch = meter.stop();
    if (!read)
        return 3;

    meter.start();
    clock.start();
    QTest::mouseClick(pane()->headerBar()->editButton(), Qt::LeftButton);
    RichPoemTextView* editor = pane()->editor();
    const bool edited = runUntil(
        [&] {
            return editor->isVisible() && editor->document()->characterCount() > 100000 && editor->isLaidOut()
                && !editor->spellHighlighter()->isMarkingInSteps();
        },
        0, 120000);
    const double pencilSeconds = clock.nsecsElapsed() / 1e9;
    runUntil([] { return true; }, 1000, 1000);
    const double pencilStretch = meter.stop();
    if (!edited || !pane()->isEditing())
        return 4;
    std::printf("card %.3f %.3f pencil %.3f %.3f\n", cardStretch, cardSeconds, pencilStretch, pencilSeconds);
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
    const QString path = app.home().filePath(QStringLiteral("archive.sqlite"));
    fillArchive(path, lines, withRichText);
    std::printf("%d lines (%lld characters)%s; %s platform; load before: %s\n", lines, qlonglong(poemText(lines).size()),
                withRichText ? ", with rich text" : ", plain text only", qPrintable(QGuiApplication::platformName()),
                qPrintable(BenchSupport::loadAverage()));
    std::fflush(stdout);

    std::vector<double> cardStretch, cardSeconds, pencilStretch, pencilSeconds;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--turn"), path});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed (exit code %d)\n", run + 1, child.exitCode());
            return 1;
        }
        const QStringList figures = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (figures.size() != 6) {
            std::fprintf(stderr, "run %d printed no figures\n", run + 1);
            return 1;
        }
        cardStretch.push_back(figures[1].toDouble());
        cardSeconds.push_back(figures[2].toDouble());
        pencilStretch.push_back(figures[4].toDouble());
        pencilSeconds.push_back(figures[5].toDouble());
        std::printf("run %d: card to reading view laid out %.2f s, longest stretch %.3f s; pencil to editor laid out "
                    "and marked %.2f s, longest stretch %.3f s\n",
                    run + 1, cardSeconds.back(), cardStretch.back(), pencilSeconds.back(), pencilStretch.back());
        std::fflush(stdout);
    }
    using BenchSupport::median;
    std::printf("medians of %d: card: longest stretch %.3f s (laid out after %.2f s); pencil: longest stretch %.3f s "
                "(laid out and marked after %.2f s)\n",
                runs, median(cardStretch), median(cardSeconds), median(pencilStretch), median(pencilSeconds));
    BenchSupport::printLoad("after");
    return 0;
}
