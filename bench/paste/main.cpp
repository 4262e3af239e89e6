// A web page of S megabytes of HTML (a long poem: a paragraph per stanza, a line break per line,
// the page's text colour and font on every line) pasted with Ctrl+V into the editor of the poem
// pane. Times (3 runs each, medians) the longest stretch the window's event loop is held (a
// 10 ms timer) from the key until the text is in or the paste is refused, and that whole time;
// prints the peak memory of the process and the machine's load. A paste not in after the
// time limit counts as not finished.
//
// Then a plain text of L lines pasted after the poet's "Vorher" line, taken back with Ctrl+Z
// and done again with Ctrl+Shift+Z: the same two times for the undo and for the redo, each from
// the key until the text is back (whole, or as before the paste) and the view takes keys again.
//
// Then a poem of L lines copied whole in the editor (Ctrl+A, Ctrl+C) and pasted at its end
// (Ctrl+V), a poem of L lines selected whole, a short text pasted over it and the paste taken
// back (Ctrl+Z), the same paste cancelled (the busy row's "Abbrechen") once about half of the
// selection is removed, and a poem of L lines cut whole (Ctrl+A, Ctrl+X) and the cut taken back: the
// same two times for each key, from the key until the text is whole and the view takes keys
// again.
// Run: ./bench_paste [runs [sizes... ]]   (a size under 1000 is megabytes of HTML, from 1000 on
// lines of text; default: 3 runs of 5 and 50 MB and of 20,000 and 60,000 lines; offscreen
// unless a platform is chosen)

#include "BenchSupport.h"
#include "shared/AnsweringPanelService.h"
#include "shared/ShownPoemPane.h"

#include "app/PersistenceController.h"
#include "editor/RichPoemTextView.h"
#include "platform/PanelService.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

QString webPage(qsizetype bytes)
{
    QString html = QStringLiteral("<html><body style=\"color: rgb(32, 33, 36); background-color: #fff\">");
    html.reserve(bytes + 512);
    for (int stanza = 0; html.size() < bytes; ++stanza) {
        html += QStringLiteral("<p style=\"margin: 0 0 12px\">");
        for (int line = 0; line < 4; ++line) {
            html += QStringLiteral("<span style=\"font-family: Arial; color: rgb(32, 33, 36)\">Strophe %1, Zeile %2: "
                                   "der Abend kommt <b>leise</b> über die Wiesen</span><br>")
                        .arg(stanza)
                        .arg(line);
        }
        html += QStringLiteral("</p>\n");
    }
    return html + QStringLiteral("</body></html>");
}

QString poemLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Zeile %1 des langen Gedichts").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Does `act` from the event loop, and lets it run until `done` and `editor` takes keys again;
// the longest stretch it was held and the whole time, in seconds, or none when it was not done
// in `limit` ms.
template <typename Done>
std::optional<std::pair<double, double>> timed(RichPoemTextView* editor, qint64 limit, const std::function<void()>& act,
                                               Done done)
{
    BenchSupport::StretchMeter meter;
    QElapsedTimer total;
    meter.start();
    total.start();
    QTimer::singleShot(0, editor, act);
    bool finished = false;
    while (!finished && total.elapsed() < limit) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        finished = done() && !editor->isBusy();
    }
    const double seconds = total.nsecsElapsed() / 1e9;
    const double held = meter.stop();
    if (!finished)
        return std::nullopt;
    return std::make_pair(held, seconds);
}

// The same for a key sent to `editor`.
template <typename Done>
std::optional<std::pair<double, double>> timedKey(RichPoemTextView* editor, Qt::Key key, Qt::KeyboardModifiers modifiers,
                                                  qint64 limit, Done done)
{
    return timed(
        editor, limit,
        [editor, key, modifiers] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(editor, &press);
        },
        done);
}

// The editor of `pane` turned to editing, with the keyboard and the caret at the end, and
// `data` on the clipboard.
RichPoemTextView* editorAtEnd(PoemDetailView& pane, QMimeData* data)
{
    pane.setEditing(true);
    QApplication::processEvents();
    RichPoemTextView* editor = pane.editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setMimeData(data);
    return editor;
}

// A pane on a saved poem of `text`, its editor at the end of the text once it is made and laid
// out.
RichPoemTextView* editorOnLongPoem(std::unique_ptr<PoemDetailView>& pane, Poem* poem, qint64 limit)
{
    pane = shownPane(poem);
    RichPoemTextView* editor = editorAtEnd(*pane, new QMimeData);
    QElapsedTimer waited;
    waited.start();
    while ((editor->isLoading() || !editor->isLaidOut()) && waited.elapsed() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    editor->moveCursor(QTextCursor::End);
    return editor;
}

QString timing(const std::optional<std::pair<double, double>>& timed)
{
    return timed
        ? QStringLiteral("held %1 s at a stretch, %2 s in all").arg(timed->first, 0, 'f', 3).arg(timed->second, 0, 'f', 2)
        : QStringLiteral("not done");
}

// The medians of the timings that were done.
void printMedians(const char* what, const std::vector<std::optional<std::pair<double, double>>>& timings)
{
    std::vector<double> holds, totals;
    for (const auto& timed : timings) {
        if (timed) {
            holds.push_back(timed->first);
            totals.push_back(timed->second);
        }
    }
    std::printf("  %s: median hold %.3f s, median time %.2f s, %zu of %zu done\n", what, BenchSupport::median(holds),
                BenchSupport::median(totals), holds.size(), timings.size());
}

double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    auto panels = std::make_unique<AnsweringPanelService>();
    AnsweringPanelService& answered = *panels;
    PanelService::setShared(std::move(panels));
    const int runs = BenchSupport::argument(argc, argv, 1, 3);
    std::vector<int> sizes;
    std::vector<int> lineCounts;
    for (int i = 2; i < argc; ++i) {
        const int size = BenchSupport::argument(argc, argv, i, 1);
        (size < 1000 ? sizes : lineCounts).push_back(size);
    }
    if (sizes.empty() && lineCounts.empty()) {
        sizes = {5, 50};
        lineCounts = {20000, 60000};
    }
    const qint64 limit = qEnvironmentVariableIntValue("BENCH_PASTE_LIMIT_S") > 0
        ? qEnvironmentVariableIntValue("BENCH_PASTE_LIMIT_S") * 1000LL
        : 600000LL;

    PersistenceController controller(app.home().filePath(QStringLiteral("archive.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    BenchSupport::printLoad("before");
    for (const int megabytes : sizes) {
        const QString page = webPage(qsizetype(megabytes) * 1024 * 1024);
        std::vector<double> holds, totals;
        int finished = 0;
        int refused = 0;
        for (int run = 0; run < runs; ++run) {
            Poem* poem = savedPoem(context, QStringLiteral("Eingefügt %1 %2").arg(megabytes).arg(run), QStringLiteral("Anfang"));
            const auto pane = shownPane(poem);
            auto* data = new QMimeData;
            data->setHtml(page);
            RichPoemTextView* editor = editorAtEnd(*pane, data);
            const int before = editor->document()->characterCount();
            const qsizetype alertsBefore = answered.alerts.size();

            BenchSupport::StretchMeter meter;
            QElapsedTimer total;
            meter.start();
            total.start();
            QTimer::singleShot(0, editor, [editor] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
                QApplication::sendEvent(editor, &press);
            });
            bool done = false;
            while (!done && total.elapsed() < limit) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                done = (editor->document()->characterCount() > before && !editor->isPasting())
                    || answered.alerts.size() > alertsBefore;
            }
            const double seconds = total.nsecsElapsed() / 1e9;
            holds.push_back(meter.stop());
            totals.push_back(seconds);
            finished += editor->document()->characterCount() > before ? 1 : 0;
            refused += answered.alerts.size() > alertsBefore ? 1 : 0;
            std::printf("  %d MB run %d: held %.3f s at a stretch, %.2f s in all, %s, peak memory %.0f MB, load %s\n", megabytes,
                        run + 1, holds.back(), seconds,
                        done ? (answered.alerts.size() > alertsBefore ? "refused with a message" : "pasted") : "not finished",
                        peakMegabytes(), qPrintable(BenchSupport::loadAverage()));
            std::fflush(stdout);
        }
        std::printf("%d MB of HTML (%lld characters): median hold %.3f s, median time %.2f s; %d of %d pasted, "
                    "%d refused\n",
                    megabytes, static_cast<long long>(page.size()), BenchSupport::median(holds), BenchSupport::median(totals),
                    finished, runs, refused);
    }
    for (const int count : lineCounts) {
        const QString text = poemLines(count);
        std::vector<double> undoHolds, undoTotals, redoHolds, redoTotals;
        int whole = 0;
        for (int run = 0; run < runs; ++run) {
            Poem* poem =
                savedPoem(context, QStringLiteral("Zurückgenommen %1 %2").arg(count).arg(run), QStringLiteral("Vorher\n"));
            const auto pane = shownPane(poem);
            auto* data = new QMimeData;
            data->setText(text);
            RichPoemTextView* editor = editorAtEnd(*pane, data);
            const int before = editor->document()->characterCount();
            const int pasted = before + int(text.size());
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QApplication::sendEvent(editor, &paste);
            QElapsedTimer waited;
            waited.start();
            while ((editor->document()->characterCount() != pasted || editor->isBusy() || editor->isPasting())
                   && waited.elapsed() < limit)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            // The rest of the layout's steps, as a poet would look at the pasted text first.
            while (!editor->isLaidOut() && waited.elapsed() < limit)
                QApplication::processEvents(QEventLoop::AllEvents, 20);

            const auto undone = timedKey(editor, Qt::Key_Z, Qt::ControlModifier, limit,
                                         [&] { return editor->document()->characterCount() == before; });
            const auto redone = timedKey(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, limit,
                                         [&] { return editor->document()->characterCount() == pasted; });
            if (undone) {
                undoHolds.push_back(undone->first);
                undoTotals.push_back(undone->second);
            }
            if (redone) {
                redoHolds.push_back(redone->first);
                redoTotals.push_back(redone->second);
            }
            poem->finishTextWrites();
            const bool stored = poem->text() == QStringLiteral("Vorher\n") + text;
            whole += stored ? 1 : 0;
            std::printf("  %d lines run %d: undo held %s s at a stretch, %s s in all; redo held %s s, %s s in all; "
                        "stored %s; load %s\n",
                        count, run + 1, undone ? qPrintable(QString::number(undone->first, 'f', 3)) : "(not done)",
                        undone ? qPrintable(QString::number(undone->second, 'f', 2)) : "-",
                        redone ? qPrintable(QString::number(redone->first, 'f', 3)) : "(not done)",
                        redone ? qPrintable(QString::number(redone->second, 'f', 2)) : "-", stored ? "whole" : "NOT whole",
                        qPrintable(BenchSupport::loadAverage()));
            std::fflush(stdout);
        }
        std::printf("%d lines pasted (%lld characters): undo median hold %.3f s, median time %.2f s; redo median hold "
                    "%.3f s, median time %.2f s; %zu and %zu of %d done, %d stored whole\n",
                    count, static_cast<long long>(text.size()), BenchSupport::median(undoHolds), BenchSupport::median(undoTotals),
                    BenchSupport::median(redoHolds), BenchSupport::median(redoTotals), undoHolds.size(), redoHolds.size(), runs,
                    whole);
    }
    for (const int count : lineCounts) {
        const QString text = poemLines(count);
        std::vector<std::optional<std::pair<double, double>>> copies, pastes, replacing, undos, cancels, cuts, cutUndos;
        int whole = 0;
        for (int run = 0; run < runs; ++run) {
            std::unique_ptr<PoemDetailView> pane;
            Poem* poem = savedPoem(context, QStringLiteral("Kopiert %1 %2").arg(count).arg(run), text);
            RichPoemTextView* editor = editorOnLongPoem(pane, poem, limit);
            const int before = editor->document()->characterCount();
            timedKey(editor, Qt::Key_A, Qt::ControlModifier, limit, [] { return true; });
            copies.push_back(timedKey(editor, Qt::Key_C, Qt::ControlModifier, limit, [] { return true; }));
            editor->moveCursor(QTextCursor::End);
            pastes.push_back(timedKey(editor, Qt::Key_V, Qt::ControlModifier, limit,
                                      [&] { return editor->document()->characterCount() == 2 * before - 1; }));
            poem->finishTextWrites();
            const bool doubled = poem->text() == text + text;
            pane.reset();

            poem = savedPoem(context, QStringLiteral("Ersetzt %1 %2").arg(count).arg(run), text);
            editor = editorOnLongPoem(pane, poem, limit);
            auto* data = new QMimeData;
            data->setText(QStringLiteral("Neu"));
            QApplication::clipboard()->setMimeData(data);
            timedKey(editor, Qt::Key_A, Qt::ControlModifier, limit, [] { return true; });
            replacing.push_back(timedKey(editor, Qt::Key_V, Qt::ControlModifier, limit,
                                         [&] { return editor->document()->characterCount() == 4; }));
            undos.push_back(timedKey(editor, Qt::Key_Z, Qt::ControlModifier, limit,
                                     [&] { return editor->document()->characterCount() == before; }));
            poem->finishTextWrites();
            bool back = poem->text() == text;
            pane.reset();

            // The same paste cancelled (the busy row's button) while the text goes: timed from
            // the click until the text is whole again.
            poem = savedPoem(context, QStringLiteral("Abgebrochen %1 %2").arg(count).arg(run), text);
            editor = editorOnLongPoem(pane, poem, limit);
            data = new QMimeData;
            data->setText(QStringLiteral("Neu"));
            QApplication::clipboard()->setMimeData(data);
            timedKey(editor, Qt::Key_A, Qt::ControlModifier, limit, [] { return true; });
            QKeyEvent pasteOver(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QApplication::sendEvent(editor, &pasteOver);
            QElapsedTimer going;
            going.start();
            while (editor->isBusy() && editor->document()->characterCount() > before / 2 && going.elapsed() < limit)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            QToolButton* cancel = pane->importCancelButton();
            cancels.push_back(timed(
                editor, limit, [cancel] { cancel->click(); }, [&] { return editor->document()->characterCount() == before; }));
            poem->finishTextWrites();
            back = back && poem->text() == text;
            pane.reset();

            poem = savedPoem(context, QStringLiteral("Ausgeschnitten %1 %2").arg(count).arg(run), text);
            editor = editorOnLongPoem(pane, poem, limit);
            timedKey(editor, Qt::Key_A, Qt::ControlModifier, limit, [] { return true; });
            cuts.push_back(timedKey(editor, Qt::Key_X, Qt::ControlModifier, limit,
                                    [&] { return editor->document()->characterCount() == 1; }));
            cutUndos.push_back(timedKey(editor, Qt::Key_Z, Qt::ControlModifier, limit,
                                        [&] { return editor->document()->characterCount() == before; }));
            poem->finishTextWrites();
            const bool cutBack = poem->text() == text && QApplication::clipboard()->text() == text;
            whole += doubled && back && cutBack ? 1 : 0;
            std::printf("  %d lines run %d: copy %s; its paste %s; stored %s; a paste over all of it %s; its undo %s; "
                        "that paste cancelled halfway %s; stored %s; a cut of all of it %s; its undo %s; stored and on "
                        "the clipboard %s; load %s\n",
                        count, run + 1, qPrintable(timing(copies.back())), qPrintable(timing(pastes.back())),
                        doubled ? "whole" : "NOT whole", qPrintable(timing(replacing.back())), qPrintable(timing(undos.back())),
                        qPrintable(timing(cancels.back())), back ? "whole" : "NOT whole", qPrintable(timing(cuts.back())),
                        qPrintable(timing(cutUndos.back())), cutBack ? "whole" : "NOT whole",
                        qPrintable(BenchSupport::loadAverage()));
            std::fflush(stdout);
        }
        std::printf("%d lines copied and pasted in the editor, replaced by a paste that is undone, and cut and the cut "
                    "undone; %d of %d stored whole:\n",
                    count, whole, runs);
        printMedians("the copy (Ctrl+C)", copies);
        printMedians("its paste (Ctrl+V)", pastes);
        printMedians("a paste over all of it", replacing);
        printMedians("that paste's undo (Ctrl+Z)", undos);
        printMedians("that paste cancelled halfway (Abbrechen)", cancels);
        printMedians("a cut of all of it (Ctrl+X)", cuts);
        printMedians("that cut's undo (Ctrl+Z)", cutUndos);
    }
    BenchSupport::printLoad("after");
    return 0;
}
