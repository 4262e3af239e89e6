#pragma once

#include <functional>

class Poem;

// The predicates every part of the program uses to tell the archive from the trash.
namespace PoemPredicates {

// "deletedAt == nil": the poem is in the archive.
std::function<bool(const Poem&)> inArchive();
// "deletedAt != nil": the poem is in the trash.
std::function<bool(const Poem&)> inTrash();

} // namespace PoemPredicates
