/*
 * Tests the duplicate checker. It checks how one poem becomes a snapshot, how titles that
 * normalize alike form exact groups, and how the remaining titles form scored and ordered similar
 * pairs. Results for generated titles are compared with a brute-force search, and a full check of
 * an archive is run for its timestamp and date texts. findExactGroups runs first and its groups
 * are handed to findSimilarPairs, which keeps group members out of pairs; check() does both on an
 * archive's poems and stamps the report with quill::Clock's time. Snapshots built here get ids
 * "p0", "p1", … in input order, which the expected strings and the brute-force comparison rely on.
 */
#include "app/AppPreferences.h"
#include "platform/Clock.h"
#include "reports/BruteForcePairs.h"
#include "reports/DuplicateChecker.h"
#include "reports/ReportTestArchive.h"
#include "reports/TitleGenerator.h"

#include <QtTest>

namespace {

QList<DuplicatePoemSnapshot> snapshotsOf(const QStringList& titles)
{
    QList<DuplicatePoemSnapshot> list;
    // Only the titles vary; the id is "p" plus the index, the date text fixed, the category empty
    // and text present.
    for (qsizetype i = 0; i < titles.size(); ++i)
        list.append({QStringLiteral("p%1").arg(i), titles[i], QStringLiteral("unbekannt"), QString(), true});
    return list;
}

// Groups as "title|title", pairs as "first|second", for readable comparisons.
QStringList groupTexts(const QList<DuplicateTitleGroup>& groups)
{
    QStringList texts;
    for (const DuplicateTitleGroup& g : groups) {
        QStringList titles;
        for (const DuplicatePoemSnapshot& s : g.poems)
            titles << s.title + u'#' + s.id;
        texts << titles.join(u'|');
    }
    return texts;
}

QStringList pairTexts(const QList<SimilarTitlePair>& pairs)
{
    QStringList texts;
    for (const SimilarTitlePair& p : pairs)
        texts << p.first.title + u'|' + p.second.title;
    return texts;
}

} // namespace

class DuplicateCheckerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void snapshotOfAPoem();
    void groupsAndPairs_data();
    void groupsAndPairs();
    void scores();
    void orderDoesNotDependOnInput();
    void sameAsEveryPairTested_data();
    void sameAsEveryPairTested();
    void checkOfTheArchive();
    void datesOfACheck_data();
    void datesOfACheck();
};

void DuplicateCheckerTest::initTestCase()
{
    // Berlin time matters for snapshot dates: 23:30 UTC is already past midnight locally, so the
    // date text moves to the next day.
    qputenv("TZ", "Europe/Berlin");
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void DuplicateCheckerTest::snapshotOfAPoem()
{
    ReportTestArchive archive;
    // The title carries outer spaces and a line break inside; the snapshot turns it into "Abend
    // lied" and trims the category to "Lyrik".
    Poem* full = archive.add(
        {QStringLiteral("  Abend\nlied \n"), QStringLiteral("Zeile"), QStringLiteral(" Lyrik "), utc("2024-03-14T23:30:00")});
    // A body of only whitespace counts as no text, and a poem without a date gets "unbekannt".
    Poem* bare = archive.add({QStringLiteral("Ohne alles"), QStringLiteral(" \n\t")});
    Poem* blank = archive.add({QStringLiteral(" \n ")});
    Poem* none = archive.add({std::nullopt});
    archive.save();

    const std::optional<DuplicatePoemSnapshot> s = DuplicateChecker::snapshot(*full);
    QVERIFY(s);
    QCOMPARE(s->id, full->objectID().uriRepresentation());
    QCOMPARE(s->title, QStringLiteral("Abend lied"));
    QCOMPARE(s->dateText, QStringLiteral("15.03.2024")); // local time
    QCOMPARE(s->category, QStringLiteral("Lyrik"));
    QVERIFY(s->hasText);

    const std::optional<DuplicatePoemSnapshot> b = DuplicateChecker::snapshot(*bare);
    QVERIFY(b);
    QCOMPARE(b->dateText, QStringLiteral("unbekannt"));
    QCOMPARE(b->category, QString());
    QVERIFY(!b->hasText);

    // A title that is blank after trimming, or missing, gives no snapshot, so such a poem takes no
    // part in the check.
    QVERIFY(!DuplicateChecker::snapshot(*blank));
    QVERIFY(!DuplicateChecker::snapshot(*none));
}

void DuplicateCheckerTest::groupsAndPairs_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("pairs");

    // Each row lists the titles, the expected groups with ids and the expected pairs; empty lists
    // mean nothing is found.
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("punctuation only") << QStringList{"???", "!!!"} << QStringList{} << QStringList{};
    // Within a group poems are ordered by title, not by input, as p1 before p0 shows; equal titles
    // keep the order given.
    QTest::newRow("umlaut spelled out") << QStringList{"Grüße", "Gruesse"} << QStringList{"Gruesse#p1|Grüße#p0"} << QStringList{};
    QTest::newRow("punctuation ignored") << QStringList{"Mondnacht!", "Mondnacht"} << QStringList{"Mondnacht#p1|Mondnacht!#p0"}
                                         << QStringList{};
    // Group members never pair, not even with a similar fourth title.
    QTest::newRow("three alike and a fourth") << QStringList{"Herbstlied", "Herbstlied", "Herbstlied", "Herbstlied (Kopie)"}
                                              << QStringList{"Herbstlied#p0|Herbstlied#p1|Herbstlied#p2"} << QStringList{};
    QTest::newRow("copy note") << QStringList{"Abendlied", "Abendlied (Kopie)"} << QStringList{}
                               << QStringList{"Abendlied|Abendlied (Kopie)"};
    // The rows from here to "lengths 11 apart" each hold one case, named by the row, that forms
    // neither a group nor a pair.
    QTest::newRow("noise word only") << QStringList{"Scan", "Scan 1"} << QStringList{} << QStringList{};
    QTest::newRow("different first letters") << QStringList{"Nacht", "Macht"} << QStringList{} << QStringList{};
    QTest::newRow("contained but far") << QStringList{"Mondnacht", "Die Mondnacht"} << QStringList{} << QStringList{};
    QTest::newRow("umlaut lost in matching") << QStringList{"Träume", "Traume"} << QStringList{} << QStringList{};
    QTest::newRow("short keys") << QStringList{"Mai", "Mais"} << QStringList{} << QStringList{};
    QTest::newRow("lengths 11 apart") << QStringList{"Sonett", "Sonett am Sonntag"} << QStringList{} << QStringList{};
    // Same token sets: d = 3, L = 10 gives 0.8799999999999999; d = 2 gives 0.92.
    QTest::newRow("just below") << QStringList{"Ja, nein", "Ja, ja, nein"} << QStringList{} << QStringList{};
    QTest::newRow("just above") << QStringList{"Ja, ja, Mai", "Ja, Mai, Mai"} << QStringList{}
                                << QStringList{"Ja, ja, Mai|Ja, Mai, Mai"};
    // Different first characters, one key inside the other, close enough.
    QTest::newRow("contained and close") << QStringList{"Winterreise", "Kopie: Winterreise"} << QStringList{}
                                         << QStringList{"Winterreise|Kopie: Winterreise"};
    // Composed and decomposed accents are one key.
    QTest::newRow("canonical forms") << QStringList{QString::fromUtf8("Café am See"), QString::fromUtf8("Cafe\u0301 am See")}
                                     << QStringList{QString::fromUtf8("Café am See#p0|Cafe\u0301 am See#p1")} << QStringList{};
}

void DuplicateCheckerTest::groupsAndPairs()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, pairs);
    const QList<DuplicatePoemSnapshot> snapshots = snapshotsOf(titles);
    // Groups are found first and handed to the pair search, so group members stay out of pairs.
    const QList<DuplicateTitleGroup> found = DuplicateChecker::findExactGroups(snapshots);
    QCOMPARE(groupTexts(found), groups);
    for (const DuplicateTitleGroup& g : found)
        QCOMPARE(g.normalizedTitle, normalizeTitle(g.poems.front().title));
    QCOMPARE(pairTexts(DuplicateChecker::findSimilarPairs(snapshots, found)), pairs);
}

void DuplicateCheckerTest::scores()
{
    const QList<DuplicatePoemSnapshot> snapshots = snapshotsOf({"Abendlied", "Abendlied (Kopie)", "Ja, ja, Mai", "Ja, Mai, Mai",
                                                                "Zauberwald", "Zauberwalt", "Ha, ha, Mai", "Ha, Mai, Mai"});
    // No groups are passed, so all eight titles take part in pairing.
    const QList<SimilarTitlePair> pairs = DuplicateChecker::findSimilarPairs(snapshots, {});
    // Higher scores first; equal scores by the title of the first poem. A changed letter in a
    // one-word title shares no token (J = 0): far below the threshold.
    QCOMPARE(pairTexts(pairs),
             (QStringList{"Abendlied|Abendlied (Kopie)", "Ha, ha, Mai|Ha, Mai, Mai", "Ja, ja, Mai|Ja, Mai, Mai"}));
    QCOMPARE(pairs[0].score, 1.0);
    QCOMPARE(pairs[1].score, 0.92);
    QCOMPARE(pairs[2].score, 0.92);
    // Each pair gets its own id, even when the scores are equal.
    QVERIFY(pairs[0].id != pairs[1].id);
}

void DuplicateCheckerTest::orderDoesNotDependOnInput()
{
    const QStringList titles{
        "Zwielicht", "Ähre",        "zwielicht",         "Ähre!",       "Brief 10",           "Brief 2", "brief 10",
        "BRIEF 2",   "Sommerabend", "Sommerabend (neu)", "Winternacht", "Winternacht (Kopie)"};
    QStringList reversed = titles;
    // Running the same titles in reverse shows which parts of the order come from sorting and
    // which from the input.
    std::reverse(reversed.begin(), reversed.end());
    const auto groupTitles = [](const QStringList& list) {
        QStringList texts;
        for (const DuplicateTitleGroup& g : DuplicateChecker::findExactGroups(snapshotsOf(list))) {
            QStringList t;
            for (const DuplicatePoemSnapshot& s : g.poems)
                t << s.title;
            texts << t.join(u'|');
        }
        return texts;
    };
    // Groups sorted by their first title, numbers by value, umlauts beside their letter;
    // titles that compare equal (case differs only) keep the order given.
    QCOMPARE(groupTitles(titles), (QStringList{"Ähre|Ähre!", "Brief 2|BRIEF 2", "Brief 10|brief 10", "Zwielicht|zwielicht"}));
    // The groups come out in the same order. Members that compare equal swap places ("BRIEF
    // 2|Brief 2"), while "Ähre|Ähre!" stays because those titles differ.
    QCOMPARE(groupTitles(reversed), (QStringList{"Ähre|Ähre!", "BRIEF 2|Brief 2", "brief 10|Brief 10", "zwielicht|Zwielicht"}));

    // The pairs' first poem is the one given first.
    const QList<DuplicatePoemSnapshot> snapshots = snapshotsOf(reversed);
    // In the reversed input the copies come first, so each is its pair's first poem.
    QCOMPARE(pairTexts(DuplicateChecker::findSimilarPairs(snapshots, DuplicateChecker::findExactGroups(snapshots))),
             (QStringList{"Sommerabend (neu)|Sommerabend", "Winternacht (Kopie)|Winternacht"}));
}

void DuplicateCheckerTest::sameAsEveryPairTested_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<unsigned>("seed");
    // Each row draws a different set of titles from the generator with its own fixed seed.
    QTest::newRow("3000 titles") << 3000 << 7u;
    QTest::newRow("2000 other titles") << 2000 << 11u;
}

void DuplicateCheckerTest::sameAsEveryPairTested()
{
    QFETCH(int, count);
    QFETCH(unsigned, seed);
    const QList<DuplicatePoemSnapshot> snapshots = snapshotsOf(TitleGenerator::make(count, seed));
    const QList<DuplicateTitleGroup> groups = DuplicateChecker::findExactGroups(snapshots);
    QVERIFY(!groups.isEmpty());
    const QList<SimilarTitlePair> pairs = DuplicateChecker::findSimilarPairs(snapshots, groups);

    // BruteForcePairs tests every candidate pair directly. Requiring more than 20 expected pairs
    // keeps the comparison from passing with both sides nearly empty.
    std::vector<BruteForcePairs::Pair> expected = BruteForcePairs::find(BruteForcePairs::candidates(snapshots, groups));
    QVERIFY(expected.size() > 20);
    std::vector<BruteForcePairs::Pair> actual;
    for (const SimilarTitlePair& p : pairs)
        actual.push_back({p.first.id.mid(1).toLongLong(), p.second.id.mid(1).toLongLong(), p.score});
    std::sort(actual.begin(), actual.end(),
              [](const auto& a, const auto& b) { return std::pair(a.first, a.second) < std::pair(b.first, b.second); });
    QCOMPARE(actual.size(), expected.size());
    // Vector equality compares every field of every pair, the score included.
    QVERIFY(actual == expected);
}

void DuplicateCheckerTest::checkOfTheArchive()
{
    ReportTestArchive archive;
    // The blank title "  " gets no snapshot; "..." gets one but has nothing left after
    // normalizing, so it joins no group.
    archive.addTitles({"Herbsttag", "  ", "Herbsttag", "Sternennacht", "Sternennacht (Kopie)", "..."});
    const QDateTime now = utc("2024-06-01T08:00:00");
    quill::Clock::setFixed(now);
    const DuplicateCheckReport report = DuplicateChecker::check(archive.poems());
    // The clock is reset before any assertion, so a failing check cannot leave it fixed for later
    // tests.
    quill::Clock::reset();
    QCOMPARE(report.createdAt, now);
    QVERIFY(!report.id.isNull());
    QCOMPARE(report.poemCount, 5); // the blank title is left out, the dots are counted
    QCOMPARE(report.exactGroups.size(), 1);
    // The group holds the first and third poems of the archive, in that order.
    QCOMPARE(report.exactGroups[0].poems[0].id, archive.poems()[0]->objectID().uriRepresentation());
    QCOMPARE(report.exactGroups[0].poems[1].id, archive.poems()[2]->objectID().uriRepresentation());
    QCOMPARE(pairTexts(report.similarPairs), QStringList{"Sternennacht|Sternennacht (Kopie)"});
}

void DuplicateCheckerTest::datesOfACheck_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("dated");
    QTest::addColumn<QString>("undated");
    // In this order: a check after a change of the language speaks the new one.
    QTest::newRow("German") << false << QStringLiteral("15.03.2024") << QStringLiteral("unbekannt");
    QTest::newRow("English") << true << QStringLiteral("Mar 15, 2024") << QStringLiteral("unknown");
    QTest::newRow("German again") << false << QStringLiteral("15.03.2024") << QStringLiteral("unbekannt");
}

// Every date of one check is formatted in the language and time zone of that check, and the
// poems without a date share the one looked-up text.
void DuplicateCheckerTest::datesOfACheck()
{
    QFETCH(bool, english);
    QFETCH(QString, dated);
    QFETCH(QString, undated);
    // German is restored right after check(), so the texts compared below can only come from the
    // language in force during that check.
    AppPreferences::setAppLanguage(english ? AppPreferences::AppLanguage::English : AppPreferences::AppLanguage::German);
    ReportTestArchive archive;
    // Six poems share one title. Even indices get a date at 23:30 UTC, shown as the next day in
    // Berlin, and odd ones none: three dated and three undated in one group.
    for (int i = 0; i < 6; ++i)
        archive.add({QStringLiteral("Herbsttag"),
                     QStringLiteral("Zeile"),
                     {},
                     i % 2 ? std::optional<QDateTime>() : utc("2024-03-14T23:30:00")});
    archive.save();
    const DuplicateCheckReport report = DuplicateChecker::check(archive.poems());
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);

    QCOMPARE(report.exactGroups.size(), 1);
    const QList<DuplicatePoemSnapshot>& poems = report.exactGroups[0].poems;
    QCOMPARE(poems.size(), 6);
    const DuplicatePoemSnapshot* firstUndated = nullptr;
    for (const DuplicatePoemSnapshot& poem : poems) {
        if (poem.dateText == dated)
            continue;
        QCOMPARE(poem.dateText, undated);
        if (!firstUndated)
            firstUndated = &poem;
        // Equal buffer pointers, not just equal text, show that the undated poems reuse the one
        // looked-up string.
        QVERIFY(poem.dateText.constData() == firstUndated->dateText.constData());
    }
    QCOMPARE(std::count_if(poems.begin(), poems.end(), [&](const auto& p) { return p.dateText == dated; }), 3);
}

QTEST_MAIN(DuplicateCheckerTest)
#include "tst_DuplicateChecker.moc"
