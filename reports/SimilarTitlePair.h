#pragma once

#include "reports/DuplicatePoemSnapshot.h"

#include <QUuid>

// Two poems with very similar titles; `first` comes earlier in the order the poems were given.
struct SimilarTitlePair {
    QUuid id;
    DuplicatePoemSnapshot first;
    DuplicatePoemSnapshot second;
    double score = 0; // from 0.88 to 1
};
