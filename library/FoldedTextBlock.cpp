#include "library/FoldedTextBlock.h"

#include "library/SearchFolding.h"
#include "platform/WorkerPool.h"

#include <QFuture>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILL_SEARCH_SIMD 1
#endif

namespace {

// The first occurrence of the needle (at least two bytes) in [from, end), or null. Candidates
// are the places where the needle's first and last bytes both match, tested 16 or 32 places
// at a time; no table is made per call, so calling it again after each hit costs nothing.
#ifdef QUILL_SEARCH_SIMD
const char* findSse2(const char* from, const char* end, const char* needle, size_t length)
{
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[length - 1]);
    const char* p = from;
    for (; p + length - 1 + 16 <= end; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + length - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, needle + 1, length - 2) == 0)
                return p + bit;
            mask &= mask - 1;
        }
    }
    // The last few places one by one.
    for (; p + length <= end; ++p) {
        if (*p == needle[0] && std::memcmp(p + 1, needle + 1, length - 1) == 0)
            return p;
    }
    return nullptr;
}

__attribute__((target("avx2"))) const char* findAvx2(const char* from, const char* end, const char* needle, size_t length)
{
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[length - 1]);
    const char* p = from;
    for (; p + length - 1 + 32 <= end; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + length - 1));
        unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, needle + 1, length - 2) == 0)
                return p + bit;
            mask &= mask - 1;
        }
    }
    return findSse2(p, end, needle, length);
}
#endif

using Finder = const char* (*)(const char*, const char*, const char*, size_t);

const char* findPortable(const char* from, const char* end, const char* needle, size_t length)
{
    return static_cast<const char*>(memmem(from, size_t(end - from), needle, length));
}

Finder finderFor(size_t length)
{
#ifdef QUILL_SEARCH_SIMD
    if (length >= 2) {
        static const bool avx2 = __builtin_cpu_supports("avx2");
        return avx2 ? findAvx2 : findSse2;
    }
#endif
    Q_UNUSED(length);
    return findPortable;
}

} // namespace

void FoldedTextBlock::clear()
{
    m_bytes.clear();
    m_starts.assign(1, 0);
}

void FoldedTextBlock::reserve(qsizetype count, qsizetype characters)
{
    m_bytes.reserve(m_bytes.size() + characters + characters / 16 + count);
    m_starts.reserve(m_starts.size() + size_t(count));
}

void FoldedTextBlock::append(QStringView text)
{
    SearchFolding::appendFolded(m_bytes, text);
    m_bytes.append('\0');
    m_starts.push_back(m_bytes.size());
}

void FoldedTextBlock::search(const QByteArray& needle, std::vector<char>& states) const
{
    if (needle.isEmpty() || m_starts.size() < 2)
        return;
    const size_t slotCount = m_starts.size() - 1;
    // Only the candidates' bytes are read: they decide how many parts are worth a thread.
    qsizetype candidateBytes = 0;
    for (size_t i = 0; i < slotCount; ++i) {
        if (states[i] == candidate)
            candidateBytes += m_starts[i + 1] - m_starts[i];
    }
    constexpr qsizetype kPartBytes = 4 * 1024 * 1024;
    const size_t parts = size_t(std::clamp<qsizetype>(candidateBytes / kPartBytes, 1, qsizetype(maximumParts)));
    if (parts == 1) {
        searchRange(needle, 0, slotCount, states);
        return;
    }
    // Parts of about equal candidate bytes end at slot boundaries; each sets the states of
    // its own slots only.
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t first = 0;
    qsizetype sum = 0;
    for (size_t i = 0; i < slotCount && ranges.size() + 1 < parts; ++i) {
        if (states[i] == candidate)
            sum += m_starts[i + 1] - m_starts[i];
        if (sum >= candidateBytes * qsizetype(ranges.size() + 1) / qsizetype(parts)) {
            ranges.emplace_back(first, i + 1);
            first = i + 1;
        }
    }
    QList<QFuture<void>> jobs;
    for (const auto& [from, to] : ranges) {
        jobs.append(QtConcurrent::run(quill::workerPool(),
                                      [this, &needle, &states, from = from, to = to] { searchRange(needle, from, to, states); }));
    }
    searchRange(needle, first, slotCount, states);
    for (QFuture<void>& job : jobs)
        job.waitForFinished();
}

void FoldedTextBlock::searchRange(const QByteArray& needle, size_t first, size_t last, std::vector<char>& states) const
{
    const char* base = m_bytes.constData();
    const qsizetype length = needle.size();
    const Finder find = finderFor(size_t(length));
    const auto nextCandidate = [&](size_t from) {
        while (from < last && states[from] != candidate)
            ++from;
        return from;
    };
    size_t slot = nextCandidate(first);
    while (slot < last) {
        // The next run of candidate slots is searched in one go, while the start of the run
        // after it is fetched into the cache.
        size_t runEnd = slot + 1;
        while (runEnd < last && states[runEnd] == candidate)
            ++runEnd;
        const size_t nextRun = nextCandidate(runEnd);
        if (nextRun < last) {
            for (qsizetype at = m_starts[nextRun]; at < std::min(m_starts[nextRun + 1], m_starts[nextRun] + 512); at += 64)
                __builtin_prefetch(base + at);
        }
        qsizetype from = m_starts[slot];
        const qsizetype size = m_starts[runEnd];
        auto entry = m_starts.begin() + qsizetype(slot);
        const auto stop = m_starts.begin() + qsizetype(runEnd) + 1;
        while (from < size) {
            const char* found = find(base + from, base + size, needle.constData(), size_t(length));
            if (!found)
                break;
            const qsizetype offset = found - base;
            entry = std::upper_bound(entry, stop, offset) - 1;
            const qsizetype end = *(entry + 1) - 1; // the slot's zero byte
            if (offset + length > end) {
                from = offset + 1; // ran across the separator: no match of this slot
                continue;
            }
            states[size_t(entry - m_starts.begin())] = hit;
            from = end + 1;
        }
        slot = nextRun;
    }
}
