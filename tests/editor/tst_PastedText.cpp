// Pastes into a poem through the pane, as a poet makes them: from the reading view of another
// poem, from web pages and from programs that put odd characters on the clipboard. After each
// paste and a line typed after it, the poem is read back from the archive and opened again:
// every character looks as it was shown, in the poem's own look, with none of the source's
// page look, and the plain text is the rich text's plain text.

#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/PastedText.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemPane.h"
#include "editor/RecordingPanels.h"
#include "editor/RichPoemTextView.h"
#include "editor/WritingStatsBar.h"
#include "platform/Clock.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "support/KeyboardInput.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

namespace {

// An empty string stands for "no brush", so an unset colour never compares equal to a set one, not
// even a transparent one. HexArgb keeps the alpha channel, so a translucent colour differs from
// the same colour opaque.
QString colorName(const QBrush& brush)
{
    return brush.style() == Qt::NoBrush ? QString() : brush.color().name(QColor::HexArgb);
}

// Everything a character's look is made of, written out: the run's and its paragraph's.
QString look(const QTextCharFormat& c, const QTextBlockFormat& b)
{
    // All character and paragraph properties are joined with '|' into one string, so a difference
    // in any single property makes the whole entry differ. The pixel size is written beside the
    // point size because a size can sit in either property.
    return QStringList{RichTextFormat::fontFamily(c),
                       QString::number(c.fontPointSize()),
                       QString::number(c.intProperty(QTextFormat::FontPixelSize)),
                       QString::number(int(RichTextFormat::isBold(c))),
                       QString::number(int(c.fontItalic())),
                       QString::number(int(c.fontUnderline())),
                       QString::number(int(c.fontStrikeOut())),
                       QString::number(int(c.fontOverline())),
                       colorName(c.foreground()),
                       colorName(c.background()),
                       QString::number(int(c.fontCapitalization())),
                       QString::number(int(c.verticalAlignment())),
                       QString::number(c.fontLetterSpacing()),
                       QString::number(c.fontWordSpacing()),
                       QString::number(int(b.alignment())),
                       QString::number(b.topMargin()),
                       QString::number(b.bottomMargin()),
                       QString::number(b.leftMargin()),
                       QString::number(b.textIndent()),
                       QString::number(b.indent()),
                       QString::number(b.lineHeight()),
                       QString::number(b.lineHeightType()),
                       QString::number(int(b.layoutDirection())),
                       QString::number(int(b.nonBreakableLines()))}
        .join(QLatin1Char('|'));
}

// The look of every character of a text, one entry per character ("¶" for a paragraph's end).
QStringList characterLooks(const QTextDocument& document)
{
    // Each character gets its own entry, so a surrogate pair gives two entries, and every entry
    // carries the whole look of its run and its paragraph.
    QStringList looks;
    // Walks paragraph by paragraph, and inside each paragraph fragment by fragment, in document
    // order, so two lists line up only when the texts and their looks match in the same order.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment's text shares one character format, so each of its characters is paired
            // with the same run look and the look of the paragraph around it.
            for (const QChar c : fragment.text())
                looks << QString(c) + QLatin1Char(' ') + look(fragment.charFormat(), block.blockFormat());
        }
        // The "¶" entry uses the paragraph's own character format. Because of it an empty
        // paragraph, which has no fragments, still shows up. For example, "ab" followed by an
        // empty paragraph gives "a …", "b …", "¶ …", "¶ …".
        looks << QStringLiteral("¶ ") + look(block.charFormat(), block.blockFormat());
    }
    return looks;
}

// The runs of a stored text: "text: family size", the editor's family written "E", with
// "bold", "italic" and the colours where a run has them.
QStringList storedRuns(const QTextDocument& document)
{
    // Only the family of this font is compared. Runs in the editor's family therefore read "E",
    // and their size is still written from the run's own point size.
    const QString editorFamily = EditorFonts::editorFont(17).family();
    QStringList runs;
    // Gives one entry per fragment and none for paragraph ends. Fragments never span paragraphs,
    // so two paragraphs with the same look still give two entries, and an empty paragraph gives
    // none.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QString family = RichTextFormat::fontFamily(format);
            // For example, a bold run "Mond" in the editor's family at 17 points reads "Mond: E 17
            // bold".
            QString run = it.fragment().text() + QStringLiteral(": ") + (family == editorFamily ? QStringLiteral("E") : family)
                + QLatin1Char(' ') + QString::number(format.fontPointSize());
            if (RichTextFormat::isBold(format))
                run += QStringLiteral(" bold");
            if (format.fontItalic())
                run += QStringLiteral(" italic");
            // Colours are written only where the run sets the property itself, so a colour the run
            // merely inherits, or none at all, adds nothing. name() gives "#rrggbb" without alpha.
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                run += QStringLiteral(" text ") + format.foreground().color().name();
            if (format.hasProperty(QTextFormat::BackgroundBrush))
                run += QStringLiteral(" back ") + format.background().color().name();
            runs << run;
        }
    }
    return runs;
}

// The paragraphs that stand apart by margins or indents of their own.
QStringList spacedParagraphs(const QTextDocument& document)
{
    // Returns the text of each paragraph that has a nonzero top, bottom or left margin, or a
    // nonzero text indent or indent. An empty list means no paragraph keeps spacing of its own.
    QStringList spaced;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat f = block.blockFormat();
        // A source's `<p style="margin: 12px 0">` kept as it was would give top and bottom margins
        // of 12 and list that paragraph's text here.
        if (f.topMargin() != 0 || f.bottomMargin() != 0 || f.leftMargin() != 0 || f.textIndent() != 0 || f.indent() != 0)
            spaced << block.text();
    }
    return spaced;
}

// A formatted poem as stored: "Der " and a bold "Mond" in the editor's font, then "klein" in
// 12-point DejaVu Serif.
QByteArray formattedPoem()
{
    RichTextDocument document;
    QTextCursor cursor(&document);
    // The bold run copies the typing attributes and then sets only the weight, so "Mond" keeps the
    // editor's family and size. The encoded document's plain text is "Der Mond\nklein".
    QTextCharFormat typing = RichPoemTextView::defaultTypingAttributes();
    cursor.insertText(QStringLiteral("Der "), typing);
    QTextCharFormat bold = typing;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Mond"), bold);
    QTextCharFormat small;
    RichTextFormat::setFontFamily(small, QStringLiteral("DejaVu Serif"));
    small.setFontPointSize(12);
    // insertBlock begins the second paragraph with the small format as its character format. The
    // text inserted after it then carries that format.
    cursor.insertBlock(QTextBlockFormat(), small);
    cursor.insertText(QStringLiteral("klein"), small);
    return PoemRichText::encode(document);
}

// What the clipboard holds for a row: "reading view" copies the whole formatted poem in a
// reading view that marks "Mond" for a search; "html:…" and "text:…" are what other programs
// put there.
void fillClipboard(const QString& source)
{
    // The reading view is shown and exposed before the selection is made, so the Ctrl+C key click
    // reaches a live window that copies what it shows.
    if (source == QLatin1String("reading view")) {
        const QByteArray stored = formattedPoem();
        RichPoemTextView::Bindings bindings;
        // The bindings give the reading view the stored bytes and a plain text that matches them.
        bindings.richTextData = [stored] { return std::optional<QByteArray>(stored); };
        bindings.plainText = [] { return QStringLiteral("Der Mond\nklein"); };
        RichPoemTextView reader(bindings, false, QStringLiteral("Mond"), RichPoemTextView::EditorAppearance::standard);
        reader.resize(500, 300);
        reader.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reader));
        reader.selectAll();
        QTest::keyClick(&reader, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->mimeData()->hasText());
        return;
    }
    // For an "html:" source the clipboard also holds "(plain)" as plain text. A paste that took
    // the plain alternative would show "(plain)" and fail the comparison. mid(5) drops the prefix,
    // and "html:" and "text:" are both five characters long.
    auto* data = new QMimeData;
    if (source.startsWith(QLatin1String("html:"))) {
        data->setHtml(source.mid(5));
        data->setText(QStringLiteral("(plain)"));
    } else {
        data->setText(source.mid(5));
    }
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// The constructor argument is the poem's starting text: `Fixture f{"Vorher"}` reads "Vorher" back
// from storedText() before anything is pasted.
struct Fixture : PoemPane {
    using PoemPane::PoemPane;

    // Open, with a click into the text.
    PoemDetailView& openText(bool writer)
    {
        open(writer);
        // A click at the viewport's centre gives the editor focus, so the keys sent afterwards by
        // KeyboardInput go into it.
        QTest::mouseClick(pane->editor()->viewport(), Qt::LeftButton, {}, pane->editor()->viewport()->rect().center());
        return *pane;
    }
};

// A text far over the size that is converted at once: a web page's long poem.
QString largePage(int stanzas)
{
    // Every stanza is one paragraph with a line break and a bold word. Stored, stanza 0 reads
    // "Strophe 0 erste Zeile\nzweite Zeile", and stanzas are separated by an empty line. The text
    // colour on the body is page look, which a paste is expected to drop.
    QString html = QStringLiteral("<html><body style=\"color:rgb(32,33,36)\">");
    for (int i = 0; i < stanzas; ++i)
        html += QStringLiteral("<p>Strophe %1 erste Zeile<br><b>zweite</b> Zeile</p>").arg(i);
    return html + QStringLiteral("</body></html>");
}

} // namespace

class tst_PastedText : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pasteShowsAndStoresThePoemsOwnLook_data();
    void pasteShowsAndStoresThePoemsOwnLook();
    void pasteKeepsWhatTheSourceShows_data();
    void pasteKeepsWhatTheSourceShows();
    void largePasteIsConvertedAsideAndCanBeCancelled();
    void pasteTooLargeToTakeIsRefused();
    void largePlainPasteIsStored_data();
    void largePlainPasteIsStored();
};

// QtTest runs this before every test function and before every data row, so the clock, the removed
// setting and the cleared clipboard hold nothing over from an earlier row.
void tst_PastedText::init()
{
    // A fixed clock keeps any time the archive records the same on every run.
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC));
    UserDefaults::remove(QStringLiteral("poemCategories"));
    QApplication::clipboard()->clear();
}

void tst_PastedText::pasteShowsAndStoresThePoemsOwnLook_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("writer");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QStringList>("runs");

    // "Oben" is typed before the paste and stays in the editor's font. The pasted runs keep their
    // own looks: "Mond" is still bold, but without any background from the search mark. "Neu",
    // typed after Return behind "klein", takes "klein"'s look, DejaVu Serif at 12.
    QTest::newRow("a stanza copied from the reading view, with a search mark")
        << "reading view" << false << "Oben\nDer Mond\nklein\nNeu"
        << QStringList{"Oben: E 17", "Der : E 17", "Mond: E 17 bold", "klein: DejaVu Serif 12", "Neu: DejaVu Serif 12"};
    // The body's and the div's text colour and white background are page look, and the 12px
    // paragraph margins are dropped too, so spacedParagraphs stays empty. The red word and the
    // yellow background are colours set on spans and are kept.
    const QString browser = QStringLiteral(
        "html:<html><body style=\"color: rgb(32, 33, 36); background-color: rgb(255, 255, 255)\">"
        "<div style=\"color: rgb(32, 33, 36); background-color: #ffffff; font-family: Arial; font-size: 16px\">"
        "<p style=\"margin: 12px 0\">Erste Zeile mit <span style=\"color: #d00000\">rotem</span> Wort</p>"
        "<p style=\"margin: 12px 0\"><span style=\"background-color: #ffff00\">Zweite</span></p></div></body></html>\n");
    // The div's 16px size reads 16 as the point size of the runs. "Neu", typed after Return behind
    // "Zweite", goes back to the editor's font at 17.
    const QStringList browserRuns{"Oben: E 17",      "Erste Zeile mit : Arial 16",    "rotem: Arial 16 text #d00000",
                                  " Wort: Arial 16", "Zweite: Arial 16 back #ffff00", "Neu: E 17"};
    QTest::newRow("a web page: its text colour, background and margins, a red word")
        << browser << false << "Oben\nErste Zeile mit rotem Wort\n\nZweite\nNeu" << browserRuns;
    // The same clipboard and the same expected result, with the writer flag passed as true when
    // the pane is opened.
    QTest::newRow("a web page in writer mode")
        << browser << true << "Oben\nErste Zeile mit rotem Wort\n\nZweite\nNeu" << browserRuns;
    // A `<br>` becomes one line break and a new paragraph adds an empty line. The blanks and
    // newlines after the last `</p>` add nothing to the text.
    QTest::newRow("a poem of paragraphs and line breaks, blanks after the last paragraph")
        << "html:<p>Zeile eins<br>Zeile zwei</p><p>Zeile drei<br/>Zeile vier</p>\n  \n"
        << false << "Oben\nZeile eins\nZeile zwei\n\nZeile drei\nZeile vier\nNeu"
        << QStringList{"Oben: E 17", "Zeile eins: E 17", "Zeile zwei: E 17", "Zeile drei: E 17", "Zeile vier: E 17", "Neu: E 17"};
    // Capitalisation, superscript and subscript, letter and word spacing, overline, line height,
    // margins, indent, direction and alignment are all missing from the reopened look. Since
    // characterLooks must match the shown text too, the pasted text shows without them as well.
    // Upper case survives only as the letters "LAUT". The preformatted text keeps its spaces in
    // the family "monospace", and empty lines stand before and after it.
    QTest::newRow("looks the stored text cannot hold")
        << "html:<div style=\"text-transform: uppercase\">laut</div>"
           "<div><span style=\"font-variant: small-caps\">kapit\u00E4lchen</span> x<sup>2</sup> H<sub>2</sub>O "
           "<span style=\"letter-spacing: 3px; word-spacing: 5px\">weit</span> "
           "<span style=\"text-decoration: overline\">oben</span></div>"
           "<div style=\"line-height: 200%; margin-left: 40px; text-indent: 20px\">hoch</div>"
           "<pre>ohne   Umbruch</pre><div dir=\"rtl\" align=\"right\">\u05E9\u05DC\u05D5\u05DD</div>"
           "<div align=\"center\">Mitte</div>"
        << false
        << "Oben\nLAUT\nkapit\u00E4lchen x2 H2O weit oben\nhoch\n\nohne   Umbruch\n\n\u05E9\u05DC\u05D5\u05DD\nMitte\nNeu"
        << QStringList{"Oben: E 17",
                       "LAUT: E 17",
                       "kapit\u00E4lchen x2 H2O weit oben: E 17",
                       "hoch: E 17",
                       "ohne   Umbruch: monospace 17",
                       "\u05E9\u05DC\u05D5\u05DD: E 17",
                       "Mitte: E 17",
                       "Neu: E 17"};
    // Family names with dashes are kept as they are written, except that "Arial-BoldMT" becomes
    // family "Arial" with bold. The blanks between the spans are in the editor's font.
    QTest::newRow("family names with dashes")
        << "html:<span style=\"font-family: sans-serif\">a</span> <span style=\"font-family: 'Noto-Sans'\">b</span> "
           "<span style=\"font-family: 'DejaVu Sans'\">c</span> <span style=\"font-family: 'Arial-BoldMT'\">d</span>"
        << false << "Oben\na b c d\nNeu"
        << QStringList{"Oben: E 17",        "a: sans-serif 17", " : E 17",          "b: Noto-Sans 17", " : E 17",
                       "c: DejaVu Sans 17", " : E 17",          "d: Arial 17 bold", "Neu: E 17"};
    QTest::newRow("control characters, stray object characters, an unpaired surrogate")
        << QStringLiteral("text:a\u0000b\u0007c\uFFFCd\te\u0085f\r\n") + QChar(0xD800) + QStringLiteral("g\u2028h") << false
        << "Oben\nabcd\te\nf\n\uFFFDg\nh\nNeu"
        << QStringList{"Oben: E 17", "abcd\te: E 17", "f: E 17", "\uFFFDg: E 17", "h: E 17", "Neu: E 17"};
    // The same dropping applies to characters that arrive inside HTML: U+0001 and U+FFFC vanish,
    // and "xyz" is left as a single run.
    QTest::newRow("control characters in formatted text")
        << "html:<p>x\u0001y\uFFFCz</p>" << false << "Oben\nxyz\nNeu" << QStringList{"Oben: E 17", "xyz: E 17", "Neu: E 17"};
}

void tst_PastedText::pasteShowsAndStoresThePoemsOwnLook()
{
    QFETCH(QString, source);
    QFETCH(bool, writer);
    QFETCH(QString, storedText);
    QFETCH(QStringList, runs);
    fillClipboard(source);
    Fixture f{QString()};
    PoemDetailView& pane = f.openText(writer);
    // Typed into the focused editor: a line, Return, the paste, Return, another line. The paste
    // therefore lands on a paragraph of its own between two typed ones.
    KeyboardInput::type(QStringLiteral("Oben"));
    KeyboardInput::press(Qt::Key_Return);
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    KeyboardInput::press(Qt::Key_Return);
    KeyboardInput::type(QStringLiteral("Neu"));
    const QTextDocument& shown = *pane.editor()->document();
    // The looks are taken before the pane is reset, because the shown document belongs to the
    // pane's editor.
    const QStringList shownLooks = characterLooks(shown);
    // No paragraph stands apart by margins of the source, the typed ones neither.
    QCOMPARE(spacedParagraphs(shown), QStringList());
    // Resetting the pane closes the poem before the archive is read.
    f.pane.reset();

    QCOMPARE(f.storedText(), storedText);
    // The archive's plain text, the plain text of the reopened rich text, its runs and the look of
    // every character must all agree with what was shown.
    const std::unique_ptr<QTextDocument> reopened = f.reopened();
    QCOMPARE(RichPoemTextView::storedPlainText(*reopened), storedText);
    QCOMPARE(storedRuns(*reopened), runs);
    QCOMPARE(characterLooks(*reopened), shownLooks);
}

void tst_PastedText::pasteKeepsWhatTheSourceShows_data()
{
    // What the clipboard holds ("html" alone, with no plain text beside it, where the row says
    // so), what is typed before and after the paste ("\n" the Return key), and the poem's
    // text as the source showed it: a page's blanks of every kind, and nothing it hides,
    // wherever HTML lets the end of the hidden element go unwritten.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    // The number of fragments in the reopened poem that hold a picture.
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("bold");
    QTest::addColumn<int>("selected"); // characters typed before the paste that it replaces

    // A 40×20 dark green PNG built in memory and written as a base64 data URL, so a row can carry
    // an embedded image that is not fetched from anywhere.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.save(&png, "PNG");
    const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.data().toBase64());

    // A browser's copy keeps the blank at the end of the word. "Ich " + "liebe " + "dich" reads
    // with single spaces, and neither the meta tag nor the span adds text.
    QTest::newRow("a browser's word with its blank, between two words")
        << "<meta charset='utf-8'><span style=\"color: rgb(32, 33, 36);\">liebe </span>"
        << "liebe "
        << "Ich "
        << "dich"
        << "Ich liebe dich" << 0 << QString() << 0;
    // Only the text between the fragment markers goes in. The newlines around the markers add no
    // line breaks.
    QTest::newRow("the same marked as a fragment of the page")
        << "<html><body>\n<!--StartFragment-->liebe <!--EndFragment-->\n</body>\n</html>"
        << "liebe "
        << "Ich "
        << "dich"
        << "Ich liebe dich" << 0 << QString() << 0;
    QTest::newRow("a word with its blank before it") << "<span> dich</span>"
                                                     << " dich"
                                                     << "Ich liebe" << QString() << "Ich liebe dich" << 0 << QString() << 0;
    QTest::newRow("a word with a no-break space") << "<span>liebe&nbsp;</span>"
                                                  << "liebe\u00A0"
                                                  << "Ich "
                                                  << "dich"
                                                  << "Ich liebe\u00A0dich" << 0 << QString() << 0;
    QTest::newRow("preformatted blanks") << "<pre>liebe  </pre>"
                                         << "liebe  "
                                         << "Ich "
                                         << "dich"
                                         << "Ich liebe  dich" << 0 << QString() << 0;
    QTest::newRow("blanks kept by their style") << "<span style=\"white-space: pre-wrap\">liebe  </span>"
                                                << "liebe  "
                                                << "Ich "
                                                << "dich"
                                                << "Ich liebe  dich" << 0 << QString() << 0;
    // The `<br>` that closes the paragraph adds no empty line: "Oben\n" + "a" + "\nNeu" stays
    // three lines.
    QTest::newRow("a line break at a paragraph's end") << "<p>a<br></p>"
                                                       << "a"
                                                       << "Oben\n"
                                                       << "\nNeu"
                                                       << "Oben\na\nNeu" << 0 << QString() << 0;
    // The trailing paragraph that holds only a no-break space adds nothing, so the text is still
    // "Oben\na\nNeu".
    QTest::newRow("a paragraph of a no-break space after the last line") << "<p>a</p><p>&nbsp;</p>"
                                                                         << "a"
                                                                         << "Oben\n"
                                                                         << "\nNeu"
                                                                         << "Oben\na\nNeu" << 0 << QString() << 0;
    // Each list item is shown with a bullet. An item of only ordinary blanks leaves the bullet
    // alone, without a space after it.
    QTest::newRow("a list item of blanks") << "<ul><li>eins</li><li>  </li><li>drei</li></ul>"
                                           << "eins\n\ndrei" << QString() << QString() << "\u2022 eins\n\u2022\n\u2022 drei" << 0
                                           << QString() << 0;
    // Text under display:none and under the hidden attribute is dropped, so the visible parts join
    // into "sichtbar".
    QTest::newRow("text the page hides")
        << "<p>sicht<span style=\"color: red; display: none\">VERBORGEN</span>bar<span hidden>WEG</span></p>"
        << "sichtbar" << QString() << QString() << "sichtbar" << 0 << QString() << 0;
    // These rows leave the hidden element's end tag unwritten. The text counts as hidden only as
    // far as HTML's implied end reaches, for example up to the next `<li>`, `<p>`, `<td>`, `<tr>`
    // or `<dd>`.
    QTest::newRow("a hidden list item without its end tag")
        << "<ul><li style=\"display:none\">x<li>eins<li>zwei</ul>" << QString() << QString() << QString()
        << "\u2022 eins\n\u2022 zwei" << 0 << QString() << 0;
    QTest::newRow("a hidden paragraph without its end tag")
        << "<p hidden>x<p>eins<p>zwei</p>" << QString() << QString() << QString() << "eins\n\nzwei" << 0 << QString() << 0;
    QTest::newRow("a hidden cell without its end tag")
        << "<table><tr><td style=\"display:none\">x<td>eins<tr><td>zwei</table>" << QString() << QString() << QString()
        << "eins\nzwei" << 0 << QString() << 0;
    QTest::newRow("a hidden row without its end tag") << "<table><tr hidden><td>x<tr><td>eins<td>zwei</table>" << QString()
                                                      << QString() << QString() << "eins\nzwei" << 0 << QString() << 0;
    QTest::newRow("a hidden term without its end tag")
        << "<dl><dt hidden>x<dd>eins<dt>zwei</dl>" << QString() << QString() << QString() << "eins\nzwei" << 0 << QString() << 0;
    QTest::newRow("a hidden paragraph ended by a block")
        << "<p hidden>x<span>mehr<div>eins</div>" << QString() << QString() << QString() << "eins" << 0 << QString() << 0;
    QTest::newRow("a hidden paragraph ended by its parent's end")
        << "<div><p hidden>x</div><div>eins</div>" << QString() << QString() << QString() << "eins" << 0 << QString() << 0;
    QTest::newRow("a hidden item holding a list, and a stray end tag in it")
        << "<ul><li hidden><ul><li>x</ul>y</b>z<li>eins</ul>" << QString() << QString() << QString() << "\u2022 eins" << 0
        << QString() << 0;
    // Read as a browser reads it: implied ends, misnested formatting, templates, quirks mode.
    const auto shows = [](const char* name, const char* html, const char* shown, const char* bold = "") {
        QTest::newRow(name) << QString::fromUtf8(html) << QString() << QString() << QString() << QString::fromUtf8(shown) << 0
                            << QString::fromUtf8(bold) << 0;
    };
    shows("a hidden caption without its end tag", "<table><caption hidden>x<tr><td>eins<td>zwei</table>", "eins\nzwei");
    shows("a hidden column group without its end tag",
          "<table><colgroup style=\"display:none\"><col><tr><td>eins<td>zwei</table>", "eins\nzwei");
    shows("a hidden heading ended by another's end tag", "<h1 hidden>x</h2><p>eins</p>", "eins");
    // The visible `<h2>` comes out bold, so its text is the row's bold text.
    shows("a hidden heading ended by another heading", "<h1 hidden>x<h2>eins</h2>", "eins", "eins");
    shows("a hidden link ended by the next link", "<p><a hidden>x<a>eins</a></p>", "eins");
    // A `/>` does not close a `<div>` in HTML, so "versteckt" stays inside the hidden division.
    shows("a hidden division written as if empty", "<div style=\"display:none\"/>versteckt</div>eins", "eins");
    // The misnested `<b>` is reopened inside the next paragraph and stays hidden there, so "y" is
    // dropped while "zwei" is kept.
    shows("a hidden bold reopened in the next paragraph", "<p>eins<b hidden>x</p><p>y</b>zwei</p>", "eins\n\nzwei");
    shows("a template", "<p>eins<template>versteckt</template></p>", "eins");
    // Without a doctype a `<table>` does not close the open `<p>`, so the whole table stays inside
    // the hidden paragraph.
    shows("a table in a hidden paragraph without a doctype", "<p hidden>x<table><tr><td>y</table></p><p>eins</p>", "eins");
    // A closed details element shows only its summary, and a dialog without open shows nothing,
    // and noscript content is hidden. An explicit display:block overrides the hidden attribute, so
    // "zwei" is shown.
    shows("what a browser's own style sheet hides",
          "<details><summary>Titel</summary>innen</details><dialog>zu</dialog><p>eins<noscript>ohne</noscript></p>"
          "<p hidden style=\"display: block\">zwei</p>",
          "Titel\n\neins\n\nzwei");
    shows("blanks named as references", "<p>a&numsp;b&hairsp;c&MediumSpace;d</p>", "a\u2007b\u200Ac\u205Fd");
    // The numbering follows start and value: 3, then 7, then 8, continuing from the value.
    shows("a list's start and an item's value", "<ol start=\"3\"><li>drei<li value=\"7\">sieben<li>acht</ol>",
          "3. drei\n7. sieben\n8. acht");
    shows("a reversed list in Roman numerals", "<ol reversed type=\"I\"><li>drei<li>zwei<li>eins</ol>",
          "III. drei\nII. zwei\nI. eins");
    // "Ich xy" is typed and two Shift+Left presses select "xy". The paste of two figure spaces
    // replaces the selection, so a paste of blanks alone is kept.
    QTest::newRow("figure spaces over a selection")
        << "<p>\u2007\u2007</p>" << QString() << "Ich xy" << QString() << "Ich \u2007\u2007" << 0 << QString() << 2;
    // The first two references, one hex and one decimal, both give U+3000 and the third gives
    // U+2003. Together they replace "xy", and "dich" is typed after them.
    QTest::newRow("ideographic spaces, written as references, over a selection")
        << "&#x3000;&#12288;&emsp;" << QString() << "Ich xy"
        << "dich"
        << "Ich \u3000\u3000\u2003dich" << 0 << QString() << 2;
    // Each of these blanks is kept as written, and none is collapsed.
    QTest::newRow("blanks of every kind between words") << "<p>a \u2007 b\u3000\u3000c\u2009d</p>" << QString() << QString()
                                                        << QString() << "a \u2007 b\u3000\u3000c\u2009d" << 0 << QString() << 0;
    QTest::newRow("a list item of ideographic spaces")
        << "<ul><li>eins</li><li>\u3000</li><li>drei</li></ul>" << QString() << QString() << QString()
        << "\u2022 eins\n\u2022 \u3000\n\u2022 drei" << 0 << QString() << 0;
    // Vertical tab, form feed, U+0085, CR LF, a lone CR and U+2029 each become exactly one line
    // break.
    QTest::newRow("old line breaks in plain text")
        << QString() << "eins\u000Bzwei\u000Cdrei\u0085vier\r\nf\u00FCnf\rsechs\u2029sieben" << QString() << QString()
        << "eins\nzwei\ndrei\nvier\nf\u00FCnf\nsechs\nsieben" << 0 << QString() << 0;
    // Only the embedded data-URL image becomes a picture, stored as one U+FFFC. The remote image
    // adds no character at all.
    QTest::newRow("a picture and words, no plain text")
        << "<p><b>Mond</b> <img src=\"https://example.invalid/a.png\"><img src=\"" + dataUrl
            + "\" width=\"40\" height=\"20\"></p>"
        << QString() << QString() << QString() << "Mond \uFFFC" << 1 << "Mond" << 0;
    // The markup inside the attribute value and inside the comment is not an image, so no picture
    // goes in and only the bold text remains.
    QTest::newRow("a picture named in a comment and an attribute")
        << "<p title=\"<img src=x.png>\"><!-- <img src=\"y.png\"> --><b>fett</b> Wort</p>"
        << "fett Wort" << QString() << QString() << "fett Wort" << 0 << "fett" << 0;
    // The noncharacters are written raw, as a hex reference and as a decimal reference, and all
    // three are dropped.
    QTest::newRow("noncharacters U+FDD0 in formatted text") << "<p>x\uFDD0y&#xFDD1;z&#64976;</p>"
                                                            << "xyz" << QString() << QString() << "xyz" << 0 << QString() << 0;
    // U+FFFF becomes U+FFFD instead of being dropped, also in the plain alternative, which holds
    // the raw character.
    QTest::newRow("the noncharacter U+FFFF") << "<p>x\uFFFFy</p>"
                                             << "x\uFFFFy" << QString() << QString() << "x\uFFFDy" << 0 << QString() << 0;
}

// Pasted into a line, and the poem opened again: the stored text, the rich text and the
// reopened poem hold what the source showed, no more and no less.
void tst_PastedText::pasteKeepsWhatTheSourceShows()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QFETCH(int, pictures);
    QFETCH(QString, bold);
    QFETCH(int, selected);
    auto* data = new QMimeData;
    // Only the formats a row fills are offered, so a row with an empty plain column offers HTML
    // alone.
    if (!html.isEmpty())
        data->setHtml(html);
    if (!plain.isEmpty())
        data->setText(plain);
    QApplication::clipboard()->setMimeData(data);
    Fixture f{QString()};
    PoemDetailView& pane = f.openText(false);
    KeyboardInput::typeInto(pane.editor(), before);
    // Each Shift+Left extends the selection one character back over the text typed before the
    // paste, and the paste then replaces that selection.
    for (int i = 0; i < selected; ++i)
        KeyboardInput::press(Qt::Key_Left, Qt::ShiftModifier);
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    KeyboardInput::typeInto(pane.editor(), after);
    // The editor's own plain text is checked before the pane is reset, and the archive and the
    // reopened poem are checked after.
    QCOMPARE(RichPoemTextView::storedPlainText(*pane.editor()->document()), shown);
    f.pane.reset();

    QCOMPARE(f.storedText(), shown);
    const std::unique_ptr<QTextDocument> reopened = f.reopened();
    QCOMPARE(RichPoemTextView::storedPlainText(*reopened), shown);
    int pictureCount = 0;
    QString boldText;
    for (QTextBlock block = reopened->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // A picture fragment is counted before its boldness is looked at, so a bold picture
            // never adds its U+FFFC to the bold text.
            if (RichTextFormat::picture(format))
                ++pictureCount;
            else if (RichTextFormat::isBold(format))
                boldText += it.fragment().text();
        }
    }
    QCOMPARE(pictureCount, pictures);
    QCOMPARE(boldText, bold);
}

// A paste far over the size converted at once goes on off the window's thread: the pane says so
// with a line that has a button to stop it. The keys typed meanwhile wait for it and go in after
// it, in the order typed; the paste goes where the caret was, in parts, one per turn of the event
// loop. Cancelled, nothing of it goes in, and the keys go in where it was made.
void tst_PastedText::largePasteIsConvertedAsideAndCanBeCancelled()
{
    // 12000 stanzas make a page over the size converted at once, and the assertion below checks
    // this.
    const QString page = largePage(12000);
    QVERIFY(page.size() > PastedText::immediateSize);
    Fixture f{QString()};
    PoemDetailView& pane = f.openText(false);
    KeyboardInput::type(QStringLiteral("Anfang"));

    // The first round is cancelled and the second runs to its end, so the second paste lands after
    // the " weiter" left over from the first round.
    for (const bool cancel : {true, false}) {
        auto* data = new QMimeData;
        data->setHtml(page);
        QApplication::clipboard()->setMimeData(data);
        KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(pane.editor()->isPasting());
        QVERIFY(pane.incomingTextRow()->isVisible());
        QCOMPARE(pane.incomingTextLabel()->text(), QStringLiteral("Text wird eingefügt…"));
        // Keys typed while the paste runs are held back, so the stored text stays as it was until
        // the paste ends or is stopped.
        const QString stored = f.storedText();
        KeyboardInput::type(QStringLiteral(" weiter"));
        QCOMPARE(f.storedText(), stored);
        if (cancel) {
            QToolButton* stop = pane.incomingTextRow()->findChild<QToolButton*>();
            QVERIFY(stop);
            QTest::mouseClick(stop, Qt::LeftButton);
            QVERIFY(!pane.editor()->isPasting());
            QVERIFY(!pane.incomingTextRow()->isVisible());
            // The held " weiter" goes in once the paste is stopped, so QTRY waits for it.
            QTRY_COMPARE(f.storedText(), QStringLiteral("Anfang weiter"));
            // What the worker still finishes is dropped: its answer comes (the pool's, then its
            // turn on the window's thread) and changes nothing.
            QVERIFY(quill::workerPool()->waitForDone(60000));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            QVERIFY(!pane.editor()->isPasting());
            QCOMPARE(RichPoemTextView::storedPlainText(*pane.editor()->document()), QStringLiteral("Anfang weiter"));
            QCOMPARE(f.storedText(), QStringLiteral("Anfang weiter"));
        } else {
            // Waits, for at most 60000 ms, until the paste has gone in and every held key has been
            // applied.
            QTRY_VERIFY_WITH_TIMEOUT(!pane.editor()->isPasting() && !pane.editor()->hasWaitingInput(), 60000);
            QVERIFY(!pane.incomingTextRow()->isVisible());
        }
    }
    const QString text = f.storedText();
    // The paste went in right at the caret, with no space between "weiter" and "Strophe". The
    // page's line break becomes "\n" and each new paragraph adds an empty line.
    QVERIFY2(text.startsWith(QStringLiteral("Anfang weiterStrophe 0 erste Zeile\nzweite Zeile\n\nStrophe 1 ")),
             qPrintable(text.left(80)));
    QVERIFY2(text.endsWith(QStringLiteral("Strophe 11999 erste Zeile\nzweite Zeile weiter")), qPrintable(text.right(80)));
    QCOMPARE(RichPoemTextView::storedPlainText(*f.reopened()), text);
    // The keys typed after it are a step of their own. The paste, gone in in parts, is one step
    // to undo, which goes in parts too.
    const QString converted = text.mid(QStringLiteral("Anfang weiter").size()).chopped(QStringLiteral(" weiter").size());
    // The first undo removes only the " weiter" typed after the paste. The second removes the
    // whole paste, and the test waits until the editor is no longer busy.
    KeyboardInput::press(Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(f.storedText(), QStringLiteral("Anfang weiter") + converted);
    KeyboardInput::press(Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!pane.editor()->isBusy(), 60000);
    QCOMPARE(f.storedText(), QStringLiteral("Anfang weiter"));

    // Stopped while its parts go in: the parts in go again, and keys typed meanwhile go in after.
    auto* again = new QMimeData;
    again->setHtml(page);
    QApplication::clipboard()->setMimeData(again);
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    const int before = pane.editor()->document()->characterCount();
    QElapsedTimer waited;
    waited.start();
    // Waits until the first part of the paste has changed the document, processing events in steps
    // of up to 20 ms and for 60 s at most. At that point parts are still to come.
    while (pane.editor()->document()->characterCount() == before && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QVERIFY(pane.editor()->isPasting());
    QVERIFY(pane.incomingTextRow()->isVisible());
    // The "x" typed mid-paste is held and goes in after the parts are removed, at "Anfang
    // weiter"'s end.
    KeyboardInput::typeInto(pane.editor(), QStringLiteral("x"));
    QTest::mouseClick(pane.incomingTextRow()->findChild<QToolButton*>(), Qt::LeftButton);
    QVERIFY(!pane.editor()->isPasting());
    QTRY_COMPARE(f.storedText(), QStringLiteral("Anfang weiterx"));
    QCOMPARE(RichPoemTextView::storedPlainText(*pane.editor()->document()), QStringLiteral("Anfang weiterx"));

    // Another poem chosen meanwhile: the paste is converted at once and goes whole into the
    // first one, which it was meant for.
    auto* data = new QMimeData;
    data->setHtml(page);
    QApplication::clipboard()->setMimeData(data);
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(pane.editor()->isPasting());
    // A second poem is created and saved to the archive before the pane is switched to it, so it
    // has a stored text of its own to compare.
    Poem* other = f.context.insertNewPoem();
    other->setId(QUuid::createUuid());
    other->setTitle(QStringLiteral("Anderes"));
    other->setText(QStringLiteral("Anderer Text"));
    f.context.save();
    pane.showPoem(other, false);
    QVERIFY(!pane.editor()->isPasting());
    // Reads the text column of each stored poem, with NULL read as empty. The first poem gets the
    // whole converted page after "x", and the other keeps its own text.
    QTRY_COMPARE_WITH_TIMEOUT(f.stored(QStringLiteral("ifnull(text, '')")),
                              (QStringList{QStringLiteral("Anfang weiterx") + converted, QStringLiteral("Anderer Text")}), 60000);
}

// A paste too large to convert within bounded memory is not taken, and the poet is told.
void tst_PastedText::pasteTooLargeToTakeIsRefused()
{
    // The installed recorder collects alerts, so the refusal can be counted and read.
    RecordingPanels& panels = RecordingPanels::install();
    Fixture f{QStringLiteral("Vorher")};
    f.openText(false);
    auto* data = new QMimeData;
    // One character over largestSize, and offered as plain text only.
    data->setText(QString(PastedText::largestSize + 1, QLatin1Char('x')));
    QApplication::clipboard()->setMimeData(data);
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(panels.alerts.size(), 1);
    QCOMPARE(panels.alerts.first().message, QStringLiteral("Der Text ist zu groß zum Einfügen."));
    QCOMPARE(f.storedText(), QStringLiteral("Vorher"));

    // Formatted text too large beside a plain text that is not: the plain text goes in.
    auto* formatted = new QMimeData;
    // The HTML is 12 characters over largestSize, while its plain alternative is small. The alert
    // count stays at one, so no second alert is raised.
    formatted->setHtml(QStringLiteral("<p>klein</p>") + QString(PastedText::largestSize, QLatin1Char(' ')));
    formatted->setText(QStringLiteral(" klein"));
    QApplication::clipboard()->setMimeData(formatted);
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(panels.alerts.size(), 1);
    QCOMPARE(f.storedText(), QStringLiteral("Vorher klein"));
}

void tst_PastedText::largePlainPasteIsStored_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("lineCount");
    // The parts go in a thousand lines at a time: after 4,000 lines and a line break only the
    // empty last line is left for the last part.
    QTest::newRow("ends in a line break") << QStringLiteral("\n") << QStringLiteral("4000 Zeilen");
    QTest::newRow("ends in a word") << QStringLiteral("\nSchluss") << QStringLiteral("4001 Zeilen");
}

// A long text copied from a plain text editor: what shows is stored, and counted, without a
// key typed after it.
void tst_PastedText::largePlainPasteIsStored()
{
    QFETCH(QString, ending);
    QFETCH(QString, lineCount);
    QStringList lines;
    // Each line ends in a zero-padded four-digit number, 0000 to 3999, so every line has the same
    // length.
    for (int i = 0; i < 4000; ++i)
        lines << QStringLiteral("Abend über den Wäldern, leise fällt der Schnee auf stille Dächer %1")
                     .arg(i, 4, 10, QLatin1Char('0'));
    const QString text = lines.join(QLatin1Char('\n')) + ending;
    QVERIFY(text.size() > PastedText::immediateSize);
    Fixture f{QString()};
    PoemDetailView& pane = f.openText(false);
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!pane.editor()->isPasting(), 60000);

    QCOMPARE(RichPoemTextView::storedPlainText(*pane.editor()->document()), text);
    QCOMPARE(f.storedText(), text);
    // value(2) is empty until the third badge exists, so QTRY waits until the count shows. The
    // count is expected without any key typed after the paste.
    QTRY_COMPARE(pane.statsBar()->badgeTexts().value(2), lineCount);
    QCOMPARE(RichPoemTextView::storedPlainText(*f.reopened()), text);
}

QTEST_MAIN(tst_PastedText)
#include "tst_PastedText.moc"
