/*
 * Checks the three entry points of CSVDateParser. parseDate takes any cell text. parseFixedFormats
 * takes an explicit reference day, which fixes the two-digit year window. germanMonthNumber takes
 * a month word. In the parseDate rows an invalid QDateTime from none() marks input that must not
 * parse. Every parsed result must carry the UTC time spec, whatever form it came from.
 */
#include "import/CSVDateParser.h"

#include <QtTest>

#include <ctime>

namespace {

QDateTime utc(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}
// Local midnight in the zone that initTestCase sets; the serial day numbers are expected to give
// it.
QDateTime local(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime);
}
QDateTime none()
{
    return QDateTime();
}

} // namespace

class CSVDateParserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parseDate_data();
    void parseDate();
    void twoDigitYearWindow_data();
    void twoDigitYearWindow();
    void germanMonthNumber_data();
    void germanMonthNumber();
};

// Setting TZ and then calling tzset makes the C library use that zone. The check fails the whole
// test if the zone did not take effect: with a zero offset, local and UTC midnight would be equal
// and the serial rows would prove nothing.
void CSVDateParserTest::initTestCase()
{
    // Serial day numbers give local midnight: a zone far from UTC shows a UTC slip.
    qputenv("TZ", "America/New_York");
    tzset();
    QVERIFY(local(2023, 3, 15).offsetFromUtc() != 0);
}

void CSVDateParserTest::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("date");

    QTest::newRow("empty") << "" << none();
    QTest::newRow("blank") << " \t\n" << none();

    // The German month form.
    QTest::newRow("month word") << "3. März 2020" << utc(2020, 3, 3);
    QTest::newRow("abbreviation, no blanks") << "3.Mrz.2020" << utc(2020, 3, 3);
    QTest::newRow("lower case, two-digit day") << "03. mär 2020" << utc(2020, 3, 3);
    QTest::newRow("full stop after full name") << "3. Mai. 2020" << utc(2020, 5, 3);
    QTest::newRow("upper case") << "3. MÄRZ 2020" << utc(2020, 3, 3);
    QTest::newRow("september") << "1. Sept. 2021" << utc(2021, 9, 1);
    QTest::newRow("dezember, surrounding blanks") << "  24. Dezember 1999 " << utc(1999, 12, 24);
    QTest::newRow("no-break space after day") << "3.\u00A0März 2020" << utc(2020, 3, 3);
    QTest::newRow("tab and line separator") << "3.\tMärz\u20282020" << utc(2020, 3, 3);
    QTest::newRow("mongolian vowel separator is no white space") << "3.\u180EMärz 2020" << none();
    // In the month-word form, two-digit years 00 to 69 go to the 2000s and 70 to 99 to the 1900s.
    // A four-digit year below 100 is read the same way, so 0042 becomes 2042.
    QTest::newRow("69 is 2069") << "12. Juli 69" << utc(2069, 7, 12);
    QTest::newRow("70 is 1970") << "12. Juli 70" << utc(1970, 7, 12);
    QTest::newRow("four digits stay") << "12. Juli 1969" << utc(1969, 7, 12);
    QTest::newRow("four-digit year below 100") << "12. Juli 0042" << utc(2042, 7, 12);
    // Here days out of range roll over instead of failing: 31 April is 1 May, and day 0 of March
    // 2021 is 28 February.
    QTest::newRow("day carries over") << "31. Apr 2020" << utc(2020, 5, 1);
    QTest::newRow("day 0 is the last of the month before") << "0. Mär 2021" << utc(2021, 2, 28);
    QTest::newRow("english month word") << "1. May 2020" << none();
    QTest::newRow("three-digit year") << "1. Mai 202" << none();

    // Serial day numbers of spreadsheet programs, local midnight.
    QTest::newRow("serial") << "45000" << local(2023, 3, 15);
    // A fraction is dropped, so 45000,7 is still 15 March 2023, and an exponent form is read as a
    // number. 36526 landing on 1 January 2000 pins the day count.
    QTest::newRow("serial with decimal comma") << "45000,7" << local(2023, 3, 15);
    QTest::newRow("serial 2000-01-01") << "36526" << local(2000, 1, 1);
    QTest::newRow("serial with exponent") << "4.5e4" << local(2023, 3, 15);
    // Numbers outside the accepted serial range are not dates, and neither is a number followed by
    // text.
    QTest::newRow("2000 is no serial") << "2000" << none();
    QTest::newRow("1999 is no serial") << "1999" << none();
    QTest::newRow("80000 is no serial") << "80000" << none();
    QTest::newRow("number with text") << "45000 Tage" << none();

    // The fixed formats, midnight UTC.
    QTest::newRow("dd.MM.yyyy") << "17.03.2021" << utc(2021, 3, 17);
    QTest::newRow("d.MM.yyyy") << "7.03.2021" << utc(2021, 3, 7);
    QTest::newRow("dd.MM.yy") << "17.03.21" << utc(2021, 3, 17);
    QTest::newRow("d.MM.yy") << "7.03.21" << utc(2021, 3, 7);
    // The numeric formats need a two-digit month.
    QTest::newRow("one-digit month is no format") << "7.3.2021" << none();
    // Unlike the month-word form, the numeric formats refuse a day the month does not have.
    QTest::newRow("impossible day") << "31.02.2021" << none();
    QTest::newRow("month 13") << "01.13.2021" << none();
    QTest::newRow("yyyy-MM-dd") << "2021-03-17" << utc(2021, 3, 17);
    // Only the bare date is accepted; a time part makes the whole text fail.
    QTest::newRow("iso with time is no format") << "2021-03-17T10:00" << none();
    QTest::newRow("dd MMM yyyy") << "03 März 2020" << utc(2020, 3, 3);
    QTest::newRow("dd MMM yyyy abbreviation with stop") << "03 Okt. 2020" << utc(2020, 10, 3);
    QTest::newRow("dd MMM yyyy full name") << "03 Oktober 2020" << utc(2020, 10, 3);
    QTest::newRow("dd MMM yy") << "03 Dez 20" << utc(2020, 12, 3);
    QTest::newRow("d. MMM. yyyy reads Juni.") << "3. Juni. 2020" << utc(2020, 6, 3);
    QTest::newRow("stand-alone abbreviation is no MMM") << "03 Sep 2020" << none();
    QTest::newRow("slashes") << "17/03/2021" << none();
}

void CSVDateParserTest::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, date);
    const std::optional<QDateTime> parsed = CSVDateParser::parseDate(text);
    if (!date.isValid()) {
        // On an unexpected parse, the failure message shows the ISO form of what was read.
        QVERIFY2(!parsed, qPrintable(parsed ? parsed->toString(Qt::ISODate) : QString()));
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(*parsed, date);
    // QCOMPARE on QDateTime compares instants, so a local-midnight expectation is met by the same
    // moment in UTC. This check then demands that the result be expressed in UTC.
    QCOMPARE(parsed->timeSpec(), Qt::UTC);
}

void CSVDateParserTest::twoDigitYearWindow_data()
{
    // The hundred years from 14 Dec 1946 for a reading on 14 Dec 2026.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("day before the window's start") << "13.12.46" << QDate(2046, 12, 13);
    QTest::newRow("the window's first day") << "14.12.46" << QDate(1946, 12, 14);
    QTest::newRow("year before") << "17.03.45" << QDate(2045, 3, 17);
    QTest::newRow("year after") << "17.03.47" << QDate(1947, 3, 17);
    QTest::newRow("today") << "14.12.26" << QDate(2026, 12, 14);
    QTest::newRow("month name") << "1. Jan. 99" << QDate(1999, 1, 1);
}

void CSVDateParserTest::twoDigitYearWindow()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // Fixing the reference day at 14 December 2026 makes the window fixed. 13.12.46 is one day
    // before 14 December 1946, so it moves to 2046. 14.12.46 is the window's first day and stays
    // in 1946.
    const std::optional<QDateTime> parsed = CSVDateParser::parseFixedFormats(text, QDate(2026, 12, 14));
    QVERIFY(parsed);
    QCOMPARE(parsed->date(), date);
}

void CSVDateParserTest::germanMonthNumber_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("month");
    // A 0 marks a word that must give no month, and value_or(0) turns an empty result into 0 so
    // both kinds compare alike. Umlauts are spelled ae, so "märz" is refused. Input must be lower
    // case, as "Jan" fails. Neither "janu" nor the English words match.
    const struct {
        const char* word;
        int month;
    } rows[] = {
        {"jan", 1},      {"januar", 1}, {"feb", 2},       {"februar", 2}, {"mae", 3},       {"maer", 3},      {"maerz", 3},
        {"mrz", 3},      {"apr", 4},    {"april", 4},     {"mai", 5},     {"jun", 6},       {"juni", 6},      {"jul", 7},
        {"juli", 7},     {"aug", 8},    {"august", 8},    {"sep", 9},     {"sept", 9},      {"september", 9}, {"okt", 10},
        {"oktober", 10}, {"nov", 11},   {"november", 11}, {"dez", 12},    {"dezember", 12}, {"märz", 0},      {"Jan", 0},
        {"janu", 0},     {"may", 0},    {"oct", 0},       {"", 0},
    };
    for (const auto& row : rows)
        QTest::newRow(row.word) << QString::fromUtf8(row.word) << row.month;
}

void CSVDateParserTest::germanMonthNumber()
{
    QFETCH(QString, word);
    QFETCH(int, month);
    QCOMPARE(CSVDateParser::germanMonthNumber(word).value_or(0), month);
}

QTEST_GUILESS_MAIN(CSVDateParserTest)
#include "tst_CSVDateParser.moc"
