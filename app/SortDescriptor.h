#pragma once

#include <QString>

// One key of a fetch's sort order: a Poem attribute name and the direction. Strings compare
// with the localised standard comparison (numbers by value, case-insensitive), dates by time,
// Booleans false before true; an absent value comes before every present one when ascending
// (after them when descending). Later descriptors break the ties of earlier ones.
struct SortDescriptor {
    SortDescriptor(QString key, bool ascending = true)
        : key(std::move(key))
        , ascending(ascending)
    {
    }

    QString key;
    bool ascending = true;
};
