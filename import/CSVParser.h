#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The reading half of the CSV poem import: bytes to text, the field delimiter, and rows of
// fields. Pure functions without state; nothing here touches the store.
class CSVParser {
public:
    using Row = QStringList;
    using Rows = QList<Row>;

    // Bytes to text; never fails. Tried in this order: UTF-16 with a byte-order mark,
    // UTF-8 with a byte-order mark (a mark stays in the text as a leading U+FEFF), UTF-16
    // without a mark when the bytes hold a zero byte (little-endian first), strict UTF-8.
    // Bytes that are none of these are read as Windows-1252 when they hold no well-formed
    // UTF-8 multi-byte sequence at all (what spreadsheet programs write for German text),
    // and otherwise as UTF-8 with every ill-formed sequence replaced by U+FFFD.
    static QString decodeText(const QByteArray& bytes);

    // The first non-empty line of the text (lines end at any newline character), or the
    // empty text.
    static QString firstLine(const QString& text);

    // ";", "," or a tab: the candidate that occurs most often in the line, quotes not
    // considered; ties go to the earlier candidate in that order, no candidate gives ";".
    static QString detectDelimiter(const QString& line);

    // Quote-aware rows. Only LF and CR (CR LF as one) end a record, and only outside quotes;
    // a quote opens a quoted part only at the start of a field (after a leading byte-order
    // mark, too); "" inside quotes is one quote. Records whose fields are all blank vanish,
    // except a last record without a final line break. The first character of the
    // delimiter is used; empty means ";".
    static Rows parseCSV(const QString& text, const QString& delimiter);

    // Rows without quote handling: lines split at every newline character (empty lines
    // dropped), fields split at every delimiter; rows of blank fields are dropped.
    static Rows parseCSVSimple(const QString& text, const QString& delimiter);

    // The rows of a decoded text in the order the import reads them: the delimiter from the
    // first line, quote-aware rows, and the rows without quote handling when the quote-aware
    // reading gave at most one row (a header alone).
    struct Table {
        QString delimiter;
        Rows rows;
    };
    static Table readTable(const QString& text);

    // Whether the text is empty after trimming white space and line breaks (the space
    // separators, U+0009 to U+000D and U+0085: exactly what QString::trimmed removes).
    static bool isBlank(QStringView text);
};
