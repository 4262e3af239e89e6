#pragma once

#include "platform/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// Dates of the CSV poem import. A cell gives a point in time or no date, never an error.
class CSVDateParser {
public:
    // What a date depends on besides its text: the current day (the window of two-digit
    // years) and the system's time zone (serial day numbers). An import takes it once.
    struct Clock {
        QDate today;
        QTimeZone zone;
        static Clock now() { return {quill::Clock::today(), QTimeZone::systemTimeZone()}; }
    };

    // First success wins: the German day, month-word and year form; a spreadsheet serial
    // day number (2000 < n < 80000, "," read as "."), counted from 1899-12-30 and giving
    // midnight in the clock's zone; the fixed numeric and month-name formats ("dd.MM.yyyy",
    // "d. MMM yy", "yyyy-MM-dd" …) in the "de_DE" manner, giving midnight UTC. The result
    // is in UTC.
    static std::optional<QDateTime> parseDate(const QString& text, const Clock& clock = Clock::now());

    // "3. März 2020", "3.Mrz.20", "31. Apr 2020" (carries over into May): day, full stop,
    // month word, optional full stop, two- or four-digit year; midnight UTC. Two-digit
    // years 00-69 are 2000-2069 and 70-99 are 1970-1999.
    static std::optional<QDateTime> parseGermanShortMonthDate(const QString& text);

    // 1 to 12 for a lower-cased month word with umlauts spelled out ("maerz", "mrz", "sept").
    static std::optional<int> germanMonthNumber(const QString& word);

    // The fixed formats alone, with two-digit years placed in the hundred years that begin
    // 80 years before `today`. Field widths are as the patterns say: d one or two digits, dd
    // and MM two, yy two, yyyy four; MMM a "de_DE" month name, abbreviated ("Jan.", "März",
    // "Sept.", the final full stop optional) or in full, in any case.
    static std::optional<QDateTime> parseFixedFormats(const QString& text, QDate today);
};
