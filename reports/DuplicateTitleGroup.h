#pragma once

#include "reports/DuplicatePoemSnapshot.h"

#include <QList>
#include <QUuid>

// Poems whose titles share one title key.
struct DuplicateTitleGroup {
    QUuid id;
    QString normalizedTitle;            // the shared key, never empty
    QList<DuplicatePoemSnapshot> poems; // two or more
};
