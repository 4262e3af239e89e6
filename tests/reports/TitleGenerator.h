/*
 * Builds a list of made-up titles from a seeded Mersenne Twister, so the same count and seed
 * always give the same list. Most titles are one to four new words. About one in eight titles
 * after the first copies a random earlier title and may change it, so near and exact duplicates
 * appear.
 */
#pragma once

// Poem titles for the duplicate-check tests and benchmark: words of a German-like vocabulary,
// with near copies of earlier titles mixed in (a changed letter, a copy note, punctuation, an
// umlaut written out, a word more or less, the same title again). Deterministic per seed.

#include <QString>
#include <QStringList>

#include <random>

namespace TitleGenerator {

inline QStringList make(int count, unsigned seed = 7)
{
    std::mt19937 random(seed);
    // Gives a value from 0 to n-1; n must be positive.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    static const QStringList common{"Die",    "Der",      "Das",    "Ein",    "Im",     "Am",       "Nacht",    "Lied",
                                    "Abend",  "Mond",     "Morgen", "Herbst", "Winter", "Sommer",   "Frühling", "Träume",
                                    "Grüße",  "Stille",   "Meer",   "Wind",   "Rosen",  "Sterne",   "Liebe",    "Heimat",
                                    "Wege",   "Schatten", "Licht",  "Regen",  "Sonne",  "Abschied", "Ballade",  "Sonett",
                                    "Elegie", "Wald",     "See",    "Über",   "Zeit",   "Herz",     "Mai",      "Gedicht",
                                    "Kopie",  "Scan",     "2",      "3",      "12"};
    static const QStringList syllables{"an",  "ber", "cha", "dor", "el",  "fen", "gal", "hei", "im",  "ka",
                                       "lun", "mer", "nor", "ost", "pra", "ris", "sel", "tor", "ul",  "ven",
                                       "wal", "xa",  "yor", "zen", "rä",  "kö",  "mü",  "st",  "sch", "ei"};
    const auto word = [&]() -> QString {
        // One word in three comes from the common list; the rest are built from two to four
        // syllables.
        if (pick(3) == 0)
            return common[pick(int(common.size()))];
        QString w;
        for (int s = 0, n = 2 + pick(3); s < n; ++s)
            w += syllables[pick(int(syllables.size()))];
        // The syllables are lowercase, so the first letter is raised to make a capitalised word.
        w[0] = w[0].toUpper();
        return w;
    };
    QStringList titles;
    titles.reserve(count);
    while (titles.size() < count) {
        if (!titles.isEmpty() && pick(8) == 0) {
            QString t = titles[pick(int(titles.size()))];
            switch (pick(7)) {
            case 0:
                // Replaces one UTF-16 unit, which may be a space or the same letter, with a random
                // letter from a to z.
                t[pick(int(t.size()))] = QChar(u'a' + pick(26));
                break;
            case 1:
                t += QStringLiteral(" (Kopie)");
                break;
            case 2:
                t += u'!';
                break;
            case 3:
                // The umlauts are written out unevenly: ä becomes ae but ü becomes plain u.
                t.replace(QStringLiteral("ä"), QStringLiteral("ae")).replace(QStringLiteral("ü"), QStringLiteral("u"));
                break;
            case 4:
                t += u' ' + word();
                break;
            case 5:
                t = word() + u' ' + t;
                break;
            // Case 6 keeps the copy unchanged, giving an exact repeat.
            default:
                break;
            }
            titles.append(t);
            continue;
        }
        QStringList words;
        for (int w = 0, n = 1 + pick(4); w < n; ++w)
            words << word();
        titles.append(words.join(u' '));
    }
    return titles;
}

} // namespace TitleGenerator
