/*
 * Tests DocumentBatchImporter's matching of scanned file names to poem titles: buildProposals for
 * documents with a top-k limit, buildImageProposals for pictures, nameStem, and MatchCandidate
 * ordering, equality and hashing. Poems come from poemSnapshot over a title list, and each
 * ScannedFile pairs a name with a relative path. The cases fix exact scores, candidate order, the
 * 0.85 score needed for an automatic choice, the extra lead picture proposals need over the
 * runner-up, and the ordering of picture proposals by relative path. Poem URIs are compared as the
 * strings JsonWriter::uuidString gives for each poem id.
 */
#include "import/DocumentBatchImporter.h"
#include "platform/JsonWriter.h"

#include "import/PoemSnapshot.h"

#include <QtTest>

using namespace DocumentBatchImporter;

namespace {

// Each name gets the relative path "Ordner/" plus the name, which herbstExample shows to be the
// proposal's id.
QList<ScannedFile> files(const QStringList& names)
{
    QList<ScannedFile> list;
    for (const QString& name : names)
        list.append({name, QStringLiteral("Ordner/") + name});
    return list;
}

// Tests compare candidate URIs through this string, which herbstExample checks to be 36 characters
// and uppercase.
QString uri(const PoemEntry& poem)
{
    return JsonWriter::uuidString(poem.id);
}

} // namespace

class DocumentBatchImporterTest : public QObject {
    Q_OBJECT
private slots:
    void herbstExample();
    void nameStem_data();
    void nameStem();
    void noCandidates_data();
    void noCandidates();
    void automaticChoice_data();
    void automaticChoice();
    void equalScoresKeepTheirOrder();
    void topKCutsAfterSorting();
    void pictureOrderByRelativePath();
};

void DocumentBatchImporterTest::herbstExample()
{
    const QList<PoemEntry> poems = poemSnapshot({QStringLiteral("Herbstlied"), QStringLiteral("Das Herbstlied"),
                                                 QStringLiteral("Herbstlicht"), QStringLiteral("Winterreise")});
    const QList<ImportProposal> proposals =
        buildProposals(files({QStringLiteral("Herbstlied final.docx"), QStringLiteral("Notizen.pdf")}), poems, 5);
    QCOMPARE(proposals.size(), 2);

    const ImportProposal& herbst = proposals[0];
    QCOMPARE(herbst.fileName(), QStringLiteral("Herbstlied final.docx"));
    QCOMPARE(herbst.id(), QStringLiteral("Ordner/Herbstlied final.docx"));
    // Only two of the four poems become candidates for this file, while the fallback below scores
    // all four.
    QCOMPARE(herbst.candidates().size(), 2);
    QCOMPARE(herbst.candidates()[0], MatchCandidate(uri(poems[0]), QStringLiteral("Herbstlied"), 1.0));
    QCOMPARE(herbst.candidates()[1].poemObjectURI(), uri(poems[1]));
    // The score is compared as a four-decimal string instead of an exact double.
    QCOMPARE(QString::number(herbst.candidates()[1].score(), 'f', 4), QStringLiteral("0.5857"));
    QCOMPARE(herbst.suggestedPoemObjectURI(), uri(poems[0]));
    QCOMPARE(herbst.suggestedTitle(), QStringLiteral("Herbstlied"));
    QCOMPARE(herbst.suggestedScore(), 1.0);
    // A top score of 1.0 reaches the threshold, so the suggestion is also the automatic choice.
    QCOMPARE(herbst.chosenPoemObjectURI(), uri(poems[0]));
    QCOMPARE(uri(poems[0]).size(), 36);
    QCOMPARE(uri(poems[0]), uri(poems[0]).toUpper());

    // No index hit: the fallback scores every poem without the quick gate.
    const ImportProposal& notes = proposals[1];
    QStringList got;
    for (const MatchCandidate& c : notes.candidates())
        got << c.poemTitle() + u'=' + QString::number(c.score(), 'f', 4);
    QCOMPARE(got,
             (QStringList{QStringLiteral("Herbstlied=0.0800"), QStringLiteral("Herbstlicht=0.0727"),
                          QStringLiteral("Winterreise=0.0727"), QStringLiteral("Das Herbstlied=0.0571")}));
    QCOMPARE(notes.suggestedPoemObjectURI(), uri(poems[0]));
    // The best score 0.08 is a suggestion but far below 0.85, so nothing is chosen.
    QCOMPARE(notes.chosenPoemObjectURI(), std::nullopt);
}

// The stem ends at the last dot only; a name without a dot is unchanged and a trailing dot is
// dropped.
void DocumentBatchImporterTest::nameStem_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("stem");
    QTest::newRow("last dot counts") << QStringLiteral("Herbst.Lied.docx") << QStringLiteral("Herbst.Lied");
    QTest::newRow("no dot") << QStringLiteral("Herbstlied") << QStringLiteral("Herbstlied");
    QTest::newRow("trailing dot") << QStringLiteral("Herbstlied.") << QStringLiteral("Herbstlied");
    QTest::newRow("blanks and unicode") << QStringLiteral("Grüße – aus Wien (Entwurf).pdf")
                                        << QStringLiteral("Grüße – aus Wien (Entwurf)");
}

void DocumentBatchImporterTest::nameStem()
{
    QFETCH(QString, fileName);
    QFETCH(QString, stem);
    QCOMPARE(DocumentBatchImporter::nameStem(fileName), stem);
}

// Each case still yields one proposal, only with no candidates, no suggestion, a score of 0.0 and
// no choice.
void DocumentBatchImporterTest::noCandidates_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("empty snapshot") << QStringList{} << QStringLiteral("Herbstlied.docx");
    // The poem titled "Scan" is not matched, because the stem "Scan" counts only as a noise word.
    QTest::newRow("stem only noise words") << QStringList{QStringLiteral("Scan"), QStringLiteral("Herbstlied")}
                                           << QStringLiteral("Scan.pdf");
    QTest::newRow("nothing alike") << QStringList{QStringLiteral("ab")} << QStringLiteral("cd.pdf");
    // ".pdf" leaves an empty stem, which matches nothing.
    QTest::newRow("hidden file name") << QStringList{QStringLiteral("Herbstlied")} << QStringLiteral(".pdf");
}

void DocumentBatchImporterTest::noCandidates()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, fileName);
    const QList<ImportProposal> proposals = buildProposals(files({fileName}), poemSnapshot(titles), 5);
    QCOMPARE(proposals.size(), 1);
    const ImportProposal& p = proposals[0];
    QVERIFY(p.candidates().isEmpty());
    QCOMPARE(p.suggestedPoemObjectURI(), std::nullopt);
    QCOMPARE(p.suggestedTitle(), std::nullopt);
    QCOMPARE(p.suggestedScore(), 0.0);
    QCOMPARE(p.chosenPoemObjectURI(), std::nullopt);
}

void DocumentBatchImporterTest::automaticChoice_data()
{
    // The same token set with different lengths gives exact scores: "ab ab ab" against
    // "ab ab" is 0.6 + (1 - 3/8) * 0.4 = 0.85.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("best");
    QTest::addColumn<int>("textChoice"); // position of the chosen poem, -1 for none
    QTest::addColumn<int>("pictureChoice");
    // "ab ab ab" (8 characters) against "ab ab" (5) scores exactly 0.85, the lowest score that
    // still gives a choice.
    QTest::newRow("exactly 0.85 is chosen") << QStringList{QStringLiteral("ab ab")} << QStringLiteral("ab ab ab.png") << 0.85 << 0
                                            << 0;
    // 14 against 8 characters gives 0.6 + (8/14) * 0.4, about 0.829, so neither builder chooses.
    QTest::newRow("below 0.85 is not") << QStringList{QStringLiteral("ab ab ab")} << QStringLiteral("ab ab ab ab ab.png")
                                       << 0.6 + (1.0 - 6.0 / 14.0) * 0.4 << -1 << -1;
    // The second title scores about 0.891 against the first's 0.85; text chooses it, but the lead
    // of about 0.041 is too small for pictures.
    QTest::newRow("picture lead below 0.08") << QStringList{QStringLiteral("ab ab"), QStringLiteral("ab ab ab ab")}
                                             << QStringLiteral("ab ab ab.png") << 0.6 + (1.0 - 3.0 / 11.0) * 0.4 << 1 << -1;
    // The exact title scores 1.0 against about 0.891, a lead of about 0.109, so the picture
    // builder chooses as well.
    QTest::newRow("picture lead of 0.08 or more") << QStringList{QStringLiteral("ab ab ab ab"), QStringLiteral("ab ab ab")}
                                                  << QStringLiteral("ab ab ab.png") << 1.0 << 1 << 1;
    // Two equal titles both score 1.0: text takes the first, and with no lead the picture builder
    // chooses none.
    QTest::newRow("same title twice") << QStringList{QStringLiteral("Mondnacht"), QStringLiteral("Mondnacht")}
                                      << QStringLiteral("Mondnacht.jpg") << 1.0 << 0 << -1;
}

void DocumentBatchImporterTest::automaticChoice()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, fileName);
    QFETCH(double, best);
    QFETCH(int, textChoice);
    QFETCH(int, pictureChoice);
    const QList<PoemEntry> poems = poemSnapshot(titles);
    const ImportProposal text = buildProposals(files({fileName}), poems, 5).first();
    // Both builders get the same files and poems; their best scores must agree, so they differ
    // only in the rule for choosing.
    const ImportProposal picture = buildImageProposals(files({fileName}), poems).first();
    QCOMPARE(text.suggestedScore(), best);
    QCOMPARE(picture.suggestedScore(), best);
    QCOMPARE(text.chosenPoemObjectURI(), textChoice < 0 ? std::nullopt : std::optional(uri(poems[textChoice])));
    QCOMPARE(picture.chosenPoemObjectURI(), pictureChoice < 0 ? std::nullopt : std::optional(uri(poems[pictureChoice])));
}

void DocumentBatchImporterTest::equalScoresKeepTheirOrder()
{
    // Three identical "Rose" titles tie at 1.0 and must keep their snapshot order ahead of
    // "Rosen".
    const QList<PoemEntry> poems =
        poemSnapshot({QStringLiteral("Rose"), QStringLiteral("Rosen"), QStringLiteral("Rose"), QStringLiteral("Rose")});
    const QList<MatchCandidate> candidates = buildProposals(files({QStringLiteral("Rose.docx")}), poems, 5)[0].candidates();
    QCOMPARE(candidates.size(), 4);
    QCOMPARE(candidates[0].poemObjectURI(), uri(poems[0]));
    QCOMPARE(candidates[1].poemObjectURI(), uri(poems[2]));
    QCOMPARE(candidates[2].poemObjectURI(), uri(poems[3]));
    QCOMPARE(candidates[3].poemObjectURI(), uri(poems[1]));
    // Sorting again with the same order changes nothing.
    QList<MatchCandidate> again = candidates;
    std::stable_sort(again.begin(), again.end(), MatchCandidate::bestFirst);
    QCOMPARE(again, candidates);
    // Equality includes the score; hashing follows equality.
    const MatchCandidate a(uri(poems[0]), QStringLiteral("Rose"), 1.0);
    const MatchCandidate b(uri(poems[0]), QStringLiteral("Rose"), 0.9);
    QVERIFY(a != b);
    // Equal fields give equal hashes.
    QCOMPARE(qHash(a), qHash(MatchCandidate(uri(poems[0]), QStringLiteral("Rose"), 1.0)));
}

void DocumentBatchImporterTest::topKCutsAfterSorting()
{
    QStringList titles;
    // QString(i, u'x') appends one to eight x characters, giving eight near titles before the
    // exact one.
    for (int i = 1; i <= 8; ++i)
        titles << QStringLiteral("Lied vom Wind %1").arg(QString(i, u'x'));
    titles << QStringLiteral("Lied vom Wind");
    const QList<PoemEntry> poems = poemSnapshot(titles);
    // The exact title is last in the snapshot; with k = 3 it still comes first, so the cut happens
    // after sorting, not on the first three poems scored.
    const ImportProposal p = buildProposals(files({QStringLiteral("Lied vom Wind.pdf")}), poems, 3)[0];
    QCOMPARE(p.candidates().size(), 3);
    QCOMPARE(p.candidates()[0].poemObjectURI(), uri(poems[8]));
    for (int i = 1; i < 3; ++i)
        QVERIFY(p.candidates()[i - 1].score() >= p.candidates()[i].score());
}

void DocumentBatchImporterTest::pictureOrderByRelativePath()
{
    // The relative paths, not the names, decide the picture order; the poem list is empty, so only
    // ordering is tested.
    const QList<ScannedFile> list = {{QStringLiteral("b.png"), QStringLiteral("Herbst 10.png")},
                                     {QStringLiteral("a.png"), QStringLiteral("herbst 2.png")},
                                     {QStringLiteral("c.png"), QStringLiteral("Alt/Bild.png")},
                                     {QStringLiteral("d.png"), QStringLiteral("Herbst 2.png")}};
    QStringList order;
    for (const ImportProposal& p : buildImageProposals(list, {}))
        order << p.relativePath();
    // Case-insensitive with numbers by value; equal names keep their order.
    QCOMPARE(order,
             (QStringList{QStringLiteral("Alt/Bild.png"), QStringLiteral("herbst 2.png"), QStringLiteral("Herbst 2.png"),
                          QStringLiteral("Herbst 10.png")}));
    // Text proposals keep the order of the files.
    QCOMPARE(buildProposals(list, {}, 5)[0].relativePath(), QStringLiteral("Herbst 10.png"));
    // No files give no proposals, even with poems present.
    QVERIFY(buildProposals({}, poemSnapshot({QStringLiteral("Rose")}), 5).isEmpty());
}

QTEST_GUILESS_MAIN(DocumentBatchImporterTest)
#include "tst_DocumentBatchImporter.moc"
