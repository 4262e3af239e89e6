#pragma once

#include <QByteArray>
#include <QStringView>

#include <vector>

// One search field of many slots (the titles of every poem of the list, say), folded for the
// library's searches (SearchFolding) and laid back to back, each followed by a zero byte, so
// that a query is one scan over contiguous bytes rather than a look at each poem.
class FoldedTextBlock {
public:
    // What a filter knows of each slot: passed over, to be searched, found.
    enum SlotState : char { skipped = 0, candidate = 1, hit = 2 };

    void clear();
    // Folds the text into a new slot at the end.
    void append(QStringView text);
    // Room for `count` more slots of about this many characters in all.
    void reserve(qsizetype count, qsizetype characters);
    qsizetype slotCount() const { return qsizetype(m_starts.size()) - 1; }

    // For every slot whose state is `candidate` and whose field contains the (folded) needle,
    // sets the state to `hit`. A large block is searched in parts, the others on the worker
    // pool while the calling thread takes the last one.
    void search(const QByteArray& needle, std::vector<char>& states) const;

    // The parts a search is split into at most (the calling thread's included).
    static constexpr size_t maximumParts = 4;

private:
    void searchRange(const QByteArray& needle, size_t first, size_t last, std::vector<char>& states) const;

    QByteArray m_bytes;
    std::vector<qsizetype> m_starts{0}; // slot i: m_bytes[m_starts[i] .. m_starts[i + 1] - 1)
};

// The four search fields of the list's poems, slot by slot.
struct FoldedTextBlocks {
    FoldedTextBlock titles;
    FoldedTextBlock titleKeys;
    FoldedTextBlock texts;
    FoldedTextBlock categories;
};
