// The import review's state without its window: what each filter keeps, how the list follows
// the state, how a suggestion reads, the poem chooser's order and the options a text import
// takes from the review.

#include "import_review/ImportReviewState.h"
#include "import_review/ProposalListModel.h"
#include "import_review/ReviewTestArchive.h"
#include "import_review/TextImportRun.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using Filter = ImportReviewState::ProposalFilter;

Q_DECLARE_METATYPE(Filter)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(TextImportOptions)
Q_DECLARE_METATYPE(MatchCandidate)

namespace {

// Builds a candidate from a poem id, a title and a score on the 0 to 1 scale that the percent
// texts below are taken from.
MatchCandidate candidate(const QString& poem, const QString& title, double score)
{
    return MatchCandidate(poem, title, score);
}

// Reads PathRole row by row, so each comparison checks both which proposals the model shows and
// their order.
QStringList shownPaths(const ProposalListModel& model)
{
    QStringList paths;
    for (int row = 0; row < model.rowCount(); ++row)
        paths << model.index(row).data(ProposalListModel::PathRole).toString();
    return paths;
}

} // namespace

class ImportReviewStateTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs each slot with its _data twin by name and runs the slot once per row that the
    // twin adds.
    void filterKeeps_data();
    void filterKeeps();
    void openingFilterFollowsTheScanKind_data();
    void openingFilterFollowsTheScanKind();
    void listFollowsFilterAndAssignments_data();
    void listFollowsFilterAndAssignments();
    void confidenceLabels_data();
    void confidenceLabels();
    void sortedCandidates_data();
    void sortedCandidates();
    void chosenTitle_data();
    void chosenTitle();
    void poemChoicesSortAndSearch();
    void textImportTakesTheOptions_data();
    void textImportTakesTheOptions();
    void finishedRunFreesTheReview();
};

// Each row gives one proposal's score and chosen poem, and says whether the filter keeps it. The
// chosen value comes in three forms: no value, an empty string, or an id.
void ImportReviewStateTest::filterKeeps_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<double>("score");
    QTest::addColumn<std::optional<QString>>("chosen");
    QTest::addColumn<bool>("kept");

    const std::optional<QString> none;
    // An optional that holds an empty string; needsMatch keeps it and matched drops it, as for no
    // choice at all.
    const std::optional<QString> empty = QString();
    const std::optional<QString> poem = QStringLiteral("8C1F0C2E-1F1B-4E8C-9E0F-3A3E2B9B1D11");
    QTest::newRow("Offen: unassigned") << Filter::needsMatch << 0.9 << none << true;
    QTest::newRow("Offen: chosen as empty text") << Filter::needsMatch << 0.9 << empty << true;
    QTest::newRow("Offen: assigned") << Filter::needsMatch << 0.9 << poem << false;
    // The lowConfidence bound is strict: 0.8499 is kept and 0.85 in the next row is not. A 0.0
    // score with no choice counts as low.
    QTest::newRow("Unsicher: below 85%") << Filter::lowConfidence << 0.8499 << poem << true;
    QTest::newRow("Unsicher: 85%") << Filter::lowConfidence << 0.85 << none << false;
    QTest::newRow("Unsicher: no score") << Filter::lowConfidence << 0.0 << none << true;
    QTest::newRow("Zugeordnet: assigned") << Filter::matched << 0.3 << poem << true;
    // matched keeps any non-empty id, even one that names no poem in an archive.
    QTest::newRow("Zugeordnet: unknown id still assigned")
        << Filter::matched << 0.3 << std::optional<QString>(QStringLiteral("x")) << true;
    QTest::newRow("Zugeordnet: chosen as empty text") << Filter::matched << 0.9 << empty << false;
    QTest::newRow("Alle: unassigned") << Filter::all << 0.0 << none << true;
    QTest::newRow("Alle: assigned") << Filter::all << 0.99 << poem << true;
}

// Checks the static rule first, then a state holding only that proposal. The rule and
// filteredProposalIndices must agree, so the expected list is {0} or empty.
void ImportReviewStateTest::filterKeeps()
{
    QFETCH(Filter, filter);
    QFETCH(double, score);
    QFETCH(std::optional<QString>, chosen);
    QFETCH(bool, kept);
    QCOMPARE(ImportReviewState::keeps(filter, proposal(QStringLiteral("a.docx"), score, chosen)), kept);

    // The state shows what the rule keeps.
    ReviewTestArchive archive;
    // The fourth argument is the imagesOnly flag. False here would open on needsMatch, which is
    // why setFilter follows.
    ImportReviewState state({}, {proposal(QStringLiteral("a.docx"), score, chosen)}, {}, false, archive.context);
    state.setFilter(filter);
    QCOMPARE(state.filteredProposalIndices(), kept ? QList<int>{0} : QList<int>{});
}

// Picture scans open on all, text scans on needsMatch.
void ImportReviewStateTest::openingFilterFollowsTheScanKind_data()
{
    QTest::addColumn<bool>("imagesOnly");
    QTest::addColumn<Filter>("filter");
    QTest::newRow("pictures") << true << Filter::all;
    QTest::newRow("texts") << false << Filter::needsMatch;
}

// A new state also holds the default options and is not importing. statusText and progressText are
// optionals, so the negations check that neither holds a value.
void ImportReviewStateTest::openingFilterFollowsTheScanKind()
{
    QFETCH(bool, imagesOnly);
    ReviewTestArchive archive;
    ImportReviewState state({}, {}, {}, imagesOnly, archive.context);
    QTEST(state.filter(), "filter");
    QCOMPARE(state.textImportOptions(), TextImportOptions());
    QVERIFY(!state.isImporting() && !state.statusText() && !state.progressText());
}

// Each row starts under one filter, applies the change named by the string and lists the shown
// paths before and after. The last column is a.docx's assignment text afterwards: "—" when
// unassigned, and an empty string in rows where a.docx is not shown.
void ImportReviewStateTest::listFollowsFilterAndAssignments_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QString>("change"); // "assign a", "unassign b", "clear b", "filter all"
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("assignmentOfA"); // the row text of a.docx afterwards, when shown

    // a: unassigned 0.9, b: assigned 0.8, c: unassigned 0.3.
    QTest::newRow("Offen: assigning removes the row")
        << Filter::needsMatch << "assign a" << QStringList{"a.docx", "c.docx"} << QStringList{"c.docx"} << "";
    QTest::newRow("Alle: assigning keeps the row") << Filter::all << "assign a" << QStringList{"a.docx", "b.docx", "c.docx"}
                                                   << QStringList{"a.docx", "b.docx", "c.docx"} << "Abend";
    QTest::newRow("Zugeordnet: assigning adds the row")
        << Filter::matched << "assign a" << QStringList{"b.docx"} << QStringList{"a.docx", "b.docx"} << "Abend";
    QTest::newRow("Zugeordnet: unassigning removes it")
        << Filter::matched << "unassign b" << QStringList{"b.docx"} << QStringList{} << "";
    // b starts assigned, so needsMatch hides it. Once cleared it comes back between a and c, at
    // its place in the proposal list.
    QTest::newRow("Offen: a finished run's files come back")
        << Filter::needsMatch << "clear b" << QStringList{"a.docx", "c.docx"} << QStringList{"a.docx", "b.docx", "c.docx"} << "—";
    // lowConfidence at first keeps b (0.8) and c (0.3) but not a (0.9).
    QTest::newRow("Unsicher to Alle") << Filter::lowConfidence << "filter all" << QStringList{"b.docx", "c.docx"}
                                      << QStringList{"a.docx", "b.docx", "c.docx"} << "—";
}

void ImportReviewStateTest::listFollowsFilterAndAssignments()
{
    QFETCH(Filter, filter);
    QFETCH(QString, change);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, assignmentOfA);

    ReviewTestArchive archive;
    // b is assigned to Morgen from the start, so matched opens on b alone.
    Poem* abend = archive.add(QStringLiteral("Abend"));
    Poem* morgen = archive.add(QStringLiteral("Morgen"));
    ImportReviewState state(archive.poems(false),
                            {proposal(QStringLiteral("a.docx"), 0.9), proposal(QStringLiteral("b.docx"), 0.8, idString(morgen)),
                             proposal(QStringLiteral("c.docx"), 0.3)},
                            {}, false, archive.context);
    state.setFilter(filter);
    ProposalListModel model(state);
    // The tester checks every signal the model sends against its rows for as long as it lives, and
    // reports faults as QtTest failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shownPaths(model), before);

    // The spies start after the first read, so only the signals of the one change are counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removedRows(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertedRows(&model, &QAbstractItemModel::rowsInserted);
    if (change == QLatin1String("assign a"))
        state.setChosenPoem(0, idString(abend));
    else if (change == QLatin1String("unassign b"))
        state.setChosenPoem(1, std::nullopt);
    else if (change == QLatin1String("clear b"))
        state.clearAssignments({QStringLiteral("b.docx"), QStringLiteral("nicht da.docx")});
    else
        state.setFilter(Filter::all);
    QCOMPARE(shownPaths(model), after);
    // A row that stays is redrawn alone, an assignment that takes a row out or brings one in
    // removes or inserts that row alone; a new filter or proposal list shows the list anew.
    QCOMPARE(resets.size() + changedRows.size() + removedRows.size() + insertedRows.size(), 1);
    // dataChanged is the only signal when the shown list stays the same, as for assigning a under
    // all.
    QCOMPARE(changedRows.size(), before == after ? 1 : 0);
    // clearAssignments and setFilter are not counted as assignments here. For "clear b" this
    // leaves removed, inserted and changed at 0, so the single signal must be a reset.
    const bool assignment = change.startsWith(QLatin1String("assign")) || change.startsWith(QLatin1String("unassign"));
    QCOMPARE(removedRows.size(), assignment && after.size() < before.size() ? 1 : 0);
    QCOMPARE(insertedRows.size(), assignment && after.size() > before.size() ? 1 : 0);
    // rowOf maps proposal 0 to its model row and gives a negative value when a.docx is not shown.
    // The assignment text is therefore checked only where a.docx stays visible.
    if (const int row = model.rowOf(0); row >= 0)
        QCOMPARE(model.index(row).data(ProposalListModel::AssignmentRole).toString(), assignmentOfA);
}

// The label bands come from the raw score while the percent is rounded. For example, 0.7499 is
// labelled "Sehr unsicher" yet shows "75%", and 0.876 shows "88%". NaN falls into the lowest band.
void ImportReviewStateTest::confidenceLabels_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("percent");
    QTest::newRow("0.92") << 0.92 << "Sehr sicher"
                          << "92%";
    QTest::newRow("0.876") << 0.876 << "Gut"
                           << "88%";
    QTest::newRow("0.85") << 0.85 << "Gut"
                          << "85%";
    QTest::newRow("0.75") << 0.75 << "Unsicher"
                          << "75%";
    QTest::newRow("0.7499") << 0.7499 << "Sehr unsicher"
                            << "75%";
    QTest::newRow("0") << 0.0 << "Sehr unsicher"
                       << "0%";
    QTest::newRow("NaN") << std::nan("") << "Sehr unsicher"
                         << "nan%";
}

void ImportReviewStateTest::confidenceLabels()
{
    QFETCH(double, score);
    QFETCH(QString, label);
    QFETCH(QString, percent);
    QCOMPARE(ImportReviewState::confidenceLabel(score), label);
    if (!std::isnan(score))
        QCOMPARE(ImportReviewState::percentText(score), percent);

    // The list shows the same texts.
    ReviewTestArchive archive;
    // With imagesOnly true the state opens on all, so the one proposal is row 0 whatever its
    // score.
    ImportReviewState state({}, {proposal(QStringLiteral("a.docx"), score)}, {}, true, archive.context);
    ProposalListModel model(state);
    QCOMPARE(model.index(0).data(ProposalListModel::ConfidenceRole).toString(), label);
}

// Candidates go best first, and equal scores keep their input order (B before C at 0.851). The
// difference between the first two is truncated to a whole percent: 0.93 − 0.851 = 0.079 gives 7,
// and 0.876 − 0.5 gives 37. The menu text truncates too, so 0.876 shows "87%" there but "88%" in
// percentText. With fewer than two candidates there is no difference, and the list shows an empty
// string.
void ImportReviewStateTest::sortedCandidates_data()
{
    QTest::addColumn<QList<MatchCandidate>>("candidates");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<std::optional<int>>("difference");
    QTest::addColumn<QString>("shownDifference");
    QTest::addColumn<QString>("firstMenuText");

    QTest::newRow("best first, ties stable, difference truncated")
        << QList<MatchCandidate>{candidate("B", "Zweiter", 0.851), candidate("A", "Erster", 0.93),
                                 candidate("C", "Gleich", 0.851)}
        << QStringList{"A", "B", "C"} << std::optional<int>(7) << "Δ 7%"
        << "Erster  (93%)";
    QTest::newRow("menu text truncates") << QList<MatchCandidate>{candidate("A", "Abend", 0.876), candidate("X", "Anders", 0.5)}
                                         << QStringList{"A", "X"} << std::optional<int>(37) << "Δ 37%"
                                         << "Abend  (87%)";
    QTest::newRow("equal scores") << QList<MatchCandidate>{candidate("A", "a", 0.9), candidate("B", "b", 0.9)}
                                  << QStringList{"A", "B"} << std::optional<int>(0) << "Δ 0%"
                                  << "a  (90%)";
    QTest::newRow("one candidate: no difference")
        << QList<MatchCandidate>{candidate("A", "a", 0.9)} << QStringList{"A"} << std::optional<int>() << ""
        << "a  (90%)";
    QTest::newRow("none") << QList<MatchCandidate>{} << QStringList{} << std::optional<int>() << ""
                          << "";
}

void ImportReviewStateTest::sortedCandidates()
{
    QFETCH(QList<MatchCandidate>, candidates);
    QFETCH(QStringList, order);
    QFETCH(QString, firstMenuText);

    // The proposal's own score stays at 0.93 in every row; only its candidates change.
    const ImportProposal sorted = proposal(QStringLiteral("x.docx"), 0.93, std::nullopt, candidates);
    QStringList poems;
    const QList<MatchCandidate> best = ImportReviewState::sortedCandidates(sorted);
    for (const MatchCandidate& entry : best)
        poems << entry.poemObjectURI();
    QCOMPARE(poems, order);
    QTEST(ImportReviewState::bestDifferencePercent(sorted), "difference");
    // The first menu text is checked only when there is a candidate.
    if (!best.isEmpty())
        QCOMPARE(ImportReviewState::candidateMenuText(best.first()), firstMenuText);

    ReviewTestArchive archive;
    // imagesOnly again, so the proposal is row 0 under the opening filter all.
    ImportReviewState state({}, {sorted}, {}, true, archive.context);
    QTEST(ProposalListModel(state).index(0).data(ProposalListModel::DifferenceRole).toString(), "shownDifference");
}

// Titles are looked up by exact id. No value and an empty id both give "—". A lowercased id is not
// found and gives "(unbekannt)", so the lookup is case-sensitive.
void ImportReviewStateTest::chosenTitle_data()
{
    QTest::addColumn<std::optional<QString>>("chosen");
    QTest::addColumn<QString>("title");
    QTest::newRow("unassigned") << std::optional<QString>() << "—";
    QTest::newRow("chosen as empty text") << std::optional<QString>(QString()) << "—";
    QTest::newRow("known id") << std::optional<QString>(QStringLiteral("AAAA")) << "Abend";
    QTest::newRow("id in another case") << std::optional<QString>(QStringLiteral("aaaa")) << "(unbekannt)";
}

void ImportReviewStateTest::chosenTitle()
{
    QFETCH(std::optional<QString>, chosen);
    const QHash<QString, QString> titles{{QStringLiteral("AAAA"), QStringLiteral("Abend")}};
    QTEST(ImportReviewState::currentChosenTitle(proposal(QStringLiteral("p"), 0, chosen), titles), "title");
}

// The chooser lists every poem with an id and leaves out the one without. The untitled poem is
// shown as "(ohne Titel)" and keeps its id. The expected order matches comparing UTF-16 code
// units: '(' comes before capitals, capitals before lowercase, and lowercase before 'Ä'.
void ImportReviewStateTest::poemChoicesSortAndSearch()
{
    ReviewTestArchive archive;
    archive.add(QStringLiteral("Ästhetik"));
    archive.add(QStringLiteral("abend"));
    archive.add(QStringLiteral("Zeit"));
    Poem* untitled = archive.add(QString());
    // Sets the title to no value, not to an empty string.
    untitled->setTitle(std::nullopt);
    Poem* noId = archive.add(QStringLiteral("Ohne Id"));
    noId->setId(std::nullopt);
    archive.add(QStringLiteral("Mondnacht"));

    const QList<ImportReviewState::PoemChoice> choices = ImportReviewState::poemChoices(archive.poems(false));
    QStringList titles;
    for (const auto& choice : choices)
        titles << choice.title;
    QCOMPARE(titles, (QStringList{"(ohne Titel)", "Mondnacht", "Zeit", "abend", "Ästhetik"}));
    QCOMPARE(choices[0].idString, idString(untitled));

    auto found = [&](const QString& search) {
        QStringList kept;
        for (const auto& choice : ImportReviewState::filteredPoemChoices(choices, search))
            kept << choice.title;
        return kept;
    };
    // The search ignores surrounding spaces and case: "  ND " matches "Mondnacht" and "abend".
    QCOMPARE(found(QStringLiteral("  ND ")), (QStringList{"Mondnacht", "abend"}));
    QCOMPARE(found(QStringLiteral("   ")).size(), 5);
    // Searching by the start of an id finds nothing, so only titles are searched.
    QCOMPARE(found(choices[1].idString.left(8)), QStringList());

    // Two poems with one id: the assignment shows the title the chooser lists first.
    Poem* zebra = archive.add(QStringLiteral("Zebra"));
    Poem* apfel = archive.add(QStringLiteral("Apfel"));
    apfel->setId(zebra->id());
    ImportReviewState state(archive.poems(false), {proposal(QStringLiteral("a.png"), 0, idString(zebra))}, {}, true,
                            archive.context);
    QCOMPARE(state.currentChosenTitle(state.proposals()[0]), QStringLiteral("Apfel"));
    QCOMPARE(ProposalListModel(state).index(0).data(ProposalListModel::AssignmentRole).toString(), QStringLiteral("Apfel"));
    // Five poems from before plus both poems that share an id.
    QCOMPARE(state.poemChoices().size(), 7);
}

// The percent fields become fractions in the job: 58 gives 0.58, 0 gives 0.0, and the defaults of
// 85 and 8 give 0.85 and 0.08.
void ImportReviewStateTest::textImportTakesTheOptions_data()
{
    QTest::addColumn<TextImportOptions>("options");
    QTest::addColumn<double>("minScore");
    QTest::addColumn<double>("minMargin");

    QTest::newRow("defaults") << TextImportOptions() << 0.85 << 0.08;
    TextImportOptions changed;
    changed.importPDF = true;
    changed.onlyIfPoemTextEmpty = false;
    changed.docxThenPdfOnlyForStillEmpty = false;
    changed.minScorePercentForPDF = 58;
    changed.minMarginPercentForPDF = 0;
    changed.timeoutDOCX = 2;
    changed.timeoutPDF = 60;
    QTest::newRow("all changed") << changed << 0.58 << 0.0;
    TextImportOptions highest;
    highest.minScorePercentForPDF = 95;
    highest.minMarginPercentForPDF = 20;
    QTest::newRow("highest thresholds") << highest << 0.95 << 0.2;
}

void ImportReviewStateTest::textImportTakesTheOptions()
{
    QFETCH(TextImportOptions, options);
    ReviewTestArchive archive;
    ImportReviewState state({}, {}, {}, false, archive.context);
    QSignalSpy changes(&state, &ImportReviewState::textImportOptionsChanged);
    state.setTextImportOptions(options);
    // The signal fires only when the options differ from the current ones, so the defaults row
    // expects none.
    QCOMPARE(changes.size(), options == TextImportOptions() ? 0 : 1);

    // jobFor gets only the options, so the job it builds carries no files.
    const TextImportRun::TextImportJob job = TextImportRun::jobFor(state.textImportOptions());
    QCOMPARE(job.onlyIfPoemTextEmpty, options.onlyIfPoemTextEmpty);
    QCOMPARE(job.docxThenPdfOnlyForStillEmpty, options.docxThenPdfOnlyForStillEmpty);
    QTEST(job.minScoreForPDF, "minScore");
    QTEST(job.minMarginForPDF, "minMargin");
    QCOMPARE(job.timeoutDOCX, options.timeoutDOCX);
    QCOMPARE(job.timeoutPDF, options.timeoutPDF);
    QVERIFY(job.docxItems.isEmpty() && job.pdfItems.isEmpty());
}

void ImportReviewStateTest::finishedRunFreesTheReview()
{
    ReviewTestArchive archive;
    Poem* abend = archive.add(QStringLiteral("Abend"));
    ImportReviewState state(
        archive.poems(false),
        {proposal(QStringLiteral("a.docx"), 0.9, idString(abend)), proposal(QStringLiteral("b.docx"), 0.9, idString(abend))}, {},
        false, archive.context);
    // setImporting and setProgressText each emit runStateChanged once.
    QSignalSpy runState(&state, &ImportReviewState::runStateChanged);
    state.setImporting(true);
    state.setProgressText(QStringLiteral("DOCX: 1/2"));
    QCOMPARE(runState.size(), 2);

    // finishRun clears the assignments of the listed paths only, ends the run, drops the progress
    // text and sets the status, all with a single further signal.
    state.finishRun(QStringLiteral("Import fertig."), {QStringLiteral("a.docx")});
    QVERIFY(!state.isImporting());
    QCOMPARE(state.progressText(), std::nullopt);
    QCOMPARE(state.statusText(), std::optional<QString>(QStringLiteral("Import fertig.")));
    QCOMPARE(state.proposals()[0].chosenPoemObjectURI(), std::nullopt);
    QCOMPARE(state.proposals()[1].chosenPoemObjectURI(), std::optional<QString>(idString(abend)));
    QCOMPARE(runState.size(), 3);
}

QTEST_MAIN(ImportReviewStateTest)
#include "tst_ImportReviewState.moc"
