// The duplicate-title check over 10,000, 20,000 and 50,000 generated titles, on one core.
//
// The titles are German-like titles with near copies mixed in (tests/reports/TitleGenerator.h).
// For each size the benchmark times the check's two steps on the poems' display snapshots
// (the groups of equal keys, then the similar pairs) and the plain way of finding the pairs:
// every pair of candidates through the same tests and the same prepared fuzzy forms
// (tests/reports/BruteForcePairs.h). Both start from the same snapshots and groups and must
// find the same pairs with the same scores. Times are medians of the repetitions; "pairs/s" is
// the number of candidate pairs covered (n·(n−1)/2) per second.
//
//   bench_duplicates [repetitions=3] [largest size for the plain way=50000]

#include "BenchSupport.h"
#include "reports/BruteForcePairs.h"
#include "reports/DuplicateChecker.h"
#include "reports/TitleGenerator.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using BenchSupport::median;

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QCoreApplication> app(argc, argv);
    const int repetitions = BenchSupport::argument(argc, argv, 1, 3);
    const int bruteLimit = BenchSupport::argument(argc, argv, 2, 50000);

    std::printf("%8s %10s %8s %8s %12s %14s %12s %14s %6s\n", "titles", "candidates", "groups", "pairs", "check s",
                "check pairs/s", "plain s", "plain pairs/s", "same");
    {
        // Warm-up: the collator and the allocator's first pages are not part of any size.
        QList<DuplicatePoemSnapshot> warm;
        for (const QString& title : TitleGenerator::make(2000, 3))
            warm.append({title, title, QString(), QString(), true});
        DuplicateChecker::findSimilarPairs(warm, DuplicateChecker::findExactGroups(warm));
    }
    double previous = 0;
    for (const int n : {10000, 20000, 50000}) {
        QList<DuplicatePoemSnapshot> snapshots;
        const QStringList titles = TitleGenerator::make(n, 7);
        for (int i = 0; i < n; ++i)
            snapshots.append({QStringLiteral("p%1").arg(i), titles[i], QStringLiteral("unbekannt"), QString(), true});

        std::vector<double> checkTimes;
        QList<DuplicateTitleGroup> groups;
        QList<SimilarTitlePair> pairs;
        for (int r = 0; r < repetitions; ++r) {
            const auto start = Clock::now();
            groups = DuplicateChecker::findExactGroups(snapshots);
            pairs = DuplicateChecker::findSimilarPairs(snapshots, groups);
            checkTimes.push_back(secondsSince(start));
        }

        const std::vector<BruteForcePairs::Candidate> candidates = BruteForcePairs::candidates(snapshots, groups);
        const double allPairs = double(candidates.size()) * double(candidates.size() - 1) / 2;
        const double check = median(checkTimes);

        double plain = 0;
        bool same = false;
        if (n <= bruteLimit) {
            std::vector<double> plainTimes;
            std::vector<BruteForcePairs::Pair> expected;
            for (int r = 0; r < repetitions; ++r) {
                const auto start = Clock::now();
                expected = BruteForcePairs::find(candidates);
                plainTimes.push_back(secondsSince(start));
            }
            plain = median(plainTimes);
            std::vector<BruteForcePairs::Pair> actual;
            for (const SimilarTitlePair& p : pairs)
                actual.push_back({p.first.id.mid(1).toLongLong(), p.second.id.mid(1).toLongLong(), p.score});
            std::sort(actual.begin(), actual.end(),
                      [](const auto& a, const auto& b) { return std::pair(a.first, a.second) < std::pair(b.first, b.second); });
            same = actual == expected;
        }
        std::printf("%8d %10zu %8lld %8lld %12.3f %14.3g %12.3f %14.3g %6s", n, candidates.size(),
                    static_cast<long long>(groups.size()), static_cast<long long>(pairs.size()), check, allPairs / check, plain,
                    plain > 0 ? allPairs / plain : 0.0, n <= bruteLimit ? (same ? "yes" : "NO") : "-");
        if (previous > 0)
            std::printf("   growth %.2fx", check / previous);
        std::printf("\n");
        std::fflush(stdout);
        previous = check;
    }
    return 0;
}
