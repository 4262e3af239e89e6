#include "import_review/ImportReviewView.h"
#include "import_review/PoemChooserSheet.h"
#include "import_review/ProposalListModel.h"
#include "import_review/ProposalRowDelegate.h"
#include "import_review/ReviewTestArchive.h"
#include "support/ReadAloud.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using Filter = ImportReviewView::ProposalFilter;

Q_DECLARE_METATYPE(Filter)

namespace {

MatchCandidate candidate(const QString& poem, const QString& title, double score)
{
    return MatchCandidate(poem, title, score);
}

QStringList shownPaths(const ImportReviewView& view)
{
    QStringList paths;
    const ProposalListModel* model = view.proposalModel();
    for (int row = 0; row < model->rowCount(); ++row)
        paths << model->index(row).data(ProposalListModel::PathRole).toString();
    return paths;
}

QString rowText(const ImportReviewView& view, int row, int role)
{
    return view.proposalModel()->index(row).data(role).toString();
}

QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

} // namespace

class ImportReviewViewTest : public QObject {
    Q_OBJECT

private slots:
    void filtersKeepTheirProposals_data();
    void filtersKeepTheirProposals();
    void confidenceLabels_data();
    void confidenceLabels();
    void candidateFigures();
    void poemChoicesSortAndSearch();
    void currentAssignmentText();
    void opensPerScanKind();
    void clickingFiltersAndAssigningUpdatesTheList();
    void assignmentMenuAndChooser();
    void changeButtonAnswersTheKeyboard_data();
    void changeButtonAnswersTheKeyboard();
    void runningSheetCannotBeClosedOrRestarted();
    void screenshot();
};

void ImportReviewViewTest::filtersKeepTheirProposals_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QStringList>("kept");
    // a: unassigned 0.9; b: assigned 0.8; c: chosen as empty text 0.85; d: unknown id 0.95;
    // e: no candidates at all.
    QTest::newRow("Offen") << Filter::needsMatch << QStringList{"a.png", "c.png", "e.png"};
    QTest::newRow("Unsicher") << Filter::lowConfidence << QStringList{"b.png", "e.png"};
    QTest::newRow("Zugeordnet") << Filter::matched << QStringList{"b.png", "d.png"};
    QTest::newRow("Alle") << Filter::all << QStringList{"a.png", "b.png", "c.png", "d.png", "e.png"};
}

void ImportReviewViewTest::filtersKeepTheirProposals()
{
    QFETCH(Filter, filter);
    QFETCH(QStringList, kept);
    ReviewTestArchive archive;
    Poem* poem = archive.add(QStringLiteral("Abend"));
    const QList<ImportProposal> proposals{
        proposal(QStringLiteral("a.png"), 0.9),
        proposal(QStringLiteral("b.png"), 0.8, idString(poem)),
        proposal(QStringLiteral("c.png"), 0.85, QString()),
        proposal(QStringLiteral("d.png"), 0.95, idString(poem).toLower()),
        proposal(QStringLiteral("e.png"), 0),
    };
    ImportReviewView view(archive.poems(false), proposals, {}, 5, 5, true, archive.context, {});
    view.filterButton(filter)->click();
    QCOMPARE(view.filter(), filter);
    QCOMPARE(shownPaths(view), kept);
    QCOMPARE(view.shownCountLabel()->text(), QStringLiteral("Anzeige: %1").arg(kept.size()));
    QCOMPARE(view.filterButton(filter)->text(), ImportReviewView::rawValue(filter));
}

void ImportReviewViewTest::confidenceLabels_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("percent");
    QTest::newRow("0.92") << 0.92 << "Sehr sicher" << "92%";
    QTest::newRow("0.876") << 0.876 << "Gut" << "88%";
    QTest::newRow("0.85") << 0.85 << "Gut" << "85%";
    QTest::newRow("0.75") << 0.75 << "Unsicher" << "75%";
    QTest::newRow("0.7499") << 0.7499 << "Sehr unsicher" << "75%";
    QTest::newRow("0") << 0.0 << "Sehr unsicher" << "0%";
    QTest::newRow("NaN") << std::nan("") << "Sehr unsicher" << "nan%";
}

void ImportReviewViewTest::confidenceLabels()
{
    QFETCH(double, score);
    QFETCH(QString, label);
    QFETCH(QString, percent);
    QCOMPARE(ImportReviewView::confidenceLabel(score), label);
    if (!std::isnan(score))
        QCOMPARE(ImportReviewView::percentText(score), percent);
}

void ImportReviewViewTest::candidateFigures()
{
    // Sorted best first and stably; the difference and the menu entries truncate.
    const ImportProposal two = proposal(QStringLiteral("x.docx"), 0.93, std::nullopt,
                                        {candidate("B", "Zweiter", 0.851), candidate("A", "Erster", 0.93),
                                         candidate("C", "Gleich", 0.851)});
    const QList<MatchCandidate> sorted = ImportReviewView::sortedCandidates(two);
    QCOMPARE(sorted[0].poemObjectURI(), QStringLiteral("A"));
    QCOMPARE(sorted[1].poemObjectURI(), QStringLiteral("B"));
    QCOMPARE(sorted[2].poemObjectURI(), QStringLiteral("C"));
    QCOMPARE(ImportReviewView::bestDifferencePercent(two), std::optional<int>(7));
    QCOMPARE(ImportReviewView::bestDifferencePercent(proposal(QStringLiteral("y"), 0.9, std::nullopt, {candidate("A", "a", 0.9)})),
             std::nullopt);
    QCOMPARE(ImportReviewView::candidateMenuText(candidate("A", "Abend", 0.876)), QStringLiteral("Abend  (87%)"));
}

void ImportReviewViewTest::poemChoicesSortAndSearch()
{
    ReviewTestArchive archive;
    archive.add(QStringLiteral("Ästhetik"));
    archive.add(QStringLiteral("abend"));
    archive.add(QStringLiteral("Zeit"));
    Poem* untitled = archive.add(QString());
    untitled->setTitle(std::nullopt);
    Poem* noId = archive.add(QStringLiteral("Ohne Id"));
    noId->setId(std::nullopt);
    archive.add(QStringLiteral("Mondnacht"));

    const QList<ImportReviewView::PoemChoice> choices = ImportReviewView::poemChoices(archive.poems(false));
    QStringList titles;
    for (const auto& choice : choices)
        titles << choice.title;
    QCOMPARE(titles, (QStringList{"(ohne Titel)", "Mondnacht", "Zeit", "abend", "Ästhetik"}));
    QCOMPARE(choices[0].idString, idString(untitled));

    auto found = [&](const QString& search) {
        QStringList kept;
        for (const auto& choice : ImportReviewView::filteredPoemChoices(choices, search))
            kept << choice.title;
        return kept;
    };
    QCOMPARE(found(QStringLiteral("  ND ")), (QStringList{"Mondnacht", "abend"}));
    QCOMPARE(found(QStringLiteral("   ")).size(), 5);
    QCOMPARE(found(choices[1].idString.left(8)), QStringList());

    // Two poems with one id: the assignment shows the title the chooser lists first.
    Poem* zebra = archive.add(QStringLiteral("Zebra"));
    Poem* apfel = archive.add(QStringLiteral("Apfel"));
    apfel->setId(zebra->id());
    ImportReviewView view(archive.poems(false), {proposal(QStringLiteral("a.png"), 0, idString(zebra))}, {}, 1, 1, true,
                          archive.context, {});
    QCOMPARE(view.currentChosenTitle(view.proposals()[0]), QStringLiteral("Apfel"));
    QCOMPARE(view.poemChoices().size(), 7);
}

void ImportReviewViewTest::currentAssignmentText()
{
    const QHash<QString, QString> titles{{QStringLiteral("AAAA"), QStringLiteral("Abend")}};
    QCOMPARE(ImportReviewView::currentChosenTitle(proposal(QStringLiteral("p"), 0, QString()), titles), QStringLiteral("—"));
    QCOMPARE(ImportReviewView::currentChosenTitle(proposal(QStringLiteral("p")), titles), QStringLiteral("—"));
    QCOMPARE(ImportReviewView::currentChosenTitle(proposal(QStringLiteral("p"), 0, QStringLiteral("AAAA")), titles),
             QStringLiteral("Abend"));
    QCOMPARE(ImportReviewView::currentChosenTitle(proposal(QStringLiteral("p"), 0, QStringLiteral("aaaa")), titles),
             QStringLiteral("(unbekannt)"));
}

void ImportReviewViewTest::opensPerScanKind()
{
    ReviewTestArchive archive;
    ImportReviewView pictures(archive.poems(false), {proposal(QStringLiteral("a.png"))}, {}, 3, 1, true, archive.context, {});
    QCOMPARE(pictures.filter(), Filter::all);
    QVERIFY(pictures.filterButton(Filter::all)->isChecked());
    QVERIFY(pictures.optionBlock()->isHidden());
    QCOMPARE(pictures.minimumSize(), QSize(720, 540));
    QCOMPARE(pictures.headerCountLabel()->text(), QStringLiteral("Scan: 3 | Vorschläge: 1"));

    ImportReviewView texts(archive.poems(false), {proposal(QStringLiteral("a.docx"))}, {}, 1, 1, false, archive.context, {});
    QCOMPARE(texts.filter(), Filter::needsMatch);
    QVERIFY(!texts.optionBlock()->isHidden());
    QCOMPARE(texts.minimumSize(), QSize(1040, 720));
    // The options start at their defaults.
    QVERIFY(texts.importDOCX() && !texts.importPDF() && texts.onlyIfPoemTextEmpty() && texts.docxThenPdfOnlyForStillEmpty());
    QCOMPARE(texts.minScoreForPDF(), 0.85);
    QCOMPARE(texts.minMarginForPDF(), 0.08);
    QCOMPARE(texts.timeoutDOCX(), 8);
    QCOMPARE(texts.timeoutPDF(), 15);
}

void ImportReviewViewTest::clickingFiltersAndAssigningUpdatesTheList()
{
    ReviewTestArchive archive;
    Poem* abend = archive.add(QStringLiteral("Abend"));
    ImportReviewView view(archive.poems(false),
                          {proposal(QStringLiteral("Entwürfe/Abend.docx"), 0.876, std::nullopt,
                                    {candidate(idString(abend), "Abend", 0.876), candidate("X", "Anders", 0.5)}),
                           proposal(QStringLiteral("b.docx"), 0.3)},
                          {}, 2, 2, false, archive.context, {});
    view.resize(1100, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(shownPaths(view), (QStringList{"Entwürfe/Abend.docx", "b.docx"}));
    QCOMPARE(rowText(view, 0, ProposalListModel::ConfidenceRole), QStringLiteral("Gut"));
    QCOMPARE(rowText(view, 0, ProposalListModel::PercentRole), QStringLiteral("88%"));
    QCOMPARE(rowText(view, 0, ProposalListModel::DifferenceRole), QStringLiteral("Δ 37%"));
    QCOMPARE(rowText(view, 0, ProposalListModel::SuggestedRole), QStringLiteral("→ Abend"));
    QCOMPARE(rowText(view, 0, ProposalListModel::AssignmentRole), QStringLiteral("—"));

    // Assigning in "Offen" removes the row at once.
    view.setChosenPoem(0, idString(abend));
    QCOMPARE(shownPaths(view), QStringList{"b.docx"});
    QCOMPARE(view.shownCountLabel()->text(), QStringLiteral("Anzeige: 1"));
    QTest::mouseClick(view.filterButton(Filter::matched), Qt::LeftButton);
    QCOMPARE(shownPaths(view), QStringList{"Entwürfe/Abend.docx"});
    QCOMPARE(rowText(view, 0, ProposalListModel::AssignmentRole), QStringLiteral("Abend"));

    // The row's "Ändern" button opens the assignment menu.
    const QRect row = view.proposalList()->visualRect(view.proposalModel()->index(0));
    QTest::mouseClick(view.proposalList()->viewport(), Qt::LeftButton, {}, ProposalRowDelegate::menuButtonRect(row).center());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menuTexts(menu), (QStringList{"— keine Zuordnung —", "---", "Abend  (87%)", "Anders  (50%)", "---",
                                           "Aus allen Gedichten wählen…"}));
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(shownPaths(view), QStringList());
    QCOMPARE(view.shownCountLabel()->text(), QStringLiteral("Anzeige: 0"));
}

void ImportReviewViewTest::assignmentMenuAndChooser()
{
    ReviewTestArchive archive;
    archive.add(QStringLiteral("Abend"));
    Poem* mond = archive.add(QStringLiteral("Mondnacht"));
    ImportReviewView view(archive.poems(false), {proposal(QStringLiteral("a.png")), proposal(QStringLiteral("b.png"))}, {}, 2, 2,
                          true, archive.context, {});
    view.show();

    // Without candidates: no entry, one divider, the chooser.
    std::unique_ptr<QMenu> menu(view.makeAssignmentMenu(1, nullptr));
    QCOMPARE(menuTexts(menu.get()), (QStringList{"— keine Zuordnung —", "---", "Aus allen Gedichten wählen…"}));
    menu->actions().last()->trigger();
    PoemChooserSheet* chooser = view.allPoemsPicker();
    QVERIFY(chooser && chooser->isVisible());
    QCOMPARE(view.activeProposalIndex(), std::optional<int>(1));
    QCOMPARE(chooser->shownTitles(), (QStringList{"— keine Zuordnung —", "Abend", "Mondnacht"}));
    QTest::keyClicks(chooser->searchField(), QStringLiteral("MOND"));
    QCOMPARE(chooser->shownTitles(), (QStringList{"— keine Zuordnung —", "Mondnacht"}));
    const QRect second = chooser->list()->visualRect(chooser->list()->model()->index(1, 0));
    QTest::mouseClick(chooser->list()->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(!chooser->isVisible());
    QCOMPARE(view.proposals()[1].chosenPoemObjectURI(), std::optional<QString>(idString(mond)));
    QCOMPARE(view.currentChosenTitle(view.proposals()[1]), QStringLiteral("Mondnacht"));

    // Reopened, the search is empty again; "— keine Zuordnung —" clears the assignment.
    view.openAllPoemsPicker(1);
    QCOMPARE(view.allPoemsPicker()->searchText(), QString());
    view.allPoemsPicker()->chooseRow(0);
    QCOMPARE(view.proposals()[1].chosenPoemObjectURI(), std::nullopt);
}

void ImportReviewViewTest::runningSheetCannotBeClosedOrRestarted()
{
    ReviewTestArchive archive;
    int starts = 0;
    ImportReviewView::Hooks hooks;
    hooks.runImageImport = [&](ImportReviewView& view) {
        ++starts;
        view.setImporting(true);
        view.setProgressText(QStringLiteral("Bilder: 1/2"));
    };
    ImportReviewView view(archive.poems(false), {proposal(QStringLiteral("a.png"))}, {}, 1, 1, true, archive.context, hooks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Return starts the run; while it runs nothing closes the sheet or starts another.
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(starts, 1);
    QVERIFY(!view.startButton()->isEnabled() && !view.closeButton()->isEnabled());
    QVERIFY(!view.proposalList()->isEnabled());
    QCOMPARE(view.progressLabel()->text(), QStringLiteral("Bilder: 1/2"));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Escape);
    view.close();
    view.reject();
    QVERIFY(view.isVisible());
    QCOMPARE(starts, 1);

    view.setImporting(false);
    view.setProgressText(std::nullopt);
    // The status names files and folders as they are, markup-like names included.
    const QString status = QStringLiteral("Import fertig (1-Pass): 1 gesetzt. Log: /home/<b>a</b>/import_failures.txt");
    view.setStatusText(status);
    QVERIFY(view.statusLabel()->isVisible());
    QCOMPARE(shownText(view.statusLabel()), status);
    QVERIFY(!view.progressLabel()->isVisible());
    QTest::keyClick(&view, Qt::Key_Escape);
    QVERIFY(!view.isVisible());
}

void ImportReviewViewTest::screenshot()
{
    ReviewTestArchive archive;
    QList<ImportProposal> proposals;
    for (int i = 0; i < 12; ++i) {
        Poem* poem = archive.add(QStringLiteral("Gedicht %1").arg(i));
        proposals << proposal(QStringLiteral("Entwürfe/Gedicht %1.docx").arg(i), 0.7 + i * 0.025,
                              i % 3 ? std::optional<QString>(idString(poem)) : std::nullopt,
                              {candidate(idString(poem), poem->title().value(), 0.7 + i * 0.025),
                               candidate("X", "Ein anderes", 0.6)});
    }
    ImportReviewView view(archive.poems(false), proposals, {}, 14, 12, false, archive.context, {});
    view.setFilter(Filter::all);
    view.setStatusText(QStringLiteral("Import fertig."));
    view.resize(1040, 720);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QDir().mkpath(QStringLiteral(QUILL_BUILD_DIR "/screenshots"));
    QVERIFY(view.grab().save(QStringLiteral(QUILL_BUILD_DIR "/screenshots/import_review.png")));
}

void ImportReviewViewTest::changeButtonAnswersTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Tab into the list, Down to the second row, and the key opens that row's "Ändern" menu, as a
// click on the button does; the row shows the focus on its button.
void ImportReviewViewTest::changeButtonAnswersTheKeyboard()
{
    QFETCH(int, key);
    ReviewTestArchive archive;
    Poem* abend = archive.add(QStringLiteral("Abend"));
    ImportReviewView view(archive.poems(false),
                          {proposal(QStringLiteral("a.docx"), 0.3),
                           proposal(QStringLiteral("b.docx"), 0.876, std::nullopt,
                                    {candidate(idString(abend), "Abend", 0.876), candidate("X", "Anders", 0.5)})},
                          {}, 2, 2, false, archive.context, {});
    view.resize(1100, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QListView* list = view.proposalList();
    QCOMPARE(list->accessibleName(), QStringLiteral("Importvorschläge"));
    for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != list; ++tabs)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    QCOMPARE(list->currentIndex().row(), 0);
    const QRect secondRow = list->visualRect(view.proposalModel()->index(1));
    const QImage unmarked = list->viewport()->grab(secondRow).toImage();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    QVERIFY(list->viewport()->grab(secondRow).toImage() != unmarked);

    QTest::keyClick(list, Qt::Key(key));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menuTexts(menu), (QStringList{"— keine Zuordnung —", "---", "Abend  (87%)", "Anders  (50%)", "---",
                                           "Aus allen Gedichten wählen…"}));
    menu->close();
}

QTEST_MAIN(ImportReviewViewTest)
#include "tst_ImportReviewView.moc"
