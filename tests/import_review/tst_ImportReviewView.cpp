/*
 * Drives the import review window through its widgets: filter buttons, the option block, row
 * menus, the poem chooser and the keyboard. It checks that the list model, the labels and the
 * state follow. Each test builds its own ReviewTestArchive and view. Tests that click or type
 * first show the window and wait until it is exposed or active, so the events reach a mapped
 * widget. A test's hooks can run in place of the import run, and one test saves a screenshot into
 * the build directory.
 */
#include "import_review/ImportReviewView.h"
#include "import_review/PoemChooserSheet.h"
#include "import_review/ProposalListModel.h"
#include "import_review/ProposalRowDelegate.h"
#include "import_review/ReviewTestArchive.h"
#include "support/ReadAloud.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

using Filter = ImportReviewState::ProposalFilter;

// Lets Filter serve as a QtTest data column.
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

// Separators appear as "---", so the expected lists can show where the menu's dividers fall.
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
    void opensPerScanKind();
    void optionWidgetsShowAndEditTheState();
    void clickingFiltersAndAssigningUpdatesTheList();
    void assignmentMenuAndChooser();
    void changeButtonAnswersTheKeyboard_data();
    void changeButtonAnswersTheKeyboard();
    void assigningByKeysKeepsThePlace();
    void runningSheetCannotBeClosedOrRestarted();
    void screenshot();
};

// a (0.9) and c (0.85) are not low; b (0.8) and e (0) are. c's empty choice puts it in needsMatch
// and keeps it out of matched. d's lowercased id names no poem yet still counts as matched.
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
    // The two numbers are the counts shown in the header as "Scan: %1 | Vorschläge: %2", as
    // opensPerScanKind checks. The flag after them is imagesOnly.
    ImportReviewView view(archive.poems(false), proposals, {}, 5, 5, true, archive.context, {});
    // click() sets the state's filter even for the filter a picture scan already opens on.
    view.filterButton(filter)->click();
    QCOMPARE(view.state().filter(), filter);
    QCOMPARE(shownPaths(view), kept);
    // The count label follows the model's row count.
    QCOMPARE(view.shownCountLabel()->text(), QStringLiteral("Anzeige: %1").arg(kept.size()));
    QCOMPARE(view.filterButton(filter)->text(), ImportReviewState::rawValue(filter));
}

// Picture scans open on all with the option block hidden at 720×540. Text scans open on needsMatch
// with the options shown at 1040×720.
void ImportReviewViewTest::opensPerScanKind()
{
    ReviewTestArchive archive;
    ImportReviewView pictures(archive.poems(false), {proposal(QStringLiteral("a.png"))}, {}, 3, 1, true, archive.context, {});
    QCOMPARE(pictures.state().filter(), Filter::all);
    QVERIFY(pictures.filterButton(Filter::all)->isChecked());
    QVERIFY(pictures.optionBlock()->isHidden());
    QCOMPARE(pictures.minimumSize(), QSize(720, 540));
    QCOMPARE(pictures.headerCountLabel()->text(), QStringLiteral("Scan: 3 | Vorschläge: 1"));

    ImportReviewView texts(archive.poems(false), {proposal(QStringLiteral("a.docx"))}, {}, 1, 1, false, archive.context, {});
    QCOMPARE(texts.state().filter(), Filter::needsMatch);
    QVERIFY(!texts.optionBlock()->isHidden());
    QCOMPARE(texts.minimumSize(), QSize(1040, 720));
    // The options start at their defaults.
    const TextImportOptions& options = texts.state().textImportOptions();
    QVERIFY(options.importDOCX && !options.importPDF && options.onlyIfPoemTextEmpty && options.docxThenPdfOnlyForStillEmpty);
    // The score and margin come from the percent defaults of 85 and 8.
    QCOMPARE(options.minScoreForPDF(), 0.85);
    QCOMPARE(options.minMarginForPDF(), 0.08);
    QCOMPARE(options.timeoutDOCX, 8);
    QCOMPARE(options.timeoutPDF, 15);
}

// A person's changes in the option block reach the state, and the state's options show there.
void ImportReviewViewTest::optionWidgetsShowAndEditTheState()
{
    ReviewTestArchive archive;
    ImportReviewView view(archive.poems(false), {proposal(QStringLiteral("a.docx"))}, {}, 1, 1, false, archive.context, {});
    // The mouse click below needs a shown, exposed window.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCheckBox* pdf = nullptr;
    // Picks the PDF box by its text among the block's check boxes.
    for (QCheckBox* box : view.optionBlock()->findChildren<QCheckBox*>()) {
        if (box->text() == QLatin1String("PDF"))
            pdf = box;
    }
    QVERIFY(pdf && !pdf->isChecked());
    QTest::mouseClick(pdf, Qt::LeftButton);
    QVERIFY(view.state().textImportOptions().importPDF);
    const QList<QSlider*> sliders = view.optionBlock()->findChildren<QSlider*>();
    const QList<QSpinBox*> steppers = view.optionBlock()->findChildren<QSpinBox*>();
    // findChildren order: by the checks that follow, sliders[0] is the score and sliders[1] the
    // margin, while steppers[0] is the DOCX timeout and steppers[1] the PDF timeout.
    sliders[0]->setValue(58);
    steppers[1]->setValue(20);
    QCOMPARE(view.state().textImportOptions().minScoreForPDF(), 0.58);
    QCOMPARE(view.state().textImportOptions().timeoutPDF, 20);

    TextImportOptions options;
    options.importDOCX = false;
    options.minMarginPercentForPDF = 12;
    options.timeoutDOCX = 3;
    // Options set on the state are pushed back into the widgets: PDF is unchecked again and the
    // untouched score and PDF timeout return to 85 and 15. The final compare shows the widget
    // updates write nothing different back.
    view.state().setTextImportOptions(options);
    QVERIFY(!pdf->isChecked());
    QCOMPARE(sliders[0]->value(), 85);
    QCOMPARE(sliders[1]->value(), 12);
    QCOMPARE(steppers[0]->value(), 3);
    QCOMPARE(steppers[1]->value(), 15);
    QCOMPARE(view.state().textImportOptions(), options);
}

void ImportReviewViewTest::clickingFiltersAndAssigningUpdatesTheList()
{
    ReviewTestArchive archive;
    Poem* abend = archive.add(QStringLiteral("Abend"));
    // A text scan opens on needsMatch, so both unassigned rows show. The first row's suggestion
    // has two candidates, 0.876 and 0.5.
    ImportReviewView view(archive.poems(false),
                          {proposal(QStringLiteral("Entwürfe/Abend.docx"), 0.876, std::nullopt,
                                    {candidate(idString(abend), "Abend", 0.876), candidate("X", "Anders", 0.5)}),
                           proposal(QStringLiteral("b.docx"), 0.3)},
                          {}, 2, 2, false, archive.context, {});
    view.resize(1100, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(shownPaths(view), (QStringList{"Entwürfe/Abend.docx", "b.docx"}));
    // One row shows a rounded percent, a truncated difference (0.876 − 0.5 gives 37), the best
    // candidate's title after an arrow, and "—" while unassigned.
    QCOMPARE(rowText(view, 0, ProposalListModel::ConfidenceRole), QStringLiteral("Gut"));
    QCOMPARE(rowText(view, 0, ProposalListModel::PercentRole), QStringLiteral("88%"));
    QCOMPARE(rowText(view, 0, ProposalListModel::DifferenceRole), QStringLiteral("Δ 37%"));
    QCOMPARE(rowText(view, 0, ProposalListModel::SuggestedRole), QStringLiteral("→ Abend"));
    QCOMPARE(rowText(view, 0, ProposalListModel::AssignmentRole), QStringLiteral("—"));

    // Assigning in "Offen" removes the row at once.
    view.state().setChosenPoem(0, idString(abend));
    QCOMPARE(shownPaths(view), QStringList{"b.docx"});
    QCOMPARE(view.shownCountLabel()->text(), QStringLiteral("Anzeige: 1"));
    QTest::mouseClick(view.filterButton(Filter::matched), Qt::LeftButton);
    QCOMPARE(shownPaths(view), QStringList{"Entwürfe/Abend.docx"});
    QCOMPARE(rowText(view, 0, ProposalListModel::AssignmentRole), QStringLiteral("Abend"));

    // The row's "Ändern" button opens the assignment menu.
    const QRect row = view.proposalList()->visualRect(view.proposalModel()->index(0));
    // Clicks the centre of the rectangle the delegate computes from the row's rectangle, the same
    // spot it paints the button.
    QTest::mouseClick(view.proposalList()->viewport(), Qt::LeftButton, {}, ProposalRowDelegate::menuButtonRect(row).center());
    // The open menu is the active popup. It lists the no-assignment entry, a divider, the
    // candidates best first with truncated percents, a divider and the chooser entry.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menuTexts(menu),
             (QStringList{"— keine Zuordnung —", "---", "Abend  (87%)", "Anders  (50%)", "---", "Aus allen Gedichten wählen…"}));
    // The first entry clears the assignment, so under matched the list empties.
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
    // The last entry opens the chooser for proposal 1, which the view keeps as its active
    // proposal.
    menu->actions().last()->trigger();
    PoemChooserSheet* chooser = view.allPoemsPicker();
    QVERIFY(chooser && chooser->isVisible());
    QCOMPARE(view.activeProposalIndex(), std::optional<int>(1));
    // The no-assignment entry always leads. The search ignores case and keeps that entry.
    QCOMPARE(chooser->shownTitles(), (QStringList{"— keine Zuordnung —", "Abend", "Mondnacht"}));
    QTest::keyClicks(chooser->searchField(), QStringLiteral("MOND"));
    QCOMPARE(chooser->shownTitles(), (QStringList{"— keine Zuordnung —", "Mondnacht"}));
    // After the search, row 1 is Mondnacht. Clicking it assigns the poem and hides the chooser.
    const QRect second = chooser->list()->visualRect(chooser->list()->model()->index(1, 0));
    QTest::mouseClick(chooser->list()->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(!chooser->isVisible());
    QCOMPARE(view.state().proposals()[1].chosenPoemObjectURI(), std::optional<QString>(idString(mond)));
    QCOMPARE(view.state().currentChosenTitle(view.state().proposals()[1]), QStringLiteral("Mondnacht"));

    // Reopened, the search is empty again; "— keine Zuordnung —" clears the assignment.
    view.openAllPoemsPicker(1);
    QCOMPARE(view.allPoemsPicker()->searchText(), QString());
    view.allPoemsPicker()->chooseRow(0);
    QCOMPARE(view.state().proposals()[1].chosenPoemObjectURI(), std::nullopt);
}

void ImportReviewViewTest::runningSheetCannotBeClosedOrRestarted()
{
    ReviewTestArchive archive;
    int starts = 0;
    ImportReviewView::Hooks hooks;
    // Stands in for the image import: it counts its calls and leaves the state running with a
    // progress text, never finishing.
    hooks.runImageImport = [&](ImportReviewState& review) {
        ++starts;
        review.setImporting(true);
        review.setProgressText(QStringLiteral("Bilder: 1/2"));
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
    // While running, Return, Escape, close() and reject() all leave the window open and start
    // nothing.
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Escape);
    view.close();
    view.reject();
    QVERIFY(view.isVisible());
    QCOMPARE(starts, 1);

    // Ends the run by hand, as the hook never does.
    view.state().setImporting(false);
    view.state().setProgressText(std::nullopt);
    // The status names files and folders as they are, markup-like names included.
    const QString status = QStringLiteral("Import fertig (1-Pass): 1 gesetzt. Log: /home/<b>a</b>/import_failures.txt");
    view.state().setStatusText(status);
    QVERIFY(view.statusLabel()->isVisible());
    QCOMPARE(shownText(view.statusLabel()), status);
    QVERIFY(!view.progressLabel()->isVisible());
    // Once the run has ended, Escape closes the window.
    QTest::keyClick(&view, Qt::Key_Escape);
    QVERIFY(!view.isVisible());
}

void ImportReviewViewTest::screenshot()
{
    ReviewTestArchive archive;
    QList<ImportProposal> proposals;
    // Twelve proposals with scores from 0.7 in steps of 0.025. Those with i divisible by 3 (0, 3,
    // 6, 9) stay unassigned, and each proposal has its own poem plus an alternative at 0.6 as
    // candidates.
    for (int i = 0; i < 12; ++i) {
        Poem* poem = archive.add(QStringLiteral("Gedicht %1").arg(i));
        proposals << proposal(
            QStringLiteral("Entwürfe/Gedicht %1.docx").arg(i), 0.7 + i * 0.025,
            i % 3 ? std::optional<QString>(idString(poem)) : std::nullopt,
            {candidate(idString(poem), poem->title().value(), 0.7 + i * 0.025), candidate("X", "Ein anderes", 0.6)});
    }
    ImportReviewView view(archive.poems(false), proposals, {}, 14, 12, false, archive.context, {});
    // Shows all twelve rows instead of the needsMatch opening.
    view.state().setFilter(Filter::all);
    view.state().setStatusText(QStringLiteral("Import fertig."));
    view.resize(1040, 720);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Creates the folder first, since save fails when it is missing. Only the success of the save
    // is checked.
    QDir().mkpath(QStringLiteral(QUILL_BUILD_DIR "/screenshots"));
    QVERIFY(view.grab().save(QStringLiteral(QUILL_BUILD_DIR "/screenshots/import_review.png")));
}

void ImportReviewViewTest::changeButtonAnswersTheKeyboard_data()
{
    // The key goes into an int column and is cast back to Qt::Key when sent.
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
    // Key events need the active window, not just an exposed one.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QListView* list = view.proposalList();
    QCOMPARE(list->accessibleName(), QStringLiteral("Importvorschläge"));
    // Tabs at most 40 times until the list has focus. Each key goes to the focused widget, or to
    // the view when none is focused.
    for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != list; ++tabs)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    QCOMPARE(list->currentIndex().row(), 0);
    const QRect secondRow = list->visualRect(view.proposalModel()->index(1));
    // The second row is grabbed before it becomes current, so the comparison sees that it is
    // painted differently once current.
    const QImage unmarked = list->viewport()->grab(secondRow).toImage();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    QVERIFY(list->viewport()->grab(secondRow).toImage() != unmarked);

    QTest::keyClick(list, Qt::Key(key));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menuTexts(menu),
             (QStringList{"— keine Zuordnung —", "---", "Abend  (87%)", "Anders  (50%)", "---", "Aus allen Gedichten wählen…"}));
    menu->close();
}

// Working down a long "Offen" list by keys: Space on a row, a poem chosen in its menu, and the
// row leaves the list while the next file takes its place as the current row; the list does not
// scroll, and Space and Down go on from there.
void ImportReviewViewTest::assigningByKeysKeepsThePlace()
{
    ReviewTestArchive archive;
    QList<ImportProposal> proposals;
    // Files "Datei 00.docx" to "Datei 39.docx", each with one candidate at 0.5 for its own poem.
    // All start unassigned, so needsMatch shows all 40.
    for (int i = 0; i < 40; ++i) {
        Poem* poem = archive.add(QStringLiteral("Gedicht %1").arg(i));
        proposals << proposal(QStringLiteral("Datei %1.docx").arg(i, 2, 10, QLatin1Char('0')), 0.5, std::nullopt,
                              {candidate(idString(poem), poem->title().value(), 0.5)});
    }
    ImportReviewView view(archive.poems(false), proposals, {}, 40, 40, false, archive.context, {});
    // The tester checks each row removal and insertion the assignments cause.
    QAbstractItemModelTester tester(view.proposalModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.resize(1100, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QListView* list = view.proposalList();
    for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != list; ++tabs)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    for (int down = 0; down < 25; ++down)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 25);
    const int scrolled = list->verticalScrollBar()->value();
    // The list has scrolled to reach row 25. Later checks compare against this position.
    QVERIFY(scrolled > 0);

    // Space opens the row's menu. The first Down lands on the no-assignment entry and the second
    // skips the divider to the candidate. Return chooses it, and QTRY waits until the popup is
    // gone.
    auto chooseFirstCandidateByKeys = [&](const QString& expectedTitle) {
        QTest::keyClick(list, Qt::Key_Space);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Down); // "— keine Zuordnung —"
        QTest::keyClick(menu, Qt::Key_Down); // over the divider to the candidate
        QVERIFY(menu->activeAction());
        QCOMPARE(menu->activeAction()->text(), expectedTitle + QStringLiteral("  (50%)"));
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    };
    chooseFirstCandidateByKeys(QStringLiteral("Gedicht 25"));
    QCOMPARE(view.state().currentChosenTitle(view.state().proposals()[25]), QStringLiteral("Gedicht 25"));
    // Proposal 25 has left the list. Row 25 now holds Datei 26, and the scroll position is
    // unchanged.
    QCOMPARE(view.proposalModel()->rowCount(), 39);
    QCOMPARE(view.shownCountLabel()->text(), QStringLiteral("Anzeige: 39"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    QCOMPARE(list->currentIndex().row(), 25);
    QCOMPARE(list->currentIndex().data(ProposalListModel::PathRole).toString(), QStringLiteral("Datei 26.docx"));
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);

    // The next file is assigned the same way, then Down goes on to the file after it.
    chooseFirstCandidateByKeys(QStringLiteral("Gedicht 26"));
    QCOMPARE(list->currentIndex().data(ProposalListModel::PathRole).toString(), QStringLiteral("Datei 27.docx"));
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().data(ProposalListModel::PathRole).toString(), QStringLiteral("Datei 28.docx"));

    // The last row leaves: the one above it becomes the current row.
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentIndex().data(ProposalListModel::PathRole).toString(), QStringLiteral("Datei 39.docx"));
    chooseFirstCandidateByKeys(QStringLiteral("Gedicht 39"));
    // With no row below it, the row above becomes current.
    QCOMPARE(list->currentIndex().data(ProposalListModel::PathRole).toString(), QStringLiteral("Datei 38.docx"));

    // An assignment taken back brings the file back into "Offen" at its place.
    view.state().setChosenPoem(25, std::nullopt);
    QCOMPARE(shownPaths(view).indexOf(QStringLiteral("Datei 25.docx")), 25);
    // The count is 40 minus the three assigned rows plus the one brought back.
    QCOMPARE(view.shownCountLabel()->text(), QStringLiteral("Anzeige: 38"));
}

QTEST_MAIN(ImportReviewViewTest)
#include "tst_ImportReviewView.moc"
