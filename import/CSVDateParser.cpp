/*
 * Turns a CSV cell's text into a UTC date-time by trying three readings in order: a German day
 * with a month word, a spreadsheet serial day number, and a fixed list of patterns. The patterns
 * are compiled once into token lists and matched by backtracking recursion, so one-or-two-digit
 * days and month names of differing lengths are tried at every width. Two-digit years are placed
 * by a window around the clock's today in the patterns, but by a fixed split at 70 in the
 * month-word reading.
 */
#include "import/CSVDateParser.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace {

QDateTime utcMidnight(QDate date)
{
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

// ---- Serial day numbers of spreadsheet programs ------------------------------------------

std::optional<QDateTime> parseSerialDayNumber(const QString& trimmedText, const QTimeZone& zone)
{
    // Accepts an optional sign, digits with an optional fraction or a bare ".5"-style fraction,
    // and an optional exponent. A comma is first turned into a dot, so "45000,5" reads.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    QString text = trimmedText;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double n = text.toDouble(&ok);
    // Only values strictly between 2000 and 80000 count as days, so small numbers are not taken
    // for dates. The negated comparison also rejects NaN.
    if (!ok || !(n > 2000 && n < 80000))
        return std::nullopt;
    // The fraction is truncated, so 45000 and 45000.75 both give 2023-03-15.
    const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(n));
    // The day's midnight is taken in the clock's zone and then converted to UTC, so the UTC value
    // can fall on the evening before.
    return QDateTime(day, QTime(0, 0), zone).toUTC();
}

// ---- The fixed formats ---------------------------------------------------------------------

// One piece of a date pattern: a numeric field of fixed or one-to-two width, the month
// name, or a literal character.
struct Token {
    enum Kind { Day, DayTwoDigits, Month, MonthName, YearTwoDigits, YearFourDigits, Literal };
    Kind kind;
    QChar literal;
};
using Pattern = QList<Token>;

Pattern compilePattern(QStringView pattern)
{
    Pattern tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        // A single 'd' reads one or two digits and any longer run exactly two. A run of three or
        // more 'M' reads a month name and a shorter run two digits. "yy" reads two digits and any
        // other run of 'y' reads four.
        if (c == QLatin1Char('d'))
            tokens.append(Token{run == 1 ? Token::Day : Token::DayTwoDigits, QChar()});
        else if (c == QLatin1Char('M'))
            tokens.append(Token{run >= 3 ? Token::MonthName : Token::Month, QChar()});
        else if (c == QLatin1Char('y'))
            tokens.append(Token{run == 2 ? Token::YearTwoDigits : Token::YearFourDigits, QChar()});
        else
            for (qsizetype k = 0; k < run; ++k)
                tokens.append(Token{Token::Literal, c});
        i += run;
    }
    return tokens;
}

const QList<Pattern>& fixedFormats()
{
    static const QList<Pattern> formats = [] {
        // The first pattern that both matches and gives a valid date wins, so the order of this
        // list decides ambiguous texts.
        const char* const patterns[] = {
            "dd.MM.yyyy",   "dd.MM.yy",     "d.MM.yyyy",   "d.MM.yy",     "dd. MMM yy",
            "dd. MMM yyyy", "d. MMM yy",    "d. MMM yyyy", "dd. MMM. yy", "dd. MMM. yyyy",
            "d. MMM. yy",   "d. MMM. yyyy", "dd MMM yy",   "dd MMM yyyy", "yyyy-MM-dd",
        };
        QList<Pattern> list;
        for (const char* p : patterns)
            list.append(compilePattern(QString::fromLatin1(p)));
        return list;
    }();
    return formats;
}

// The month names a "de_DE" date formatter reads for MMM, compared without regard to case:
// the abbreviated names ("Jan.", "März", "Sept.") with their final full stop optional, and
// the full names.
struct MonthName {
    QString name;
    int month;
};
const QList<MonthName>& germanMonthNames()
{
    static const QList<MonthName> names = [] {
        const QLocale german(QLocale::German, QLocale::Germany);
        QList<MonthName> list;
        for (int m = 1; m <= 12; ++m) {
            const QString shortName = german.monthName(m, QLocale::ShortFormat);
            list.append(MonthName{shortName, m});
            if (shortName.endsWith(QLatin1Char('.')))
                list.append(MonthName{shortName.chopped(1), m});
            list.append(MonthName{german.monthName(m, QLocale::LongFormat), m});
        }
        return list;
    }();
    return names;
}

struct Fields {
    int day = 0;
    int month = 0;
    int year = 0;
    bool twoDigitYear = false;
};

bool readDigits(QStringView text, qsizetype pos, qsizetype count, int& value)
{
    // Reads exactly `count` ASCII digits. Running out of text or meeting any other character fails
    // and leaves `value` unchanged.
    if (pos + count > text.size())
        return false;
    int v = 0;
    for (qsizetype k = 0; k < count; ++k) {
        const char16_t c = text[pos + k].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    value = v;
    return true;
}

// Whether the tokens from `index` on read the text from `pos` to its end. Month names and
// one-or-two-digit days may read different lengths: every way is tried.
bool matchFrom(const Pattern& tokens, qsizetype index, QStringView text, qsizetype pos, Fields& fields)
{
    if (index == tokens.size())
        return pos == text.size();
    const Token& token = tokens[index];
    const auto next = [&](qsizetype newPos) { return matchFrom(tokens, index + 1, text, newPos, fields); };
    switch (token.kind) {
    case Token::Literal:
        return pos < text.size() && text[pos] == token.literal && next(pos + 1);
    case Token::Day:
        // Two digits are tried first, and one digit only if the rest cannot match after two.
        for (qsizetype width : {2, 1})
            if (readDigits(text, pos, width, fields.day) && next(pos + width))
                return true;
        return false;
    case Token::DayTwoDigits:
        return readDigits(text, pos, 2, fields.day) && next(pos + 2);
    case Token::Month:
        return readDigits(text, pos, 2, fields.month) && next(pos + 2);
    case Token::MonthName:
        for (const MonthName& name : germanMonthNames()) {
            // Each name that prefixes the text is tried in list order. A shorter name that leaves
            // letters behind fails at the next token, and the search moves on to the next name.
            if (text.sliced(pos).startsWith(name.name, Qt::CaseInsensitive)) {
                fields.month = name.month;
                if (next(pos + name.name.size()))
                    return true;
            }
        }
        return false;
    case Token::YearTwoDigits:
        // Set as the year token is reached, so the year width of the matching pattern decides
        // whether windowing applies.
        fields.twoDigitYear = true;
        return readDigits(text, pos, 2, fields.year) && next(pos + 2);
    case Token::YearFourDigits:
        fields.twoDigitYear = false;
        return readDigits(text, pos, 4, fields.year) && next(pos + 4);
    }
    return false;
}

// Places a two-digit year in the hundred years that begin 80 years before today.
int windowedYear(int twoDigits, int month, int day, QDate today)
{
    // For example, with today 2024-06-01 the start is 1944-06-01: "45" gives 1945 and "30" gives
    // 2030. A "44" dated before 1 June also moves to 2044.
    const QDate start = today.addYears(-80);
    int year = start.year() / 100 * 100 + twoDigits;
    if (year < start.year())
        year += 100;
    else if (year == start.year() && QDate(year, month, day) < start)
        year += 100;
    return year;
}

} // namespace

std::optional<QDateTime> CSVDateParser::parseDate(const QString& text, const Clock& clock)
{
    // Trimmed once for all three readings, and empty text gives no date.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // This reading runs first, so "1. Jan. 69" becomes 2069 by its own split even where the window
    // would give 1969.
    if (auto date = parseGermanShortMonthDate(trimmed))
        return date;
    if (auto date = parseSerialDayNumber(trimmed, clock.zone))
        return date;
    return parseFixedFormats(trimmed, clock.today);
}

std::optional<QDateTime> CSVDateParser::parseGermanShortMonthDate(const QString& text)
{
    // White space is the white space of trimming: the space separators, U+0009 to U+000D and
    // U+0085. (\s would also take U+180E MONGOLIAN VOWEL SEPARATOR, a format character.)
    static const QRegularExpression form(
        QStringLiteral(R"(^([0-9]{1,2})\.[\t-\r\x{85}\p{Zs}\p{Zl}\p{Zp}]*([A-Za-zÄÖÜäöü]{3,})\.?)"
                       R"([\t-\r\x{85}\p{Zs}\p{Zl}\p{Zp}]*([0-9]{2}|[0-9]{4})$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = form.match(text);
    // The match must have captured all three groups (day, month word, year) before they are read.
    if (!match.hasMatch() || match.lastCapturedIndex() != 3)
        return std::nullopt;

    const int day = match.captured(1).toInt();
    QString word = match.captured(2).toLower();
    word.remove(QLatin1Char('.'));
    // Umlauts are spelled out to match the lookup keys, so "März" and "Maerz" both become "maerz".
    word.replace(QStringLiteral("ä"), QStringLiteral("ae"))
        .replace(QStringLiteral("ö"), QStringLiteral("oe"))
        .replace(QStringLiteral("ü"), QStringLiteral("ue"));
    // An unknown month word ends this reading only, and parseDate() then tries the other two.
    const std::optional<int> month = germanMonthNumber(word.trimmed());
    if (!month)
        return std::nullopt;
    int year = match.captured(3).toInt();
    if (year < 100)
        year += year >= 70 ? 1900 : 2000;

    // Day 0 is the last day of the month before; days past the month's end carry over.
    const QDate first(year, *month, 1);
    // Only the month and year are checked here, and the day is added as an offset. For example,
    // "31. Feb 24" gives 2024-03-02 and "0. Jan 24" gives 2023-12-31.
    if (!first.isValid())
        return std::nullopt;
    return utcMidnight(first.addDays(day - 1));
}

std::optional<int> CSVDateParser::germanMonthNumber(const QString& word)
{
    static const QHash<QString, int> months = [] {
        const struct {
            const char* words;
            int month;
        } table[] = {
            {"jan januar", 1},    {"feb februar", 2},   {"mae maer maerz mrz", 3}, {"apr april", 4},          {"mai", 5},
            {"jun juni", 6},      {"jul juli", 7},      {"aug august", 8},         {"sep sept september", 9}, {"okt oktober", 10},
            {"nov november", 11}, {"dez dezember", 12},
        };
        QHash<QString, int> map;
        for (const auto& entry : table)
            for (const QString& w : QString::fromLatin1(entry.words).split(QLatin1Char(' ')))
                map.insert(w, entry.month);
        return map;
    }();
    const auto it = months.constFind(word);
    if (it == months.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QDateTime> CSVDateParser::parseFixedFormats(const QString& text, QDate today)
{
    for (const Pattern& pattern : fixedFormats()) {
        Fields fields;
        // Each pattern starts with fresh fields, and a match must consume the whole text.
        if (!matchFrom(pattern, 0, text, 0, fields))
            continue;
        int year = fields.year;
        if (fields.twoDigitYear)
            year = windowedYear(year, fields.month, fields.day, today);
        const QDate date(year, fields.month, fields.day);
        // An invalid date such as 31.02.2024 moves on to the next pattern rather than ending the
        // search.
        if (date.isValid())
            return utcMidnight(date);
    }
    return std::nullopt;
}
