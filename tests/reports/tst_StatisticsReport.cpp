/*
 * Tests StatisticsReport: the static percentText formatter, the counts and per-category rows that
 * make() derives from a ReportTestArchive's poems, category ordering, the empty archive, the
 * attention summary, and the summary and PDF body texts. initTestCase fixes the Berlin time zone
 * and German before any test runs. cleanup restores German and resets the clock after each test,
 * so a test that fixes the time with quill::Clock::setFixed or switches to English cannot leak
 * into the next. Expected strings use the German decimal comma and a non-breaking space before the
 * percent sign.
 */
#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "platform/Clock.h"
#include "reports/ReportTestArchive.h"
#include "reports/StatisticsReport.h"

#include <QtTest>

class StatisticsReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void percentText_data();
    void percentText();
    void countsAndCategories();
    void categoryOrder();
    void emptyArchive();
    void attentionSummary_data();
    void attentionSummary();
    void texts();
    void languageAtMakeAndAtReading();
};

void StatisticsReportTest::initTestCase()
{
    // Local-time renderings depend on this: texts() expects a change at 08:05 UTC to print as
    // 09:05, which holds for Berlin in March (UTC+1).
    qputenv("TZ", "Europe/Berlin");
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void StatisticsReportTest::cleanup()
{
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    // Without the reset, a test that fixed the clock would give every later make() the same
    // createdAt.
    quill::Clock::reset();
}

void StatisticsReportTest::percentText_data()
{
    QTest::addColumn<qint64>("x");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    const QString nbsp(QChar(0x00A0));
    // Whole percentages carry no decimal part, so 1 of 2 prints as 50.
    QTest::newRow("half") << qint64(1) << qint64(2) << "50" + nbsp + "%";
    QTest::newRow("an eighth") << qint64(1) << qint64(8) << "12,5" + nbsp + "%";
    // Non-terminating shares keep one decimal: 1/3 is 33.33…, shown as 33,3, and 2/3 rounds up to
    // 66,7.
    QTest::newRow("a third") << qint64(1) << qint64(3) << "33,3" + nbsp + "%";
    QTest::newRow("two thirds") << qint64(2) << qint64(3) << "66,7" + nbsp + "%";
    QTest::newRow("2 of 7") << qint64(2) << qint64(7) << "28,6" + nbsp + "%";
    QTest::newRow("all") << qint64(4) << qint64(4) << "100" + nbsp + "%";
    QTest::newRow("zero") << qint64(0) << qint64(5) << "0" + nbsp + "%";
    // A total of zero yields 0 % rather than a division by zero, even when x is positive.
    QTest::newRow("empty total") << qint64(3) << qint64(0) << "0" + nbsp + "%";
    // Ties of the decimal form go to the even digit.
    QTest::newRow("12.25 down") << qint64(49) << qint64(400) << "12,2" + nbsp + "%";
    // 51/400 is 12.75 %, and the tie goes up to the even digit 8.
    QTest::newRow("12.75 up") << qint64(51) << qint64(400) << "12,8" + nbsp + "%";
    // 1/2000 is 0.05 %, which rounds to 0,0 and then prints without its zero decimal as 0.
    QTest::newRow("0.05 down") << qint64(1) << qint64(2000) << "0" + nbsp + "%";
    QTest::newRow("0.15 up") << qint64(3) << qint64(2000) << "0,2" + nbsp + "%";
    // 1999/2000 is 99.95 %, which rounds to 100,0 and prints as 100.
    QTest::newRow("99.95 up") << qint64(1999) << qint64(2000) << "100" + nbsp + "%";
}

void StatisticsReportTest::percentText()
{
    QFETCH(qint64, x);
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(StatisticsReport::percentText(x, n), expected);
}

void StatisticsReportTest::countsAndCategories()
{
    ReportTestArchive archive;
    const QString uncategorised = QStringLiteral("Ohne Kategorie");
    // Lyrik: 3 (one with blanks around the name); lyrik: 1; no category: 3 (none, blank, the
    // literal name of the group).
    archive.add({"A", "Text", "Lyrik", utc("2020-01-01T00:00:00"), true, false, utc("2024-03-01T10:00:00")});
    // Whitespace-only text counts as no text, and the category is trimmed, so B joins "Lyrik".
    archive.add({"B", " \n ", "  Lyrik\n", std::nullopt, false, true, utc("2024-05-17T14:03:22")});
    archive.add({"C", std::nullopt, "Lyrik", utc("1900-01-01T00:00:00"), true, true, std::nullopt});
    // Category names keep their case, so "lyrik" forms a row of its own.
    archive.add({"D", "Text", "lyrik", std::nullopt, false, false, utc("2023-01-01T00:00:00")});
    archive.add({"E", "Text", std::nullopt, std::nullopt});
    archive.add({"F", "Text", "   ", utc("2021-01-01T00:00:00")});
    // G's category equals the German group name, so G merges into the uncategorised group because
    // the report is made while German is active.
    archive.add({"G", std::nullopt, uncategorised, std::nullopt, true});
    archive.save();

    const QDateTime now = utc("2024-06-01T08:00:00");
    // The fixed clock makes createdAt exactly comparable with now.
    quill::Clock::setFixed(now);
    const StatisticsReport r = StatisticsReport::make(archive.poems());
    QCOMPARE(r.createdAt, now);
    QVERIFY(!r.id.isNull());
    QCOMPARE(r.totalPoems, 7);
    QCOMPARE(r.withText, 4);
    QCOMPARE(r.withoutText, 3);
    // A, C and F have a date; the 1900 date still counts.
    QCOMPARE(r.withDate, 3);
    QCOMPARE(r.withoutDate, 4);
    QCOMPARE(r.published, 3);
    QCOMPARE(r.podcast, 2);
    // 7 open tasks are 3 without text (B, C, G) plus 4 without date (B, D, E, G).
    QCOMPARE(r.openTasksCount(), 7);
    // This is the latest change among A, B and D; C has none.
    QCOMPARE(r.lastUpdated, std::optional<QDateTime>(utc("2024-05-17T14:03:22")));

    // Tuple columns are total, with text, without text, with date, without date, published and
    // podcast. "Lyrik" is A, B and C, giving 1 with text and 2 with a date. At an equal count of
    // 3, "Lyrik" sorts before the uncategorised group by name.
    const QList<CategoryStatistic> expected{
        {"Lyrik", 3, 1, 2, 2, 1, 2, 2},
        {uncategorised, 3, 2, 1, 1, 2, 1, 0},
        {"lyrik", 1, 1, 0, 0, 1, 0, 0},
    };
    QCOMPARE(r.categories, expected);

    // A fresh id and moment for every computation.
    quill::Clock::reset();
    QVERIFY(StatisticsReport::make(archive.poems()).id != r.id);
}

void StatisticsReportTest::categoryOrder()
{
    ReportTestArchive archive;
    // The counts are Zyklus 3 and Ballade 2, plus one each for Gedicht 10, Gedicht 2 and äpfel.
    for (const char* category : {"Zyklus", "Gedicht 10", "Gedicht 2", "Ballade", "Ballade", "Zyklus", "Zyklus", "äpfel"})
        archive.add({"T", "x", QString::fromUtf8(category)});
    const StatisticsReport r = StatisticsReport::make(archive.poems());
    QStringList names;
    for (const CategoryStatistic& c : r.categories)
        names << c.name;
    // Larger counts first, even when the name sorts later; equal counts by the localised
    // standard order (numbers by value, umlauts beside their letter).
    QCOMPARE(names, (QStringList{"Zyklus", "Ballade", QString::fromUtf8("äpfel"), "Gedicht 2", "Gedicht 10"}));
}

void StatisticsReportTest::emptyArchive()
{
    // make() with no poems must not divide by zero: every share is 0 and there are no category
    // rows.
    const StatisticsReport r = StatisticsReport::make({});
    QCOMPARE(r.totalPoems, 0);
    QVERIFY(r.categories.isEmpty());
    QVERIFY(!r.lastUpdated);
    QCOMPARE(r.withTextPercent(), 0.0);
    // With nothing open, the summary is the all-complete sentence rather than "0 ohne Text".
    QCOMPARE(r.attentionSummary(), QStringLiteral("Alle Gedichte haben Text und Datum."));
    const QString zero = QStringLiteral("0\u00A0%");
    // The two "Nicht" lines carry no share, so %1 fills only the six lines that have one.
    QCOMPARE(r.summaryText(),
             QStringLiteral("Gesamt: 0\nMit Text: 0 (%1)\nOhne Text: 0 (%1)\nMit Datum: 0 (%1)\n"
                            "Ohne Datum: 0 (%1)\nVeröffentlicht: 0 (%1)\nNicht veröffentlicht: 0\n"
                            "Podcast: 0 (%1)\nNicht Podcast: 0\nKategorien: 0\n"
                            "Aufgaben: Alle Gedichte haben Text und Datum.")
                 .arg(zero));
    // With no categories, the PDF body still ends with the heading line and nothing after it.
    QVERIFY(r.pdfBody().endsWith(QStringLiteral("Aufgaben: Alle Gedichte haben Text und Datum.\n\nKategorien\n")));
    // lastUpdated is empty, so the line for the latest change is left out.
    QVERIFY(!r.pdfBody().contains(QStringLiteral("Zuletzt geändert")));
}

void StatisticsReportTest::attentionSummary_data()
{
    QTest::addColumn<qint64>("withoutText");
    QTest::addColumn<qint64>("withoutDate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing open") << qint64(0) << qint64(0) << "Alle Gedichte haben Text und Datum.";
    QTest::newRow("text only") << qint64(3) << qint64(0) << "3 ohne Text";
    QTest::newRow("date only") << qint64(0) << qint64(5) << "5 ohne Datum";
    QTest::newRow("both") << qint64(3) << qint64(5) << "3 ohne Text, 5 ohne Datum";
    // Counts print without a thousands separator.
    QTest::newRow("no grouping") << qint64(12345) << qint64(0) << "12345 ohne Text";
}

void StatisticsReportTest::attentionSummary()
{
    QFETCH(qint64, withoutText);
    QFETCH(qint64, withoutDate);
    QFETCH(QString, expected);
    StatisticsReport r;
    // totalPoems is raised to the larger count so that neither open count exceeds the total of the
    // default-constructed report.
    r.totalPoems = std::max(withoutText, withoutDate);
    r.withoutText = withoutText;
    r.withoutDate = withoutDate;
    QCOMPARE(r.attentionSummary(), expected);
}

void StatisticsReportTest::texts()
{
    ReportTestArchive archive;
    archive.add({"A", "Text", "Märchen", utc("2020-01-01T00:00:00"), true, false, utc("2024-03-14T08:05:00")});
    archive.add({"B", "Text", "Märchen", std::nullopt, false, true});
    archive.add({"C", std::nullopt, std::nullopt, utc("2020-01-01T00:00:00")});
    // There are two categories: Märchen (A, B) and the uncategorised group holding C.
    const StatisticsReport r = StatisticsReport::make(archive.poems());
    const QString expected =
        QStringLiteral("Gesamt: 3\nMit Text: 2 (66,7\u00A0%)\nOhne Text: 1 (33,3\u00A0%)\nMit Datum: 2 (66,7\u00A0%)\n"
                       "Ohne Datum: 1 (33,3\u00A0%)\nVeröffentlicht: 1 (33,3\u00A0%)\nNicht veröffentlicht: 2\n"
                       "Podcast: 1 (33,3\u00A0%)\nNicht Podcast: 2\nKategorien: 2\nAufgaben: 1 ohne Text, 1 ohne Datum");
    // Every share here is a third or two thirds of 3 poems, hence 33,3 and 66,7.
    QCOMPARE(r.summaryText(), expected);
    // The latest change in local time (Berlin, winter): 09:05.
    QCOMPARE(r.pdfBody(),
             expected
                 + QStringLiteral("\nZuletzt geändert: 14.03.2024, 09:05\n\nKategorien\n\n"
                                  "Märchen: 2 gesamt, 2 mit Text, 0 ohne Text, 1 ohne Datum\n"
                                  "Ohne Kategorie: 1 gesamt, 0 mit Text, 1 ohne Text, 0 ohne Datum"));
}

void StatisticsReportTest::languageAtMakeAndAtReading()
{
    ReportTestArchive archive;
    // One poem with no text, no category and no date, so both open counts are 1.
    archive.add({"A", std::nullopt});
    // Made while German is active, so the uncategorised group gets its German name.
    const StatisticsReport german = StatisticsReport::make(archive.poems());
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    // The group's name was fixed when the report was made; the texts follow the language.
    QCOMPARE(german.categories.front().name, QStringLiteral("Ohne Kategorie"));
    QCOMPARE(german.attentionSummary(), QStringLiteral("1 without text, 1 without date"));
    QVERIFY(german.summaryText().startsWith(QStringLiteral("Total: 1\nWith Text: 0 (0\u00A0%)")));
    // A report made after the switch names the group in English, so the name depends on the
    // language at make time.
    QCOMPARE(StatisticsReport::make(archive.poems()).categories.front().name, QStringLiteral("No category"));
}

QTEST_MAIN(StatisticsReportTest)
#include "tst_StatisticsReport.moc"
