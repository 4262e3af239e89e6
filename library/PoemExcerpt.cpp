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

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, collapsed);
    qsizetype cut = -1;
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == cutLength)
            cut = graphemes.position();
        if (count > maximumLength)
            return collapsed.left(cut).trimmed() + QStringLiteral("...");
    }
    return collapsed;
}

} // namespace PoemExcerpt
