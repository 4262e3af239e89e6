/*
 * Builds the two poem filters that split poems on whether deletedAt holds a value: the archive has
 * none, the trash has one.
 */
#include "app/PoemPredicates.h"

#include "app/Poem.h"

namespace PoemPredicates {

std::function<bool(const Poem&)> inArchive()
{
    return [](const Poem& poem) { return !poem.deletedAt().has_value(); };
}

std::function<bool(const Poem&)> inTrash()
{
    return [](const Poem& poem) { return poem.deletedAt().has_value(); };
}

} // namespace PoemPredicates
