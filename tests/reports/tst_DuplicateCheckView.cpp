/*
 * Tests the duplicate-check sheet built from a report made by hand. It covers the header labels,
 * the empty notice, the findings list grouped by kind, the text pieces of each poem line, how the
 * row delegate wraps and sizes rows, closing the sheet, and the English texts. The helpers build
 * reports with some number of exact groups (three poems each) and similar pairs. They read the
 * findings back by walking the list's model and filtering on KindRole. The fixture's view() shows
 * every sheet at one fixed size and counts calls of its dismiss callback in m_dismissed.
 * initTestCase fixes the time zone and German language that every expected string assumes.
 */
#include "app/AppPreferences.h"
#include "reports/DuplicateCheckView.h"
#include "reports/DuplicateListModel.h"
#include "reports/DuplicateRowDelegate.h"
#include "reports/ReportTestArchive.h"
#include "reports/ReportWindowTesting.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QPushButton>
#include <QtTest>

namespace {

// The id is a fixed prefix plus the title, so poems with different titles get different ids. The
// date defaults to one fixed text, the category to empty and hasText to true.
DuplicatePoemSnapshot poem(const QString& title, const QString& date = QStringLiteral("01.02.2020"),
                           const QString& category = QString(), bool hasText = true)
{
    return {QStringLiteral("x-coredata://S/Poem/p") + title, title, date, category, hasText};
}

// Every report has the same creation time and claims 40 poems checked. Group g holds three titles
// that differ only in case and a trailing "!". Pair 0 scores 1.0 and every later pair 0.88, which
// the tests below expect as "100% ähnlich" and "88% ähnlich".
DuplicateCheckReport reportWith(int groups, int pairs)
{
    DuplicateCheckReport r{QUuid::createUuid(), utc("2024-03-14T08:05:00"), 40, {}, {}};
    for (int g = 0; g < groups; ++g)
        r.exactGroups.append({QUuid::createUuid(),
                              QStringLiteral("herbst %1").arg(g),
                              {poem(QStringLiteral("Herbst %1").arg(g)), poem(QStringLiteral("Herbst %1!").arg(g)),
                               poem(QStringLiteral("herbst %1").arg(g))}});
    for (int p = 0; p < pairs; ++p)
        r.similarPairs.append({QUuid::createUuid(), poem(QStringLiteral("Abendlied %1").arg(p)),
                               poem(QStringLiteral("Abendlied %1 (Kopie)").arg(p)), p == 0 ? 1.0 : 0.88});
    return r;
}

using Kind = DuplicateListModel::Kind;

// The rows of one kind in the list, as the role gives them.
QVariantList rowsOf(const DuplicateCheckView& view, Kind kind, int role)
{
    QVariantList values;
    const QAbstractItemModel* model = view.findingsList()->model();
    // Rows are kept in the list's own order, so section headers, groups and pairs can each be read
    // apart while keeping their sequence.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // KindRole comes back as an int, so the enum is cast before comparing.
        if (index.data(DuplicateListModel::KindRole).toInt() == int(kind))
            values << index.data(role);
    }
    return values;
}

// Gives section names for Kind::Section, the first title for a group and the percentage text for a
// pair, as the assertions below expect.
QStringList textsOf(const DuplicateCheckView& view, Kind kind)
{
    QStringList texts;
    for (const QVariant& value : rowsOf(view, kind, DuplicateListModel::HeadlineRole))
        texts << value.toString();
    return texts;
}

// The titles of a row's poem lines.
QStringList poemTitles(const QVariant& lines)
{
    QStringList titles;
    for (const QVariant& line : lines.toList())
        titles << line.toStringList().value(0);
    return titles;
}

} // namespace

class DuplicateCheckViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyReport();
    void sections_data();
    void sections();
    void poemLines();
    void longTitlesWrapWithinTheRow();
    void closing();
    void speaksEnglish_data();
    void speaksEnglish();

private:
    // Counts every call of the dismiss callback passed to views built here; closing() resets it
    // because other tests build views too.
    int m_dismissed = 0;
    // The view is shown at 760×560 so sizes such as the notice's height and the row widths are
    // measured against a real viewport. The returned pointer owns the sheet, which is destroyed
    // when the test's variable goes out of scope.
    std::unique_ptr<DuplicateCheckView> view(const DuplicateCheckReport& report)
    {
        auto v = std::make_unique<DuplicateCheckView>(report, [this] { ++m_dismissed; });
        v->resize(760, 560);
        v->show();
        return v;
    }
};

void DuplicateCheckViewTest::initTestCase()
{
    // Set before any view exists, so the UTC creation time is shown as Berlin local time and every
    // label is German.
    qputenv("TZ", "Europe/Berlin");
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void DuplicateCheckViewTest::emptyReport()
{
    DuplicateCheckReport r = reportWith(0, 0);
    // Overrides the 40 set by reportWith so the summary reads "0 Gedichte geprüft".
    r.poemCount = 0;
    auto v = view(r);
    QCOMPARE(labelText(v.get(), "title"), QStringLiteral("Duplikate prüfen"));
    // The UTC time 08:05 appears as 09:05 because Berlin is one hour ahead of UTC at that time of
    // year.
    QCOMPARE(labelText(v.get(), "createdAt"), QStringLiteral("14.03.2024, 09:05"));
    QCOMPARE(labelText(v.get(), "summary"),
             QStringLiteral("0 Gedichte geprüft. 0 gleiche Titel, 0 ähnliche Titel gefunden. Es wurde nichts verändert."));
    QVERIFY(v->findChild<QLabel*>("summary")->textInteractionFlags() & Qt::TextSelectableByMouse);
    const QWidget* notice = v->findChild<QWidget*>("emptyNotice");
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(v->findChild<QLabel*>("emptySymbol")->property("symbolName").toString(), QStringLiteral("checkmark.seal"));
    QCOMPARE(labelText(v.get(), "emptyTitle"), QStringLiteral("Keine Auffälligkeiten gefunden"));
    QCOMPARE(labelText(v.get(), "emptyDescription"),
             QStringLiteral("Die Prüfung hat keine gleichen oder sehr ähnlichen Titel gefunden."));
    // The notice fills the rest of the window.
    QVERIFY(notice->height() > 350);
    // With nothing found the sheet builds no findings list at all, so findingsList() is null
    // rather than an empty list.
    QVERIFY(!v->findingsList());
}

void DuplicateCheckViewTest::sections_data()
{
    // Each row gives the counts of groups and pairs, the section headers expected in order (a kind
    // with no findings gets no header) and the summary text.
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("summary");
    QTest::newRow("groups only") << 2 << 0 << QStringList{"Gleicher Titel"}
                                 << "40 Gedichte geprüft. 2 gleiche Titel, 0 ähnliche Titel gefunden. Es wurde nichts verändert.";
    QTest::newRow("pairs only") << 0 << 2 << QStringList{"Ähnliche Titel"}
                                << "40 Gedichte geprüft. 0 gleiche Titel, 2 ähnliche Titel gefunden. Es wurde nichts verändert.";
    QTest::newRow("both") << 1 << 1 << QStringList{"Gleicher Titel", "Ähnliche Titel"}
                          << "40 Gedichte geprüft. 1 gleiche Titel, 1 ähnliche Titel gefunden. Es wurde nichts verändert.";
}

void DuplicateCheckViewTest::sections()
{
    QFETCH(int, groups);
    QFETCH(int, pairs);
    QFETCH(QStringList, headers);
    QFETCH(QString, summary);
    auto v = view(reportWith(groups, pairs));
    // The tester checks the model's consistency for as long as it lives and reports any fault as a
    // test failure.
    QAbstractItemModelTester tester(v->findingsList()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!v->findChild<QWidget*>("emptyNotice"));
    QVERIFY(v->findingsList()->isVisible());
    QCOMPARE(textsOf(*v, Kind::Section), headers);
    // A group of three counts once.
    QCOMPARE(labelText(v.get(), "summary"), summary);
    const QVariantList groupRows = rowsOf(*v, Kind::Group, DuplicateListModel::PoemLinesRole);
    QCOMPARE(groupRows.size(), groups);
    if (groups > 0) {
        // A group's headline is its first poem's title, and its lines keep the three titles in the
        // order reportWith added them.
        QCOMPARE(textsOf(*v, Kind::Group).value(0), QStringLiteral("Herbst 0"));
        QCOMPARE(poemTitles(groupRows[0]), (QStringList{"Herbst 0", "Herbst 0!", "herbst 0"}));
    }
    const QVariantList pairRows = rowsOf(*v, Kind::Pair, DuplicateListModel::PoemLinesRole);
    QCOMPARE(pairRows.size(), pairs);
    if (pairs > 0) {
        // Pair 0 has score 1.0, shown as "100% ähnlich"; pair 1 has 0.88, shown rounded as "88%
        // ähnlich".
        QCOMPARE(textsOf(*v, Kind::Pair).value(0), QStringLiteral("100% ähnlich"));
        QCOMPARE(poemTitles(pairRows[0]), (QStringList{"Abendlied 0", "Abendlied 0 (Kopie)"}));
    }
    if (pairs > 1)
        QCOMPARE(textsOf(*v, Kind::Pair).value(1), QStringLiteral("88% ähnlich"));
    // Rows are identified by their group's or pair's id.
    QCOMPARE(rowsOf(*v, Kind::Pair, DuplicateListModel::IdRole).value(0).toUuid(),
             pairs > 0 ? v->report().similarPairs[0].id : QUuid());
}

void DuplicateCheckViewTest::poemLines()
{
    DuplicateCheckReport r = reportWith(0, 0);
    // The first poem has no category and no text; the second has markup-like title and category,
    // so both shapes of a poem line are checked.
    r.similarPairs.append({QUuid::createUuid(), poem("Mondlied", "unbekannt", QString(), false),
                           poem("<b>Mondlied</b> (Kopie)", "03.04.2021", "<i>Natur</i>", true), 0.9});
    auto v = view(r);
    // The only pair's PoemLinesRole holds one string list per poem, first poem first.
    const QVariantList lines = rowsOf(*v, Kind::Pair, DuplicateListModel::PoemLinesRole).value(0).toList();
    QCOMPARE(lines.size(), 2);
    // No category: no second bullet; no text: "• kein Text" at the end.
    QCOMPARE(lines[0].toStringList(), (QStringList{"Mondlied", "•", "unbekannt", "• kein Text"}));
    // Titles and categories are shown as typed, markup-like text included.
    QCOMPARE(lines[1].toStringList(), (QStringList{"<b>Mondlied</b> (Kopie)", "•", "03.04.2021", "•", "<i>Natur</i>"}));
}

void DuplicateCheckViewTest::longTitlesWrapWithinTheRow()
{
    DuplicateCheckReport r = reportWith(0, 2);
    // Thirty words joined by spaces is long enough to wrap at the view's width; the category added
    // next gives this line five pieces.
    r.similarPairs[1].first.title = QStringList(30, QStringLiteral("Abendlied")).join(QLatin1Char(' '));
    r.similarPairs[1].first.category = QStringLiteral("Natur");
    auto v = view(r);
    QListView* list = v->findingsList();
    const auto* delegate = qobject_cast<DuplicateRowDelegate*>(list->itemDelegate());
    QVERIFY(delegate);
    // Row 0 is the "Ähnliche Titel" header, so rows 1 and 2 are the two pairs, and row 2 holds the
    // long title.
    const QModelIndex shortPair = list->model()->index(1, 0);
    const QModelIndex longPair = list->model()->index(2, 0);
    // The long title takes two lines, so its row is taller; rows fill the list's width.
    QVERIFY(list->visualRect(longPair).height() > list->visualRect(shortPair).height());
    QCOMPARE(list->visualRect(shortPair).width(), list->viewport()->width());
    const QStringList pieces = longPair.data(DuplicateListModel::PoemLinesRole).toList().value(0).toStringList();
    // The area leaves 12 pixels on each side of the viewport; its height of 0 leaves the height to
    // the layout.
    const QRect area(12, 0, list->viewport()->width() - 24, 0);
    const QList<DuplicateRowDelegate::Piece> laidOut = delegate->layoutPoemLine(pieces, area);
    // Five pieces are title, bullet, date, bullet and category; only the title wraps, the date
    // stays on one line.
    QCOMPARE(laidOut.size(), 5);
    QCOMPARE(laidOut[0].lines, 2);
    QCOMPARE(laidOut[2].text, QStringLiteral("01.02.2020"));
    QCOMPARE(laidOut[2].lines, 1);
    QCOMPARE(laidOut[4].text, QStringLiteral("Natur"));
    // QRect::right() is left + width − 1, hence the +1 when comparing with the area's edge.
    QVERIFY(laidOut.last().rect.right() <= area.right() + 1);
    // The row's height is worked out as the line is laid out.
    QCOMPARE(delegate->poemLineHeight(v->report().similarPairs[1].first, area.width()), laidOut[0].rect.height());
    QCOMPARE(delegate->poemLineHeight(v->report().similarPairs[1].second, area.width()),
             delegate
                 ->layoutPoemLine(
                     list->model()->index(2, 0).data(DuplicateListModel::PoemLinesRole).toList().value(1).toStringList(), area)[0]
                 .rect.height());
    // Each piece starts 8 pixels after the previous one ends; the +1 again accounts for right()
    // being one less than the edge.
    for (qsizetype i = 1; i < laidOut.size(); ++i)
        QCOMPARE(laidOut[i].rect.left(), laidOut[i - 1].rect.right() + 1 + 8);

    // Wide enough: one line again.
    v->resize(4000, 560);
    // The list lays its rows out again only once events are processed, so QTRY_COMPARE polls until
    // the long row's height matches the short one.
    QTRY_COMPARE(list->visualRect(list->model()->index(2, 0)).height(), list->visualRect(list->model()->index(1, 0)).height());
}

void DuplicateCheckViewTest::closing()
{
    // Reset here because earlier tests also built views through view() and left their count in the
    // field.
    m_dismissed = 0;
    auto v = view(reportWith(1, 1));
    QCOMPARE(v->closeButton()->text(), QStringLiteral("Schließen"));
    // The test owns the sheet, so it still exists after Escape and its button can be clicked too;
    // each way calls the dismiss callback once.
    QTest::keyClick(v.get(), Qt::Key_Escape);
    QCOMPARE(m_dismissed, 1);
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    QCOMPARE(m_dismissed, 2);
}

void DuplicateCheckViewTest::speaksEnglish_data()
{
    // English names every count by a label, so a count of one reads as well as any other;
    // the German text stays the one shown in German.
    QTest::addColumn<int>("poems");
    QTest::addColumn<int>("findings"); // groups and pairs alike
    QTest::addColumn<QStringList>("similarities");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    // Counts of one and of two are checked so singular and plural forms are both covered.
    QTest::newRow("one of each") << 1 << 1 << QStringList{"100% similar"}
                                 << "Poems checked: 1. Identical titles: 1, similar titles: 1. Nothing was changed."
                                 << "1 Gedichte geprüft. 1 gleiche Titel, 1 ähnliche Titel gefunden. Es wurde nichts verändert.";
    QTest::newRow("two of each") << 2 << 2 << QStringList{"100% similar", "88% similar"}
                                 << "Poems checked: 2. Identical titles: 2, similar titles: 2. Nothing was changed."
                                 << "2 Gedichte geprüft. 2 gleiche Titel, 2 ähnliche Titel gefunden. Es wurde nichts verändert.";
}

void DuplicateCheckViewTest::speaksEnglish()
{
    QFETCH(int, poems);
    QFETCH(int, findings);
    QFETCH(QStringList, similarities);
    // The same number is used for groups and for pairs, so the "findings" column covers both.
    DuplicateCheckReport report = reportWith(findings, findings);
    report.poemCount = poems;
    // English is set only while this view is built and German is restored right away. The English
    // labels checked below show that texts are fixed when the sheet is constructed.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    auto v = view(report);
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QCOMPARE(labelText(v.get(), "title"), QStringLiteral("Check Duplicates"));
    // The same UTC creation time in the English 12-hour form, still in Berlin time.
    QCOMPARE(labelText(v.get(), "createdAt"), QStringLiteral("Mar 14, 2024, 9:05 AM"));
    QTEST(labelText(v.get(), "summary"), "english");
    QCOMPARE(textsOf(*v, Kind::Section), (QStringList{"Identical Title", "Similar Titles"}));
    QCOMPARE(textsOf(*v, Kind::Pair), similarities);
    QCOMPARE(v->closeButton()->text(), QStringLiteral("Close"));

    // Built after German was restored, this second sheet of the same report must give the German
    // summary.
    auto german = view(report);
    QTEST(labelText(german.get(), "summary"), "german");
}

QTEST_MAIN(DuplicateCheckViewTest)
#include "tst_DuplicateCheckView.moc"
