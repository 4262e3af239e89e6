// The library list's rules: stored choices, search, orders, counts, category filters, rows
// and the summary line.

#include "app/L10n.h"
#include "app/PoemPredicates.h"
#include "library/LibraryTestArchive.h"
#include "library/PoemSearchIndex.h"

#include <QRandomGenerator>
#include <QtTest>

using SearchMode = SearchMode;
using SortMode = PoemSortMode;
using Scope = SidebarScope;

Q_DECLARE_METATYPE(SearchMode)
Q_DECLARE_METATYPE(PoemSortMode)
Q_DECLARE_METATYPE(SidebarScope)

namespace {

// name:count, in order.
QStringList filterList(const QList<CategoryFilter>& filters)
{
    // Each filter becomes "name:count" in the order the controller gives, so the filter for poems
    // without a category shows as ":2" with its empty name.
    QStringList out;
    for (const CategoryFilter& f : filters)
        out << f.name + QLatin1Char(':') + QString::number(f.count);
    return out;
}

// A small archive for the search and order tests.
void addSearchArchive(LibraryTestArchive& archive)
{
    // Six poems, one of them in the trash, so five are active. Their changedMinutesAgo values 10,
    // 20, 30, 40 and 50 give the default order Straße, Ödnis, Gedicht 2, Gedicht 10, Über. Gedicht
    // 10 (blank text) and Ödnis (no text) are the two poems without text.
    archive.add({.title = QStringLiteral("Über die Brücke"),
                 .text = QStringLiteral("Wasser unter mir"),
                 .category = QStringLiteral("Natur"),
                 .date = LibraryTestArchive::day(5),
                 .changedMinutesAgo = 50});
    archive.add({.title = QStringLiteral("Straße bei Nacht"),
                 .text = QStringLiteral("Die ÄHRE im Wind, über die Straße"),
                 .category = QStringLiteral("Stadt"),
                 .date = LibraryTestArchive::day(1),
                 .changedMinutesAgo = 10});
    // The category " natur " trims to "natur", which the controller keeps apart from "Natur" even
    // though a search matches both.
    archive.add({.title = QStringLiteral("Gedicht 10"),
                 .text = QStringLiteral("   "),
                 .category = QStringLiteral(" natur "),
                 .date = LibraryTestArchive::day(9),
                 .changedMinutesAgo = 40});
    archive.add({.title = QStringLiteral("Gedicht 2"),
                 .text = QStringLiteral("Café am Markt"),
                 .published = true,
                 .changedMinutesAgo = 30});
    archive.add({.title = QStringLiteral("Ödnis (Entwurf)"),
                 .category = QStringLiteral("Leere"),
                 .podcast = true,
                 .date = LibraryTestArchive::day(3),
                 .changedMinutesAgo = 20});
    // The trashed poem has "über" in its title and text, so any search or count that reached the
    // trash would show it.
    archive.add({.title = QStringLiteral("Im Papierkorb über allem"),
                 .text = QStringLiteral("über"),
                 .changedMinutesAgo = 1,
                 .deletedAt = LibraryTestArchive::base()});
    archive.save();
}

} // namespace

class LibraryControllerTest : public QObject {
    Q_OBJECT

private slots:
    void choicesFromSettings_data();
    void choicesFromSettings();
    void search_data();
    void search();
    void sortOrders_data();
    void sortOrders();
    void orderEqualsStoreSortFollowedByReSort_data();
    void orderEqualsStoreSortFollowedByReSort();
    void countsFollowTheChosenCategory();
    void categoryFilters_data();
    void categoryFilters();
    void chosenCategoryDisappearsWithItsLastPoem();
    void rowTexts();
    void excerpt_data();
    void excerpt();
    void statusText_data();
    void statusText();
    void resultSummary_data();
    void resultSummary();
    void searchSummaryInAnArchiveOfOne_data();
    void searchSummaryInAnArchiveOfOne();
    void listIdentityUsesTheUntrimmedLowerCasedText();
};

// Each row gives the raw stored values (an invalid QVariant for nothing stored) and the choices
// the controller should derive. Without a stored searchMode, searchTitleOnly picks title or all. A
// stored mode beats it. Lower-case "text" and "datum" are not accepted and fall back. German and
// English labels are both read.
void LibraryControllerTest::choicesFromSettings_data()
{
    QTest::addColumn<QVariant>("searchModeStored");
    QTest::addColumn<QVariant>("titleOnlyStored");
    QTest::addColumn<QVariant>("sortModeStored");
    QTest::addColumn<SearchMode>("searchMode");
    QTest::addColumn<SortMode>("sortMode");
    // An invalid variant marks "not stored": the test below writes no key for it.
    const QVariant none;
    QTest::newRow("nothing stored") << none << none << none << SearchMode::title << SortMode::updated;
    QTest::newRow("title only off") << none << QVariant(false) << none << SearchMode::all << SortMode::updated;
    QTest::newRow("stored mode wins") << QVariant("Alles") << QVariant(true) << QVariant("Titel") << SearchMode::all
                                      << SortMode::title;
    QTest::newRow("lower-case is no raw value")
        << QVariant("text") << QVariant(false) << QVariant("datum") << SearchMode::all << SortMode::updated;
    QTest::newRow("English label") << QVariant("Title") << QVariant(true) << QVariant("Ohne Text zuerst") << SearchMode::title
                                   << SortMode::missingText;
}

void LibraryControllerTest::choicesFromSettings()
{
    QFETCH(QVariant, searchModeStored);
    QFETCH(QVariant, titleOnlyStored);
    QFETCH(QVariant, sortModeStored);
    // The controller is created only after the values are written, so it sees them.
    LibraryTestArchive archive;
    if (searchModeStored.isValid())
        UserDefaults::setValue(QStringLiteral("searchMode"), searchModeStored);
    if (titleOnlyStored.isValid())
        UserDefaults::setValue(QStringLiteral("searchTitleOnly"), titleOnlyStored);
    if (sortModeStored.isValid())
        UserDefaults::setValue(QStringLiteral("sortMode"), sortModeStored);
    auto library = archive.controller();
    QTEST(library->searchMode(), "searchMode");
    QTEST(library->sortMode(), "sortMode");
    // Whatever was stored, a new controller starts in the archive scope with no category, no
    // selected poem and an empty search.
    QCOMPARE(library->sidebarScope(), Scope::archive);
    QVERIFY(!library->selectedCategory());
    QVERIFY(!library->selectedPoemObjectID());
    QVERIFY(library->searchText().isEmpty());
}

void LibraryControllerTest::search_data()
{
    QTest::addColumn<SearchMode>("mode");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles"); // newest change first

    // With the trashed poem excluded, "uber" in title mode matches only "Über die Brücke" once
    // case and diacritics are folded.
    QTest::newRow("title ignores case and diacritics")
        << SearchMode::title << QStringLiteral("uber") << QStringList{"Über die Brücke"};
    // "ueber" spells out the umlaut and matches only through the poem's stored title key. Text
    // mode has no such key and finds nothing with the same query below.
    QTest::newRow("title through the title key")
        << SearchMode::title << QStringLiteral("ueber") << QStringList{"Über die Brücke"};
    QTest::newRow("ß spelled out") << SearchMode::title << QStringLiteral("strasse") << QStringList{"Straße bei Nacht"};
    QTest::newRow("decomposed umlaut") << SearchMode::title << QStringLiteral("O\u0308DNIS") << QStringList{"Ödnis (Entwurf)"};
    QTest::newRow("punctuation of the title")
        << SearchMode::title << QStringLiteral("(entwurf)") << QStringList{"Ödnis (Entwurf)"};
    QTest::newRow("title mode leaves text alone") << SearchMode::title << QStringLiteral("wasser") << QStringList{};
    QTest::newRow("text") << SearchMode::text << QStringLiteral("ahre") << QStringList{"Straße bei Nacht"};
    QTest::newRow("text without the title key") << SearchMode::text << QStringLiteral("ueber") << QStringList{};
    QTest::newRow("text accents") << SearchMode::text << QStringLiteral("CAFE") << QStringList{"Gedicht 2"};
    // "atu" matches both "Natur" and the trimmed "natur", and results keep the newest-change
    // order: Gedicht 10 (40 min) before Über (50 min).
    QTest::newRow("category part") << SearchMode::category << QStringLiteral("atu")
                                   << QStringList{"Gedicht 10", "Über die Brücke"};
    // "na" hits the title "Nacht" and the two natur categories; Gedicht 2 has no category and its
    // text "Café am Markt" has no "na".
    QTest::newRow("all fields") << SearchMode::all << QStringLiteral("na")
                                << QStringList{"Straße bei Nacht", "Gedicht 10", "Über die Brücke"};
    // A query of only white space filters nothing, so all five active poems come back in the
    // default order.
    QTest::newRow("blank query is no search")
        << SearchMode::text << QStringLiteral("  \n\t")
        << QStringList{"Straße bei Nacht", "Ödnis (Entwurf)", "Gedicht 2", "Gedicht 10", "Über die Brücke"};
    // After trimming, the query is "gedicht 1", which matches "Gedicht 10" but not "Gedicht 2".
    QTest::newRow("query trimmed") << SearchMode::title << QStringLiteral("  gedicht 1 ") << QStringList{"Gedicht 10"};
    QTest::newRow("trash never found") << SearchMode::all << QStringLiteral("papierkorb") << QStringList{};
}

void LibraryControllerTest::search()
{
    QFETCH(SearchMode, mode);
    QFETCH(QString, query);
    LibraryTestArchive archive;
    addSearchArchive(archive);
    auto library = archive.controller();
    library->setSearchMode(mode);
    library->setSearchText(query);
    QTEST(rowTitles(*library), "titles");
}

void LibraryControllerTest::sortOrders_data()
{
    QTest::addColumn<SortMode>("mode");
    QTest::addColumn<QStringList>("titles");
    // Default order is by last change, newest first: 10, 20, 30, 40, then 50 minutes ago.
    QTest::newRow("updated") << SortMode::updated
                             << QStringList{"Straße bei Nacht", "Ödnis (Entwurf)", "Gedicht 2", "Gedicht 10", "Über die Brücke"};
    // Title order compares numbers by value (2 before 10) and folds diacritics, so Ö, S and Ü sort
    // as O, S and U.
    QTest::newRow("title: numbers by value")
        << SortMode::title << QStringList{"Gedicht 2", "Gedicht 10", "Ödnis (Entwurf)", "Straße bei Nacht", "Über die Brücke"};
    // Trimmed categories; poems without category last.
    QTest::newRow("category") << SortMode::category
                              << QStringList{"Ödnis (Entwurf)", "Gedicht 10", "Über die Brücke", "Straße bei Nacht", "Gedicht 2"};
    // Higher day numbers come first: day(9) Gedicht 10, day(5), day(3), day(1), then Gedicht 2
    // with no date.
    QTest::newRow("date: newest first, none last")
        << SortMode::date << QStringList{"Gedicht 10", "Über die Brücke", "Ödnis (Entwurf)", "Straße bei Nacht", "Gedicht 2"};
    // The two poems without text come first, then the rest. Within each group titles decide:
    // Gedicht 2, Straße, Über, though Straße changed more recently than Gedicht 2.
    QTest::newRow("missing text first") << SortMode::missingText
                                        << QStringList{"Gedicht 10", "Ödnis (Entwurf)", "Gedicht 2", "Straße bei Nacht",
                                                       "Über die Brücke"};
}

void LibraryControllerTest::sortOrders()
{
    QFETCH(SortMode, mode);
    LibraryTestArchive archive;
    addSearchArchive(archive);
    auto library = archive.controller();
    library->reloadRows();
    library->setSortMode(mode);
    QTEST(rowTitles(*library), "titles");
}

// One row per sort mode, named by the mode's raw value.
void LibraryControllerTest::orderEqualsStoreSortFollowedByReSort_data()
{
    QTest::addColumn<SortMode>("mode");
    for (const SortMode mode : LibraryChoice::allCases<SortMode>())
        QTest::newRow(qPrintable(LibraryChoice::rawValue(mode))) << mode;
}

// The list orders in memory; it must come out as the store's sort by the mode's descriptors
// followed by the in-memory re-sort would.
void LibraryControllerTest::orderEqualsStoreSortFollowedByReSort()
{
    QFETCH(SortMode, mode);
    LibraryTestArchive archive;
    // A fixed seed makes the 120 generated poems the same on every run.
    QRandomGenerator random(7);
    // The categories are chosen to stress the comparison: a case and space variant of Natur,
    // numbers inside names, a blank category and a leading umlaut. Index categories.size() leaves
    // the category unset.
    const QStringList categories{QStringLiteral("Natur"),   QStringLiteral(" natur"), QStringLiteral("Liebe 10"),
                                 QStringLiteral("Liebe 2"), QStringLiteral("  "),     QStringLiteral("Ärger")};
    for (int i = 0; i < 120; ++i) {
        PoemFixture spec;
        spec.title = QStringLiteral("Gedicht %1 %2").arg(random.bounded(30)).arg(i);
        // One poem without a title key, so the ordering must fall back to its title.
        if (i == 5)
            spec.titleNormalized = std::optional<QString>(); // no title key: the title sorts
        spec.text = random.bounded(3) == 0 ? QString() : QStringLiteral("Zeile");
        const int c = random.bounded(categories.size() + 1);
        if (c < categories.size())
            spec.category = categories[c];
        // For 1 ≤ i < 120, -i*3 % 997 is just -3i, so every dated poem lies a distinct 3 days
        // further back. Poem 0 has no date.
        spec.date = i == 0 ? std::optional<QDateTime>() : LibraryTestArchive::base().addDays(-i * 3 % 997);
        // i is below 200, so the value modulo 200 equals i: two poems can never share a change
        // time even when the random parts collide.
        spec.changedMinutesAgo = int(random.bounded(100000)) * 200 + i; // distinct
        archive.add(spec);
    }
    archive.save();

    auto library = archive.controller();
    library->reloadRows();
    library->setSortMode(mode);
    // Expected order: fetch the active poems with the store's descriptors for this mode, then pass
    // them through the controller's own re-sort.
    FetchRequest request = Poem::fetchRequest();
    request.predicate = PoemPredicates::inArchive();
    request.sortDescriptors = LibraryController::sortDescriptors(mode);
    const QList<Poem*> expected = library->sortedPoems(archive.context().fetch(request));
    QStringList expectedTitles;
    for (const Poem* poem : expected)
        expectedTitles << poem->title().value_or(QString());
    QCOMPARE(rowTitles(*library), expectedTitles);
}

void LibraryControllerTest::countsFollowTheChosenCategory()
{
    LibraryTestArchive archive;
    addSearchArchive(archive);
    auto library = archive.controller();
    library->reloadRows();
    // Five active poems. The blank "   " text counts as missing alongside the absent one, giving
    // 2. The trashed poem is counted only as trash.
    QCOMPARE(library->activePoemCount(), 5);
    QCOMPARE(library->missingTextCount(), 2);
    QCOMPARE(library->publishedCount(), 1);
    QCOMPARE(library->podcastCount(), 1);
    QCOMPARE(library->trashCount(), 1);
    QCOMPARE(library->scopedActivePoemCount(), 5);

    // Categories are told apart exactly (after trimming): "natur" is not "Natur".
    library->selectCategory(QStringLiteral("natur"));
    // Only Gedicht 10 has the category " natur ", which trims to exactly "natur"; Über's "Natur"
    // does not match.
    QCOMPARE(library->scopedActivePoemCount(), 1);
    QCOMPARE(library->scopedMissingTextCount(), 1);
    QCOMPARE(library->scopedPublishedCount(), 0);
    QCOMPARE(library->scopedPodcastCount(), 0);
    QCOMPARE(library->activePoemCount(), 5); // the archive counts stay whole

    // Scope and category combine.
    library->selectScope(Scope::missingText);
    // Changing the scope keeps the chosen category, so the rows are the poems that have no text
    // and are in "natur".
    QCOMPARE(rowTitles(*library), QStringList{"Gedicht 10"});
    QCOMPARE(library->selectedCategory(), std::optional<QString>(QStringLiteral("natur")));
    library->selectScope(Scope::published);
    QVERIFY(library->rows().isEmpty());
}

void LibraryControllerTest::categoryFilters_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("poemCategories"); // "∅" for none
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QStringList>("storedAfter");

    // Columns are the stored list, the categories of the created poems, the expected filters and
    // the list stored after reloading.
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    // Three spellings trim to "Liebe" and form one filter of 3, and the poems' category is added
    // to the stored list.
    QTest::newRow("one word, trimmed") << QStringList{} << QStringList{"Liebe", " Liebe ", "Liebe\n"} << QStringList{"Liebe:3"}
                                       << QStringList{"Liebe"};
    // Both the absent category and a blank "  " count as no category, giving the single nameless
    // filter ":2" at the end.
    QTest::newRow("without category last") << QStringList{} << QStringList{"∅", "  ", "Natur"} << QStringList{"Natur:1", ":2"}
                                           << QStringList{"Natur"};
    // A stored category without poems keeps a filter with count 0; it follows the used ones but
    // stays before the nameless filter.
    QTest::newRow("stored without poems before none") << QStringList{"Zeit"} << QStringList{"∅", "Natur"}
                                                      << QStringList{"Natur:1", "Zeit:0", ":1"} << QStringList{"Natur", "Zeit"};
    // Filters match exactly, so "liebe" on poems and the stored "LIEBE" are two filters. The
    // stored list gets no second case form.
    QTest::newRow("stored form stays") << QStringList{"LIEBE"} << QStringList{"liebe", "liebe", "liebe"}
                                       << QStringList{"liebe:3", "LIEBE:0"} << QStringList{"LIEBE"};
    // The stored list is trimmed, empty entries are dropped and "natur" is dropped as a case
    // duplicate of "Natur".
    QTest::newRow("stored list cleaned") << QStringList{" Natur ", "", "natur", "Zeit"} << QStringList{}
                                         << QStringList{"Natur:0", "Zeit:0"} << QStringList{"Natur", "Zeit"};
    // Higher counts come first (Ärger 2). Equal counts then order numbers by value, so Gedicht 2
    // precedes Gedicht 10, and the stored list takes the same order.
    QTest::newRow("counts, then numbers by value")
        << QStringList{} << QStringList{"Gedicht 10", "Gedicht 2", "Ärger", "Ärger"}
        << QStringList{"Ärger:2", "Gedicht 2:1", "Gedicht 10:1"} << QStringList{"Ärger", "Gedicht 2", "Gedicht 10"};
}

void LibraryControllerTest::categoryFilters()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, poemCategories);
    LibraryTestArchive archive;
    // An empty list writes no key at all, so the controller starts from nothing stored.
    if (!stored.isEmpty())
        UserDefaults::setValue(QStringLiteral("poemCategories"), stored);
    for (const QString& category : poemCategories) {
        PoemFixture spec;
        spec.title = QStringLiteral("Gedicht");
        // "∅" leaves the category unset rather than empty.
        if (category != QStringLiteral("∅"))
            spec.category = category;
        archive.add(spec);
    }
    archive.save();
    auto library = archive.controller();
    library->reloadRows();
    QTEST(filterList(library->categoryFilters()), "filters");
    // An absent key reads as an empty list.
    QTEST(UserDefaults::stringList(QStringLiteral("poemCategories")).value_or(QStringList()), "storedAfter");
}

void LibraryControllerTest::chosenCategoryDisappearsWithItsLastPoem()
{
    LibraryTestArchive archive;
    Poem* uncategorised = archive.add({.title = QStringLiteral("Ohne")});
    Poem* natural = archive.add({.title = QStringLiteral("Wald"), .category = QStringLiteral("Natur")});
    archive.save();
    auto library = archive.controller();

    // A null string selects the filter for poems without a category, as opposed to std::nullopt,
    // which chooses none.
    library->selectCategory(QString());
    QCOMPARE(rowTitles(*library), QStringList{"Ohne"});
    QCOMPARE(library->resultSummaryText(),
             L10n::format(L10n::localized("%d Gedicht in %@"), 1, L10n::localized("Ohne Kategorie")));
    uncategorised->setCategory(QStringLiteral("Stadt"));
    // After the last uncategorised poem gets a category, the nameless filter vanishes on reload
    // and the selection is cleared.
    library->reloadRows();
    QVERIFY(!library->selectedCategory()); // its filter is gone

    // A named category survives: the stored list keeps it with the count 0.
    library->selectCategory(QStringLiteral("Natur"));
    natural->setCategory(std::nullopt);
    library->reloadRows();
    QCOMPARE(library->selectedCategory(), std::optional<QString>(QStringLiteral("Natur")));
    QVERIFY(library->rows().isEmpty());
    QCOMPARE(library->resultSummaryText(), L10n::format(L10n::localized("%d Gedichte in %@"), 0, QStringLiteral("Natur")));
}

void LibraryControllerTest::rowTexts()
{
    LibraryTestArchive archive;
    archive.add({.title = QStringLiteral("  Zwei\nZeilen  "),
                 .text = QStringLiteral("Erste Zeile\n\nzweite"),
                 .category = QStringLiteral(" Natur\n"),
                 .published = true,
                 .podcast = true,
                 .date = QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC)});
    archive.add({.title = std::nullopt, .text = QStringLiteral(" \n ")});
    archive.save();
    auto library = archive.controller();
    // In title order the untitled poem comes first, so rows 0 and 1 are fixed.
    library->setSortMode(SortMode::title);
    QCOMPARE(library->rows().size(), 2);

    const PoemRow& untitled = library->rows().at(0);
    // A missing title shows as an empty string, a missing date as "unbekannt" and blank text as
    // the placeholder excerpt.
    QCOMPARE(untitled.title, QString());
    QCOMPARE(untitled.dateText, L10n::localized("unbekannt"));
    QCOMPARE(untitled.category, QString());
    QCOMPARE(untitled.excerpt, L10n::localized("Noch kein Gedichttext hinterlegt."));
    QCOMPARE(untitled.statusText, L10n::localized("Entwurf"));
    QVERIFY(!untitled.hasText);

    const PoemRow& full = library->rows().at(1);
    // Row texts are trimmed and inner line breaks become single spaces: "  Zwei\nZeilen  " gives
    // "Zwei Zeilen" and " Natur\n" gives "Natur".
    QCOMPARE(full.title, QStringLiteral("Zwei Zeilen"));
    QCOMPARE(full.dateText, QStringLiteral("12.03.2024"));
    QCOMPARE(full.category, QStringLiteral("Natur"));
    QCOMPARE(full.excerpt, QStringLiteral("Erste Zeile zweite"));
    QCOMPARE(full.statusText, QStringLiteral("Veröffentlicht · Podcast"));
    QVERIFY(full.hasText && full.isPublished && full.inPodcast);
    // The row id is the object ID's URI. The ID is not temporary because the archive was saved
    // before the controller read it.
    QCOMPARE(full.id, full.objectID.uriRepresentation());
    QVERIFY(!full.objectID.isTemporaryID());
}

void LibraryControllerTest::excerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("excerpt");
    const QString placeholder = QStringLiteral("Noch kein Gedichttext hinterlegt.");
    // The excerpt keeps up to 120 characters. Longer text keeps 117 and adds "...", so the result
    // is again 120.
    const QString a120 = QString(120, QLatin1Char('a'));
    QTest::newRow("empty") << QString() << placeholder;
    QTest::newRow("white space only") << QStringLiteral(" \n\t \u2028") << placeholder;
    QTest::newRow("runs collapse") << QStringLiteral("  Eins\n\n  zwei\tdrei \r\n") << QStringLiteral("Eins zwei drei");
    QTest::newRow("120 whole") << a120 << a120;
    QTest::newRow("121 cut") << a120 + QLatin1Char('b') << QString(117, QLatin1Char('a')) + QStringLiteral("...");
    // 116 a's, a blank, then b's: the first 117 characters end in the blank, which is trimmed
    // before "..." is added.
    QTest::newRow("blank at 117 dropped") << QString(116, QLatin1Char('a')) + QStringLiteral(" bbbbbbbb")
                                          << QString(116, QLatin1Char('a')) + QStringLiteral("...");
    // Characters are graphemes: an e with a combining accent counts once.
    const QString accented = QStringLiteral("e\u0301");
    QTest::newRow("graphemes whole") << accented.repeated(120) << accented.repeated(120);
    QTest::newRow("graphemes cut") << accented.repeated(121) << accented.repeated(117) + QStringLiteral("...");
    // The man, woman and girl joined by zero-width joiners form one grapheme, so 130 of them cut
    // to 117 plus "...".
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("emoji sequences") << family.repeated(130) << family.repeated(117) + QStringLiteral("...");
    // Characters of many code units, and long blank runs, reach past the first thousand.
    const QString heavy = QStringLiteral("e") + QString(8, QChar(0x0301));
    QTest::newRow("120 heavy graphemes whole") << heavy.repeated(120) << heavy.repeated(120);
    QTest::newRow("121 heavy graphemes cut") << heavy.repeated(121) << heavy.repeated(117) + QStringLiteral("...");
    // Runs of 3000 newlines, 5000 spaces and 2000 tabs collapse or vanish, leaving "a b".
    QTest::newRow("long blank runs") << QString(3000, QLatin1Char('\n')) + QStringLiteral("a") + QString(5000, QLatin1Char(' '))
            + QStringLiteral("b") + QString(2000, QLatin1Char('\t'))
                                     << QStringLiteral("a b");
    // The line breaks become spaces. Ten "Zeile eins " make 110 characters and "Zeile e" makes 7
    // more, giving 117 before "...".
    QTest::newRow("a long poem") << QStringLiteral("Zeile eins\n").repeated(20000)
                                 << QStringLiteral("Zeile eins ").repeated(10) + QStringLiteral("Zeile e...");
}

void LibraryControllerTest::excerpt()
{
    QFETCH(QString, text);
    // A null string stands for a poem without text (std::nullopt), so the "empty" row checks the
    // absent case.
    QTEST(LibraryController::poemExcerpt(text.isNull() ? std::optional<QString>() : text), "excerpt");
}

void LibraryControllerTest::statusText_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("podcast");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    QTest::newRow("both") << true << true << QStringLiteral("Veröffentlicht · Podcast") << QStringLiteral("Published · Podcast");
    QTest::newRow("published") << true << false << QStringLiteral("Veröffentlicht") << QStringLiteral("Published");
    // "Podcast" is the same in both languages.
    QTest::newRow("podcast, fixed") << false << true << QStringLiteral("Podcast") << QStringLiteral("Podcast");
    QTest::newRow("draft") << false << false << QStringLiteral("Entwurf") << QStringLiteral("Draft");
}

void LibraryControllerTest::statusText()
{
    QFETCH(bool, published);
    QFETCH(bool, podcast);
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QTEST(LibraryController::poemStatusText(published, podcast), "german");
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    QTEST(LibraryController::poemStatusText(published, podcast), "english");
    // German is set again so later tests, which compare German strings, are unaffected.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void LibraryControllerTest::resultSummary_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<QString>("category"); // "*" for none
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("english");
    QTest::newRow("archive") << QString() << Scope::archive << "*" << false << QString() << QString();
    QTest::newRow("blank search") << QStringLiteral("   ") << Scope::archive << "*" << false << QString() << QString();
    // Title search for "gedicht" hits Gedicht 2 and Gedicht 10 out of the five active poems.
    QTest::newRow("search, several") << QStringLiteral("gedicht") << Scope::archive << "*" << true
                                     << QStringLiteral("2 von 5 Gedichte gefunden") << QStringLiteral("2 of 5 poems found");
    // German takes the noun's number from the hits (1 Gedicht), English from the archive (5
    // poems).
    QTest::newRow("search, one") << QStringLiteral("brücke") << Scope::archive << "*" << true
                                 << QStringLiteral("1 von 5 Gedicht gefunden") << QStringLiteral("1 of 5 poems found");
    QTest::newRow("search, none") << QStringLiteral("xyz") << Scope::archive << "*" << true
                                  << QStringLiteral("0 von 5 Gedichte gefunden") << QStringLiteral("0 of 5 poems found");
    // With category natur only Gedicht 10 matches. The search form of the summary wins, and its
    // total stays the whole archive of 5.
    QTest::newRow("search beats category") << QStringLiteral("gedicht") << Scope::archive << "natur" << true
                                           << QStringLiteral("1 von 5 Gedicht gefunden") << QStringLiteral("1 of 5 poems found");
    // Über is in Natur but not published, so the published scope with Natur gives 0, and the line
    // names the category rather than the scope.
    QTest::newRow("category") << QString() << Scope::published << "Natur" << true << QStringLiteral("0 Gedichte in Natur")
                              << QStringLiteral("0 poems in Natur");
    QTest::newRow("without text") << QString() << Scope::missingText << "*" << true << QStringLiteral("2 Gedichte ohne Text")
                                  << QStringLiteral("2 poems without text");
    QTest::newRow("published") << QString() << Scope::published << "*" << true << QStringLiteral("1 veröffentlichte Gedicht")
                               << QStringLiteral("1 published poem");
    QTest::newRow("podcast") << QString() << Scope::podcast << "*" << true << QStringLiteral("1 Podcast-Gedicht")
                             << QStringLiteral("1 podcast poem");
}

void LibraryControllerTest::resultSummary()
{
    QFETCH(QString, search);
    QFETCH(Scope, scope);
    QFETCH(QString, category);
    LibraryTestArchive archive;
    addSearchArchive(archive);
    auto library = archive.controller();
    library->selectScope(scope);
    if (category != u"*")
        library->selectCategory(category);
    library->setSearchText(search);
    QTEST(library->showsResultSummary(), "shown");
    // A hidden summary has no text to check.
    if (!library->showsResultSummary())
        return;
    QTEST(library->resultSummaryText(), "summary");
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    const QString english = library->resultSummaryText();
    // German is restored before comparing, because a failed QTEST returns at once and would
    // otherwise leave English set for later tests.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QTEST(english, "english");
}

void LibraryControllerTest::searchSummaryInAnArchiveOfOne_data()
{
    // English counts "of 1 poem" by the whole archive, German by the hits.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("english");
    // "herbst" matches the title "Herbsttag" in the default title mode.
    QTest::newRow("found") << QStringLiteral("herbst") << QStringLiteral("1 von 1 Gedicht gefunden")
                           << QStringLiteral("1 of 1 poem found");
    // With one poem and no hits, German uses the plural for 0 hits; English counts the archive of
    // one and says "poem".
    QTest::newRow("not found") << QStringLiteral("xyz") << QStringLiteral("0 von 1 Gedichte gefunden")
                               << QStringLiteral("0 of 1 poem found");
}

void LibraryControllerTest::searchSummaryInAnArchiveOfOne()
{
    QFETCH(QString, search);
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Herbsttag"), .text = QStringLiteral("Herr, es ist Zeit")});
    auto library = archive.controller();
    library->setSearchText(search);
    QTEST(library->resultSummaryText(), "summary");
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    const QString english = library->resultSummaryText();
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QTEST(english, "english");
}

void LibraryControllerTest::listIdentityUsesTheUntrimmedLowerCasedText()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Ohne Kategorie")});
    auto library = archive.controller();
    library->setSearchText(QStringLiteral(" Über "));
    library->selectCategory(QString());
    // The identity joins search mode, scope, category, raw search text and sort mode with "|". The
    // no-category filter gives an empty field, and the search text is only lower-cased, keeping
    // its blanks.
    QCOMPARE(library->listIdentity(), QStringLiteral("Titel|Archiv|| über |Zuletzt geändert"));
    library->selectCategory(std::nullopt);
    library->setSortMode(SortMode::date);
    // With no category chosen, the field reads "*".
    QCOMPARE(library->listIdentity(), QStringLiteral("Titel|Archiv|*| über |Datum"));
}

QTEST_MAIN(LibraryControllerTest)
#include "tst_LibraryController.moc"
