// The list's index with titles, texts and categories of any length, and its collation order
// when the keys are made on worker threads.
#include "LibraryTestArchive.h"

#include "app/TitleKey.h"
#include "library/PoemSearchIndex.h"

#include <QtTest>

#include <algorithm>
#include <random>

class PoemSearchIndexTest : public QObject {
    Q_OBJECT

private slots:
    void longValuesAreSearchedWhole_data();
    void longValuesAreSearchedWhole();
    void titleOrderOfManyPoems();
    void poemLeavingAndReturningIsFound();
    void changesOneByOneGiveTheListOfAFreshStart();
    void emptyListsWithAndWithoutStorage();
};

void PoemSearchIndexTest::longValuesAreSearchedWhole_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<SearchMode>("mode");
    QTest::newRow("title") << "title" << SearchMode::title;
    QTest::newRow("text") << "text" << SearchMode::text;
    QTest::newRow("category") << "category" << SearchMode::category;
    QTest::newRow("all, in the text") << "text" << SearchMode::all;
}

void PoemSearchIndexTest::longValuesAreSearchedWhole()
{
    QFETCH(QString, field);
    QFETCH(SearchMode, mode);
    // 9 MB (searched in parts), the word to find at its very end.
    const QString huge = QStringLiteral("Zeile; mit \"Quote\n").repeated(500000) + QStringLiteral("Schlußwort");
    LibraryTestArchive archive;
    PoemFixture spec{.title = QStringLiteral("Kurz"), .text = QStringLiteral("Text"), .category = QStringLiteral("Natur")};
    (field == "title" ? spec.title : field == "text" ? spec.text : spec.category) = huge;
    archive.add(spec);
    archive.add({.title = QStringLiteral("Anderes"), .text = QStringLiteral("Text"), .category = QStringLiteral("Natur")});
    archive.save();

    auto library = archive.controller();
    library->setSearchMode(mode);
    library->setSearchText(QStringLiteral("SCHLUSSWORT"));
    QCOMPARE(library->rows().size(), 1);
    const PoemRow& row = library->rows().at(0);
    if (field == "title")
        QVERIFY(row.title.size() == huge.size() && row.title.endsWith(QStringLiteral("Schlußwort")));
    else if (field == "category")
        QCOMPARE(row.category, huge.trimmed());
    else
        QVERIFY(row.excerpt.endsWith(QStringLiteral("..."))); // cut for the card, not in the store
    library->setSearchText(QStringLiteral("Schlusswort x"));
    QVERIFY(library->rows().isEmpty());
}

void PoemSearchIndexTest::titleOrderOfManyPoems()
{
    // Enough poems for the collation keys to be made in the background.
    LibraryTestArchive archive;
    QList<int> numbers;
    for (int i = 1; i <= 600; ++i)
        numbers << i;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    for (const int n : numbers)
        archive.add({.title = QStringLiteral("Gedicht %1").arg(n)});
    archive.add({.title = QStringLiteral("Ährenfeld")});
    archive.add({.title = QStringLiteral("zuletzt")});
    archive.save();

    auto library = archive.controller();
    library->setSortMode(PoemSortMode::title);
    QStringList expected{QStringLiteral("Ährenfeld")};
    for (int i = 1; i <= 600; ++i)
        expected << QStringLiteral("Gedicht %1").arg(i);
    expected << QStringLiteral("zuletzt");
    QCOMPARE(rowTitles(*library), expected);

    // A search keeps the order.
    library->setSearchText(QStringLiteral("dicht 5"));
    QCOMPARE(rowTitles(*library).first(), QStringLiteral("Gedicht 5"));
    QCOMPARE(rowTitles(*library).last(), QStringLiteral("Gedicht 599"));

    // A window coming on screen with the title order chosen shows every poem at once and the
    // title order as soon as it is made (newest change first until then).
    auto starting = archive.controller();
    QCOMPARE(starting->sortMode(), PoemSortMode::title);
    starting->loadInitialState();
    QCOMPARE(starting->rows().size(), expected.size());
    QTRY_VERIFY(!starting->showsProvisionalOrder());
    QCOMPARE(rowTitles(*starting), expected);
}

void PoemSearchIndexTest::poemLeavingAndReturningIsFound()
{
    // A poem leaves the list (trash), the others change, and it comes back: its keys survive.
    LibraryTestArchive archive;
    Poem* wanderer = archive.add({.title = QStringLiteral("Wanderer"), .text = QStringLiteral("über Berge")});
    Poem* other = archive.add({.title = QStringLiteral("Heimkehr"), .text = QStringLiteral("am Ufer")});
    archive.save();
    auto library = archive.controller();
    library->setSearchMode(SearchMode::all);
    library->setSearchText(QStringLiteral("berge"));
    QCOMPARE(rowTitles(*library), QStringList{QStringLiteral("Wanderer")});

    library->moveToTrash(*wanderer);
    QVERIFY(library->rows().isEmpty());
    other->setText(QStringLiteral("über Berge zurück"));
    archive.save();
    library->reloadRows();
    QCOMPARE(rowTitles(*library), QStringList{QStringLiteral("Heimkehr")});

    wanderer->setDeletedAt(std::nullopt);
    archive.save();
    library->reloadRows();
    QCOMPARE(rowTitles(*library).size(), 2);
    library->setSearchText(QStringLiteral("wander"));
    QCOMPARE(rowTitles(*library), QStringList{QStringLiteral("Wanderer")});
}

void PoemSearchIndexTest::changesOneByOneGiveTheListOfAFreshStart()
{
    // Poems change, arrive, leave for the trash and come back, many with equal times and
    // titles; after every save the list kept up to date change by change must be the list a
    // new window makes from scratch, in every order, searched and not.
    LibraryTestArchive archive;
    std::mt19937 random(11);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList words{QStringLiteral("Abend"), QStringLiteral("Äpfel"), QStringLiteral("Nacht"), QStringLiteral("Wind"),
                            QStringLiteral("abend")};
    const QStringList categories{QString(), QStringLiteral("Natur"), QStringLiteral("natur"), QStringLiteral("Stadt")};
    const auto fixture = [&] {
        PoemFixture spec{.title = words[pick(5)] + QLatin1Char(' ') + words[pick(5)],
                         .text = pick(4) == 0 ? std::optional<QString>() : words[pick(5)],
                         .published = pick(3) == 0,
                         .changedMinutesAgo = pick(20)};
        if (const QString category = categories[pick(4)]; !category.isEmpty())
            spec.category = category;
        if (pick(3) != 0)
            spec.date = LibraryTestArchive::day(1 + pick(5));
        return spec;
    };
    QList<Poem*> poems;
    for (int i = 0; i < 300; ++i)
        poems << archive.add(fixture());
    archive.save();

    const auto ids = [](const LibraryController& library) {
        QStringList out;
        for (const PoemRow& row : library.rows())
            out << row.id;
        return out;
    };
    auto kept = archive.controller();
    kept->setSearchMode(SearchMode::all);
    for (int step = 0; step < 40; ++step) {
        for (int k = 0; k <= pick(3); ++k) {
            Poem* poem = poems[pick(int(poems.size()))];
            switch (pick(5)) {
            case 0:
                poem->setTitle(words[pick(5)]);
                poem->setTitleNormalized(normalizeTitle(*poem->title()));
                poem->setUpdatedAt(LibraryTestArchive::base().addSecs(-60 * pick(20)));
                break;
            case 1:
                poem->setDeletedAt(poem->deletedAt() ? std::nullopt : std::optional(LibraryTestArchive::base()));
                break;
            case 2:
                poems << archive.add(fixture());
                break;
            case 3:
                poem->setCategory(categories[pick(4)]);
                poem->setIsPublished(!poem->isPublished());
                break;
            case 4:
                poem->setText(pick(2) ? std::optional<QString>() : words[pick(5)]);
                break;
            }
        }
        archive.save();
        for (const PoemSortMode mode : LibraryChoice::allCases<PoemSortMode>()) {
            kept->setSortMode(mode); // stored: the fresh controller starts with it
            auto fresh = archive.controller();
            for (const QString& query : {QString(), QStringLiteral("abend")}) {
                kept->setSearchText(query);
                fresh->setSearchText(query);
                QCOMPARE(ids(*kept), ids(*fresh));
                QCOMPARE(kept->activePoemCount(), fresh->activePoemCount());
                QCOMPARE(kept->trashCount(), fresh->trashCount());
            }
        }
        auto fresh = archive.controller();
        fresh->setSearchText(kept->searchText());
        kept->selectCategory(QStringLiteral("Natur"));
        fresh->selectCategory(QStringLiteral("Natur"));
        QCOMPARE(ids(*kept), ids(*fresh));
        QCOMPARE(kept->scopedActivePoemCount(), fresh->scopedActivePoemCount());
        kept->selectCategory(std::nullopt);
    }
}

void PoemSearchIndexTest::emptyListsWithAndWithoutStorage()
{
    // The archive emptied: the list of its poems is empty with storage (left from a fetch) or
    // without (never filled), one after the other, and then a poem comes back.
    LibraryTestArchive archive;
    Poem* poem = archive.add({.title = QStringLiteral("Rückkehr"), .text = QStringLiteral("Zeile")});
    archive.save();
    PoemSearchIndex index;
    index.update({poem});
    QCOMPARE(index.archiveCounts().active, 1);
    QList<Poem*> withStorage;
    withStorage.reserve(4);
    index.update(withStorage);
    QCOMPARE(index.archiveCounts().active, 0);
    index.update(QList<Poem*>());
    QCOMPARE(index.archiveCounts().active, 0);
    index.update(withStorage);
    QCOMPARE(index.archiveCounts().active, 0);
    index.update({poem});
    QCOMPARE(index.archiveCounts().active, 1);
}

QTEST_MAIN(PoemSearchIndexTest)
#include "tst_PoemSearchIndex.moc"
