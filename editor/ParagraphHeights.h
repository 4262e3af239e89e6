#pragma once

#include <cstdint>
#include <vector>

// The heights of a text's paragraphs in their order, in 1/64 of a pixel (the unit Qt's text
// layout measures in), kept so that the top of any paragraph, the total and the paragraph at a
// height are found without visiting every paragraph: the heights lie in chunks of a few hundred
// that know their sum. Replacing a run of paragraphs costs the run and the number of chunks,
// not the paragraphs after it.
class ParagraphHeights {
public:
    // What one paragraph takes in the flow: the space above it (its margin against the one
    // before) and its lines.
    struct Entry {
        std::int64_t above = 0;
        std::int64_t lines = 0;
        // How far its widest line reaches to the right, its margins included.
        std::int64_t width = 0;
        std::int64_t height() const { return above + lines; }
    };

    int size() const { return m_size; }
    // The paragraphs [first, first + removed) give way to `added` paragraphs of no height.
    void replace(int first, int removed, int added);
    void set(int index, Entry entry);
    // Sets the entries from `first` on, one after the other.
    void assign(int first, const std::vector<Entry>& entries);
    const Entry& at(int index) const;
    // The sum of the heights of the paragraphs before `index`.
    std::int64_t top(int index) const;
    std::int64_t total() const;
    // The widest entry's width.
    std::int64_t widest() const;
    // The paragraph whose height holds `y` (from the top of the first): paragraphs of no height
    // hold nothing. Below the last paragraph with a height it is that one; -1 when none has one.
    int indexAt(std::int64_t y) const;

private:
    struct Chunk {
        std::vector<Entry> entries;
        std::int64_t sum = 0;
        std::int64_t widest = 0;
    };
    static constexpr int chunkSize = 512;

    // The chunk that holds `index` and the index of its first entry (the last chunk for the
    // index one past the end).
    int chunkOf(int index, int* firstOfChunk) const;
    static void sum(Chunk& chunk);

    std::vector<Chunk> m_chunks;
    int m_size = 0;
};
