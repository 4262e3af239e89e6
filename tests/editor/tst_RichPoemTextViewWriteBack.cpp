#include "app/PoemRichText.h"
#include "editor/RichPoemTextView.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextSnapshot.h"
#include "support/KeyboardInput.h"

#include <QApplication>
#include <QTest>
#include <QTextCursor>

// An edit handed over to be written off the window's thread: what the snapshot gives is what
// the editor shows, for a text made on the window's thread and for a long one made on the
// worker pool (whose snapshot is made with it there).
class tst_RichPoemTextViewWriteBack : public QObject {
    Q_OBJECT

private slots:
    void handedOverTextIsTheShownText_data();
    void handedOverTextIsTheShownText();
};

namespace {

// Lines of words, every seventh one bold at 20 points, the others at 17, up to `characters`.
QByteArray richText(int characters)
{
    RichTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontPointSize(17);
    QTextCharFormat bold = plain;
    bold.setFontPointSize(20);
    bold.setFontWeight(QFont::Bold);
    for (int i = 0; document.characterCount() < characters; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Zeile %1 über ").arg(i), plain);
        cursor.insertText(QStringLiteral("Wäldern"), i % 7 == 0 ? bold : plain);
    }
    return PoemRichText::encode(document);
}

} // namespace

void tst_RichPoemTextViewWriteBack::handedOverTextIsTheShownText_data()
{
    QTest::addColumn<int>("characters");
    QTest::newRow("short text") << 400;
    QTest::newRow("long text, made on the worker pool") << RichPoemTextView::stepwiseLayoutCharacters + 5000;
}

void tst_RichPoemTextViewWriteBack::handedOverTextIsTheShownText()
{
    QFETCH(int, characters);
    const QByteArray stored = richText(characters);
    QList<RichTextSnapshot> handed;
    RichPoemTextView::Bindings bindings;
    bindings.richTextData = [&stored] { return std::optional<QByteArray>(stored); };
    bindings.plainText = [&stored] { return PoemRichText::decode(stored)->toPlainText(); };
    bindings.write = [](const QString&, const QByteArray&) { QFAIL("written on the window's thread"); };
    bindings.writeInBackground = [&handed](const RichTextSnapshot& snapshot, RichPoemTextView::Bindings::Written) {
        handed.append(snapshot);
        return true;
    };
    RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
    view.resize(700, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QTRY_VERIFY(!view.isLoading() && !view.isReadOnly());
    view.setFocus();

    // A word at the end, a line broken in the middle, the first character deleted.
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::typeInto(QApplication::focusWidget(), QStringLiteral(" Nebel"));
    QTextCursor middle(view.document());
    middle.setPosition(view.document()->characterCount() / 2);
    view.setTextCursor(middle);
    KeyboardInput::press(Qt::Key_Return);
    KeyboardInput::press(Qt::Key_Home, Qt::ControlModifier);
    KeyboardInput::press(Qt::Key_Delete);

    QCOMPARE(handed.size(), 8);
    const RichTextSnapshot& last = handed.constLast();
    QCOMPARE(last.plainText(), RichPoemTextView::storedPlainText(*view.document()));
    QCOMPARE(PoemRichText::encodeAsShown(last), PoemRichText::encodeAsShown(*view.document()));
    QVERIFY(last.plainText().endsWith(QStringLiteral(" Nebel")));
}

QTEST_MAIN(tst_RichPoemTextViewWriteBack)
#include "tst_RichPoemTextViewWriteBack.moc"
