/*
 * Tests the title index that proposes poems for a file's name stem. Titles and stems are
 * normalized into keys and word tokens: stop words and short pieces are dropped, umlauts are
 * spelled out and combining marks are composed. The quick score gives token overlap or key
 * containment a value, gated at 0.25. Candidate lookups put whole-word hits before word-start hits
 * and are cut to a cap. When tokens fail, a fallback works by key containment. The last test
 * checks the indexed fast paths against plain scans on random phrases.
 */
#include "import/TitleIndex.h"

#include "import/PoemSnapshot.h"

#include <QtTest>

#include <random>

using PoemEntry = DocumentBatchImporter::PoemEntry;

namespace {

// Turns snapshot positions into poem ids in the given order, so expected lists can be written as
// indices; each position must lie inside poems.
QList<QUuid> idsOf(const QList<PoemEntry>& poems, std::initializer_list<int> positions)
{
    QList<QUuid> ids;
    for (const int p : positions)
        ids.append(poems[p].id);
    return ids;
}

} // namespace

class TitleIndexTest : public QObject {
    Q_OBJECT
private slots:
    void tokenize_data();
    void tokenize();
    void quickScore_data();
    void quickScore();
    void candidatesShareWordsOrWordStarts();
    void manyHitsAreNarrowed_data();
    void manyHitsAreNarrowed();
    void specificWordsSurviveTheCut();
    void fallbackByContainment();
    void repeatedIdTakesTheLaterTitle();
    void fastPathsAgreeWithTheDefinitions();
};

void TitleIndexTest::tokenize_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("stop words and short pieces dropped")
        << QStringLiteral("Der Mond und ich, a b im Wald") << QStringList{QStringLiteral("mond"), QStringLiteral("wald")};
    // Tokens are lowercased and keep the title's order, which the ordered query list below relies
    // on.
    QTest::newRow("umlauts spelled out") << QStringLiteral("Über Brücken")
                                         << QStringList{QStringLiteral("ueber"), QStringLiteral("bruecken")};
    // In these rows a tab stays inside a token, while a line break splits like a space.
    QTest::newRow("tab does not split") << QStringLiteral("Eins\tZwei drei")
                                        << QStringList{QStringLiteral("eins\tzwei"), QStringLiteral("drei")};
    QTest::newRow("line break splits") << QStringLiteral("Eins\nZwei")
                                       << QStringList{QStringLiteral("eins"), QStringLiteral("zwei")};
    QTest::newRow("two characters with a combining mark")
        << QStringLiteral("e\u0301x y\u0301") << QStringList{QStringLiteral("\u00E9x")};
    QTest::newRow("only stop words") << QStringLiteral("Ich und du") << QStringList{};
}

void TitleIndexTest::tokenize()
{
    QFETCH(QString, title);
    QFETCH(QStringList, tokens);
    // An empty index is enough to build a query, and its token list keeps order, so the whole list
    // is compared.
    const TitleIndex::Query q = TitleIndex({}).query(title);
    QCOMPARE(QStringList(q.tokens.begin(), q.tokens.end()), tokens);
    // tokenize returns a set, so only the size is checked; an equal size also shows that these
    // rows hold no duplicate tokens.
    const QSet<QString> set = TitleIndex::tokenize(TitleIndex::normalize(title));
    QCOMPARE(set.size(), tokens.size());
}

void TitleIndexTest::quickScore_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("score");
    QTest::newRow("file key contains title key") << QStringLiteral("Herbstlied final") << QStringLiteral("Herbstlied") << 0.6;
    QTest::newRow("title key contains file key") << QStringLiteral("Herbstlied") << QStringLiteral("Das Herbstlied") << 1.0;
    // Overlap is shared tokens over all distinct tokens: "das" is dropped, leaving {herbstlied}
    // against {herbstlied, final}, so 1/2.
    QTest::newRow("token overlap only") << QStringLiteral("Herbstlied final") << QStringLiteral("Das Herbstlied") << 0.5;
    QTest::newRow("equal keys capped") << QStringLiteral("Mondnacht") << QStringLiteral("MONDNACHT!") << 1.0;
    QTest::newRow("no common token") << QStringLiteral("Herbstlied") << QStringLiteral("Herbstlicht") << 0.0;
    // One shared token out of 4 + 4 − 1 = 7 distinct ones gives 1/7, below 0.25.
    QTest::newRow("below the gate") << QStringLiteral("Abend Wald Stern Weg") << QStringLiteral("Abend Nacht Licht Tag")
                                    << 1.0 / 7.0;
    // One shared out of 2 + 3 − 1 = 4 distinct gives exactly 0.25, which must pass the gate.
    QTest::newRow("exactly the gate passes") << QStringLiteral("Rose Lilie") << QStringLiteral("Rose Tulpe Nelke") << 0.25;
    QTest::newRow("stop words only in file") << QStringLiteral("Der und die") << QStringLiteral("Der und die") << 0.0;
    QTest::newRow("umlaut and spelled-out umlaut alike") << QStringLiteral("Grüße") << QStringLiteral("Gruesse") << 1.0;
    QTest::newRow("canonically equal keys") << QStringLiteral("Caf\u00E9 Noir") << QStringLiteral("Cafe\u0301 noir") << 1.0;
    QTest::newRow("containment ends inside a character") << QStringLiteral("Caq") << QStringLiteral("Caq\u0301 Noir") << 0.0;
}

void TitleIndexTest::quickScore()
{
    QFETCH(QString, stem);
    QFETCH(QString, title);
    QFETCH(double, score);
    // QCOMPARE on doubles is fuzzy, so a computed 1/7 matches the 1.0 / 7.0 row.
    QCOMPARE(TitleIndex::quickScore(stem, title), score);

    const TitleIndex index({{QUuid::createUuid(), title}});
    // The gate on a one-poem index must agree with the score, including the 0.25 boundary row.
    QCOMPARE(index.passesQuickGate(index.query(stem), 0), score >= 0.25);
}

void TitleIndexTest::candidatesShareWordsOrWordStarts()
{
    const QList<PoemEntry> poems = poemSnapshot({QStringLiteral("Herbstlied"), QStringLiteral("Das Herbstlied"),
                                                 QStringLiteral("Herbstlicht"), QStringLiteral("Winterreise")});
    const TitleIndex index(poems);
    // The word first, then its start; each poem once.
    QCOMPARE(index.candidateIDs(QStringLiteral("Herbstlied final")), idsOf(poems, {0, 1, 2}));
    QCOMPARE(index.candidateIDs(QStringLiteral("Winterabend")), idsOf(poems, {3}));
    QCOMPARE(index.candidateIDs(QStringLiteral("Notizen")), QList<QUuid>());
    // "--" yields no tokens, so no lookup takes place and the list is empty.
    QCOMPARE(index.candidateIDs(QStringLiteral("--")), QList<QUuid>());
}

void TitleIndexTest::manyHitsAreNarrowed_data()
{
    QTest::addColumn<int>("containing");
    QTest::addColumn<int>("others");
    QTest::addColumn<int>("expected");
    // The rows pin the bounds: 710 hits are kept whole and 859 or 870 are not; 70 hits holding the
    // whole word are enough to narrow to them, while 59 are not, and the first 600 hits are taken
    // instead.
    QTest::newRow("few hits are all taken") << 10 << 700 << 710;
    QTest::newRow("narrowed to the containing ones") << 70 << 800 << 70;
    QTest::newRow("narrowing capped at 400") << 500 << 400 << 400;
    QTest::newRow("too few containing: first 600") << 59 << 800 << 600;
}

void TitleIndexTest::manyHitsAreNarrowed()
{
    QFETCH(int, containing);
    QFETCH(int, others);
    QFETCH(int, expected);
    // The others share only the word start "abe" and come first in the snapshot, so a cut to
    // the first hits without narrowing would show them.
    QStringList titles;
    for (int i = 0; i < others; ++i)
        titles.append(QStringLiteral("Abendlied %1").arg(i));
    for (int i = 0; i < containing; ++i)
        titles.append(QStringLiteral("Großer Abendstern %1").arg(i));
    const QList<PoemEntry> poems = poemSnapshot(titles);
    const TitleIndex index(poems);
    // Only the "Großer Abendstern" titles hold the whole token "abendstern"; the "Abendlied"
    // titles share only a word start.
    const QList<QUuid> ids = index.candidateIDs(QStringLiteral("abendstern"));
    QCOMPARE(ids.size(), expected);
    // Hits of the whole word come before those of the word start.
    for (int i = 0; i < std::min(containing, expected); ++i)
        QCOMPARE(ids[i], poems[others + i].id);
}

void TitleIndexTest::specificWordsSurviveTheCut()
{
    // 900 poems share the word "Lied"; the rare word of the file's name is looked up first,
    // so its poem stays among the first 600 hits.
    QStringList titles;
    for (int i = 0; i < 900; ++i)
        titles.append(QStringLiteral("Lied %1").arg(i + 10));
    titles.append(QStringLiteral("Lied vom Kuckuck"));
    const QList<PoemEntry> poems = poemSnapshot(titles);
    // Of the 901 titles only the last holds "kuckuck", so it leads the list although it comes last
    // in the snapshot.
    const QList<QUuid> ids = TitleIndex(poems).candidateIDs(QStringLiteral("Lied_vom_Kuckuck_v2"));
    QCOMPARE(ids.size(), 600);
    QCOMPARE(ids.first(), poems.last().id);
}

void TitleIndexTest::fallbackByContainment()
{
    const QList<PoemEntry> poems =
        poemSnapshot({QStringLiteral("Herbstlied"), QStringLiteral("Winterreise"), QStringLiteral("Lied"),
                      QStringLiteral("Im Herbstlied im Wind"), QStringLiteral("Caq\u0301")});
    const TitleIndex index(poems);
    // Title keys inside the file's key, and the file's key inside title keys.
    QCOMPARE(index.fallbackIDs(QStringLiteral("Herbstlied im Wind"), 120), idsOf(poems, {0, 2, 3}));
    // The limit cuts the containment hits in snapshot order.
    QCOMPARE(index.fallbackIDs(QStringLiteral("Herbstlied im Wind"), 2), idsOf(poems, {0, 2}));
    // Nothing contains or is contained: the first poems.
    QCOMPARE(index.fallbackIDs(QStringLiteral("Notizen"), 3), idsOf(poems, {0, 1, 2}));
    // "?!" normalizes to an empty key, which takes the same first-poems path as no hit.
    QCOMPARE(index.fallbackIDs(QStringLiteral("?!"), 2), idsOf(poems, {0, 1}));
    // Containment counts whole characters only.
    QCOMPARE(index.fallbackIDs(QStringLiteral("Caq"), 1), idsOf(poems, {0}));
    QCOMPARE(index.fallbackIDs(QStringLiteral("Ein Caq\u0301"), 1), idsOf(poems, {4}));
    // An empty index gives an empty list even on the first-poems path.
    QCOMPARE(TitleIndex({}).fallbackIDs(QStringLiteral("Lied"), 120), QList<QUuid>());
}

void TitleIndexTest::repeatedIdTakesTheLaterTitle()
{
    const QUuid id = QUuid::createUuid();
    const TitleIndex index({{id, QStringLiteral("Altes Lied")},
                            {QUuid::createUuid(), QStringLiteral("Anderes")},
                            {id, QStringLiteral("Neuer Titel")}});
    // The repeated id keeps a single entry at its first position but carries the later title.
    QCOMPARE(index.size(), 2);
    QCOMPARE(index.id(0), id);
    QCOMPARE(index.title(0), QStringLiteral("Neuer Titel"));
    // Only the later title's token finds the id.
    QCOMPARE(index.candidateIDs(QStringLiteral("Titel")), QList<QUuid>{id});
}

void TitleIndexTest::fastPathsAgreeWithTheDefinitions()
{
    // Random titles and stems from a few words: the fallback against a plain scan of the keys,
    // and the quick gate against the quick score.
    const QStringList words = {QStringLiteral("ab"),  QStringLiteral("abend"), QStringLiteral("lied"), QStringLiteral("d"),
                               QStringLiteral("der"), QStringLiteral("liede"), QStringLiteral("bend"), QStringLiteral("ablied")};
    // A fixed seed makes each run draw the same phrases.
    std::mt19937 rng(5);
    auto phrase = [&] {
        QStringList parts;
        // Draws 1 to 4 words, joined by a space two times in three and by a hyphen otherwise; the
        // words overlap as prefixes and substrings, and "d" and "der" test dropped pieces.
        for (int n = int(rng() % 4); n >= 0; --n)
            parts << words[int(rng() % words.size())];
        return parts.join(rng() % 3 ? u' ' : u'-');
    };
    QStringList titles;
    for (int i = 0; i < 300; ++i)
        titles << phrase();
    const QList<PoemEntry> poems = poemSnapshot(titles);
    const TitleIndex index(poems);
    for (int round = 0; round < 300; ++round) {
        const QString stem = phrase();
        const QString n = TitleIndex::normalize(stem);
        const int limit = 1 + int(rng() % 40);
        QList<QUuid> expected;
        for (const PoemEntry& poem : poems) {
            const QString k = TitleIndex::normalize(poem.title);
            // The plain definition: poems in snapshot order whose key contains the stem's key, or
            // whose non-empty key lies inside it, up to the limit; an empty key would lie inside
            // every stem, hence its exclusion.
            if (expected.size() < limit && (k.contains(n) || (!k.isEmpty() && n.contains(k))))
                expected << poem.id;
        }
        // With an empty stem key or no hit, the first limit poems are expected; limit never
        // exceeds 40, so poems[i] stays inside the 300 titles.
        if (n.isEmpty() || expected.isEmpty()) {
            expected.clear();
            for (int i = 0; i < limit; ++i)
                expected << poems[i].id;
        }
        QCOMPARE(index.fallbackIDs(stem, limit), expected);

        const TitleIndex::Query query = index.query(stem);
        // Every seventh poem is sampled to keep 300 rounds quick.
        for (int poem = 0; poem < index.size(); poem += 7)
            QCOMPARE(index.passesQuickGate(query, poem), index.quickScore(query, poem) >= 0.25);
    }
}

QTEST_GUILESS_MAIN(TitleIndexTest)
#include "tst_TitleIndex.moc"
