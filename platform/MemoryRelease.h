#pragma once

namespace quill {

// Hands memory that the program has freed back to the system, where the allocator keeps it
// otherwise (after a large piece of work such as a backup of the whole archive, whose pieces
// were freed one by one). Costs a few milliseconds; any thread.
void releaseFreeMemory();

// Gives a block from largeBlockBytes on a mapping of its own, from the start of the process on,
// unless the heap has a free stretch that size for it. The allocator otherwise raises that bound
// on its own, up to 32 MB, once such a block is freed; a long poem's text then grows inside the
// heap, and each time it grows it is copied whole into fresh memory, under the heap's lock,
// where a mapping of its own would only be moved. Call once, first thing in the program.
void mapLargeBlocksApart();
inline constexpr int largeBlockBytes = 4 * 1024 * 1024;

} // namespace quill
