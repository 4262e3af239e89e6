#pragma once

#include "app/ObjectID.h"
#include "app/ReportDateFormatter.h"
#include "reports/DuplicateCheckReport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Poem;

// Finds poems with equal titles (the same title key) and pairs of very similar titles. It
// only reads the poems. What reads managed poems (check(poems), snapshots(), snapshot()) runs
// on the main thread; the check of the snapshots runs on any thread.
//
// The pair search returns exactly the pairs that testing every pair of candidates would
// return: per pair, (1) the shorter key has at least 4 characters, (2) the lengths of the keys
// differ by at most 10, (3) the keys start with the same character or one contains the other,
// (4) both titles have a fuzzy matching form, (5) FuzzyMatcher's score is at least 0.88.
// Characters are user-perceived characters. A score of 0.88 needs a Jaccard index of the
// title tokens of at least 0.8, so only pairs that share one of the rarest tokens of each
// title are looked at (prefix filtering); every other pair cannot reach the threshold.
namespace DuplicateChecker {

constexpr double similarityThreshold = 0.88;

DuplicateCheckReport check(const QList<Poem*>& poems);
// The same check of poems taken as snapshots (in the order of the poems) beforehand.
DuplicateCheckReport check(const QList<DuplicatePoemSnapshot>& snapshots);

// What the snapshots of one check share, made once per check: the date formatter (the medium
// date of the interface language, in the time zone of that moment) and the looked-up
// "unbekannt" of the poems without a date.
struct SnapshotTexts {
    SnapshotTexts();
    ReportDateFormatter dateFormatter;
    QString unknownDate;
};

// What a snapshot is made of, as read from a managed poem (main thread); the snapshot is made
// from it on any thread, so that the window's thread only reads the poems.
struct PoemValues {
    ObjectID id;
    std::optional<QString> title;
    std::optional<QDateTime> date;
    std::optional<QString> category;
    bool hasText = false; // the text holds more than white space
};
PoemValues values(const Poem& poem);
QList<PoemValues> values(const QList<Poem*>& poems);

// Nothing when the trimmed title is empty.
std::optional<DuplicatePoemSnapshot> snapshot(const PoemValues& values, const SnapshotTexts& texts);
std::optional<DuplicatePoemSnapshot> snapshot(const Poem& poem, const SnapshotTexts& texts = SnapshotTexts());
// The snapshots of the poems that have one, in their order.
QList<DuplicatePoemSnapshot> snapshots(const QList<Poem*>& poems);
QList<DuplicatePoemSnapshot> snapshots(const QList<PoemValues>& values, const SnapshotTexts& texts);

// Groups of two or more snapshots with the same non-empty key, each sorted by title and the
// groups by their first title (localised standard order, stable).
QList<DuplicateTitleGroup> findExactGroups(const QList<DuplicatePoemSnapshot>& snapshots);

// The similar pairs among the snapshots that belong to no group: higher score first, then by
// the first title, then in the order found.
QList<SimilarTitlePair> findSimilarPairs(const QList<DuplicatePoemSnapshot>& snapshots,
                                         const QList<DuplicateTitleGroup>& exactGroups);

} // namespace DuplicateChecker
