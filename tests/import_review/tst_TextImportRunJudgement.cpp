// How the batch text import judges each extracted file: the PDF thresholds, failures and empty
// texts, the two passes, files outside the folder, the failure log and the status line.

#include "app/AppPreferences.h"
#include "import_review/TextImportRunFixture.h"

// Each slot runs the batch text import through the shared fixture; init resets that state first,
// so no report, failure log or undo record from one slot reaches the next.
class TextImportRunJudgementTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resetTextImportTest(); }
    void judgement_data();
    void judgement();
    void pdfSplit_data();
    void pdfSplit();
    void pathsOutsideTheFolderAndOddFileNamesFail();
    void logHoldsAtMost8000Lines();
    void englishInterface();
    void thresholdsShowTheNearestWholePercent_data();
    void thresholdsShowTheNearestWholePercent();
    void goneFileInAFolderReachedThroughALinkIsAReadError();
    void failureLogThatCannotBeWrittenIsNotNamed();
};

// Each row gives one file, the best and second-best match scores of its proposal, how the fake
// extractor behaves, the bytes on disk and whether the poem already has text. It then gives the
// expected item status and reason, the failure-log lines and the counter part of the status text.
void TextImportRunJudgementTest::judgement_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("best");
    QTest::addColumn<double>("second");
    QTest::addColumn<FakeFile>("behaviour");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("poemHasText");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("log");  // the lines, "<file>" for the test folder
    QTest::addColumn<QString>("counters"); // the run's status text from "gesetzt" to the PDF skips

    const FakeFile ok;
    const QByteArray x("x");
    QTest::newRow("docx written")
        << "a.docx" << 0.5 << 0.49 << ok << x << false << int(Status::Imported) << "DOCX importiert" << QStringList()
        << "1 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    // A score of exactly 0.85 meets the 85% minimum, so the threshold is inclusive; the margin
    // 0.85 − 0.7 = 0.15 is well above 8%.
    QTest::newRow("pdf at the minimum passes")
        << "a.pdf" << 0.85 << 0.7 << ok << x << false << int(Status::Imported) << "PDF importiert" << QStringList()
        << "1 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    // 0.84 lies under 85%, so the file is counted as a score skip and not as failed, although its
    // failing extraction still leaves an OPEN_FAIL line carrying the URL, size and error.
    QTest::newRow("pdf score too low, even when failing")
        << "a.pdf" << 0.84 << 0.0 << failing("Extraktion fehlgeschlagen: kaputt") << x << false << int(Status::Skipped)
        << "PDF Score unter Mindestwert"
        << QStringList{"OPEN_FAIL\tPDF\ta.pdf\turl=<file> size=1 err=Extraktion fehlgeschlagen: kaputt"}
        << "0 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 1. Übersprungen (PDF Margin<8%): 0";
    // 0.9 passes the score, but 0.9 − 0.83 = 0.07 lies under the 8% margin, so only the margin
    // counter rises.
    QTest::newRow("pdf margin too small")
        << "a.pdf" << 0.9 << 0.83 << ok << x << false << int(Status::Skipped) << "PDF Abstand zum zweitbesten Treffer zu klein"
        << QStringList()
        << "0 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 1";
    // Scores of 0.1 would fail both PDF checks; a DOCX is imported anyway.
    QTest::newRow("docx ignores the pdf rules")
        << "a.docx" << 0.1 << 0.1 << ok << x << false << int(Status::Imported) << "DOCX importiert" << QStringList()
        << "1 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    // The reason and log say 2s because judgement sets timeoutDOCX to 2; a time-out counts both as
    // failed and under Timeouts.
    QTest::newRow("time-out")
        << "a.docx" << 0.9 << 0.0 << FakeFile{0, std::nullopt, QString(), true, std::nullopt} << x << false << int(Status::Failed)
        << "Timeout nach 2s" << QStringList{"TIMEOUT\tDOCX\ta.docx\ttimeout 2s"}
        << "0 gesetzt, 1 fehlgeschlagen. Leer: 0. Timeouts: 1. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    // A zero-byte file fails with a single EXTRACT_FAIL line and no OPEN_FAIL line, and it is not
    // counted under Leer.
    QTest::newRow("empty file")
        << "a.docx" << 0.9 << 0.0 << ok << QByteArray() << false << int(Status::Failed) << "Datei ist leer (0 Byte)."
        << QStringList{"EXTRACT_FAIL\tDOCX\ta.docx\tDatei ist leer (0 Byte)."}
        << "0 gesetzt, 1 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    // A thrown extractor error is logged twice, first as OPEN_FAIL with URL, size and message,
    // then as EXTRACT_FAIL; the counters show only one failure.
    QTest::newRow("extractor threw")
        << "a.docx" << 0.9 << 0.0 << failing("Kein Text extrahiert (leer).") << x << false << int(Status::Failed)
        << "Kein Text extrahiert (leer)."
        << QStringList{"OPEN_FAIL\tDOCX\ta.docx\turl=<file> size=1 err=Kein Text extrahiert (leer).",
                       "EXTRACT_FAIL\tDOCX\ta.docx\tKein Text extrahiert (leer)."}
        << "0 gesetzt, 1 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    // Text made only of spaces, tabs and newlines counts as empty: it is failed, raises Leer and
    // is logged as EMPTY_TEXT.
    QTest::newRow("blank text")
        << "a.docx" << 0.9 << 0.0 << FakeFile{5, QStringLiteral(" \n\t\n"), QString(), false, std::nullopt} << x << false
        << int(Status::Failed) << "Kein Text extrahiert" << QStringList{"EMPTY_TEXT\tDOCX\ta.docx\tKein Text extrahiert (leer)."}
        << "0 gesetzt, 1 fehlgeschlagen. Leer: 1. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    // With onlyIfPoemTextEmpty on, a poem already holding "alt" is skipped, keeps its text and
    // writes no log.
    QTest::newRow("poem has text")
        << "a.docx" << 0.9 << 0.0 << ok << x << true << int(Status::Skipped) << "Gedicht hatte bereits Text" << QStringList()
        << "0 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 1. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
}

void TextImportRunJudgementTest::judgement()
{
    QFETCH(QString, fileName);
    QFETCH(double, best);
    QFETCH(double, second);
    QFETCH(FakeFile, behaviour);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, poemHasText);
    QFETCH(QStringList, log);
    QFETCH(QString, counters);
    QFETCH(int, status);

    TextRun run;
    // The poem gets the text "alt" only when the row says it already has text; otherwise its text
    // stays unset.
    Poem* poem =
        run.archive.add(QStringLiteral("Abend"), poemHasText ? std::optional<QString>(QStringLiteral("alt")) : std::nullopt);
    // The poem is saved before the run, so the run starts from stored state and not from unsaved
    // changes.
    run.archive.context.save();
    run.addFile(fileName, poem, behaviour, best, second, bytes);
    Options options;
    options.timeoutDOCX = 2;
    options.onlyIfPoemTextEmpty = true;
    // With the two-pass split off, the PDF rows are judged by their scores without a PDF pass
    // limited to still-empty poems.
    options.docxThenPdfOnlyForStillEmpty = false;
    const QString statusText = run.run(options);

    // Only a containment check: the full status also carries the run mode, the log path and the
    // undo hint.
    QVERIFY2(statusText.contains(counters), qPrintable(statusText));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->title, QStringLiteral("Letzter Textimport"));
    QCOMPARE(report->items.size(), 1);
    QCOMPARE(int(report->items[0].status), status);
    QTEST(report->items[0].reason, "reason");
    QCOMPARE(report->items[0].fileName, fileName);
    QCOMPARE(report->items[0].poemTitle, QStringLiteral("Abend"));
    QStringList expectedLog;
    for (const QString& line : std::as_const(log))
        expectedLog << QString(line).replace(QStringLiteral("<file>"), run.folder.filePath(fileName));
    // The log is read only when lines are expected; otherwise the next check demands that no
    // failure log exists at all.
    QCOMPARE(log.isEmpty() ? QStringList() : logLines(), expectedLog);
    QCOMPARE(QFileInfo::exists(TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt")), !log.isEmpty());
    // The status names a log exactly when a failure log was written.
    QCOMPARE(statusText.contains(QStringLiteral(" Log: ")), !log.isEmpty());
    const bool written = report->items[0].status == Status::Imported;
    // An imported poem holds the extracted text; any other outcome leaves "alt" or an empty text
    // untouched.
    QCOMPARE(run.text(poem), written ? *behaviour.text : poemHasText ? QStringLiteral("alt") : QString());
    // The undo hint closes the status only when a text was actually written.
    QCOMPARE(statusText.endsWith(QStringLiteral("Rückgängig ist danach im Hauptfenster verfügbar.")), written);
}

// Poem A had text before the run, poem B gets text from its DOCX and poem C only has a PDF.
// pdfExtracted counts the PDFs whose extraction the fake backend started.
void TextImportRunJudgementTest::pdfSplit_data()
{
    QTest::addColumn<bool>("onlyIfEmpty");
    QTest::addColumn<bool>("docxThenPdf");
    QTest::addColumn<int>("pdfExtracted");
    QTest::addColumn<QString>("ending");
    // Poem A had text before the run, poem B gets text from its DOCX file, poem C stays empty.
    QTest::newRow("both on") << true << true << 1
                             << "(2-Phasen): 2 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. "
                                "Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0. PDF übersprungen (Text "
                                "bereits vorhanden): 2.";
    // In one pass, two PDFs are still extracted; one file is counted as skipped for existing text
    // and one PDF as dropped, and two poems are set.
    QTest::newRow("still-empty off")
        << true << false << 2
        << "(1-Pass): 2 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 1. "
           "Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0. PDF übersprungen "
           "(Text bereits vorhanden): 1.";
    // With only-if-empty off, nothing is dropped: all three PDFs are extracted, and B is set
    // twice, by b.docx and again by b.pdf, giving 4.
    QTest::newRow("only-if-empty off") << false << true << 3
                                       << "(2-Phasen): 4 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat "
                                          "Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0. PDF "
                                          "übersprungen (Text bereits vorhanden): 0.";
}

void TextImportRunJudgementTest::pdfSplit()
{
    QFETCH(bool, onlyIfEmpty);
    QFETCH(bool, docxThenPdf);
    TextRun run;
    Poem* a = run.archive.add(QStringLiteral("A"), QStringLiteral("schon da"));
    Poem* b = run.archive.add(QStringLiteral("B"));
    Poem* c = run.archive.add(QStringLiteral("C"));
    run.archive.context.save();
    run.addFile(QStringLiteral("b.docx"), b);
    run.addFile(QStringLiteral("a.pdf"), a);
    run.addFile(QStringLiteral("b.pdf"), b);
    run.addFile(QStringLiteral("c.pdf"), c);
    Options options;
    options.onlyIfPoemTextEmpty = onlyIfEmpty;
    options.docxThenPdfOnlyForStillEmpty = docxThenPdf;
    const QString status = run.run(options);
    QFETCH(QString, ending);
    QVERIFY2(status.contains(ending), qPrintable(status));
    QFETCH(int, pdfExtracted);
    // started lists every file name the fake backend began to extract, so filtering on ".pdf"
    // counts PDF extractions.
    QCOMPARE(int(run.stats->started.filter(QStringLiteral(".pdf")).size()), pdfExtracted);
    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    // DOCX pass first, then the dropped PDF items, then the PDF pass.
    QCOMPARE(report->items[0].fileName, QStringLiteral("b.docx"));
    // With only-if-empty on, a.pdf is dropped before the PDF pass, reported second with its own
    // reason, and the progress never shows a PDF start line over zero files.
    if (onlyIfEmpty) {
        QCOMPARE(report->items[1].fileName, QStringLiteral("a.pdf"));
        QCOMPARE(report->items[1].reason, QStringLiteral("PDF übersprungen, weil bereits Text vorhanden ist"));
        QVERIFY(!run.progress.contains(QStringLiteral("PDF: Start… (0/0)")));
    }
}

// Three files fail: link.docx is a symbolic link to a file in another folder, the second proposal
// climbs out with "../", and the third name holds a tab and a newline.
void TextImportRunJudgementTest::pathsOutsideTheFolderAndOddFileNamesFail()
{
    TextRun run;
    Poem* a = run.archive.add(QStringLiteral("A"));
    Poem* b = run.archive.add(QStringLiteral("B"));
    Poem* c = run.archive.add(QStringLiteral("C"));
    run.archive.context.save();
    const QTemporaryDir outside;
    TestFiles::write(outside.filePath(QStringLiteral("fremd.docx")), "x");
    // The link lies inside the run's folder, but its target does not; it must be rejected like a
    // "../" path.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("fremd.docx")), run.folder.filePath(QStringLiteral("link.docx"))));
    run.files.insert(QStringLiteral("link.docx"), FakeFile{});
    run.proposals << proposal(QStringLiteral("link.docx"), 0.9, idString(a));
    run.proposals << proposal(QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/fremd.docx"), 0.9,
                              idString(b));
    run.addFile(QStringLiteral("tab\tund\nzeile.docx"), c, failing(QStringLiteral("Extraktion fehlgeschlagen: x")));

    const QString status = run.run();
    QVERIFY2(status.contains(QStringLiteral("0 gesetzt, 3 fehlgeschlagen")), qPrintable(status));
    // Only the oddly named file reaches the backend: both paths leading outside are refused before
    // any extraction starts.
    QCOMPARE(run.stats->started, QStringList{QStringLiteral("tab\tund\nzeile.docx")});
    QCOMPARE(a->text(), std::nullopt);
    QCOMPARE(b->text(), std::nullopt);
    const std::optional<ImportReport> report = ImportReportStore::load();
    QCOMPARE(report->items[0].reason,
             QStringLiteral("Extraktion fehlgeschlagen: Die Datei liegt außerhalb des gewählten Ordners."));
    const QStringList lines = logLines();
    // Every one of the six lines keeps exactly four tab-separated fields, so tabs and newlines in
    // file names must not break a line apart.
    QCOMPARE(lines.size(), 6);
    for (const QString& line : lines)
        QCOMPARE(line.count(QLatin1Char('\t')), 3);
    // In the log, the name's tab and newline appear as the two-character escapes \t and \n.
    QVERIFY(lines.contains(QStringLiteral("EXTRACT_FAIL\tDOCX\ttab\\tund\\nzeile.docx\tExtraktion fehlgeschlagen: x")));
}

// After 8001 adds, 8000 lines remain and the last one is number 7999, so the line over the limit
// is dropped and the oldest lines are kept.
void TextImportRunJudgementTest::logHoldsAtMost8000Lines()
{
    ImportLog log;
    for (int i = 0; i < 8001; ++i)
        log.add(QStringLiteral("C"), QStringLiteral("L"), QString::number(i), QStringLiteral("d"));
    QCOMPARE(log.lines().size(), 8000);
    QCOMPARE(log.lines().last(), QStringLiteral("C\tL\t7999\td"));
    // A log with no entries still dumps its header line followed by one blank line.
    QCOMPARE(ImportLog().dumpText(), QStringLiteral("quillStead import failures – 2025-03-04 05:06:07 +0000\n\n"));
}

void TextImportRunJudgementTest::englishInterface()
{
    // The language is switched back at the next step, before any check, so a failing check cannot
    // leave English set for later slots.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    TextRun run;
    Poem* a = run.archive.add(QStringLiteral("A"));
    Poem* b = run.archive.add(QStringLiteral("B"), QStringLiteral("da"));
    run.archive.context.save();
    run.addFile(QStringLiteral("a.docx"), a, failing(QStringLiteral("Kein Text extrahiert (leer).")));
    run.addFile(QStringLiteral("b.pdf"), b);
    const QString status = run.run();
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);

    QVERIFY2(status.startsWith(QStringLiteral("Import finished (2-phase): 0 set, 1 failed. Empty: 0. Timeouts: 0. Skipped (has "
                                              "text): 0. Skipped (PDF score<85%): 0. Skipped (PDF margin<8%): 0. PDF skipped "
                                              "(text already present): 1. Log: ")),
             qPrintable(status));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QCOMPARE(report->title, QStringLiteral("Last Text Import"));
    QCOMPARE(report->items[1].reason, QStringLiteral("PDF skipped because text is already present"));
    // The extractor's own message is logged as given, untranslated, even with the English
    // interface.
    QCOMPARE(logLines().last(), QStringLiteral("EXTRACT_FAIL\tDOCX\ta.docx\tKein Text extrahiert (leer)."));
}

void TextImportRunJudgementTest::thresholdsShowTheNearestWholePercent_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("margin");
    // 0.58 × 100 and 0.57 × 100 lie just below 58 and 57 in floating point.
    QTest::newRow("58 and 7") << 58 << 7;
    QTest::newRow("57 and 14") << 57 << 14;
    // A margin of 0 must still show as 0%.
    QTest::newRow("85 and 0") << 85 << 0;
}

void TextImportRunJudgementTest::thresholdsShowTheNearestWholePercent()
{
    QFETCH(int, score);
    QFETCH(int, margin);
    TextRun run;
    run.addFile(QStringLiteral("a.docx"), run.archive.add(QStringLiteral("A")));
    run.archive.context.save();
    Options options;
    options.minScorePercentForPDF = score;
    options.minMarginPercentForPDF = margin;
    const QString status = run.run(options);
    // expectedStatus builds the status start from the totals and the two thresholds; one applied
    // file is the only nonzero count.
    TextImportRun::Totals totals;
    totals.applied = 1;
    const QString expected = expectedStatus(QStringLiteral("2-Phasen"), totals, score, margin);
    QVERIFY2(status.startsWith(expected), qPrintable(status));
    // The report's summary begins with the same text as the status.
    QVERIFY(ImportReportStore::load()->summary.startsWith(expected));
}

// The folder is reached through a link saved as the bookmark, and a file in a subfolder is removed
// after it is registered.
void TextImportRunJudgementTest::goneFileInAFolderReachedThroughALinkIsAReadError()
{
    TextRun run;
    const QTemporaryDir links;
    const QString linked = links.filePath(QStringLiteral("Verweis"));
    QVERIFY(QFile::link(run.folder.path(), linked));
    // The bookmark holds the link's path, so file URLs are built through the link rather than the
    // real folder.
    run.bookmark = linked.toUtf8();
    Poem* here = run.archive.add(QStringLiteral("Da"));
    Poem* gone = run.archive.add(QStringLiteral("Weg"));
    run.archive.context.save();
    run.addFile(QStringLiteral("da.docx"), here);
    run.addFile(QStringLiteral("Unter/weg.docx"), gone, failing(QStringLiteral("Extraktion fehlgeschlagen: Datei fehlt")));
    // Its proposal still names the file, so the run must look for it and fail on reading, not
    // reject it as lying outside the folder.
    QVERIFY(QFile::remove(run.folder.filePath(QStringLiteral("Unter/weg.docx"))));

    const QString status = run.run();
    QVERIFY2(status.contains(QStringLiteral("1 gesetzt, 1 fehlgeschlagen")), qPrintable(status));
    // The file was looked for where it was: reading it failed.
    QCOMPARE(run.stats->started, (QStringList{"da.docx", "weg.docx"}));
    QStringList reasons;
    const std::optional<ImportReport> report = ImportReportStore::load();
    for (const ImportReport::Item& item : report->items)
        reasons << item.fileName + QStringLiteral(": ") + item.reason;
    // The report's order is not checked here, so the lines are sorted before comparing.
    reasons.sort();
    QCOMPARE(reasons, (QStringList{"da.docx: DOCX importiert", "weg.docx: Extraktion fehlgeschlagen: Datei fehlt"}));
    // The OPEN_FAIL URL keeps the link's path, and a missing file logs size=-1.
    QVERIFY(logLines().contains(QStringLiteral("OPEN_FAIL\tDOCX\tweg.docx\turl=") + linked
                                + QStringLiteral("/Unter/weg.docx size=-1 err=Extraktion fehlgeschlagen: Datei fehlt")));
}

// A folder with an entry sits where the failure log would go, so writing the log fails.
void TextImportRunJudgementTest::failureLogThatCannotBeWrittenIsNotNamed()
{
    TextRun run;
    run.addFile(QStringLiteral("a.docx"), run.archive.add(QStringLiteral("A")));
    run.addFile(QStringLiteral("b.docx"), run.archive.add(QStringLiteral("B")),
                failing(QStringLiteral("Extraktion fehlgeschlagen: x")));
    run.archive.context.save();
    // The log's place is taken by a folder.
    QVERIFY(QDir().mkpath(TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt/blockiert")));
    const QString status = run.run();
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 1 gesetzt, 1 fehlgeschlagen.")), qPrintable(status));
    // A log that could not be written is named neither in the status nor in the report, whose
    // logFilePath stays empty.
    QVERIFY2(!status.contains(QStringLiteral("Log:")), qPrintable(status));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QCOMPARE(report->logFilePath, std::nullopt);
    QVERIFY(!report->summary.contains(QStringLiteral("Log:")));
}

QTEST_MAIN(TextImportRunJudgementTest)
#include "tst_TextImportRunJudgement.moc"
