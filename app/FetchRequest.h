#pragma once

#include "app/SortDescriptor.h"

#include <QList>

#include <functional>

class Poem;

// A query of the poem store: which poems (the predicate; empty means all), in which order,
// and at most how many (0: no limit).
struct FetchRequest {
    std::function<bool(const Poem&)> predicate;
    QList<SortDescriptor> sortDescriptors;
    int fetchLimit = 0;
};
