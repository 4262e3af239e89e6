#pragma once

#include <QtGlobal>

// Marks of the moments a person waits for at start (the first frame of the window, the first
// frame with poem cards, the daily safety backup written), for a benchmark that starts the
// program in a fresh process. Only when the environment variable QUILLSTEAD_START_TRACE is set
// does a mark print one line to standard error:
//   quillStead-start <name> <CLOCK_MONOTONIC in ns> <resident memory in KB>
//                    <CPU time of the marking thread in ns> <CPU time of the process in ns>
// each name at most once. Otherwise every call returns at once and nothing is printed.
namespace StartupTrace {

bool enabled();
// Prints the mark (the first time only).
void mark(const char* name);

// A card of the poem list was painted in the frame being drawn.
void notePaintedCard();
// A frame of the main window is drawn completely (its last widget painted): the first one
// marks "frame", the first one that holds a card marks "cards".
void noteFramePainted();

} // namespace StartupTrace
