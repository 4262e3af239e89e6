#pragma once

#include "platform/RichTextSnapshot.h"

#include <QTextDocumentFragment>

#include <functional>
#include <optional>

// A stretch of a document taken from a snapshot of it (RichTextSnapshot), on any thread: the
// paragraphs it spans are made anew with their formats in a document of their own, and the
// stretch is taken from there as QTextCursor::selection() takes it from the document itself.
class SnapshotStretch {
public:
    // The stretch from `start` to `end`, positions in the document the snapshot was taken of;
    // it spans the paragraphs `firstBlock` to `lastBlock`, the first of which starts at
    // `firstPosition`.
    struct Range {
        int firstBlock = 0;
        int lastBlock = 0;
        int firstPosition = 0;
        int start = 0;
        int end = 0;
    };

    // The paragraphs of `range` can be made anew as the document holds them: plain
    // paragraphs, none of a list, a table or a frame.
    static bool fits(const RichTextSnapshot& snapshot, const Range& range);
    // The stretch; none when `cancelled` says so on the way.
    static std::optional<QTextDocumentFragment> fragment(const RichTextSnapshot& snapshot, const Range& range,
                                                         const std::function<bool()>& cancelled);
};
