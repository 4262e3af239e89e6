// The search keys of a large archive are folded on worker threads while the first list shows:
// a search then finds what the poems hold, also when poems changed while the keys were folded.
#include "LibraryTestArchive.h"

#include "app/TitleKey.h"
#include "library/FoldedTextBlock.h"
#include "library/SearchFolding.h"
#include "support/BusyWorkerPool.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

class PoemSearchIndexBackgroundTest : public QObject {
    Q_OBJECT

private slots:
    void searchesAnswerWhatThePoemsHold_data();
    void searchesAnswerWhatThePoemsHold();
    void aBusyWorkerPoolHoldsNoSearch();
};

namespace {

const QStringList kWords{QStringLiteral("Abend"),  QStringLiteral("Brücke"), QStringLiteral("Äpfel"), QStringLiteral("Wind"),
                         QStringLiteral("Straße"), QStringLiteral("Licht"),  QStringLiteral("Café"),  QStringLiteral("Nacht")};

// The poems whose field holds the query, by brute force over the poems' own values.
QStringList expectedTitles(const QList<Poem*>& poems, const QString& query, SearchMode mode)
{
    const QByteArray needle = SearchFolding::fold(query);
    const QByteArray normalizedNeedle = SearchFolding::fold(normalizeTitle(query));
    const auto holds = [](const std::optional<QString>& value, const QByteArray& what) {
        return SearchFolding::contains(SearchFolding::fold(value.value_or(QString())), what);
    };
    QStringList titles;
    for (const Poem* poem : poems) {
        const bool found = mode == SearchMode::text
            ? holds(poem->text(), needle)
            : holds(poem->title(), needle) || holds(poem->titleNormalized(), normalizedNeedle);
        if (found)
            titles << poem->title().value_or(QString());
    }
    titles.sort();
    return titles;
}

QStringList sorted(QStringList titles)
{
    titles.sort();
    return titles;
}

} // namespace

void PoemSearchIndexBackgroundTest::searchesAnswerWhatThePoemsHold_data()
{
    QTest::addColumn<SearchMode>("mode");
    QTest::addColumn<QString>("query");
    QTest::newRow("title") << SearchMode::title << QStringLiteral("brucke");
    QTest::newRow("text") << SearchMode::text << QStringLiteral("STRASSE");
    QTest::newRow("text, two words") << SearchMode::text << QStringLiteral("apfel wind");
}

void PoemSearchIndexBackgroundTest::searchesAnswerWhatThePoemsHold()
{
    QFETCH(SearchMode, mode);
    QFETCH(QString, query);
    // More than a million characters: the keys are folded in the background; and enough poems
    // for their entries to be made in parts on worker threads.
    LibraryTestArchive archive;
    QList<Poem*> poems;
    for (int i = 0; i < 5000; ++i) {
        QStringList text;
        for (int w = 0; w < 40; ++w)
            text << kWords[(i * 7 + w * (i % 5 + 1)) % kWords.size()];
        poems << archive.add({.title = QStringLiteral("%1 %2 %3").arg(kWords[i % 8], kWords[(i / 8) % 8]).arg(i),
                              .text = text.join(QLatin1Char(' '))});
    }
    archive.save();

    auto library = archive.controller();
    library->loadInitialState();
    // Changes made right after the first list, while its keys may still be folded.
    poems[3]->setTitle(QStringLiteral("Brücke am Abend 3"));
    poems[3]->setTitleNormalized(normalizeTitle(QStringLiteral("Brücke am Abend 3")));
    poems[3]->setText(QStringLiteral("Äpfel im Wind an der Straße"));
    poems[5]->setTitle(QStringLiteral("Nur Nacht 5"));
    poems[5]->setTitleNormalized(normalizeTitle(QStringLiteral("Nur Nacht 5")));
    poems[5]->setText(QStringLiteral("nichts"));
    archive.save();
    library->reloadRows();

    library->setSearchMode(mode);
    library->setSearchText(query);
    QCOMPARE(sorted(rowTitles(*library)), expectedTitles(poems, query, mode));
    QVERIFY(!rowTitles(*library).isEmpty());

    // The same answers from an index made afresh after the changes.
    auto fresh = archive.controller();
    fresh->setSearchMode(mode);
    fresh->setSearchText(query);
    QCOMPARE(sorted(rowTitles(*fresh)), sorted(rowTitles(*library)));
}

// Every thread of the worker pool held by a job that blocks (a feed that does not answer): the
// background folding and a search in parts are then done by the thread that waits for them.
void PoemSearchIndexBackgroundTest::aBusyWorkerPoolHoldsNoSearch()
{
    LibraryTestArchive archive;
    for (int i = 0; i < 3000; ++i)
        archive.add({.title = QStringLiteral("Gedicht %1").arg(i), .text = kWords[i % 8].repeated(200)});
    archive.save();

    BusyWorkerPool busy;
    // Should anything wait for the pool, the jobs are let go after a while, and the test fails.
    std::atomic<bool> waitedForThePool = false;
    std::promise<void> finished;
    std::thread watchdog([&, done = finished.get_future()] {
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
            waitedForThePool = true;
            busy.release();
        }
    });

    auto library = archive.controller();
    library->loadInitialState();
    library->setSearchMode(SearchMode::text);
    library->setSearchText(QStringLiteral("strasse"));
    const qsizetype found = library->rows().size();

    // A block large enough to be searched in parts.
    FoldedTextBlock block;
    std::vector<char> states(3000, FoldedTextBlock::candidate);
    for (int i = 0; i < 3000; ++i)
        block.append(QString(kWords[i % 8] + QLatin1Char(' ')).repeated(600));
    block.search(SearchFolding::fold(QStringLiteral("licht")), states);

    finished.set_value();
    watchdog.join();
    busy.release();
    QVERIFY2(!waitedForThePool, "a search waited for a thread of the busy pool");
    QCOMPARE(found, 3000 / 8);
    QCOMPARE(std::count(states.cbegin(), states.cend(), char(FoldedTextBlock::hit)), 3000 / 8);
}

QTEST_MAIN(PoemSearchIndexBackgroundTest)
#include "tst_PoemSearchIndexBackground.moc"
