/*
 * Tests StatisticsView, the window around a StatisticsReport. Coverage includes proposed file
 * names, JSON and PDF export through scripted save panels, failed saves that must leave old files
 * intact, card and label texts, the category list model and its row geometry, width-dependent
 * overview columns, closing, and English texts. The helper view() builds the window with two
 * callbacks: status messages collect in m_statuses and dismissals count in m_dismissed. init()
 * installs fresh ScriptedPanels, clears both, restores German and forgets the export folder before
 * each test. sampleReport and emptyReport fix the clock only around make(), so every report shares
 * the creation time that the file names and createdAt label rely on.
 */
#include "app/AppPreferences.h"
#include "platform/Clock.h"
#include "reports/CategoryListModel.h"
#include "reports/CategoryRowDelegate.h"
#include "reports/ReportTestArchive.h"
#include "reports/ReportWindowTesting.h"
#include "reports/StatisticsView.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 08:05 UTC, which is 09:05 in Berlin in March; file names and the createdAt label show that local
// time.
const QDateTime created = utc("2024-03-14T08:05:00");

// Four poems: one with text, two in "Märchen"; the latest change on 17 May 2024.
StatisticsReport sampleReport()
{
    // Static, so the four poems are added only on the first call and later calls reuse the filled
    // archive. C's slash and D's literal backslash sequence exercise JSON escaping.
    static ReportTestArchive archive;
    if (archive.poems().isEmpty()) {
        archive.add({"A", "Text", "Märchen", utc("2020-01-01T00:00:00"), true, false, utc("2024-05-17T14:03:22")});
        archive.add({"B", std::nullopt, "Märchen", std::nullopt, false, true});
        archive.add({"C", std::nullopt, "A/B", utc("2020-01-01T00:00:00")});
        archive.add({"D", std::nullopt, "\\u00e4", std::nullopt});
    }
    // Fixing the clock only around make() gives every sample report the same createdAt but a new
    // id. The reset leaves later code on real time.
    quill::Clock::setFixed(created);
    StatisticsReport r = StatisticsReport::make(archive.poems());
    quill::Clock::reset();
    return r;
}

StatisticsReport emptyReport()
{
    quill::Clock::setFixed(created);
    StatisticsReport r = StatisticsReport::make({});
    quill::Clock::reset();
    return r;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file yields empty bytes, which the caller's parse-error check then reports.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pdfText(const QString& path)
{
    QProcess process;
    // -layout keeps each printed line together, and "-" sends the text to standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // If the tool hangs, this gives up after 30 seconds and returns empty text, so every contains
    // check fails.
    if (!process.waitForFinished(30000))
        return {};
    // Non-breaking spaces become plain ones, so expectations such as "25 %" can use a normal
    // space.
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0x00A0), u' ');
}

} // namespace

class StatisticsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void proposedFileName();
    void jsonFileReadBack_data();
    void jsonFileReadBack();
    void jsonKeysSortedAndUnescaped();
    void failedSavesReportAndKeepTheOldFile();
    void cancelledPanelDoesNothing();
    void pdfThroughPdftotext();
    void windowShowsTheReport();
    void emptyReportWindow();
    void categoryRows();
    void overviewColumnsFollowTheWidth();
    void closing();
    void speaksEnglish();

private:
    // Points to the ScriptedPanels installed in init(). Tests queue chosen paths in answers and
    // read each shown panel's title and proposed name from savePanels. With nothing queued, the
    // panel acts as cancelled.
    ScriptedPanels* m_panels = nullptr;
    // Every status message the view reports, in order; the failure test indexes into it save by
    // save.
    QStringList m_statuses;
    // Counts calls of the view's dismiss callback.
    int m_dismissed = 0;
    // Holds every exported file for the life of the test object; initTestCase checks that it was
    // created.
    QTemporaryDir m_dir;
    // At 760×560, overviewColumnsFollowTheWidth expects four overview columns. Showing the window
    // lets layout, mouse clicks and key events reach it.
    std::unique_ptr<StatisticsView> view(const StatisticsReport& report)
    {
        auto v = std::make_unique<StatisticsView>(
            report, [this](const QString& s) { m_statuses << s; }, [this] { ++m_dismissed; });
        v->resize(760, 560);
        v->show();
        return v;
    }
};

void StatisticsViewTest::initTestCase()
{
    // Berlin time is needed for the 09:05 and 16:03 local renderings of UTC times.
    qputenv("TZ", "Europe/Berlin");
    QVERIFY(m_dir.isValid());
}

void StatisticsViewTest::init()
{
    m_panels = &ScriptedPanels::install();
    m_statuses.clear();
    m_dismissed = 0;
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    // Without this reset, a folder remembered by an earlier save would make the resolvedFolder
    // checks depend on test order.
    AppPreferences::resetFolder(AppPreferences::FolderKind::exportFolder);
}

void StatisticsViewTest::cleanup()
{
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void StatisticsViewTest::proposedFileName()
{
    auto v = view(sampleReport());
    // Built from createdAt in local time: the date, then hours and minutes as 0905, then the
    // requested extension.
    QCOMPARE(v->defaultFileName("json"), QStringLiteral("quillStead-Statistik-2024-03-14-0905.json"));
    QCOMPARE(v->defaultFileName("pdf"), QStringLiteral("quillStead-Statistik-2024-03-14-0905.pdf"));
}

void StatisticsViewTest::jsonFileReadBack_data()
{
    QTest::addColumn<bool>("empty");
    QTest::newRow("four poems") << false;
    QTest::newRow("empty archive") << true;
}

void StatisticsViewTest::jsonFileReadBack()
{
    QFETCH(bool, empty);
    // Both rows use the same fixed creation time, so the proposed name and erstelltAm are the same
    // either way.
    const StatisticsReport report = empty ? emptyReport() : sampleReport();
    auto v = view(report);
    // A separate folder per row, so the remembered export folder can be compared with this save's
    // exact folder.
    const QString folder = m_dir.filePath(QStringLiteral("json-%1").arg(empty));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/stats.json");
    // The queued path answers the save panel that the click opens.
    m_panels->answers = {path};
    QTest::mouseClick(v->jsonButton(), Qt::LeftButton);

    QCOMPARE(m_panels->savePanels.size(), 1);
    QCOMPARE(m_panels->savePanels[0].title, QStringLiteral("Statistik als JSON speichern"));
    QCOMPARE(m_panels->savePanels[0].fileName, QStringLiteral("quillStead-Statistik-2024-03-14-0905.json"));
    // The status names only the file, not its folder.
    QCOMPARE(m_statuses, QStringList{"Statistik gespeichert: stats.json"});
    // A successful save remembers the file's folder as the export folder.
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::exportFolder), std::optional<QString>(folder));

    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(readAll(path), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // There are 21 root keys, of which zuletztGeändert is present only when some poem has a last
    // change.
    QCOMPARE(root.size(), empty ? 20 : 21);
    // The id is written in uppercase without braces.
    QCOMPARE(root["id"].toString(), report.id.toString(QUuid::WithoutBraces).toUpper());
    // Timestamps are ISO 8601 in UTC with a trailing Z, not the local 09:05.
    QCOMPARE(root["erstelltAm"].toString(), QStringLiteral("2024-03-14T08:05:00Z"));
    QCOMPARE(root.contains("zuletztGeändert"), !empty);
    if (empty) {
        for (const char* key : {"gedichteGesamt", "mitText", "ohneText", "mitDatum", "ohneDatum", "veröffentlicht", "podcast",
                                "nichtVeröffentlicht", "nichtPodcast", "offeneAufgaben", "mitTextProzent", "ohneTextProzent",
                                "mitDatumProzent", "ohneDatumProzent", "veröffentlichtProzent", "podcastProzent"})
            QCOMPARE(root[QString::fromUtf8(key)].toDouble(-1), 0.0);
        QCOMPARE(root["kategorien"].toArray().size(), 0);
        QCOMPARE(root["zusammenfassung"].toString(), QStringLiteral("Alle Gedichte haben Text und Datum."));
        return;
    }
    QCOMPARE(root["zuletztGeändert"].toString(), QStringLiteral("2024-05-17T14:03:22Z"));
    QCOMPARE(root["gedichteGesamt"].toInt(), 4);
    QCOMPARE(root["mitText"].toInt(), 1);
    QCOMPARE(root["mitTextProzent"].toDouble(), 0.25); // a fraction, not 25
    QCOMPARE(root["ohneTextProzent"].toDouble(), 0.75);
    QCOMPARE(root["nichtVeröffentlicht"].toInt(), 3);
    QCOMPARE(root["nichtPodcast"].toInt(), 3);
    QCOMPARE(root["offeneAufgaben"].toInt(), 5); // 3 without text + 2 without date
    QCOMPARE(root["zusammenfassung"].toString(), QStringLiteral("3 ohne Text, 2 ohne Datum"));
    const QJsonArray categories = root["kategorien"].toArray();
    // The three categories are Märchen, A/B and the backslash name; none of the four poems is
    // uncategorised.
    QCOMPARE(categories.size(), 3);
    const QJsonObject first = categories[0].toObject();
    // Each category row has 14 keys. Märchen holds A (with text) and B (podcast), so its text and
    // podcast shares are both 0.5, and B alone lacks a date.
    QCOMPARE(first.size(), 14);
    QCOMPARE(first["name"].toString(), QStringLiteral("Märchen"));
    QCOMPARE(first["gesamt"].toInt(), 2);
    QCOMPARE(first["mitTextProzent"].toDouble(), 0.5);
    QCOMPARE(first["podcastProzent"].toDouble(), 0.5);
    QCOMPARE(first["ohneDatum"].toInt(), 1);
    // A name that looks like an escape comes back exactly as it was.
    QStringList names;
    for (const QJsonValue& c : categories)
        names << c.toObject()["name"].toString();
    QVERIFY(names.contains(QStringLiteral("\\u00e4")));
}

void StatisticsViewTest::jsonKeysSortedAndUnescaped()
{
    // jsonBytes is static, so the serialisation is checked without a window or panel.
    const QByteArray bytes = StatisticsView::jsonBytes(sampleReport());
    const QString text = QString::fromUtf8(bytes);
    QVERIFY(bytes.contains("\"M\xc3\xa4rchen\"")); // the letters themselves, UTF-8
    QVERIFY(bytes.contains("\"nichtVer\xc3\xb6"
                           "ffentlicht\""));
    QVERIFY(bytes.contains("\"\\\\u00e4\""));            // a backslash in a name stays escaped
    QVERIFY(text.contains(QStringLiteral("\"A\\/B\""))); // the slash escaped
    // No UTF-8 byte order mark precedes the opening brace.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // The root's keys in sorted order, one per line.
    static const QRegularExpression rootKey(QStringLiteral("^  \"([^\"]+)\""), QRegularExpression::MultilineOption);
    QStringList keys;
    for (auto it = rootKey.globalMatch(text); it.hasNext();)
        keys << it.next().captured(1);
    QCOMPARE(keys,
             (QStringList{"erstelltAm",
                          "gedichteGesamt",
                          "id",
                          "kategorien",
                          "mitDatum",
                          "mitDatumProzent",
                          "mitText",
                          "mitTextProzent",
                          "nichtPodcast",
                          "nichtVeröffentlicht",
                          "offeneAufgaben",
                          "ohneDatum",
                          "ohneDatumProzent",
                          "ohneText",
                          "ohneTextProzent",
                          "podcast",
                          "podcastProzent",
                          "veröffentlicht",
                          "veröffentlichtProzent",
                          "zuletztGeändert",
                          "zusammenfassung"}));
}

void StatisticsViewTest::failedSavesReportAndKeepTheOldFile()
{
    auto v = view(sampleReport());
    const QString missingFolder = m_dir.filePath(QStringLiteral("missing/sub"));
    // Called directly, bypassing the panel; the parent folders do not exist, so the write fails.
    v->saveJSON(missingFolder + QStringLiteral("/stats.json"));
    QVERIFY(m_statuses.value(0).startsWith(QStringLiteral("Statistik konnte nicht gespeichert werden: ")));
    // The prefix must be followed by a non-empty reason.
    QVERIFY(m_statuses.value(0).size() > QStringLiteral("Statistik konnte nicht gespeichert werden: ").size());
    v->savePDF(missingFolder + QStringLiteral("/stats.pdf"));
    // The PDF failure reports a fixed reason, here and again under the size limit below.
    QCOMPARE(m_statuses.value(1),
             QStringLiteral("Statistik-PDF konnte nicht gespeichert werden: PDF konnte nicht erstellt werden."));

    // A folder in place of the file: the write fails and the folder stays.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked.json"));
    QDir().mkpath(blocked);
    v->saveJSON(blocked);
    QVERIFY(m_statuses.value(2).startsWith(QStringLiteral("Statistik konnte nicht gespeichert werden: ")));
    QVERIFY(QFileInfo(blocked).isDir());

    // A full disk: neither save reports success, and the files they were to replace stay.
    const QString json = m_dir.filePath(QStringLiteral("voll.json"));
    const QString pdf = m_dir.filePath(QStringLiteral("voll.pdf"));
    // 3000 bytes of old content go into each target. The final checks require it back byte for
    // byte, so a failed save must not have truncated the file.
    const QByteArray old(3000, 'o');
    QVERIFY(TestFiles::write(json, old));
    QVERIFY(TestFiles::write(pdf, old));
    {
        // The limit lives only for this block, so both saves run under it and the reads below run
        // without it.
        const FileSizeLimit full(64);
        v->saveJSON(json);
        v->savePDF(pdf);
    }
    // QVERIFY2 prints the actual status when the prefix is missing.
    QVERIFY2(m_statuses.value(3).startsWith(QStringLiteral("Statistik konnte nicht gespeichert werden: ")),
             qPrintable(m_statuses.value(3)));
    QCOMPARE(m_statuses.value(4),
             QStringLiteral("Statistik-PDF konnte nicht gespeichert werden: PDF konnte nicht erstellt werden."));
    QCOMPARE(TestFiles::read(json), old);
    QCOMPARE(TestFiles::read(pdf), old);
}

void StatisticsViewTest::cancelledPanelDoesNothing()
{
    auto v = view(sampleReport());
    // No answers are queued, so both panels end as cancelled.
    QTest::mouseClick(v->jsonButton(), Qt::LeftButton);
    QTest::mouseClick(v->pdfButton(), Qt::LeftButton);
    // Both panels were still shown and recorded; the second one is the PDF panel.
    QCOMPARE(m_panels->savePanels.size(), 2);
    QCOMPARE(m_panels->savePanels[1].title, QStringLiteral("Statistik als PDF speichern"));
    QVERIFY(m_statuses.isEmpty());
    // A cancelled save remembers no folder.
    QVERIFY(!AppPreferences::resolvedFolder(AppPreferences::FolderKind::exportFolder));
    QVERIFY(v->isVisible());
}

void StatisticsViewTest::pdfThroughPdftotext()
{
    // The test is skipped rather than failed where pdftotext is absent, since the PDF's text is
    // read only through it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    auto v = view(sampleReport());
    const QString path = m_dir.filePath(QStringLiteral("stats.pdf"));
    m_panels->answers = {path};
    QTest::mouseClick(v->pdfButton(), Qt::LeftButton);
    QCOMPARE(m_statuses, QStringList{"Statistik-PDF gespeichert: stats.pdf"});
    // The remembered folder is the temporary directory itself.
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::exportFolder), std::optional<QString>(m_dir.path()));
    const QString text = pdfText(path);
    for (const char* line :
         {"quillStead Statistik", "Erstellt: 14.03.2024, 09:05", "Gesamt: 4", "Mit Text: 1 (25 %)", "Ohne Text: 3 (75 %)",
          "Nicht veröffentlicht: 3", "Kategorien: 3", "Aufgaben: 3 ohne Text, 2 ohne Datum",
          "Zuletzt geändert: 17.05.2024, 16:03", "Märchen: 2 gesamt, 1 mit Text, 1 ohne Text, 1 ohne Datum"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), line);
    // In the PDF, the summary comes before the category rows.
    QVERIFY(text.indexOf(QStringLiteral("Gesamt: 4")) < text.indexOf(QStringLiteral("Märchen: 2 gesamt")));
}

void StatisticsViewTest::windowShowsTheReport()
{
    auto v = view(sampleReport());
    // labelText finds labels by object name, so these names are part of what the view must keep.
    QCOMPARE(labelText(v.get(), "title"), QStringLiteral("Statistik"));
    QCOMPARE(labelText(v.get(), "createdAt"), QStringLiteral("14.03.2024, 09:05"));
    QCOMPARE(v->jsonButton()->text(), QStringLiteral("JSON"));
    QCOMPARE(v->pdfButton()->text(), QStringLiteral("PDF"));
    QCOMPARE(v->closeButton()->text(), QStringLiteral("Schließen"));
    QCOMPARE(labelText(v.get(), "attentionTitle"), QStringLiteral("Noch zu erledigen"));
    QCOMPARE(labelText(v.get(), "attentionSummary"), QStringLiteral("3 ohne Text, 2 ohne Datum"));
    // The symbol is read from a dynamic property, not from rendered pixels.
    QCOMPARE(v->findChild<QLabel*>("attentionSymbol")->property("symbolName").toString(),
             QStringLiteral("exclamationmark.circle"));

    QStringList cards;
    // Cards are read in child order. Each has a title and a value, and each of the six share cards
    // also has one cardShare label.
    for (const QWidget* card : v->findChildren<QWidget*>("statCard")) {
        const QStringList share = labelTexts(card, "cardShare");
        cards << labelText(card, "cardTitle") + u'=' + labelText(card, "cardValue")
                + (share.isEmpty() ? QString() : u' ' + share[0]);
    }
    // Shares over 4 poems: 1 is 25 %, 2 is 50 % and 3 is 75 %. Gesamt and Kategorien carry no
    // share.
    QCOMPARE(cards,
             (QStringList{"Gesamt=4", "Mit Text=1 25\u00A0%", "Ohne Text=3 75\u00A0%", "Mit Datum=2 50\u00A0%",
                          "Ohne Datum=2 50\u00A0%", "Veröffentlicht=1 25\u00A0%", "Podcast=1 25\u00A0%", "Kategorien=3"}));
    QCOMPARE(labelText(v.get(), "categoryCount"), QStringLiteral("3 Bereiche"));
}

void StatisticsViewTest::emptyReportWindow()
{
    auto v = view(emptyReport());
    // With nothing open, the title and symbol switch to the complete state.
    QCOMPARE(labelText(v.get(), "attentionTitle"), QStringLiteral("Alles vollständig"));
    QCOMPARE(labelText(v.get(), "attentionSummary"), QStringLiteral("Alle Gedichte haben Text und Datum."));
    QCOMPARE(v->findChild<QLabel*>("attentionSymbol")->property("symbolName").toString(), QStringLiteral("checkmark.seal"));
    // Eight cards all show 0, and six of them show a share of 0 %.
    QCOMPARE(labelTexts(v.get(), "cardValue"), QStringList(8, QStringLiteral("0")));
    QCOMPARE(labelTexts(v.get(), "cardShare"), QStringList(6, QStringLiteral("0\u00A0%")));
    QCOMPARE(labelText(v.get(), "categoryCount"), QStringLiteral("0 Bereiche"));
    QCOMPARE(v->categoryList()->model()->rowCount(), 0);
}

void StatisticsViewTest::categoryRows()
{
    auto v = view(sampleReport());
    const QListView* list = v->categoryList();
    const QAbstractItemModel* model = list->model();
    // The tester checks the model's consistency for as long as it lives, which is the rest of this
    // test.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 3);
    const auto at = [&](int row, int role) { return model->index(row, 0).data(role); };
    QCOMPARE(at(0, CategoryListModel::NameRole).toString(), QStringLiteral("Märchen"));
    // Roles return display strings, so the count is compared as text.
    QCOMPARE(at(0, CategoryListModel::CountRole).toString(), QStringLiteral("2"));
    QCOMPARE(at(0, CategoryListModel::ProgressTextRole).toString(), QStringLiteral("Text: 1 von 2"));
    QCOMPARE(at(0, CategoryListModel::ShareTextRole).toString(), QStringLiteral("50\u00A0%"));
    // Märchen is A and B: one without text, one without date, A published and B a podcast, each
    // being half of 2.
    QCOMPARE(at(0, CategoryListModel::MetricTextsRole).toStringList(),
             (QStringList{"Ohne Text: 1 (50\u00A0%)", "Ohne Datum: 1 (50\u00A0%)", "Veröffentlicht: 1 (50\u00A0%)",
                          "Podcast: 1 (50\u00A0%)"}));

    // Rows take the list's width. The share cells lie two by two: "Ohne Text" and "Ohne Datum"
    // side by side, the other two below them.
    const QRect first = list->visualRect(model->index(0, 0));
    // The first row's visualRect spans the whole viewport width.
    QCOMPARE(first.width(), list->viewport()->width());
    const CategoryRowDelegate::Geometry half =
        CategoryRowDelegate::geometry(first, at(0, CategoryListModel::PercentRole).toDouble());
    QCOMPARE(half.metrics[0].y(), half.metrics[1].y());
    QVERIFY(half.metrics[1].x() > half.metrics[0].right());
    QCOMPARE(half.metrics[2].x(), half.metrics[0].x());
    QVERIFY(half.metrics[2].y() > half.metrics[0].bottom());
    QVERIFY(half.metrics[3].bottom() < first.bottom());
    // PercentRole is 0.5 for Märchen, so the fill is exactly half the track.
    QCOMPARE(half.fill.width(), half.track.width() * 0.5);

    // No text at all: the share of 0 and a fill of 4 points.
    QCOMPARE(at(1, CategoryListModel::ProgressTextRole).toString(), QStringLiteral("Text: 0 von 1"));
    QCOMPARE(at(1, CategoryListModel::ShareTextRole).toString(), QStringLiteral("0\u00A0%"));
    const CategoryRowDelegate::Geometry empty =
        CategoryRowDelegate::geometry(list->visualRect(model->index(1, 0)), at(1, CategoryListModel::PercentRole).toDouble());
    // A track wider than 100 shows that the fill of 4 is not taken as a share of the track.
    QVERIFY(empty.track.width() > 100);
    QCOMPARE(empty.fill.width(), 4.0);
}

void StatisticsViewTest::overviewColumnsFollowTheWidth()
{
    auto v = view(sampleReport());
    // Resizing and processing events lets the layout settle before the columns are read.
    v->resize(760, 560);
    QCoreApplication::processEvents();
    QCOMPARE(v->overviewColumns(), 4);
    const QList<QWidget*> cards = v->findChildren<QWidget*>("statCard");
    // At four columns, the fourth card shares the first row and the fifth wraps below it.
    QCOMPARE(cards[3]->y(), cards[0]->y());
    QVERIFY(cards[4]->y() > cards[0]->y());
    v->resize(1100, 600);
    QCoreApplication::processEvents();
    // A wider window gives more than four columns; the exact count is left open.
    QVERIFY(v->overviewColumns() > 4);
}

void StatisticsViewTest::closing()
{
    auto v = view(sampleReport());
    // Escape dismisses the window through the callback once.
    QTest::keyClick(v.get(), Qt::Key_Escape);
    QCOMPARE(m_dismissed, 1);
    // The close button calls the same callback, and neither path reports a status.
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    QCOMPARE(m_dismissed, 2);
    QVERIFY(m_statuses.isEmpty());
}

void StatisticsViewTest::speaksEnglish()
{
    // The report is made while German is active; only the view is created after the switch.
    const StatisticsReport report = sampleReport();
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    auto v = view(report);
    QCOMPARE(labelText(v.get(), "title"), QStringLiteral("Statistics"));
    QCOMPARE(v->closeButton()->text(), QStringLiteral("Close"));
    QCOMPARE(labelText(v.get(), "attentionTitle"), QStringLiteral("Still to Do"));
    QCOMPARE(labelText(v.get(), "categoryCount"), QStringLiteral("3 sections"));
    // Times and shares keep their German form; category names stay as made.
    QCOMPARE(labelText(v.get(), "createdAt"), QStringLiteral("14.03.2024, 09:05"));
    const QModelIndex first = v->categoryList()->model()->index(0, 0);
    // The progress text follows the language, while its numbers stay the same.
    QCOMPARE(first.data(CategoryListModel::ProgressTextRole).toString(), QStringLiteral("Text: 1 of 2"));
    QCOMPARE(first.data(CategoryListModel::NameRole).toString(), QStringLiteral("Märchen"));
    QCOMPARE(first.data(CategoryListModel::MetricTextsRole).toStringList().value(0),
             QStringLiteral("Without text: 1 (50\u00A0%)"));
    // pdfDocument is static, and its metadata labels also follow the language.
    QCOMPARE(StatisticsView::pdfDocument(report).metadata.value(0).first, QStringLiteral("Created"));
}

QTEST_MAIN(StatisticsViewTest)
#include "tst_StatisticsView.moc"
