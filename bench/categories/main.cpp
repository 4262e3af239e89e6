// Many categories through the real library window, as a poet meets them: a CSV poem list whose
// category column holds N different names is imported (the tool's path: safety backup, import,
// status line, list and sidebar), then, in the poem pane's editing form, a key in the category
// menu (Down: the next category is stored and the list reloaded) and a letter in the title field,
// and last the settings window is opened from the menu's command and one category is renamed in
// it (a letter typed into its row, then its rename).
//
// For each step two figures: the longest stretch the window's event loop was held (a timer that
// should tick every 10 ms; what a person feels as a hang) and the time to the settled frame (the
// last frame painted before nothing is painted for 250 ms). The import's step lasts until the
// sidebar has a button for every category; the settings' step until every category has its row,
// and the time to that is printed as well ("rows"); the rename's step until every row is there
// again. Each run starts from a fresh archive of P poems (default 20,000: the list the keys
// reload is the poet's whole archive) and an empty category list; the keys are pressed three
// times per run. Figures are medians over the runs (at least 3); the load average is printed
// before and after.
// Goals at 3,000 categories: import held at most 0.5 s, a menu key within 0.2 s, a title key
// within 0.05 s, the settings open within 1 s; at 30,000 the import ends within seconds.
//
// Run: bench_categories [categories ...] [--runs N] [--poems P]   (defaults 3000 30000, 3 runs,
// 20,000 poems)

#include "BenchSupport.h"
#include "PaintedFrames.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/TitleKey.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemMetaPanel.h"
#include "import_review/CSVImportAction.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryController.h"
#include "library/LibrarySidebar.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using BenchSupport::loadAverage;
using BenchSupport::median;

using BenchSupport::PaintRecordingApplication;

void settle(
    int quietMs, const std::function<bool()>& done = [] { return true; })
{
    BenchSupport::settleWindows(quietMs, done);
}

PaintRecordingApplication* benchApp()
{
    return &PaintRecordingApplication::current();
}

struct Step {
    double heldS = 0;
    double settledS = 0;
};

// The action, then the event loop until the window is still and `done` holds.
Step measure(
    const std::function<void()>& action, const std::function<bool()>& done = [] { return true; })
{
    BenchSupport::StretchMeter meter;
    meter.start();
    const qint64 start = benchApp()->clock.nsecsElapsed();
    benchApp()->lastPaintEnd = start;
    action();
    settle(250, done);
    Step step;
    step.heldS = meter.stop();
    step.settledS = (benchApp()->lastPaintEnd - start) / 1e9;
    return step;
}

void press(QWidget* widget, int key, const QString& text = QString())
{
    QKeyEvent pressEvent(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &pressEvent);
    QKeyEvent releaseEvent(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &releaseEvent);
}

QByteArray poemList(int categories)
{
    QByteArray csv("Titel;Kategorie\r\n");
    for (int i = 0; i < categories; ++i)
        csv += "Gedicht " + QByteArray::number(i) + ";Thema " + QByteArray::number(i) + "\r\n";
    return csv;
}

struct Run {
    Step import;
    std::vector<Step> menuKeys;
    std::vector<Step> titleKeys;
    Step settings;
    double settingsRowsS = 0; // until every category has its row in the settings
    Step rename;              // a category renamed in the settings, until every row is there again
    QString status;
};

Run runOnce(const QString& folder, const QString& csvPath, int poems)
{
    UserDefaults::remove(QStringLiteral("poemCategories"));
    PersistenceController persistence(QDir(folder).filePath(QStringLiteral("quillStead.sqlite")));
    ManagedObjectContext& context = persistence.container().viewContext();
    Poem* probe = nullptr;
    for (int i = 0; i < poems; ++i) {
        Poem* poem = context.insertNewPoem();
        const QString title = i == 0 ? QStringLiteral("Probe") : QStringLiteral("Vorhanden %1").arg(i);
        poem->setId(QUuid::createUuid());
        poem->setTitle(title);
        poem->setTitleNormalized(normalizeTitle(title));
        poem->setText(QStringLiteral("Zeile eins\nZeile zwei"));
        poem->setUpdatedAt(QDateTime::currentDateTimeUtc());
        if (i == 0)
            probe = poem;
    }
    context.save();

    Run run;
    auto* window = new ContentView(context);
    window->show();
    settle(500);
    LibraryController& controller = window->controller();

    run.import = measure([&] { window->csvImportAction().importCSV(csvPath); },
                         [&] {
                             return !window->csvImportAction().isImporting() && controller.scanStatus()
                                 && controller.scanStatus()->startsWith(QStringLiteral("CSV"))
                                 && window->sidebar()->categoryButtons().size() == controller.categoryFilters().size() + 1;
                         });
    run.status = controller.scanStatus().value_or(QString());

    controller.selectPoem(probe->objectID());
    settle(250);
    auto* pane = qobject_cast<PoemDetailView*>(window->detailColumn()->pane());
    if (!pane) {
        std::fprintf(stderr, "no poem pane\n");
        std::exit(1);
    }
    pane->setEditing(true);
    settle(250);

    QComboBox* menu = pane->metaPanel()->categoryMenu();
    menu->setFocus();
    settle(250);
    const std::optional<QString> categoryBefore = probe->category();
    for (int i = 0; i < 3; ++i)
        run.menuKeys.push_back(measure([&] { press(menu, Qt::Key_Down); }));
    if (probe->category() == categoryBefore || probe->hasChanges())
        std::fprintf(stderr, "the menu keys did not store a category\n");

    QLineEdit* title = pane->metaPanel()->titleField();
    title->setFocus();
    title->end(false);
    settle(250);
    for (const QChar c : QStringLiteral("abc"))
        run.titleKeys.push_back(measure([&] { press(title, Qt::Key_A + (c.unicode() - 'a'), QString(c)); }));

    SettingsView* settings = nullptr;
    const qint64 opened = benchApp()->clock.nsecsElapsed();
    qint64 rowsMade = 0;
    run.settings =
        measure([&] { window->settingsCommands().showSettings(); },
                [&] {
                    for (QWidget* top : QApplication::topLevelWidgets()) {
                        if (!settings)
                            settings = qobject_cast<SettingsView*>(top);
                    }
                    if (!rowsMade && settings
                        && settings->categorySection()->categoryRowsMade() == settings->categorySection()->categories().size())
                        rowsMade = benchApp()->clock.nsecsElapsed();
                    return rowsMade != 0;
                });
    run.settingsRowsS = (rowsMade - opened) / 1e9;
    // A letter typed into the row of one category, then its rename: the list is shown anew.
    if (QLineEdit* field = settings ? settings->categorySection()->categoryField(QStringLiteral("Thema 5")) : nullptr) {
        field->setFocus();
        field->end(false);
        press(field, Qt::Key_X, QStringLiteral("x"));
        settle(100);
        run.rename =
            measure([&] { settings->categorySection()->renameCategory(QStringLiteral("Thema 5")); },
                    [&] {
                        return settings->categorySection()->categoryRowsMade() == settings->categorySection()->categories().size()
                            && settings->categorySection()->categoryField(QStringLiteral("Thema 5x"));
                    });
    }
    if (settings)
        settings->close();
    settle(100);
    delete window;
    settle(100);
    return run;
}

std::vector<double> held(const std::vector<Step>& steps)
{
    std::vector<double> out;
    for (const Step& s : steps)
        out.push_back(s.heldS);
    return out;
}

std::vector<double> settled(const std::vector<Step>& steps)
{
    std::vector<double> out;
    for (const Step& s : steps)
        out.push_back(s.settledS);
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<PaintRecordingApplication> app(argc, argv);
    app.clock.start();
    QApplication::setCursorFlashTime(0); // a blinking caret would never let the window settle
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);

    std::vector<int> sizes;
    int runs = 3;
    int poems = 20000;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(3, std::atoi(argv[++i]));
        else if (QByteArray(argv[i]) == "--poems" && i + 1 < argc)
            poems = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {3000, 30000};

    std::printf("%s platform; an archive of %d poems\n", qPrintable(QGuiApplication::platformName()), poems);
    BenchSupport::printLoad("before");
    std::printf("%10s | %-22s | %-22s | %-22s | %-34s | %-22s\n", "categories", "import held/settled s",
                "menu key held/settled s", "title key held/settled s", "settings held/settled/rows s", "rename held/settled s");
    for (const int n : sizes) {
        const QString csvPath = app.home().filePath(QStringLiteral("kategorien-%1.csv").arg(n));
        QFile csv(csvPath);
        if (!csv.open(QIODevice::WriteOnly) || csv.write(poemList(n)) < 0)
            return 1;
        csv.close();
        std::vector<Step> imports, settingsOpen, menuKeys, titleKeys, renames;
        std::vector<double> settingsRows;
        for (int r = 0; r < runs; ++r) {
            const QString folder = app.home().filePath(QStringLiteral("archive-%1-%2").arg(n).arg(r));
            QDir().mkpath(folder);
            const Run run = runOnce(folder, csvPath, poems);
            imports.push_back(run.import);
            settingsOpen.push_back(run.settings);
            settingsRows.push_back(run.settingsRowsS);
            renames.push_back(run.rename);
            menuKeys.insert(menuKeys.end(), run.menuKeys.begin(), run.menuKeys.end());
            titleKeys.insert(titleKeys.end(), run.titleKeys.begin(), run.titleKeys.end());
            if (r == 0)
                std::fprintf(stderr, "status after the import: %s\n", qPrintable(run.status.left(120)));
            // Each run as it ends (medians of its keys), so that a long series shows its progress.
            std::fprintf(
                stderr,
                "  run %d: import %.3f/%.3f, menu key %.3f/%.3f, title key %.3f/%.3f, settings %.3f/%.3f rows %.3f, rename "
                "%.3f/%.3f; load %s\n",
                r + 1, run.import.heldS, run.import.settledS, median(held(run.menuKeys)), median(settled(run.menuKeys)),
                median(held(run.titleKeys)), median(settled(run.titleKeys)), run.settings.heldS, run.settings.settledS,
                run.settingsRowsS, run.rename.heldS, run.rename.settledS, qPrintable(loadAverage()));
        }
        std::printf("%10d | %9.3f / %9.3f | %9.3f / %9.3f | %9.3f / %9.3f | %9.3f / %9.3f / %9.3f | %9.3f / %9.3f\n", n,
                    median(held(imports)), median(settled(imports)), median(held(menuKeys)), median(settled(menuKeys)),
                    median(held(titleKeys)), median(settled(titleKeys)), median(held(settingsOpen)),
                    median(settled(settingsOpen)), median(settingsRows), median(held(renames)), median(settled(renames)));
        std::fflush(stdout);
    }
    BenchSupport::printLoad("after");
    return 0;
}
