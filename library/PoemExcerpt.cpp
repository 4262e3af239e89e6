#include "library/PoemExcerpt.h"

#include <QTextBoundaryFinder>

namespace PoemExcerpt {

QString make(const QString& text)
{
    // Collapse white space runs and trim, in one pass.
    QString collapsed;
    collapsed.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            pendingBlank = !collapsed.isEmpty();
            continue;
        }
        if (pendingBlank) {
            collapsed.append(QLatin1Char(' '));
            pendingBlank = false;
        }
        collapsed.append(c);
    }
    if (collapsed.size() <= maximumLength)
        return collapsed; // never more characters than code units

    // Count graphemes in a prefix first: a boundary before the prefix's end is a boundary of
    // the whole text too, and a long poem needs only its first 120 characters looked at.
    for (qsizetype prefix = 1024;; prefix *= 4) {
        const bool whole = prefix >= collapsed.size();
        const QString part = whole ? collapsed : collapsed.left(prefix);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
        qsizetype cut = -1;
        int count = 0;
        qsizetype boundary;
        while ((boundary = graphemes.toNextBoundary()) != -1) {
            if (!whole && boundary >= part.size())
                break; // may be cut short by the prefix
            ++count;
            if (count == cutLength)
                cut = boundary;
            // A 120th character that does not end the text: there are more than 120.
            if (count == maximumLength && boundary < collapsed.size())
                return collapsed.left(cut).trimmed() + QStringLiteral("...");
        }
        if (whole)
            return collapsed;
    }
}

} // namespace PoemExcerpt
