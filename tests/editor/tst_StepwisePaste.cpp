// A paste that goes in in parts: one step to undo and redo (in parts), taken back exactly when
// cancelled, converted aside where it was made, and waiting while it is held.

#include "editor/PastedText.h"
#include "editor/StepwisePaste.h"
#include "editor/StepwiseUndo.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString lines(int count, const QString& word)
{
    QStringList all;
    for (int i = 1; i <= count; ++i)
        all << QStringLiteral("%1 %2").arg(word).arg(i);
    return all.join(QLatin1Char('\n'));
}

std::shared_ptr<QTextDocument> converted(const QString& text)
{
    auto document = std::make_shared<QTextDocument>();
    QTextCursor(document.get()).insertText(text);
    return document;
}

// A document with two steps the poet made: "Vorher" typed, then a line break.
std::unique_ptr<QTextDocument> poetsText()
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("Vorher"));
    cursor.insertBlock();
    return document;
}

QTextCursor atEnd(QTextDocument& document)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

} // namespace

class tst_StepwisePaste : public QObject {
    Q_OBJECT

private slots:
    void partsMakeOneStep_data();
    void partsMakeOneStep();
    void convertedAsideWhereItWasMade();
    void cancelledConversionLeavesNothing();
    void heldPasteWaits();
    void waitingPasteIsACopy();
};

void tst_StepwisePaste::partsMakeOneStep_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in on its own") << "alone"
                                   << "Vorher\n" + lines(2500, QStringLiteral("Zeile"));
    QTest::newRow("the rest at once") << "now"
                                      << "Vorher\n" + lines(2500, QStringLiteral("Zeile"));
    QTest::newRow("cancelled after a part") << "cancel" << QStringLiteral("Vorher\n");
}

// 2,500 lines go in in parts, one per turn; however the paste ends, one undo takes all of
// it back, a part per turn, and leaves the poet's own steps, and one redo brings all of it again;
// a cancelled paste leaves nothing to redo.
void tst_StepwisePaste::partsMakeOneStep()
{
    QFETCH(QString, ending);
    QFETCH(QString, expected);
    const std::unique_ptr<QTextDocument> document = poetsText();
    StepwisePaste paste;
    StepwiseUndo undo;
    connect(&paste, &StepwisePaste::stepsMade, &undo, [&](int from, int to) { undo.join(document.get(), from, to); });
    QSignalSpy inserted(&paste, &StepwisePaste::inserted);
    paste.insert(atEnd(*document), converted(lines(2500, QStringLiteral("Zeile"))), QTextCharFormat());
    QVERIFY(paste.isGoingIn());
    // Its first part now, the others on the next turns.
    QVERIFY(document->blockCount() > 2 && document->blockCount() < 2 + 2500);
    if (ending == QLatin1String("alone"))
        QTRY_VERIFY(!paste.isActive());
    else if (ending == QLatin1String("now"))
        paste.finishNow();
    else
        paste.cancel();
    QVERIFY(!paste.isActive());
    QCOMPARE(document->toPlainText(), expected);
    QCOMPARE(inserted.count(), ending == QLatin1String("cancel") ? 0 : 1);
    if (ending == QLatin1String("cancel")) {
        QCOMPARE(document->availableRedoSteps(), 0);
        // No part left behind comes in later.
        QTest::qWait(50);
        QCOMPARE(document->toPlainText(), expected);
    } else {
        QCOMPARE(inserted.first().at(0).value<QTextCursor>().position(), document->characterCount() - 1);
        for (const bool redo : {false, true, false}) {
            QVERIFY(redo ? undo.redo(document.get()) : undo.undo(document.get()));
            QVERIFY(undo.isGoingOn());
            QTRY_VERIFY(!undo.isGoingOn());
            QCOMPARE(document->toPlainText(), redo ? expected : QStringLiteral("Vorher\n"));
        }
        QVERIFY(!undo.undo(document.get())); // the poet's own step
    }
    document->undo();
    QCOMPARE(document->toPlainText(), QStringLiteral("Vorher"));
}

// A large paste goes where it was made, moved along by what was typed before that place meanwhile;
// it is the last step until something else changes the text.
void tst_StepwisePaste::convertedAsideWhereItWasMade()
{
    const std::unique_ptr<QTextDocument> document = poetsText();
    StepwisePaste paste;
    paste.convertAside({.html = QString(), .text = QStringLiteral("Eingefügt")}, atEnd(*document), QTextCharFormat());
    QVERIFY(paste.isConverting());
    // The last step made, until the poet makes another.
    QVERIFY(paste.isLastStep());
    QTextCursor(document.get()).insertText(QStringLiteral("Neu "));
    QVERIFY(!paste.isLastStep());
    QTRY_VERIFY(!paste.isActive());
    QCOMPARE(document->toPlainText(), QStringLiteral("Neu Vorher\nEingefügt"));
}

// Cancelled while it is converted, or its document gone, nothing goes in.
void tst_StepwisePaste::cancelledConversionLeavesNothing()
{
    auto document = poetsText();
    StepwisePaste paste;
    QSignalSpy changed(&paste, &StepwisePaste::changed);
    QSignalSpy failed(&paste, &StepwisePaste::failed);
    const PastedText::Source source{.html = QString(), .text = lines(20000, QStringLiteral("Zeile"))};
    paste.convertAside(source, atEnd(*document), QTextCharFormat());
    paste.cancel();
    QVERIFY(!paste.isActive());
    QCOMPARE(changed.count(), 2);
    QTest::qWait(300);
    QCOMPARE(document->toPlainText(), QStringLiteral("Vorher\n"));

    paste.convertAside(source, atEnd(*document), QTextCharFormat());
    document.reset();
    QTRY_VERIFY(!paste.isActive());
    QCOMPARE(failed.count(), 1);
}

// While held (a menu open on the text), a converted paste and its further parts wait.
void tst_StepwisePaste::heldPasteWaits()
{
    const std::unique_ptr<QTextDocument> document = poetsText();
    StepwisePaste paste;
    paste.setHeld(true);
    paste.convertAside({.html = QString(), .text = lines(1500, QStringLiteral("Zeile"))}, atEnd(*document), QTextCharFormat());
    QTest::qWait(300);
    QVERIFY(paste.isConverting());
    QCOMPARE(document->toPlainText(), QStringLiteral("Vorher\n"));
    paste.setHeld(false);
    QVERIFY(paste.isGoingIn());
    paste.setHeld(true);
    const int firstPart = document->blockCount();
    QVERIFY(firstPart > 2 && firstPart < 2 + 1500);
    QTest::qWait(50);
    QCOMPARE(document->blockCount(), firstPart);
    paste.setHeld(false);
    QTRY_VERIFY(!paste.isActive());
    QCOMPARE(document->toPlainText(), "Vorher\n" + lines(1500, QStringLiteral("Zeile")));
}

// A paste made while one runs keeps what was pasted then, and takes its turn after it.
void tst_StepwisePaste::waitingPasteIsACopy()
{
    const std::unique_ptr<QTextDocument> document = poetsText();
    StepwisePaste paste;
    paste.insert(atEnd(*document), converted(lines(1500, QStringLiteral("Zeile"))), QTextCharFormat());
    auto data = std::make_unique<QMimeData>();
    data->setHtml(QStringLiteral("<b>Zweites</b>"));
    data->setText(QStringLiteral("Zweites"));
    paste.wait(*data, QTextCursor(document.get()));
    data.reset();
    QVERIFY(!paste.takeWaiting());
    QTRY_VERIFY(!paste.isActive());
    std::optional<StepwisePaste::Waiting> next = paste.takeWaiting();
    QVERIFY(next);
    QCOMPARE(next->data->text(), QStringLiteral("Zweites"));
    QCOMPARE(next->data->html(), QStringLiteral("<b>Zweites</b>"));
    QCOMPARE(next->at.position(), 0);
    QVERIFY(!paste.takeWaiting());
}

QTEST_MAIN(tst_StepwisePaste)
#include "tst_StepwisePaste.moc"
