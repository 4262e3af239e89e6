#pragma once

#include "platform/RichTextSnapshot.h"

#include <QtGlobal>

// The text typed into a poem's editor and handed over to be written, while it is being written:
// until the stored values have caught up with it, it is what the poem's text views show, so that
// none of them waits for the writes.
struct TypedText {
    RichTextSnapshot text;
    // Which handover it is: a later one is another text, the same one the same text.
    quint64 handover = 0;
};
