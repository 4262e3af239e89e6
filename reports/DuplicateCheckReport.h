#pragma once

#include "reports/DuplicateTitleGroup.h"
#include "reports/SimilarTitlePair.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

// The findings of one duplicate check.
struct DuplicateCheckReport {
    QUuid id;
    QDateTime createdAt;
    qint64 poemCount = 0; // the poems with a non-blank title
    QList<DuplicateTitleGroup> exactGroups;
    QList<SimilarTitlePair> similarPairs;
};
