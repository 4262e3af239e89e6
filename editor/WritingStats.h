#pragma once

#include <QString>

// The four counts of a poem's plain text that the pane shows as badges.
struct WritingStats {
    int words = 0;      // runs of letters, marks and digits
    int characters = 0; // Unicode scalars that are neither white space nor line breaks
    int lines = 0;      // non-blank lines
    int stanzas = 0;    // blocks of at least two lines, split at two line feeds in a row

    WritingStats() = default;
    explicit WritingStats(const QString& text);

    static bool isLineBreak(char32_t c);
    static bool isWhiteSpaceOrLineBreak(char32_t c);
    static QString trimmed(const QString& text);
    // Nothing but white space and line breaks (read from both ends only as far as needed).
    static bool isBlank(QStringView text);
};
