#pragma once

#include <QHashFunctions>
#include <QString>

// What the duplicate check shows of one poem.
struct DuplicatePoemSnapshot {
    QString id;       // the URI of the poem's object ID
    QString title;    // trimmed, line feeds turned into blanks
    QString dateText; // the formatted date, or "unbekannt" (looked up)
    QString category; // trimmed; empty when the poem has none
    bool hasText = false;

    friend bool operator==(const DuplicatePoemSnapshot&, const DuplicatePoemSnapshot&) = default;
    friend size_t qHash(const DuplicatePoemSnapshot& s, size_t seed = 0)
    {
        return qHashMulti(seed, s.id, s.title, s.dateText, s.category, s.hasText);
    }
};
