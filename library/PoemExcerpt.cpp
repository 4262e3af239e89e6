#include "library/PoemExcerpt.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace PoemExcerpt {

namespace {

// The text with its white space runs made one blank and trimmed, as far as the first `limit`
// characters of that (and the rest of the run it ends in): a long poem is looked at only as
// far as its excerpt needs. `more` tells whether the collapsed text goes on after the part
// given.
QString collapsedPrefix(const QString& text, qsizetype limit, bool& more)
{
    QString collapsed;
    collapsed.reserve(std::min(text.size(), limit + 1));
    bool pendingBlank = false;
    more = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            pendingBlank = !collapsed.isEmpty();
            continue;
        }
        if (collapsed.size() >= limit) {
            more = true;
            break;
        }
        if (pendingBlank) {
            collapsed.append(QLatin1Char(' '));
            pendingBlank = false;
        }
        collapsed.append(c);
    }
    return collapsed;
}

} // namespace

QString make(const QString& text)
{
    // Graphemes are counted in a part of the collapsed text first: a boundary before the
    // part's end is a boundary of the whole text too, and a long poem needs only its first
    // 120 characters looked at. The part grows only when it holds fewer than 120 characters.
    for (qsizetype limit = 1024;; limit *= 4) {
        bool more = false;
        const QString collapsed = collapsedPrefix(text, limit, more);
        if (!more && collapsed.size() <= maximumLength)
            return collapsed; // never more characters than code units
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, collapsed);
        qsizetype cut = -1;
        int count = 0;
        qsizetype boundary;
        while ((boundary = graphemes.toNextBoundary()) != -1) {
            if (more && boundary >= collapsed.size())
                break; // may be cut short by the part's end
            ++count;
            if (count == cutLength)
                cut = boundary;
            // A 120th character that does not end the text: there are more than 120.
            if (count == maximumLength && (more || boundary < collapsed.size()))
                return collapsed.left(cut).trimmed() + QStringLiteral("...");
        }
        if (!more)
            return collapsed;
    }
}

} // namespace PoemExcerpt
