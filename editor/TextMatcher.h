#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// Finds a search term in a text the way the poem editor searches: case- and
// diacritic-insensitively, with full case folding ("Straße" finds "STRASSE", "e" finds "é").
// Ranges are positions and lengths in the text's UTF-16 units. A term that folds to nothing
// (empty, blanks only after trimming by the caller, combining marks only) matches nothing.
class TextMatcher {
public:
    struct Range {
        int location = 0;
        int length = 0;
        bool operator==(const Range&) const = default;
    };

    explicit TextMatcher(const QString& term);

    bool isEmpty() const { return m_term.isEmpty(); }

    // Every match from the start, each search continuing after the previous match.
    QList<Range> matches(const QString& text) const;
    // The first match that starts at or after `from`; with `backwards` the last one that ends
    // at or before `from`. Unlike matches(), a match may overlap another one.
    std::optional<Range> find(const QString& text, int from, bool backwards = false) const;

    // The folded form of a text, with the UTF-16 position in the text where the character
    // behind each folded unit starts.
    struct Folded {
        QString text;
        std::vector<int> origin;      // one per unit of `text`
        std::vector<bool> startsChar; // the unit is the first of its source character
    };
    static Folded fold(const QString& text);

private:
    QList<Range> allMatches(const QString& text) const;

    QString m_term; // folded
};
