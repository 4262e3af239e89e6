/*
 * Drives a RichPoemTextView built by makeView over a Stored record of the rich bytes, the plain
 * text, and the write and failure counts, checking what is written back and when. Loading prefers
 * the rich value, then RTF, then plain text. Each edit writes both values once, while loading,
 * input composition, look changes and spell marks write nothing. Commands go through
 * RichTextCommands::perform or RichPoemTextView::send and each must leave one undo step. Pure
 * helpers such as the caret scroll target and the append separator are tested by table alone, and
 * pictures are checked by decoding the stored rich bytes.
 */
#include "RichPoemTextViewSupport.h"
#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/RichPoemTextView.h"
#include "editor/RichTextCommands.h"
#include "editor/SpellCheckHighlighter.h"
#include "platform/Error.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "support/KeyboardInput.h"
#include "support/RichTextTesting.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace RichPoemTextViewSupport;

class tst_RichPoemTextView : public QObject {
    Q_OBJECT

private slots:
    void loadsRichTextThenRtfElsePlainText_data();
    void loadsRichTextThenRtfElsePlainText();
    void typingWritesBothValuesOncePerKeystroke();
    void inputCompositionIsWrittenOnlyWhenCommitted();
    void hostUpdatesNeverReloadAfterOwnWrite();
    void otherStoredValuesReloadAndClearUndo();
    void noBreakSpacesAndPicturesSurviveInPlainText();
    void spellingMarksAreNeverWrittenBack();
    void failedEncodingWritesNothingAndRetries();
    void readingViewMarksMatchesAndWritesNothing();
    void readingViewPlaceholderAndMinimumSize();
    void caretMarginTarget_data();
    void caretMarginTarget();
    void commands_data();
    void commands();
    void formattingCommandsUndoAndRedo();
    void clearFormattingKeepsPictures();
    void appendSeparator_data();
    void appendSeparator();
    void insertImageFitsVisibleWidth_data();
    void insertImageFitsVisibleWidth();
    void resizeSelectedImage_data();
    void resizeSelectedImage();
    void picturesPastedKeepTheirBytes();
    void activeEditorReceivesCommands();
};

// Each row pairs stored bytes with the text expected on screen and whether its first character is
// bold; hasBytes false means no rich value is stored at all.
void tst_RichPoemTextView::loadsRichTextThenRtfElsePlainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hasBytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("bold");
    QTest::newRow("flat RTFD") << encodedText(QStringLiteral("Aus RTFD"), true) << true << QStringLiteral("Aus RTFD") << true;
    QTest::newRow("RTF") << QByteArray("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0\\b Aus RTF}") << true
                         << QStringLiteral("Aus RTF") << true;
    // Bytes that start with a zero byte decode neither as rich text nor as RTF, so the stored
    // plain text is shown instead.
    QTest::newRow("damaged") << QByteArray("\x00\x01kaputt", 8) << true << QStringLiteral("Nur Text\nZeile 2") << false;
    QTest::newRow("none") << QByteArray() << false << QStringLiteral("Nur Text\nZeile 2") << false;
}

void tst_RichPoemTextView::loadsRichTextThenRtfElsePlainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hasBytes);
    QFETCH(QString, shown);
    QFETCH(bool, bold);
    // The plain value is the same in every row, so rows that fall back show it.
    Stored stored{hasBytes ? std::optional(bytes) : std::nullopt, QStringLiteral("Nur Text\nZeile 2")};
    auto view = makeView(stored);
    QCOMPARE(RichPoemTextView::storedPlainText(*view->document()), shown);
    const QTextCharFormat first = view->document()->begin().begin().fragment().charFormat();
    QCOMPARE(RichTextFormat::isBold(first), bold);
    // Only the fallback rows are plain text and so get the editor's default format.
    if (!hasBytes || bytes.startsWith('\0')) {
        // The plain text in the editor font at 17 points, without a stored colour.
        QCOMPARE(first.fontPointSize(), 17.0);
        QCOMPARE(RichTextFormat::fontFamily(first), EditorFonts::editorFont(17).family());
        QVERIFY(!first.hasProperty(QTextFormat::ForegroundBrush));
    }
    // Showing is no edit, and loading is no step to undo.
    QCOMPARE(stored.writes, 0);
    QVERIFY(!view->document()->isUndoAvailable());
}

void tst_RichPoemTextView::typingWritesBothValuesOncePerKeystroke()
{
    Stored stored;
    auto view = makeView(stored);
    view->show();
    view->setFocus();
    // Each typed character is one keystroke and one write: four characters, four writes, with the
    // plain and decoded rich values equal afterwards.
    KeyboardInput::typeInto(view.get(), QStringLiteral("Hä ü"));
    QCOMPARE(stored.writes, 4);
    QCOMPARE(stored.plain, QStringLiteral("Hä ü"));
    QCOMPARE(decodedText(stored), QStringLiteral("Hä ü"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    KeyboardInput::typeInto(view.get(), QStringLiteral("ß"));
    QCOMPARE(stored.plain, QStringLiteral("Hä ü\nß"));
    QCOMPARE(decodedText(stored), QStringLiteral("Hä ü\nß"));
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QCOMPARE(stored.plain, QStringLiteral("Hä ü\n"));
    // Return, ß and Backspace add three more writes to the first four.
    QCOMPARE(stored.writes, 7);
}

void tst_RichPoemTextView::inputCompositionIsWrittenOnlyWhenCommitted()
{
    Stored stored{std::nullopt, QStringLiteral("Caf")};
    auto view = makeView(stored);
    view->show();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    const QTextDocument* document = view->document();

    // A pre-edit string with no commit is composition in progress: the text itself does not change
    // and nothing is written.
    QInputMethodEvent composing(QStringLiteral("´"), {});
    QApplication::sendEvent(view.get(), &composing);
    QCOMPARE(stored.writes, 0);
    // The host updates while the user composes: nothing changed, nothing is reloaded.
    view->load();
    // load() leaves the same document in place, and the pre-edit text stays in the block's layout.
    QCOMPARE(view->document(), document);
    QCOMPARE(view->document()->begin().layout()->preeditAreaText(), QStringLiteral("´"));

    // Committing replaces the accent preview with é as one edit and one write.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(view.get(), &commit);
    QCOMPARE(stored.writes, 1);
    QCOMPARE(stored.plain, QStringLiteral("Café"));
    QCOMPARE(decodedText(stored), QStringLiteral("Café"));
}

void tst_RichPoemTextView::hostUpdatesNeverReloadAfterOwnWrite()
{
    Stored stored{encodedText(QStringLiteral("Abend")), QStringLiteral("Abend")};
    auto view = makeView(stored);
    view->show();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    KeyboardInput::typeInto(view.get(), QStringLiteral("rot"));
    // The stored values now equal what the view wrote, so load() and applyInputs keep the same
    // document, the caret at 8 (five letters plus three) and the undo history.
    const QTextDocument* document = view->document();
    view->load();
    view->applyInputs(true, QString(), RichPoemTextView::EditorAppearance::standard);
    QCOMPARE(view->document(), document);
    QCOMPARE(view->textCursor().position(), 8);
    QVERIFY(view->document()->isUndoAvailable());
    QCOMPARE(stored.plain, QStringLiteral("Abendrot"));
    // A change of look is no edit: nothing is written and the undo history stays.
    const int writes = stored.writes;
    view->applyInputs(true, QString(), RichPoemTextView::EditorAppearance::paper);
    QCOMPARE(stored.writes, writes);
    QVERIFY(view->document()->isUndoAvailable());
    QCOMPARE(view->document(), document);
}

void tst_RichPoemTextView::otherStoredValuesReloadAndClearUndo()
{
    Stored stored{std::nullopt, QStringLiteral("eins")};
    auto view = makeView(stored);
    view->show();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    KeyboardInput::typeInto(view.get(), QStringLiteral("x"));
    QVERIFY(view->document()->isUndoAvailable());

    // Values changed from outside replace the text and drop the undo stack; the single write
    // counted is still the earlier x.
    stored.plain = QStringLiteral("zwei");
    stored.rich = encodedText(QStringLiteral("zwei"), true);
    view->load();
    QCOMPARE(view->toPlainText(), QStringLiteral("zwei"));
    QVERIFY(!view->document()->isUndoAvailable());
    QCOMPARE(stored.writes, 1);

    // The same bytes shown again on purpose (another poem): a fresh text and history.
    KeyboardInput::typeInto(view.get(), QStringLiteral("y"));
    const int writes = stored.writes;
    // reload() rebuilds even when the values are unchanged, clears the history and writes nothing.
    view->reload();
    QVERIFY(!view->document()->isUndoAvailable());
    QCOMPARE(stored.writes, writes);
}

void tst_RichPoemTextView::noBreakSpacesAndPicturesSurviveInPlainText()
{
    Stored stored;
    auto view = makeView(stored);
    view->show();
    view->setFocus();
    // U+00A0 is typed and must reach the plain value as U+00A0, not as an ordinary space.
    KeyboardInput::typeInto(view.get(), QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b"));
    QCOMPARE(stored.plain, QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b"));
    QVERIFY(view->insertPictureData(pngOfSize(40, 20), QStringLiteral("public.png")));
    // The picture gets its own paragraph, so its object character U+FFFC sits between two line
    // breaks in the plain value while the rich value holds its data.
    QCOMPARE(stored.plain, QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b\n") + QChar(0xFFFC) + QStringLiteral("\n"));
    const auto decoded = PoemRichText::decode(*stored.rich);
    QCOMPARE(picturesOf(*decoded).size(), 1);
}

void tst_RichPoemTextView::spellingMarksAreNeverWrittenBack()
{
    Stored stored{std::nullopt, QStringLiteral("Das Haus ist shcön")};
    auto view = makeView(stored);
    view->show();
    SpellCheckHighlighter* spell = view->spellHighlighter();
    if (!spell->checker() || !spell->checker()) {
        QSKIP("no spell checker");
    }
    // The misspelt word starts at index 13 and is 5 characters long.
    const QList<QPair<int, int>> wrong = spell->misspeltRanges(QStringLiteral("Das Haus ist shcön"));
    QCOMPARE(wrong.size(), 1);
    QCOMPARE(wrong.first(), qMakePair(13, 5));
    // Rehighlighting and turning checking off and on again must not count as edits.
    spell->rehighlight();
    spell->setEnabled(false);
    spell->setEnabled(true);
    QCOMPARE(stored.writes, 0);
    // The marks are the highlighter's own: neither in the text's formats nor in its layout.
    QCOMPARE(SpellCheckHighlighter::marks(view->document()->begin()), (QList<QPair<int, int>>{{13, 5}}));
    // Empty layout formats and no underline in the character format show that the marks live apart
    // from the text.
    QVERIFY(view->document()->begin().layout()->formats().isEmpty());
    QVERIFY(!view->document()->begin().begin().fragment().charFormat().hasProperty(QTextFormat::TextUnderlineStyle));
    // Typing is written once per key, marks or not.
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    // Four keys, four writes, counted from zero because the marking wrote nothing.
    KeyboardInput::typeInto(view.get(), QStringLiteral(" xqz"));
    QCOMPARE(stored.writes, 4);
    QVERIFY(!decodedText(stored).isEmpty());
    const auto decoded = PoemRichText::decode(*stored.rich);
    // describeRichText lists the decoded text line by line; no line may mention underline, so the
    // marks were not encoded.
    for (const QString& line : describeRichText(*decoded))
        QVERIFY2(!line.contains(QLatin1String("underline")), qPrintable(line));
}

void tst_RichPoemTextView::failedEncodingWritesNothingAndRetries()
{
    Stored stored{std::nullopt, QStringLiteral("Alt")};
    auto view = makeView(stored);
    view->show();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    // An encoder that throws quill::Error makes the write fail: failures counts it, writes stays 0
    // and the stored plain value keeps Alt.
    view->setEncoder([](const QTextDocument&) -> QByteArray { throw quill::Error(QStringLiteral("kaputt")); });
    KeyboardInput::typeInto(view.get(), QStringLiteral("e"));
    QCOMPARE(stored.failures, 1);
    QCOMPARE(stored.writes, 0);
    QCOMPARE(stored.plain, QStringLiteral("Alt"));
    view->load(); // nothing stored changed: the typed letter stays
    QCOMPARE(view->toPlainText(), QStringLiteral("Alte"));

    // With a working encoder the next key writes the whole text, including the earlier e, giving
    // Altes.
    view->setEncoder([](const QTextDocument& d) { return PoemRichText::encode(d); });
    KeyboardInput::typeInto(view.get(), QStringLiteral("s"));
    QCOMPARE(stored.plain, QStringLiteral("Altes"));
    QCOMPARE(decodedText(stored), QStringLiteral("Altes"));
}

void tst_RichPoemTextView::readingViewMarksMatchesAndWritesNothing()
{
    // The term is trimmed and matched without regard to case, with ß matching SS, so the first two
    // words are marked and the café words are not.
    Stored stored{encodedText(QStringLiteral("STRASSE und Straße, café Cafe")), QStringLiteral("x")};
    // Passing false gives a read-only reading view, here with a search term.
    auto view = makeView(stored, false, QStringLiteral("  straße "));
    QStringList marked;
    QStringList cafe;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.background().style() != Qt::NoBrush) {
                marked.append(it.fragment().text());
                // Marked runs get a background and black text; every run in this view is at least
                // 20 points.
                QCOMPARE(f.foreground().color(), QColor(Qt::black));
            }
            QVERIFY(f.fontPointSize() >= 20);
        }
    }
    QCOMPARE(marked, (QStringList{QStringLiteral("STRASSE"), QStringLiteral("Straße")}));
    QVERIFY(view->isReadOnly());
    // A reading view never becomes the editor that receives commands.
    QVERIFY(RichPoemTextView::editorTextView() != view.get());
    // A term that folds to nothing marks nothing.
    view->applyInputs(false, QString(QChar(0x0301)), RichPoemTextView::EditorAppearance::standard);
    for (auto it = view->document()->begin().begin(); !it.atEnd(); ++it)
        QCOMPARE(it.fragment().charFormat().background().style(), Qt::NoBrush);
    QCOMPARE(stored.writes, 0);
}

void tst_RichPoemTextView::readingViewPlaceholderAndMinimumSize()
{
    // Text of only white space counts as empty in the reading view, which shows a placeholder
    // instead.
    Stored blank{std::nullopt, QStringLiteral("  \n ")};
    auto view = makeView(blank, false);
    QCOMPARE(view->toPlainText(), QStringLiteral("— kein Text —"));

    RichTextDocument small;
    QTextCursor cursor(&small);
    QTextCharFormat f;
    f.setFontPointSize(9);
    f.setFontItalic(true);
    cursor.insertText(QStringLiteral("klein"), f);
    // A run stored at 9 points is shown at 15, keeping its italics and taking the standard
    // appearance's text colour.
    Stored stored{PoemRichText::encode(small), QStringLiteral("klein")};
    auto reader = makeView(stored, false);
    const QTextCharFormat shown = reader->document()->begin().begin().fragment().charFormat();
    QCOMPARE(shown.fontPointSize(), 15.0);
    QVERIFY(shown.fontItalic());
    QCOMPARE(shown.foreground().color(), RichPoemTextView::appearanceTextColor(RichPoemTextView::EditorAppearance::standard));
}

void tst_RichPoemTextView::caretMarginTarget_data()
{
    QTest::addColumn<QRect>("caret");
    QTest::addColumn<int>("visibleTop");
    QTest::addColumn<int>("visibleHeight");
    QTest::addColumn<int>("documentHeight");
    QTest::addColumn<int>("target"); // -1: no scrolling
    // The caret's top at 200 is more than 48 below the view top, and its bottom at 220 stays above
    // 500 - 140 = 360, so no scroll is needed.
    QTest::newRow("middle: stays") << QRect(0, 200, 1, 20) << 0 << 500 << 2000 << -1;
    // 0.28 x 300 = 84, clamped to 96.
    QTest::newRow("low, small view: 96") << QRect(0, 250, 1, 20) << 0 << 300 << 2000 << 270 - 300 + 96;
    // 0.28 x 1000 = 280, clamped to 160.
    QTest::newRow("low, tall view: 160") << QRect(0, 950, 1, 20) << 0 << 1000 << 3000 << 970 - 1000 + 160;
    // 0.28 x 500 = 140 lies inside 96..160, so the caret's bottom at 440 is brought 140 above the
    // view's bottom: 440 - 500 + 140 = 80.
    QTest::newRow("low, between: 0.28 h") << QRect(0, 420, 1, 20) << 0 << 500 << 3000 << 440 - 500 + 140;
    // The caret's top at 520 is within 48 of the view top at 500, so the view scrolls to put it 48
    // below: 520 - 48 = 472.
    QTest::newRow("high: 48 below the top") << QRect(0, 520, 1, 20) << 500 << 500 << 3000 << 472;
    // 10 - 48 would be negative, so the target clamps to 0.
    QTest::newRow("never past the start") << QRect(0, 10, 1, 20) << 30 << 500 << 3000 << 0;
    // 2010 - 500 + 140 = 1650 would pass the last possible top, 2000 - 500 = 1500.
    QTest::newRow("never past the end") << QRect(0, 1990, 1, 20) << 1400 << 500 << 2000 << 1500;
}

void tst_RichPoemTextView::caretMarginTarget()
{
    QFETCH(QRect, caret);
    QFETCH(int, visibleTop);
    QFETCH(int, visibleHeight);
    QFETCH(int, documentHeight);
    QFETCH(int, target);
    const std::optional<int> result = RichPoemTextView::caretMarginTarget(caret, visibleTop, visibleHeight, documentHeight);
    QCOMPARE(result.value_or(-1), target);
}

void tst_RichPoemTextView::commands_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("plain");     // stored after the command
    QTest::addColumn<QString>("check");     // what else to look at
    QTest::addColumn<int>("selectionFrom"); // after the command
    QTest::addColumn<int>("selectionTo");
    using K = RichTextCommand::Kind;
    // Positions: "Erste Zeile" fills 0..10, the break is at 11 and "Zweite Zeile" starts at 12.
    const QString text = QStringLiteral("Erste Zeile\nZweite Zeile");
    QTest::newRow("bold") << int(K::bold) << 0 << 5 << text << "bold 0-5" << 0 << 5;
    QTest::newRow("italic") << int(K::italic) << 6 << 11 << text << "italic 6-11" << 6 << 11;
    QTest::newRow("underline") << int(K::underline) << 0 << 11 << text << "underline 0-11" << 0 << 11;
    QTest::newRow("bigger") << int(K::increaseFontSize) << 0 << 5 << text << "size 18" << 0 << 5;
    QTest::newRow("smaller") << int(K::decreaseFontSize) << 0 << 5 << text << "size 16" << 0 << 5;
    QTest::newRow("colour") << int(K::textColor) << 0 << 5 << text << "colour" << 0 << 5;
    // A collapsed selection at 3 aligns only its own paragraph, 0; the range from 3 to 15 covers
    // both paragraphs.
    QTest::newRow("centre") << int(K::alignCenter) << 3 << 3 << text << "centre 0" << 3 << 3;
    QTest::newRow("right, two paragraphs") << int(K::alignRight) << 3 << 15 << text << "right 0 1" << 3 << 15;
    QTest::newRow("left") << int(K::alignLeft) << 14 << 14 << text << "left 1" << 14 << 14;
    QTest::newRow("spacing") << int(K::paragraphSpacing) << 14 << 14 << text << "spacing 1" << 14 << 14;
    QTest::newRow("clear") << int(K::clearFormatting) << 0 << 0 << text << "clear" << 0 << 0;
    // At the end of a word, appendText puts two breaks before "Neu" and one after it; the caret
    // ends after "Neu" at 11 + 2 + 3 = 16.
    QTest::newRow("append after a word") << int(K::appendText) << 11 << 11 << QStringLiteral("Erste Zeile\n\nNeu\nZweite Zeile")
                                         << "" << 16 << 16;
    // The selected "Zeile" is replaced, so the same insertion starts at 6 and the caret ends at 6
    // + 2 + 3 = 11.
    QTest::newRow("append over a selection")
        << int(K::appendText) << 6 << 11 << QStringLiteral("Erste \n\nNeu\nZweite Zeile") << "" << 11 << 11;
    // The 16-character caption is left selected from 12 to 28 so that typing replaces it.
    QTest::newRow("caption") << int(K::insertCaption) << 11 << 11
                             << QStringLiteral("Erste Zeile\nBildunterschrift\n\nZweite Zeile") << "caption" << 12 << 28;
    // After the divider "* * *" at 12..16 and its break, the caret sits at 18 in the empty
    // paragraph that follows.
    QTest::newRow("divider") << int(K::insertDivider) << 11 << 11 << QStringLiteral("Erste Zeile\n* * *\n\nZweite Zeile")
                             << "divider" << 18 << 18;
}

void tst_RichPoemTextView::commands()
{
    QFETCH(int, kind);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, plain);
    QFETCH(QString, check);
    QFETCH(int, selectionFrom);
    QFETCH(int, selectionTo);
    Stored stored{std::nullopt, QStringLiteral("Erste Zeile\nZweite Zeile")};
    auto view = makeView(stored);
    view->show();
    select(*view, from, to);
    const auto k = RichTextCommand::Kind(kind);
    // simple() builds the kinds that take no arguments; the three that do are rebuilt with a
    // colour, a text, or spacings of 6 and 12.
    RichTextCommand command = RichTextCommand::simple(k);
    if (k == RichTextCommand::Kind::textColor)
        command = RichTextCommand::textColor(QColor(200, 30, 30));
    if (k == RichTextCommand::Kind::appendText)
        command = RichTextCommand::appendText(QStringLiteral("Neu"));
    if (k == RichTextCommand::Kind::paragraphSpacing)
        command = RichTextCommand::paragraphSpacing(6, 12);
    RichTextCommands::perform(command, *view);

    // One write-back with both values; the decoded rich text agrees with the plain text.
    QCOMPARE(stored.writes, 1);
    QCOMPARE(stored.plain, plain);
    QCOMPARE(decodedText(stored), plain);
    QCOMPARE(view->textCursor().selectionStart(), selectionFrom);
    QCOMPARE(view->textCursor().selectionEnd(), selectionTo);
    const auto decoded = PoemRichText::decode(*stored.rich);
    // A cursor's charFormat is that of the character before it, so position + 1 reads the format
    // of the character at position.
    auto formatAt = [&decoded](int position) {
        QTextCursor c(decoded.get());
        c.setPosition(position + 1);
        return c.charFormat();
    };
    auto alignmentOf = [&decoded](int block) {
        return RichTextFormat::alignment(decoded->findBlockByNumber(block).blockFormat());
    };
    if (check == QLatin1String("bold")) {
        QVERIFY(RichTextFormat::isBold(formatAt(0)) && RichTextFormat::isBold(formatAt(4)));
        QVERIFY(!RichTextFormat::isBold(formatAt(5)));
    } else if (check.startsWith(QLatin1String("italic"))) {
        QVERIFY(formatAt(6).fontItalic() && !formatAt(4).fontItalic());
    } else if (check.startsWith(QLatin1String("underline"))) {
        QVERIFY(formatAt(0).fontUnderline() && formatAt(10).fontUnderline() && !formatAt(12).fontUnderline());
    } else if (check == QLatin1String("size 18") || check == QLatin1String("size 16")) {
        // One step up or down from 17 points, while the untouched second word stays at 17.
        QCOMPARE(formatAt(0).fontPointSize(), check.endsWith(QLatin1String("18")) ? 18.0 : 16.0);
        QCOMPARE(formatAt(6).fontPointSize(), 17.0);
    } else if (check == QLatin1String("colour")) {
        QCOMPARE(formatAt(0).foreground().color(), QColor(200, 30, 30));
    } else if (check == QLatin1String("centre 0")) {
        QCOMPARE(alignmentOf(0), RichTextFormat::Alignment::center);
        QVERIFY(alignmentOf(1) != RichTextFormat::Alignment::center);
    } else if (check == QLatin1String("right 0 1")) {
        QCOMPARE(alignmentOf(0), RichTextFormat::Alignment::right);
        QCOMPARE(alignmentOf(1), RichTextFormat::Alignment::right);
    } else if (check == QLatin1String("left 1")) {
        QCOMPARE(alignmentOf(1), RichTextFormat::Alignment::left);
    } else if (check == QLatin1String("spacing 1")) {
        QCOMPARE(RichTextFormat::lineSpacing(decoded->findBlockByNumber(1).blockFormat()), 6.0);
        QCOMPARE(decoded->findBlockByNumber(1).blockFormat().bottomMargin(), 12.0);
    } else if (check == QLatin1String("caption")) {
        QCOMPARE(alignmentOf(1), RichTextFormat::Alignment::center);
        QCOMPARE(formatAt(12).fontPointSize(), 14.0);
        // The empty paragraph after the caption keeps natural alignment.
        QCOMPARE(alignmentOf(3), RichTextFormat::Alignment::natural);
        // Typing replaces the selected caption word.
        KeyboardInput::typeInto(view.get(), QStringLiteral("Mond"));
        QCOMPARE(stored.plain, QStringLiteral("Erste Zeile\nMond\n\nZweite Zeile"));
        // This undo removes the typed word; the undo below then removes the caption itself.
        view->document()->undo();
    } else if (check == QLatin1String("divider")) {
        QCOMPARE(alignmentOf(1), RichTextFormat::Alignment::center);
        QCOMPARE(formatAt(12).fontPointSize(), 18.0);
    }
    // Every command is one step back.
    view->document()->undo();
    QCOMPARE(stored.plain, QStringLiteral("Erste Zeile\nZweite Zeile"));
}

void tst_RichPoemTextView::formattingCommandsUndoAndRedo()
{
    Stored stored{std::nullopt, QStringLiteral("ab")};
    auto view = makeView(stored);
    view->show();
    // Two characters, the first bold: bold toggles each run by itself.
    select(*view, 0, 1);
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::bold), *view);
    select(*view, 0, 2);
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::bold), *view);
    auto boldAt = [&view](int i) {
        QTextCursor c(view->document());
        c.setPosition(i + 1);
        return RichTextFormat::isBold(c.charFormat());
    };
    // a was bold and is cleared, b was plain and is made bold.
    QVERIFY(!boldAt(0) && boldAt(1));
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::undo), *view);
    QVERIFY(boldAt(0) && !boldAt(1));
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::redo), *view);
    QVERIFY(!boldAt(0) && boldAt(1));
    const auto decoded = PoemRichText::decode(*stored.rich);
    QTextCursor c(decoded.get());
    c.setPosition(2);
    // Position 2 reads b, which is stored bold after the redo.
    QVERIFY(RichTextFormat::isBold(c.charFormat()));

    // Without a selection bold only changes what is typed next.
    const int writes = stored.writes;
    view->moveCursor(QTextCursor::End);
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::bold), *view);
    // No character changed, so nothing is written.
    QCOMPARE(stored.writes, writes);
    // The size never drops below 8 points.
    select(*view, 0, 2);
    // Twelve steps down from 17 reach the floor, and the size stays at 8.
    for (int i = 0; i < 12; ++i)
        RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::decreaseFontSize), *view);
    QTextCursor at(view->document());
    at.setPosition(1);
    QCOMPARE(at.charFormat().fontPointSize(), 8.0);
    // Alignment in an empty text changes and records nothing.
    Stored empty;
    auto blank = makeView(empty);
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::alignCenter), *blank);
    QCOMPARE(empty.writes, 0);
    QVERIFY(!blank->document()->isUndoAvailable());
}

void tst_RichPoemTextView::clearFormattingKeepsPictures()
{
    Stored stored{std::nullopt, QStringLiteral("Text")};
    auto view = makeView(stored);
    view->show();
    view->moveCursor(QTextCursor::End);
    QVERIFY(view->insertPictureData(pngOfSize(100, 50), QStringLiteral("public.png")));
    select(*view, 0, 4);
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::alignCenter), *view);
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::bold), *view);
    view->moveCursor(QTextCursor::End);
    // With the caret at the end and no selection, clearing still resets the earlier centring and
    // bold, and leaves the picture in place.
    RichTextCommands::perform(RichTextCommand::simple(RichTextCommand::Kind::clearFormatting), *view);
    const auto decoded = PoemRichText::decode(*stored.rich);
    QCOMPARE(picturesOf(*decoded).size(), 1);
    QCOMPARE(RichTextFormat::alignment(decoded->begin().blockFormat()), RichTextFormat::Alignment::natural);
    QTextCursor c(decoded.get());
    c.setPosition(2);
    QVERIFY(!RichTextFormat::isBold(c.charFormat()));
    QCOMPARE(c.charFormat().fontPointSize(), 17.0);
    QVERIFY(!c.charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

void tst_RichPoemTextView::appendSeparator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("separator");
    // Appended text should start after one empty line: two breaks after a word, one after a single
    // break, none after two. Nothing is added at the start or after only white space, and U+2029
    // counts as a line break.
    QTest::newRow("after a word") << "Wort" << 4 << "\n\n";
    QTest::newRow("after one line break") << "Wort\n" << 5 << "\n";
    QTest::newRow("after two line breaks") << "Wort\n\n" << 6 << "";
    QTest::newRow("at the start") << "Wort" << 0 << "";
    QTest::newRow("only white space") << "  \n " << 4 << "";
    QTest::newRow("paragraph separators") << QString(QStringLiteral("Wort") + QChar::ParagraphSeparator) << 5 << "\n";
}

void tst_RichPoemTextView::appendSeparator()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, separator);
    QCOMPARE(RichTextCommands::appendSeparator(text, position), separator);
}

void tst_RichPoemTextView::insertImageFitsVisibleWidth_data()
{
    QTest::addColumn<int>("visibleWidth");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSizeF>("shown");
    // Wide pictures shrink to the visible width less 64 (700 gives 636, and the height 318 follows
    // the aspect) and never grow; the width is held within 240..780, so 200 gives 240 and 1400
    // gives 780.
    QTest::newRow("wide picture") << 700 << QSize(2000, 1000) << QSizeF(636, 318);
    QTest::newRow("small picture, never enlarged") << 700 << QSize(100, 50) << QSizeF(100, 50);
    QTest::newRow("narrow view: at least 240") << 200 << QSize(2000, 1000) << QSizeF(240, 120);
    QTest::newRow("wide view: at most 780") << 1400 << QSize(2000, 1000) << QSizeF(780, 390);
}

void tst_RichPoemTextView::insertImageFitsVisibleWidth()
{
    QFETCH(int, visibleWidth);
    QFETCH(QSize, image);
    QFETCH(QSizeF, shown);
    Stored stored{std::nullopt, QStringLiteral("Vor")};
    auto view = makeView(stored);
    view->show();
    view->resize(visibleWidth, 400);
    QCOMPARE(view->visibleArea().width(), visibleWidth);
    const QString path = QDir::temp().filePath(QStringLiteral("editor-picture-%1.png").arg(image.width()));
    QVERIFY(QImage(image, QImage::Format_RGB32).save(path));
    view->moveCursor(QTextCursor::End);
    RichTextCommands::perform(RichTextCommand::insertImage(path), *view);
    // The picture gets its own centred paragraph with a 14-point bottom margin, and the caret ends
    // after its trailing break at 3 + 3 = 6.
    QCOMPARE(stored.plain, QStringLiteral("Vor\n") + QChar(0xFFFC) + QStringLiteral("\n"));
    QCOMPARE(view->textCursor().position(), 3 + 3);
    const auto decoded = PoemRichText::decode(*stored.rich);
    const QList<RichTextFormat::Picture> pictures = picturesOf(*decoded);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.first().displaySize, shown);
    QCOMPARE(RichTextFormat::alignment(decoded->findBlockByNumber(1).blockFormat()), RichTextFormat::Alignment::center);
    QCOMPARE(decoded->findBlockByNumber(1).blockFormat().bottomMargin(), 14.0);
    // A file that is no picture inserts nothing.
    RichTextCommands::perform(RichTextCommand::insertImage(QStringLiteral("/nonexistent.png")), *view);
    // Still only the single write from the first insertion.
    QCOMPARE(stored.writes, 1);
}

void tst_RichPoemTextView::resizeSelectedImage_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<QSizeF>>("sizes");
    // "A" picture(600 x 300) "B" picture(520 x 100) "C": positions 0 A, 1 FFFC… see below.
    QTest::newRow("page width never enlarges")
        << 5 << int(WriterImageSize::pageWidth) << QList<QSizeF>{QSizeF(600, 300), QSizeF(520, 130)};
    // small makes a picture 280 wide and keeps its aspect: 520 by 130 becomes 280 by 70.
    QTest::newRow("small scales both sides")
        << 5 << int(WriterImageSize::small) << QList<QSizeF>{QSizeF(600, 300), QSizeF(280, 70)};
    // Caret 3 is 2 away from each picture, so the earlier one, 600 by 300, is chosen and becomes
    // 280 by 140.
    QTest::newRow("equal distance: the earlier")
        << 3 << int(WriterImageSize::small) << QList<QSizeF>{QSizeF(280, 140), QSizeF(520, 130)};
}

void tst_RichPoemTextView::resizeSelectedImage()
{
    QFETCH(int, caret);
    QFETCH(int, size);
    QFETCH(QList<QSizeF>, sizes);
    Stored stored;
    auto view = makeView(stored);
    view->resize(1400, 500);
    QTextCursor cursor(view->document());
    // Text "A␀B␀C" where ␀ are pictures: A=0, picture=1, B=2… with no paragraph breaks.
    cursor.insertText(QStringLiteral("A"));
    RichTextFormat::insertPicture(cursor,
                                  {pngOfSize(600, 300), QStringLiteral("a.png"), QStringLiteral("public.png"), QSizeF(600, 300)});
    cursor.insertText(QStringLiteral("BBB"));
    RichTextFormat::insertPicture(cursor,
                                  {pngOfSize(520, 130), QStringLiteral("b.png"), QStringLiteral("public.png"), QSizeF(520, 130)});
    cursor.insertText(QStringLiteral("C"));
    // Pictures at 1 and 5; caret 3 lies 2 from each.
    select(*view, caret, caret);
    // The command resizes the picture nearest the caret; caret 5 sits right before the second
    // picture.
    RichTextCommands::perform(RichTextCommand::resizeSelectedImage(WriterImageSize(size)), *view);
    QCOMPARE(pictureSizes(*view->document()), sizes);
    const auto decoded = PoemRichText::decode(*stored.rich);
    QList<QSizeF> stored2;
    for (const auto& p : picturesOf(*decoded))
        stored2.append(p.displaySize);
    QCOMPARE(stored2, sizes);
    // The resize is one undo step back to the sizes as inserted.
    view->document()->undo();
    QCOMPARE(pictureSizes(*view->document()), (QList<QSizeF>{QSizeF(600, 300), QSizeF(520, 130)}));
}

void tst_RichPoemTextView::picturesPastedKeepTheirBytes()
{
    Stored stored{std::nullopt, QStringLiteral("x")};
    auto view = makeView(stored);
    view->show();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    const QByteArray png = pngOfSize(64, 32);
    // The text is x, then the picture in its own paragraph, which makes the picture character 2.
    QVERIFY(view->insertPictureData(png, QStringLiteral("public.png")));
    // Cut the picture and paste it back: the same bytes are stored.
    select(*view, 2, 3);
    // Cut writes the text without the picture; pasting at the start brings back the same PNG
    // bytes.
    view->cut();
    QCOMPARE(picturesOf(*PoemRichText::decode(*stored.rich)).size(), 0);
    view->moveCursor(QTextCursor::Start);
    view->paste();
    QList<RichTextFormat::Picture> pictures = picturesOf(*PoemRichText::decode(*stored.rich));
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.first().data, png);

    // A picture from another program takes the picture path and is stored.
    auto* mime = new QMimeData;
    QImage outside(30, 10, QImage::Format_RGB32);
    outside.fill(Qt::red);
    // Image data alone on the clipboard is stored as a picture at its own 30 by 10 size, with
    // bytes that decode as an image.
    mime->setImageData(outside);
    QApplication::clipboard()->setMimeData(mime);
    view->moveCursor(QTextCursor::End);
    view->paste();
    pictures = picturesOf(*PoemRichText::decode(*stored.rich));
    QCOMPARE(pictures.size(), 2);
    QCOMPARE(pictures.last().displaySize, QSizeF(30, 10));
    QVERIFY(!QImage::fromData(pictures.last().data).isNull());

    // Formatted text with a picture that has no bytes of ours: the text alone.
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<p>Wort <img src=\"file:///tmp/x.png\"></p>"));
    html->setText(QStringLiteral("Wort"));
    QApplication::clipboard()->setMimeData(html);
    // The HTML refers to a file the document holds no data for, so only "Wort" is pasted and the
    // picture count stays at 2.
    view->paste();
    QCOMPARE(picturesOf(*PoemRichText::decode(*stored.rich)).size(), 2);
    QVERIFY(stored.plain.endsWith(QLatin1String("Wort")));
}

void tst_RichPoemTextView::activeEditorReceivesCommands()
{
    Stored first{std::nullopt, QStringLiteral("eins")};
    Stored second{std::nullopt, QStringLiteral("zwei")};
    auto a = makeView(first);
    auto b = makeView(second);
    // The view created last is the editor until focus moves.
    QCOMPARE(RichPoemTextView::editorTextView(), b.get());
    a->selectAll();
    b->selectAll();
    a->show();
    a->setFocus();
    QApplication::setActiveWindow(a.get());
    QTest::qWait(0);
    // Checked only when focus really reached a, because activating the window is not guaranteed;
    // either way exactly one of the two texts is underlined and written.
    if (QApplication::focusWidget() == a.get())
        QCOMPARE(RichPoemTextView::editorTextView(), a.get());
    RichPoemTextView::send(RichTextCommand::simple(RichTextCommand::Kind::underline));
    QCOMPARE(first.writes + second.writes, 1);
    a.reset();
    b.reset();
    // Destroying both views leaves no editor, so send has no target.
    QCOMPARE(RichPoemTextView::editorTextView(), nullptr);
    RichPoemTextView::send(RichTextCommand::simple(RichTextCommand::Kind::bold)); // nothing happens
}

QTEST_MAIN(tst_RichPoemTextView)
#include "tst_RichPoemTextView.moc"
