// Matching a folder scan against the archive: 2,000 file names against 20,000 poem titles.
//
// The titles are generated German-like titles; the file names are made from them with the
// variations people make (case, spelled-out umlauts, separators, version suffixes, noise
// words, typos) plus some names that belong to no poem. The benchmark times the proposal
// builder, counts the candidates it scores per file, and compares it with scoring a 200-file
// subset against every title by brute force on the same prepared titles, so that only the
// index differs.
//
//   bench_matching [files] [titles] [repetitions] [brute-force files]

#include "BenchSupport.h"

#include "import/DocumentBatchImporter.h"
#include "import/FuzzyMatcher.h"
#include "import/TitleIndex.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so changes to the wall clock cannot shift a timing; returns the elapsed
// time as fractional seconds.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The umlauts and ß in these words give spellOutUmlauts and the case changes in fileNameFor
// something to alter, so file names can differ from their titles in more than separators.
const QStringList nouns = {
    "Abend",    "Morgen",  "Nacht",    "Herbst",   "Winter", "Sommer",     "Frühling", "Mond",      "Stern",    "Sonne",
    "Wind",     "Regen",   "Schnee",   "Nebel",    "Wald",   "Baum",       "Blatt",    "Rose",      "Lilie",    "Garten",
    "Feld",     "Wiese",   "Fluss",    "Meer",     "See",    "Brücke",     "Straße",   "Stadt",     "Dorf",     "Haus",
    "Fenster",  "Tür",     "Licht",    "Schatten", "Traum",  "Stille",     "Liebe",    "Sehnsucht", "Heimat",   "Ferne",
    "Reise",    "Weg",     "Lied",     "Gedicht",  "Brief",  "Erinnerung", "Kindheit", "Mutter",    "Vater",    "Freund",
    "Herz",     "Seele",   "Zeit",     "Stunde",   "Jahr",   "Glocke",     "Kirche",   "Berg",      "Tal",      "Quelle",
    "Vogel",    "Amsel",   "Krähe",    "Schwalbe", "Falter", "Blume",      "Gras",     "Ähre",      "Apfel",    "Kerze",
    "Feuer",    "Asche",   "Spiegel",  "Stein",    "Ufer",   "Welle",      "Insel",    "Hafen",     "Schiff",   "Zug",
    "Bahnhof",  "Markt",   "Platz",    "Turm",     "Mauer",  "Grab",       "Engel",    "Gebet",     "Klage",    "Hoffnung",
    "Abschied", "Ankunft", "Rückkehr", "Gewitter", "Tau",    "Dämmerung",  "Frost",    "Eis",       "Nordwind", "Birke",
    "Eiche",    "Linde",   "Weide",    "Kastanie", "Mohn",   "Veilchen",
};
const QStringList adjectives = {
    "still",  "dunkel",   "hell",      "leise",    "laut",  "alt",    "jung",   "klein",      "groß", "fern", "nah",     "kalt",
    "warm",   "müde",     "wach",      "blau",     "grün",  "rot",    "golden", "silbern",    "grau", "weiß", "schwarz", "letzt",
    "erst",   "verloren", "vergessen", "heimlich", "süß",   "bitter", "wild",   "sanft",      "tief", "hoch", "leer",    "voll",
    "einsam", "fröhlich", "traurig",   "schön",    "fremd", "heilig", "offen",  "zerbrochen", "ewig",
};
// Several entries are two words, which gives titles more words and more spaces for fileNameFor to
// replace.
const QStringList prepositions = {"im", "am", "vom", "zum", "über dem", "unter dem", "hinter dem", "vor dem", "nach dem"};

// Upper-cases only the first character and leaves the rest as it is; an empty string stays empty.
QString capitalised(const QString& s)
{
    return s.left(1).toUpper() + s.mid(1);
}

// Picks one of nine title shapes with rng() % 9. For example, case 4 joins two nouns, so "Abend"
// and "Stern" give "Abendstern", and case 7 appends a number from 1 to 30. Every call draws from
// the shared generator, so the order of calls fixes which titles a seed produces.
QString makeTitle(std::mt19937& rng)
{
    auto pick = [&](const QStringList& list) { return list[int(rng() % list.size())]; };
    switch (rng() % 9) {
    case 0:
        return capitalised(pick(adjectives)) + "e " + pick(nouns);
    case 1:
        return pick(nouns) + " " + pick(prepositions) + " " + pick(nouns);
    case 2:
        return "Der " + pick(adjectives) + "e " + pick(nouns);
    case 3:
        return pick(nouns) + " und " + pick(nouns);
    case 4:
        return pick(nouns) + pick(nouns).toLower();
    case 5:
        return pick(nouns) + pick(nouns).toLower() + " " + pick(prepositions) + " " + pick(nouns);
    case 6:
        return "Über die " + pick(nouns) + " der " + pick(nouns);
    case 7:
        return capitalised(pick(adjectives)) + "e " + pick(nouns) + " " + QString::number(rng() % 30 + 1);
    default:
        return "Lied vom " + pick(adjectives) + "en " + pick(nouns);
    }
}

// Each replace works on the whole string in turn, so "Brücke über dem Fluss" becomes "Bruecke
// ueber dem Fluss".
QString spellOutUmlauts(QString s)
{
    s.replace("ä", "ae").replace("ö", "oe").replace("ü", "ue").replace("Ä", "Ae").replace("Ö", "Oe").replace("Ü", "Ue");
    return s.replace("ß", "ss");
}

// Strings under four characters come back unchanged. Otherwise `at` lies in 1..size-2, so the
// first character is never touched and `at + 1` is still a valid index for the swap. For example,
// size 6 gives `at` from 1 to 4. The change swaps, removes or doubles one character.
QString typo(QString s, std::mt19937& rng)
{
    if (s.size() < 4)
        return s;
    const int at = 1 + int(rng() % (s.size() - 2));
    switch (rng() % 3) {
    case 0:
        std::swap(s[at], s[at + 1]);
        return s;
    case 1:
        return s.remove(at, 1);
    default:
        return s.insert(at, s[at]);
    }
}

// The variations run in a fixed order, each with its own chance: umlauts spelled out (1 in 3),
// lower or upper case (1 in 6 each), separators (1 in 4), a suffix (1 in 2), a typo (1 in 5), a
// leading "Gedicht " (1 in 10), and finally the extension.
QString fileNameFor(const QString& title, std::mt19937& rng)
{
    static const QStringList suffixes = {"_v2",      " (Entwurf)", " final", " Kopie", "_neu",         " 2",
                                         " - Kopie", "_v3",        " (2)",   "_Scan",  " überarbeitet"};
    QString name = title;
    if (rng() % 3 == 0)
        name = spellOutUmlauts(name);
    switch (rng() % 6) {
    case 0:
        name = name.toLower();
        break;
    case 1:
        name = name.toUpper();
        break;
    default:
        break;
    }
    if (rng() % 4 == 0)
        name.replace(' ', rng() % 2 ? '_' : '-');
    if (rng() % 2)
        name += suffixes[int(rng() % suffixes.size())];
    // Comes after the suffix, so the typo can land in the suffix rather than in the title.
    if (rng() % 5 == 0)
        name = typo(name, rng);
    if (rng() % 10 == 0)
        name = "Gedicht " + name;
    return name + (rng() % 2 ? ".docx" : ".pdf");
}

// These names are not built from any title. A "%1" is filled with a number from 0 to 999.
QString unrelatedName(std::mt19937& rng)
{
    static const QStringList names = {"Notizen",     "Scan_%1",    "Brief an Anna %1", "Einkaufsliste", "IMG_%1",
                                      "Rechnung %1", "Dokument%1", "Lebenslauf",       "Protokoll %1"};
    const QString name = names[int(rng() % names.size())];
    return (name.contains("%1") ? name.arg(rng() % 1000) : name) + (rng() % 2 ? ".docx" : ".pdf");
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QCoreApplication> app(argc, argv);
    const int fileCount = BenchSupport::argument(argc, argv, 1, 2000);
    const int titleCount = BenchSupport::argument(argc, argv, 2, 20000);
    const int repetitions = BenchSupport::argument(argc, argv, 3, 5);
    // Capped at the file count so that files[f] stays in range in the brute-force loop.
    const int bruteCount = std::min(BenchSupport::argument(argc, argv, 4, 200), fileCount);

    // A fixed seed makes every run produce the same titles and file names. The poem ids still come
    // from QUuid::createUuid and differ between runs.
    std::mt19937 rng(20240517);
    QList<DocumentBatchImporter::PoemEntry> poems;
    poems.reserve(titleCount);
    for (int i = 0; i < titleCount; ++i)
        poems.append({QUuid::createUuid(), makeTitle(rng)});
    QList<DocumentBatchImporter::ScannedFile> files;
    for (int i = 0; i < fileCount; ++i) {
        // One file in ten gets an unrelated name. The remaining files take the title of a randomly
        // drawn poem, so one title can yield several files.
        const QString name = rng() % 10 == 0 ? unrelatedName(rng) : fileNameFor(poems[int(rng() % titleCount)].title, rng);
        files.append({name, "Scan/" + QString::number(i) + "/" + name});
    }

    std::printf("%d files against %d titles, best of %d runs\n", fileCount, titleCount, repetitions);

    // The proposal builder as the scan calls it (the index is built inside each call), and
    // brute force over every title on the index's prepared titles for a subset; both are
    // repeated in turns and the best time of each counts, so that load from other programs
    // affects them alike.
    const TitleIndex index(poems);
    // std::max keeps a negative argument from turning into a huge size_t; with it, such an
    // argument gives empty vectors.
    std::vector<int> bruteBest(size_t(std::max(bruteCount, 0)), -1);
    std::vector<double> bruteScore(size_t(std::max(bruteCount, 0)), 0.0);
    // Starting at 1e300 lets the first run's time win every std::min. The brute value stays at
    // 1e300 when the subset is empty.
    double best = 1e300, indexBuild = 1e300, brute = 1e300;
    QList<ImportProposal> proposals;
    for (int r = 0; r < repetitions; ++r) {
        auto start = Clock::now();
        proposals = DocumentBatchImporter::buildProposals(files, poems, 5);
        best = std::min(best, secondsSince(start));

        start = Clock::now();
        // Times the index build alone, to show its share of the builder's time. The `built` object
        // is discarded.
        const TitleIndex built(poems);
        indexBuild = std::min(indexBuild, secondsSince(start));

        start = Clock::now();
        for (int f = 0; f < bruteCount; ++f) {
            // Each file's stem is prepared once and then compared with every title's prepared
            // form. Because the comparison uses a strict `>`, the first title among equal scores
            // wins. Only positive scores count, so bestPoem stays -1 when no score is positive.
            const FuzzyMatcher::Prepared stem(DocumentBatchImporter::nameStem(files[f].fileName));
            int bestPoem = -1;
            double bestScore = 0.0;
            for (int poem = 0; poem < index.size(); ++poem) {
                const auto s = FuzzyMatcher::similarity(stem, index.matchingForm(poem));
                if (s && *s > bestScore) {
                    bestScore = *s;
                    bestPoem = poem;
                }
            }
            bruteBest[size_t(f)] = bestPoem;
            bruteScore[size_t(f)] = bestScore;
        }
        if (bruteCount > 0)
            brute = std::min(brute, secondsSince(start));
    }
    std::printf("proposal builder: %.3f s in all (index build %.3f s), %.1f us per file\n", best, indexBuild,
                best / fileCount * 1e6);

    // What the index makes the builder score, per file.
    TitleIndex::Scratch scratch(index);
    std::vector<int> hits;
    long long quickScored = 0, similarityScored = 0, fallbacks = 0;
    for (const auto& file : files) {
        const TitleIndex::Query query = index.query(DocumentBatchImporter::nameStem(file.fileName));
        index.candidates(query, scratch, hits);
        // Every index hit counts as quick-scored, whether or not it passes the gate.
        quickScored += qint64(hits.size());
        long long passed = 0, positive = 0;
        for (const int poem : hits) {
            if (index.passesQuickGate(query, poem)) {
                ++passed;
                const auto s = FuzzyMatcher::similarity(query.matching, index.matchingForm(poem));
                // Only hits that pass the quick gate get a full similarity. A file counts as
                // positive when at least one of those similarities is above zero.
                positive += s && *s > 0;
            }
        }
        similarityScored += passed;
        // When no hit scored above zero, the fallback is counted, and all of its hits are added to
        // the similarity count.
        if (positive == 0) {
            ++fallbacks;
            index.fallback(query, 120, hits);
            similarityScored += qint64(hits.size());
        }
    }
    std::printf("per file: %.1f index hits quick-scored, %.1f similarities computed (%lld files used the fallback)\n",
                double(quickScored) / fileCount, double(similarityScored) / fileCount, fallbacks);

    if (bruteCount <= 0)
        return 0;
    // Scales the builder's best time down to the subset size. For example, 0.4 s for 2,000 files
    // gives 0.04 s for 200, and a brute-force time of 2 s then prints as 50x.
    const double indexForSubset = best * bruteCount / fileCount;
    std::printf("brute force: %d files in %.3f s, %.1f us per file; the index is %.1fx faster\n", bruteCount, brute,
                brute / bruteCount * 1e6, brute / indexForSubset);

    int samePoem = 0, sameScore = 0, indexNone = 0;
    for (int f = 0; f < bruteCount; ++f) {
        const ImportProposal& p = proposals[f];
        // When proposal f has no candidates, it agrees with brute force only if brute force also
        // found nothing. indexNone counts the files where brute force did find a poem.
        if (p.candidates().isEmpty()) {
            indexNone += bruteBest[size_t(f)] >= 0;
            samePoem += bruteBest[size_t(f)] < 0;
            sameScore += bruteBest[size_t(f)] < 0;
            continue;
        }
        const QString bruteUri =
            bruteBest[size_t(f)] < 0 ? QString() : index.id(bruteBest[size_t(f)]).toString(QUuid::WithoutBraces).toUpper();
        samePoem += p.suggestedPoemObjectURI() == bruteUri;
        // Compares the doubles exactly, since both sides come from FuzzyMatcher::similarity on the
        // same prepared titles.
        sameScore += p.suggestedScore() == bruteScore[size_t(f)];
    }
    std::printf("index best = brute-force best: same poem %d/%d (%.1f%%), same best score %d/%d (%.1f%%); "
                "index without candidate where brute force had one: %d\n",
                samePoem, bruteCount, 100.0 * samePoem / bruteCount, sameScore, bruteCount, 100.0 * sameScore / bruteCount,
                indexNone);

    int chosen = 0;
    // Counts the proposals over all files, not just the subset, whose chosen URI holds a value.
    for (const ImportProposal& p : proposals)
        chosen += p.chosenPoemObjectURI().has_value();
    std::printf("automatically chosen: %d of %d files\n", chosen, fileCount);
    return 0;
}
