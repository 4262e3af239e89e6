// Opens the import review with 2,000 proposals over 20,000 poems and switches each filter,
// printing the median time to the first paint of the sheet and per filter switch (the switch
// and a full paint of the sheet after it). Run by hand: bench_review [poems] [proposals] [runs].

#include "BenchSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "import_review/ImportReviewView.h"
#include "import_review/PoemChooserSheet.h"
#include "platform/JsonWriter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchSupport::median;

// Two random words out of twelve plus the poem's index make each title, so titles stay distinct by
// their trailing number even when the word pair repeats.
const QStringList words{QStringLiteral("Abend"), QStringLiteral("Morgen"), QStringLiteral("Meer"),   QStringLiteral("Wind"),
                        QStringLiteral("Licht"), QStringLiteral("Nacht"),  QStringLiteral("Sommer"), QStringLiteral("Stille"),
                        QStringLiteral("Zeit"),  QStringLiteral("Herbst"), QStringLiteral("Lied"),   QStringLiteral("Weg")};

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int poemCount = BenchSupport::argument(argc, argv, 1, 20000);
    const int proposalCount = BenchSupport::argument(argc, argv, 2, 2000);
    const int runs = BenchSupport::argument(argc, argv, 3, 7);

    PersistenceController persistence(true);
    ManagedObjectContext& context = persistence.container().viewContext();
    QRandomGenerator random(7);
    QList<Poem*> poems;
    // Every poem gets a fresh UUID and a title. The list keeps insertion order and is both the
    // pool for candidates and the poems handed to the view.
    for (int i = 0; i < poemCount; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(words[random.bounded(words.size())] + QLatin1Char(' ') + words[random.bounded(words.size())]
                       + QStringLiteral(" %1").arg(i));
        poems.append(poem);
    }
    // One save after all inserts, before any proposal or view refers to the poems.
    context.save();

    QList<ImportProposal> proposals;
    for (int i = 0; i < proposalCount; ++i) {
        QList<MatchCandidate> candidates;
        // Five candidates are drawn with replacement, so one proposal can name the same poem
        // twice. Scores lie in [0.5, 1.0).
        for (int c = 0; c < 5; ++c) {
            const Poem* poem = poems[random.bounded(poemCount)];
            candidates.append(MatchCandidate(JsonWriter::uuidString(*poem->id()), *poem->title(), 0.5 + random.bounded(0.5)));
        }
        // After the sort the code treats first() as the top candidate; the stable sort keeps draw
        // order among equal scores.
        std::stable_sort(candidates.begin(), candidates.end(), MatchCandidate::bestFirst);
        const double best = candidates.first().score();
        // The path spreads files over 40 folders (file 41 lands in "Ordner 1"). The last argument
        // carries the top URI only when its score reaches 0.85: a best of 0.9 sets it, 0.7 leaves
        // it empty.
        proposals.append(
            ImportProposal(QStringLiteral("Datei %1.docx").arg(i), QStringLiteral("Ordner %1/Datei %2.docx").arg(i % 40).arg(i),
                           candidates, candidates.first().poemObjectURI(), candidates.first().poemTitle(), best,
                           best >= 0.85 ? std::optional<QString>(candidates.first().poemObjectURI()) : std::nullopt));
    }
    std::printf("%d proposals over %d poems, %d runs; medians:\n", proposalCount, poemCount, runs);

    std::vector<double> open;
    std::vector<double> chooser;
    // One timing list per filter position, indexed the same way as `filters`.
    std::vector<std::vector<double>> switches(4);
    const QList<ImportReviewView::ProposalFilter> filters = ImportReviewState::allFilters();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Construction falls inside the timer, so it counts toward the open time. A new view each
        // run means the chooser's first opening is measured every run.
        ImportReviewView view(poems, proposals, {}, proposalCount, proposalCount, false, context, {});
        view.resize(1040, 720);
        view.show();
        view.grab(); // the first paint of the whole sheet, synchronously
        open.push_back(timer.nsecsElapsed() / 1e6);

        // The poem chooser sorts every poem by title when it first opens.
        timer.restart();
        view.openAllPoemsPicker(0);
        view.allPoemsPicker()->grab();
        chooser.push_back(timer.nsecsElapsed() / 1e6);
        view.allPoemsPicker()->accept();

        // Five rounds per run give each filter 5 × runs samples, 35 with the default seven runs.
        for (int round = 0; round < 5; ++round) {
            for (int f = 0; f < filters.size(); ++f) {
                // From another filter to this one.
                view.state().setFilter(filters[(f + 1) % filters.size()]);
                // Painting the preceding filter here keeps its paint out of the timed span.
                view.grab();
                timer.restart();
                // The switch goes through the filter's button, as a click from the user would.
                view.filterButton(filters[f])->click();
                view.grab();
                switches[size_t(f)].push_back(timer.nsecsElapsed() / 1e6);
            }
        }
    }
    std::printf("  open to first paint: %8.2f ms\n", median(open));
    std::printf("  open the poem chooser:%7.2f ms\n", median(chooser));
    for (int f = 0; f < filters.size(); ++f) {
        // The label is the filter's raw value with a colon, padded to ten characters.
        std::printf("  switch to %-10s %8.2f ms\n", qPrintable(ImportReviewState::rawValue(filters[f]) + QLatin1Char(':')),
                    median(switches[size_t(f)]));
    }
    return 0;
}
