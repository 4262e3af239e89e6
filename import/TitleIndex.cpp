#include "import/TitleIndex.h"

#include "app/TitleKey.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// True when every code unit lies below the combining marks (U+0300): then each code unit is one
// character and the text is already in NFC.
bool isSimple(QStringView s)
{
    for (const QChar c : s) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

QString nfc(const QString& s)
{
    return isSimple(s) ? s : s.normalized(QString::NormalizationForm_C);
}

int characterCount(const QString& s)
{
    if (isSimple(s))
        return int(s.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString characterPrefix(const QString& s, int characters)
{
    if (isSimple(s))
        return s.left(characters);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype end = 0;
    for (int i = 0; i < characters; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return s.left(end);
}

bool isCharacterBoundary(const QString& s, qsizetype position)
{
    if (position <= 0 || position >= s.size())
        return true;
    if (s[position].unicode() < 0x300 && s[position - 1].unicode() < 0x300)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

// True when `needle` is not empty and occurs in `text` as a run of whole characters.
bool containsCharacters(const QString& text, const QString& needle)
{
    if (needle.isEmpty() || needle.size() > text.size())
        return false;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        if (isCharacterBoundary(text, at) && isCharacterBoundary(text, at + needle.size()))
            return true;
    }
    return false;
}

bool isStopWord(const QString& token)
{
    return TitleIndex::stopWords().contains(token);
}

} // namespace

const QStringList& TitleIndex::stopWords()
{
    static const QStringList words = {
        QStringLiteral("der"), QStringLiteral("die"), QStringLiteral("das"), QStringLiteral("und"),
        QStringLiteral("oder"), QStringLiteral("ein"), QStringLiteral("eine"), QStringLiteral("einen"),
        QStringLiteral("einem"), QStringLiteral("einer"), QStringLiteral("im"), QStringLiteral("in"),
        QStringLiteral("am"), QStringLiteral("an"), QStringLiteral("auf"), QStringLiteral("aus"),
        QStringLiteral("zu"), QStringLiteral("zum"), QStringLiteral("zur"), QStringLiteral("von"),
        QStringLiteral("mit"), QStringLiteral("ohne"), QStringLiteral("ich"), QStringLiteral("du"),
        QStringLiteral("er"), QStringLiteral("sie"), QStringLiteral("es"), QStringLiteral("wir"),
        QStringLiteral("ihr"), QStringLiteral("man"), QStringLiteral("nicht"), QStringLiteral("kein"),
        QStringLiteral("keine"),
    };
    return words;
}

QString TitleIndex::normalize(const QString& text)
{
    return normalizeTitle(text);
}

QSet<QString> TitleIndex::tokenize(const QString& key)
{
    QSet<QString> set;
    for (const QString& token : indexTokens(key))
        set.insert(token);
    return set;
}

std::vector<QString> TitleIndex::indexTokens(const QString& key)
{
    std::vector<QString> tokens;
    for (const QString& piece : key.split(u' ', Qt::SkipEmptyParts)) {
        if (characterCount(piece) < shortestToken || isStopWord(piece))
            continue;
        if (std::find(tokens.begin(), tokens.end(), piece) == tokens.end())
            tokens.push_back(piece);
    }
    return tokens;
}

TitleIndex::TitleIndex(const QList<DocumentBatchImporter::PoemEntry>& poems)
{
    QHash<QUuid, int> positionById;
    positionById.reserve(poems.size());
    m_ids.reserve(size_t(poems.size()));
    m_titles.reserve(size_t(poems.size()));
    m_keys.reserve(size_t(poems.size()));
    m_tokenIds.reserve(size_t(poems.size()));
    m_tokenIdByText.reserve(poems.size());

    for (const auto& poem : poems) {
        int position = positionById.value(poem.id, -1);
        if (position < 0) {
            position = int(m_ids.size());
            positionById.insert(poem.id, position);
            m_ids.push_back(poem.id);
            m_titles.emplace_back();
            m_keys.emplace_back();
            m_tokenIds.emplace_back();
        }
        const QString key = nfc(normalize(poem.title));
        std::vector<int> tokenIds;
        for (const QString& token : indexTokens(key)) {
            auto known = m_tokenIdByText.constFind(token);
            if (known == m_tokenIdByText.constEnd()) {
                known = m_tokenIdByText.insert(token, int(m_tokenPostings.size()));
                m_tokenPostings.emplace_back();
            }
            tokenIds.push_back(known.value());
            m_tokenPostings[size_t(known.value())].push_back(position);
            if (characterCount(token) >= prefixLength)
                m_prefixPostings[characterPrefix(token, prefixLength)].push_back(position);
        }
        std::sort(tokenIds.begin(), tokenIds.end());
        m_titles[size_t(position)] = poem.title;
        m_keys[size_t(position)] = key;
        m_tokenIds[size_t(position)] = std::move(tokenIds);
    }

    m_matching.reserve(m_titles.size());
    for (const QString& title : m_titles)
        m_matching.emplace_back(title);
}

TitleIndex::Query TitleIndex::query(const QString& stem) const
{
    Query q;
    q.key = nfc(normalize(stem));
    q.tokens = indexTokens(q.key);
    int unknown = 0;
    for (const QString& token : q.tokens) {
        // A token no title has gets an id of its own that matches nothing.
        const int id = m_tokenIdByText.value(token, -1);
        q.tokenIds.push_back(id >= 0 ? id : int(m_tokenPostings.size()) + unknown++);
    }
    std::sort(q.tokenIds.begin(), q.tokenIds.end());
    q.matching = FuzzyMatcher::Prepared(stem);
    return q;
}

void TitleIndex::candidates(const Query& query, Scratch& scratch, std::vector<int>& out) const
{
    out.clear();
    if (++scratch.m_stamp == 0) {
        std::fill(scratch.m_seen.begin(), scratch.m_seen.end(), 0);
        scratch.m_stamp = 1;
    }
    const quint32 stamp = scratch.m_stamp;
    auto addAll = [&](const std::vector<int>& poems) {
        for (const int poem : poems) {
            quint32& seen = scratch.m_seen[size_t(poem)];
            if (seen != stamp) {
                seen = stamp;
                out.push_back(poem);
            }
        }
    };
    for (const QString& token : query.tokens) {
        const auto tokenId = m_tokenIdByText.constFind(token);
        if (tokenId != m_tokenIdByText.constEnd())
            addAll(m_tokenPostings[size_t(tokenId.value())]);
        if (characterCount(token) >= prefixLength) {
            const auto prefix = m_prefixPostings.constFind(characterPrefix(token, prefixLength));
            if (prefix != m_prefixPostings.constEnd())
                addAll(prefix.value());
        }
    }
    if (out.size() <= size_t(narrowAbove))
        return;

    // Too many hits: keep those whose key contains the stem's key, if there are enough.
    std::vector<int> narrowed;
    narrowed.reserve(size_t(narrowLimit));
    for (const int poem : out) {
        if (containsCharacters(m_keys[size_t(poem)], query.key)) {
            narrowed.push_back(poem);
            if (narrowed.size() == size_t(narrowLimit))
                break;
        }
    }
    if (narrowed.size() >= size_t(narrowMinimum))
        out = std::move(narrowed);
    else
        out.resize(size_t(unnarrowedLimit));
}

double TitleIndex::tokenOverlap(const Query& query, int poem) const
{
    const std::vector<int>& a = query.tokenIds;
    const std::vector<int>& b = m_tokenIds[size_t(poem)];
    size_t common = 0;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) {
            ++common;
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return double(common) / double(a.size() + b.size() - common);
}

double TitleIndex::quickScore(const Query& query, int poem) const
{
    if (query.tokenIds.empty() || m_tokenIds[size_t(poem)].empty())
        return 0.0;
    double score = tokenOverlap(query, poem);
    const QString& key = m_keys[size_t(poem)];
    if (containsCharacters(key, query.key))
        score += 0.25;
    if (containsCharacters(query.key, key))
        score += 0.1;
    return std::min(score, 1.0);
}

bool TitleIndex::passesQuickGate(const Query& query, int poem) const
{
    if (query.tokenIds.empty() || m_tokenIds[size_t(poem)].empty())
        return false;
    const double overlap = tokenOverlap(query, poem);
    if (overlap >= quickGate)
        return true;
    // The first bonus alone lifts any overlap to the gate; the second only from 0.15 on.
    const QString& key = m_keys[size_t(poem)];
    if (containsCharacters(key, query.key))
        return true;
    return overlap + 0.1 >= quickGate && containsCharacters(query.key, key);
}

void TitleIndex::fallback(const Query& query, int limit, std::vector<int>& out) const
{
    out.clear();
    const int count = std::min(std::max(limit, 0), size());
    if (!query.key.isEmpty()) {
        for (int poem = 0; poem < size() && int(out.size()) < count; ++poem) {
            const QString& key = m_keys[size_t(poem)];
            if (containsCharacters(key, query.key) || containsCharacters(query.key, key))
                out.push_back(poem);
        }
        if (!out.empty())
            return;
    }
    for (int poem = 0; poem < count; ++poem)
        out.push_back(poem);
}

QList<QUuid> TitleIndex::candidateIDs(const QString& stem) const
{
    Scratch scratch(*this);
    std::vector<int> poems;
    candidates(query(stem), scratch, poems);
    QList<QUuid> ids;
    for (const int poem : poems)
        ids.append(id(poem));
    return ids;
}

double TitleIndex::quickScore(const QString& stem, const QString& title)
{
    const TitleIndex single({{QUuid(), title}});
    return single.quickScore(single.query(stem), 0);
}

QList<QUuid> TitleIndex::fallbackIDs(const QString& stem, int limit) const
{
    std::vector<int> poems;
    fallback(query(stem), limit, poems);
    QList<QUuid> ids;
    for (const int poem : poems)
        ids.append(id(poem));
    return ids;
}
