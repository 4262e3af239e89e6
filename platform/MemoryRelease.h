#pragma once

namespace quill {

// Hands memory that the program has freed back to the system, where the allocator keeps it
// otherwise (after a large piece of work such as a backup of the whole archive, whose pieces
// were freed one by one). Costs a few milliseconds; any thread.
void releaseFreeMemory();

} // namespace quill
