#include "app/AppPreferences.h"
#include "reports/DuplicateCheckView.h"
#include "reports/ReportTestArchive.h"
#include "reports/ReportWindowTesting.h"
#include "support/ReadAloud.h"

#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace {

DuplicatePoemSnapshot poem(const QString& title, const QString& date = QStringLiteral("01.02.2020"),
                           const QString& category = QString(), bool hasText = true)
{
    return {QStringLiteral("x-coredata://S/Poem/p") + title, title, date, category, hasText};
}

DuplicateCheckReport reportWith(int groups, int pairs)
{
    DuplicateCheckReport r{QUuid::createUuid(), utc("2024-03-14T08:05:00"), 40, {}, {}};
    for (int g = 0; g < groups; ++g)
        r.exactGroups.append({QUuid::createUuid(), QStringLiteral("herbst %1").arg(g),
                              {poem(QStringLiteral("Herbst %1").arg(g)), poem(QStringLiteral("Herbst %1!").arg(g)),
                               poem(QStringLiteral("herbst %1").arg(g))}});
    for (int p = 0; p < pairs; ++p)
        r.similarPairs.append({QUuid::createUuid(), poem(QStringLiteral("Abendlied %1").arg(p)),
                               poem(QStringLiteral("Abendlied %1 (Kopie)").arg(p)), p == 0 ? 1.0 : 0.88});
    return r;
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
    void closing();
    void speaksEnglish();

private:
    int m_dismissed = 0;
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
    qputenv("TZ", "Europe/Berlin");
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void DuplicateCheckViewTest::emptyReport()
{
    DuplicateCheckReport r = reportWith(0, 0);
    r.poemCount = 0;
    auto v = view(r);
    QCOMPARE(labelText(v.get(), "title"), QStringLiteral("Duplikate prüfen"));
    QCOMPARE(labelText(v.get(), "createdAt"), QStringLiteral("14.03.2024, 09:05"));
    QCOMPARE(labelText(v.get(), "summary"),
             QStringLiteral("0 Gedichte geprüft. 0 gleiche Titel, 0 ähnliche Titel gefunden. Es wurde nichts verändert."));
    QVERIFY(v->findChild<QLabel*>("summary")->textInteractionFlags() & Qt::TextSelectableByMouse);
    const QWidget* notice = v->findChild<QWidget*>("emptyNotice");
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(v->findChild<QLabel*>("emptySymbol")->property("symbolName").toString(), QStringLiteral("checkmark.seal"));
    QCOMPARE(labelText(v.get(), "emptyTitle"), QStringLiteral("Keine Auffälligkeiten gefunden"));
    QCOMPARE(labelText(v.get(), "emptyDescription"), QStringLiteral("Die Prüfung hat keine gleichen oder sehr ähnlichen Titel gefunden."));
    // The notice fills the rest of the window.
    QVERIFY(notice->height() > 350);
    QVERIFY(!v->findChild<QScrollArea*>("findings"));
}

void DuplicateCheckViewTest::sections_data()
{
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
    QVERIFY(!v->findChild<QWidget*>("emptyNotice"));
    QCOMPARE(labelTexts(v.get(), "sectionHeader"), headers);
    // A group of three counts once.
    QCOMPARE(labelText(v.get(), "summary"), summary);
    const QList<QWidget*> groupRows = v->findChildren<QWidget*>("groupRow");
    QCOMPARE(groupRows.size(), groups);
    if (groups > 0) {
        QCOMPARE(labelText(groupRows[0], "groupTitle"), QStringLiteral("Herbst 0"));
        QCOMPARE(labelTexts(groupRows[0], "poemTitle"), (QStringList{"Herbst 0", "Herbst 0!", "herbst 0"}));
    }
    const QList<QWidget*> pairRows = v->findChildren<QWidget*>("pairRow");
    QCOMPARE(pairRows.size(), pairs);
    if (pairs > 0) {
        QCOMPARE(labelText(pairRows[0], "similarity"), QStringLiteral("100% ähnlich"));
        QCOMPARE(labelTexts(pairRows[0], "poemTitle"), (QStringList{"Abendlied 0", "Abendlied 0 (Kopie)"}));
    }
    if (pairs > 1)
        QCOMPARE(labelText(pairRows[1], "similarity"), QStringLiteral("88% ähnlich"));
}

void DuplicateCheckViewTest::poemLines()
{
    DuplicateCheckReport r = reportWith(0, 0);
    r.similarPairs.append({QUuid::createUuid(), poem("Mondlied", "unbekannt", QString(), false),
                           poem("<b>Mondlied</b> (Kopie)", "03.04.2021", "<i>Natur</i>", true), 0.9});
    auto v = view(r);
    const QList<QWidget*> lines = v->findChildren<QWidget*>("poemLine");
    QCOMPARE(lines.size(), 2);
    const auto shown = [](const QWidget* line) {
        QStringList texts;
        for (QLabel* l : line->findChildren<QLabel*>())
            texts << shownText(l);
        return texts;
    };
    // No category: no second bullet; no text: "• kein Text" at the end.
    QCOMPARE(shown(lines[0]), (QStringList{"Mondlied", "•", "unbekannt", "• kein Text"}));
    // Titles and categories are shown as typed, markup-like text included.
    QCOMPARE(shown(lines[1]), (QStringList{"<b>Mondlied</b> (Kopie)", "•", "03.04.2021", "•", "<i>Natur</i>"}));
}

void DuplicateCheckViewTest::closing()
{
    m_dismissed = 0;
    auto v = view(reportWith(1, 1));
    QCOMPARE(v->closeButton()->text(), QStringLiteral("Schließen"));
    QTest::keyClick(v.get(), Qt::Key_Escape);
    QCOMPARE(m_dismissed, 1);
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    QCOMPARE(m_dismissed, 2);
}

void DuplicateCheckViewTest::speaksEnglish()
{
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    auto v = view(reportWith(1, 1));
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QCOMPARE(labelText(v.get(), "title"), QStringLiteral("Check Duplicates"));
    QCOMPARE(labelText(v.get(), "createdAt"), QStringLiteral("Mar 14, 2024, 9:05 AM"));
    QCOMPARE(labelTexts(v.get(), "sectionHeader"), (QStringList{"Identical Title", "Similar Titles"}));
    QCOMPARE(labelText(v.get(), "similarity"), QStringLiteral("100% similar"));
    QCOMPARE(v->closeButton()->text(), QStringLiteral("Close"));
}

QTEST_MAIN(DuplicateCheckViewTest)
#include "tst_DuplicateCheckView.moc"
