// Steps of a document's history joined into one: undone and redone together, a part per turn,
// finished at once or taken back on demand, and forgotten when a new edit cuts the history short.

#include "editor/StepwiseUndo.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// "Vorher" typed; then three parts, each a step of its own, joined; then "!" typed, a step
// of its own.
struct Fixture {
    QTextDocument document;
    StepwiseUndo undo;

    Fixture()
    {
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("Vorher"));
        const int from = document.availableUndoSteps();
        for (const QString& part : {QStringLiteral(" eins"), QStringLiteral(" zwei"), QStringLiteral(" drei")}) {
            cursor.beginEditBlock();
            cursor.insertBlock();
            cursor.insertText(part);
            cursor.endEditBlock();
        }
        undo.join(&document, from, document.availableUndoSteps());
        cursor.beginEditBlock();
        cursor.insertText(QStringLiteral("!"));
        cursor.endEditBlock();
    }

    QString text() const { return document.toPlainText(); }
};

const QString kWhole = QStringLiteral("Vorher\n eins\n zwei\n drei!");
const QString kBefore = QStringLiteral("Vorher");

} // namespace

class tst_StepwiseUndo : public QObject {
    Q_OBJECT

private slots:
    void joinedStepsGoTogether_data();
    void joinedStepsGoTogether();
};

void tst_StepwiseUndo::joinedStepsGoTogether_data()
{
    QTest::addColumn<QString>("action");
    // The text after the action, and after a redo then.
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("redone");
    QTest::newRow("in parts") << "turns" << kBefore << "Vorher\n eins\n zwei\n drei";
    QTest::newRow("finished at once") << "now" << kBefore << "Vorher\n eins\n zwei\n drei";
    QTest::newRow("taken back after a part") << "cancel"
                                             << "Vorher\n eins\n zwei\n drei"
                                             << "Vorher\n eins\n zwei\n drei!";
    QTest::newRow("a new edit after it") << "type"
                                         << "x" + kBefore << "x" + kBefore;
}

void tst_StepwiseUndo::joinedStepsGoTogether()
{
    QFETCH(QString, action);
    QFETCH(QString, after);
    QFETCH(QString, redone);
    Fixture f;
    QCOMPARE(f.text(), kWhole);
    // The step after the joined ones is the document's own.
    QVERIFY(!f.undo.undo(&f.document));
    f.document.undo();
    QVERIFY(f.undo.undo(&f.document));
    QVERIFY(f.undo.isGoingOn());
    QCOMPARE(f.text(), QStringLiteral("Vorher\n eins\n zwei"));
    // Only the joined step: nothing else starts meanwhile.
    QVERIFY(!f.undo.undo(&f.document));
    if (action == QLatin1String("turns")) {
        QTRY_VERIFY(!f.undo.isGoingOn());
    } else if (action == QLatin1String("now")) {
        f.undo.finishNow();
    } else if (action == QLatin1String("cancel")) {
        f.undo.cancel();
    } else {
        f.undo.finishNow();
        QTextCursor(&f.document).insertText(QStringLiteral("x"));
    }
    QVERIFY(!f.undo.isGoingOn());
    QCOMPARE(f.text(), after);

    // Redo: the joined step in parts again, or the document's own.
    if (!f.undo.redo(&f.document))
        f.document.redo();
    QTRY_VERIFY(!f.undo.isGoingOn());
    QCOMPARE(f.text(), redone);
}

QTEST_MAIN(tst_StepwiseUndo)
#include "tst_StepwiseUndo.moc"
