/*
 * Keeps the paragraph entries split into chunks of at most chunkSize. Each chunk caches the sum of
 * its heights and its widest width, and every method that changes entries calls sum on each chunk
 * it touched so those caches stay right. Queries walk the chunks, adding cached sums for chunks
 * wholly before the target and single entries only inside the chunk that holds it. replace
 * rebuilds just the chunks covering the changed run, then leaves at least one chunk in place.
 */
#include "editor/ParagraphHeights.h"

#include <algorithm>
#include <cassert>

// Recomputed from scratch, so the cost is the chunk's entry count.
void ParagraphHeights::sum(Chunk& chunk)
{
    chunk.sum = 0;
    chunk.widest = 0;
    for (const Entry& entry : chunk.entries) {
        chunk.sum += entry.height();
        chunk.widest = std::max(chunk.widest, entry.width);
    }
}

int ParagraphHeights::chunkOf(int index, int* firstOfChunk) const
{
    int first = 0;
    for (int c = 0; c < int(m_chunks.size()); ++c) {
        const int size = int(m_chunks[c].entries.size());
        // The last chunk also takes any index past its end. With chunks of 512 and 100 entries,
        // index 612 gives chunk 1 and a first index of 512.
        if (index < first + size || c + 1 == int(m_chunks.size())) {
            *firstOfChunk = first;
            return c;
        }
        first += size;
    }
    *firstOfChunk = 0;
    return 0;
}

void ParagraphHeights::replace(int first, int removed, int added)
{
    assert(first >= 0 && removed >= 0 && added >= 0 && first + removed <= m_size);
    if (m_chunks.empty())
        m_chunks.emplace_back();
    int firstOfA = 0;
    const int a = chunkOf(first, &firstOfA);
    int firstOfB = 0;
    // With nothing removed the run is chunk a alone; otherwise b is the chunk of the last removed
    // index.
    int b = removed > 0 ? chunkOf(first + removed - 1, &firstOfB) : a;
    int runSize = 0;
    for (int c = a; c <= b; ++c)
        runSize += int(m_chunks[c].entries.size());
    // A run left short takes the chunk after it along, so chunks do not dwindle.
    if (runSize - removed + added < chunkSize / 2 && b + 1 < int(m_chunks.size()))
        runSize += int(m_chunks[++b].entries.size());

    std::vector<Entry> run;
    run.reserve(std::size_t(runSize - removed + added));
    // The run starts at chunk a's first entry, so this is where `first` lies within it.
    const int offset = first - firstOfA;
    for (int c = a; c <= b; ++c)
        run.insert(run.end(), m_chunks[c].entries.begin(), m_chunks[c].entries.end());
    run.erase(run.begin() + offset, run.begin() + offset + removed);
    // New paragraphs have no height or width until set or assign fills them.
    run.insert(run.begin() + offset, std::size_t(added), Entry{});

    std::vector<Chunk> pieces;
    // A run of 1100 entries is cut into chunks of 512, 512 and 76; an empty run gives no pieces.
    for (std::size_t at = 0; at < run.size(); at += chunkSize) {
        Chunk piece;
        piece.entries.assign(run.begin() + std::ptrdiff_t(at),
                             run.begin() + std::ptrdiff_t(std::min(run.size(), at + chunkSize)));
        sum(piece);
        pieces.push_back(std::move(piece));
    }
    m_chunks.erase(m_chunks.begin() + a, m_chunks.begin() + b + 1);
    m_chunks.insert(m_chunks.begin() + a, std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    // Restores a single empty chunk when every paragraph was removed, so chunkOf still has one to
    // return.
    if (m_chunks.empty())
        m_chunks.emplace_back();
    m_size += added - removed;
}

void ParagraphHeights::set(int index, Entry entry)
{
    assert(index >= 0 && index < m_size);
    int firstOfChunk = 0;
    Chunk& chunk = m_chunks[chunkOf(index, &firstOfChunk)];
    chunk.entries[std::size_t(index - firstOfChunk)] = entry;
    sum(chunk);
}

void ParagraphHeights::assign(int first, const std::vector<Entry>& entries)
{
    assert(first >= 0 && first + int(entries.size()) <= m_size);
    if (entries.empty())
        return;
    int firstOfChunk = 0;
    int c = chunkOf(first, &firstOfChunk);
    std::size_t at = std::size_t(first - firstOfChunk);
    for (const Entry& entry : entries) {
        // The write has run off a chunk's end: its cache is refreshed before the next chunk is
        // filled, and the last chunk is summed after the loop.
        if (at == m_chunks[c].entries.size()) {
            sum(m_chunks[c]);
            ++c;
            at = 0;
        }
        m_chunks[c].entries[at++] = entry;
    }
    sum(m_chunks[c]);
}

const ParagraphHeights::Entry& ParagraphHeights::at(int index) const
{
    assert(index >= 0 && index < m_size);
    int firstOfChunk = 0;
    return m_chunks[chunkOf(index, &firstOfChunk)].entries[std::size_t(index - firstOfChunk)];
}

std::int64_t ParagraphHeights::top(int index) const
{
    std::int64_t y = 0;
    int first = 0;
    for (const Chunk& chunk : m_chunks) {
        const int size = int(chunk.entries.size());
        // A chunk wholly before `index` counts by its cached sum; in the one holding it, only the
        // entries before it are added. An index equal to size gives the total.
        if (index >= first + size) {
            y += chunk.sum;
            first += size;
            continue;
        }
        for (int i = 0; i < index - first; ++i)
            y += chunk.entries[std::size_t(i)].height();
        break;
    }
    return y;
}

std::int64_t ParagraphHeights::total() const
{
    std::int64_t sum = 0;
    for (const Chunk& chunk : m_chunks)
        sum += chunk.sum;
    return sum;
}

std::int64_t ParagraphHeights::widest() const
{
    std::int64_t widest = 0;
    for (const Chunk& chunk : m_chunks)
        widest = std::max(widest, chunk.widest);
    return widest;
}

int ParagraphHeights::indexAt(std::int64_t y) const
{
    std::int64_t top = 0;
    int first = 0;
    for (const Chunk& chunk : m_chunks) {
        // A chunk whose cached sum ends at or above y is skipped whole.
        if (y < top + chunk.sum) {
            std::int64_t bottom = top;
            for (std::size_t i = 0; i < chunk.entries.size(); ++i) {
                bottom += chunk.entries[i].height();
                if (y < bottom)
                    return first + int(i);
            }
        }
        top += chunk.sum;
        first += int(chunk.entries.size());
    }
    // Below them all: the last paragraph with a height.
    for (int c = int(m_chunks.size()) - 1; c >= 0; --c) {
        const Chunk& chunk = m_chunks[std::size_t(c)];
        first -= int(chunk.entries.size());
        if (chunk.sum <= 0)
            continue;
        for (int i = int(chunk.entries.size()) - 1; i >= 0; --i) {
            if (chunk.entries[std::size_t(i)].height() > 0)
                return first + i;
        }
    }
    // Reached when no entry has a height, or there are no chunks.
    return -1;
}
