// Every way text enters a poem stores what the editor shows: keys, paste from the notes, the
// title field and other programs (plain and formatted text, tables, lists, pictures), input
// methods, and poems that hold plain text only. Each case reads the stored poem back from the
// archive and loads it again the way a restart does.

#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/DetailHeaderBar.h"
#include "editor/EditorFonts.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemPane.h"
#include "editor/RichPoemTextView.h"
#include "platform/Clock.h"
#include "platform/RichTextDocument.h"
#include "platform/UserDefaults.h"
#include "support/KeyboardInput.h"
#include "support/RawConnection.h"
#include "widgets/FocusRing.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QUuid>

namespace {

// The family of the editor font at 17 points. shownRuns writes this family as "E", so expectations
// do not depend on which font the platform resolves.
const QString editorFamily()
{
    return EditorFonts::editorFont(17).family();
}

// The runs of a text as it is shown, one per stretch of a paragraph in one look: "text: family
// size", "bold" added, the editor's own family written "E"; a picture is "[picture]".
QStringList shownRuns(const QTextDocument& document)
{
    QStringList runs;
    // A paragraph without fragments adds no run, so empty lines never appear in the list. This is
    // why several rows expect fewer runs than the stored text has lines.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString lastLook;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QString look;
            if (format.isImageFormat()) {
                look = QStringLiteral("[picture]");
            } else {
                // Resolving against the document's default font fills in what the fragment leaves
                // unset, so text naming no family reports the default family.
                const QFont font = format.font().resolve(document.defaultFont());
                const QString family = font.family() == editorFamily() ? QStringLiteral("E") : font.family();
                // Uses the point size when one is set, otherwise the pixel size with "px"; the
                // editor font at 17 points comes out as "E 17".
                look = font.pointSizeF() > 0 ? QStringLiteral("%1 %2").arg(family).arg(font.pointSizeF())
                                             : QStringLiteral("%1 %2px").arg(family).arg(font.pixelSize());
                // Only weights at or above QFont::Bold count as bold; a medium weight shows no
                // mark.
                if (font.weight() >= QFont::Bold)
                    look += QStringLiteral(" bold");
            }
            // A picture contributes no text, so its object replacement character is not shown and
            // its run is just "[picture]".
            const QString text = format.isImageFormat() ? QString() : fragment.text();
            // Neighbouring fragments with the same look merge by inserting the text before the
            // last run's ": ". For example, "Oben" split into two fragments of "E 17" still gives
            // "Oben: E 17". lastLook is reset per block, so runs never join across paragraphs.
            if (look == lastLook && !runs.isEmpty()) {
                QString& last = runs.last();
                last.insert(last.indexOf(QStringLiteral(": ")), text);
            } else {
                runs << (format.isImageFormat() ? look : text + QStringLiteral(": ") + look);
            }
            lastLook = look;
        }
    }
    return runs;
}

// A stored text opened again, as an editor shows it after a restart.
QStringList reopenedRuns(const std::optional<QByteArray>& richText, const QString& plainText)
{
    // No write binding is set, so this view only shows the stored text.
    RichPoemTextView::Bindings bindings;
    bindings.richTextData = [richText] { return richText; };
    bindings.plainText = [plainText] { return plainText; };
    RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
    return shownRuns(*view.document());
}

// The paragraphs of a stored text that hold no picture but are laid out as a picture's:
// centred, or with the picture's 14 points below.
QStringList textParagraphsLaidOutAsPictures(const QByteArray& stored)
{
    // decode may give null. The loop then starts at an invalid block and reports nothing.
    const std::unique_ptr<QTextDocument> document = PoemRichText::decode(stored);
    QStringList found;
    for (QTextBlock block = document ? document->begin() : QTextBlock(); block.isValid(); block = block.next()) {
        bool picture = false;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            picture = picture || it.fragment().charFormat().isImageFormat();
        // A paragraph counts when it holds no picture yet is centred or has a bottom margin of 14,
        // compared with qFuzzyCompare. Any hit means picture layout leaked onto a neighbouring
        // text line.
        if (!picture
            && (block.blockFormat().alignment() & Qt::AlignHCenter || qFuzzyCompare(block.blockFormat().bottomMargin(), 14.0)))
            found << block.text();
    }
    return found;
}

QImage picture()
{
    // A small solid picture, 40 × 30 pixels, that fits inside a line of text.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    return image;
}

void setClipboard(const QString& kind)
{
    // setMimeData hands the data to the clipboard. The branch for an unknown kind deletes it
    // because nothing takes it, which leaves the clipboard as init cleared it for rows that give
    // no kind.
    auto* data = new QMimeData;
    if (kind == QLatin1String("plain")) {
        data->setText(QStringLiteral("Zwei Zeilen\nim Regen"));
    } else if (kind == QLatin1String("html")) {
        data->setHtml(QStringLiteral("<p>Fremde <b>fette</b> Zeile</p>"));
        data->setText(QStringLiteral("Fremde fette Zeile"));
    } else if (kind == QLatin1String("named font")) {
        data->setHtml(QStringLiteral("<p><span style=\"font-family:'DejaVu Serif'; font-size:20pt\">Benannt</span> frei</p>"));
        data->setText(QStringLiteral("Benannt frei"));
    } else if (kind == QLatin1String("table")) {
        data->setHtml(QStringLiteral("<table><tr><td>Rot</td><td>Blau</td></tr><tr><td>Grün</td><td>Gelb</td></tr></table>"));
        data->setText(QStringLiteral("Rot\tBlau\nGrün\tGelb"));
    } else if (kind == QLatin1String("list")) {
        data->setHtml(QStringLiteral("<ul><li>Apfel</li><li>Birne</li></ul>"));
        data->setText(QStringLiteral("Apfel\nBirne"));
    } else if (kind == QLatin1String("picture")) {
        data->setImageData(picture());
    } else {
        delete data;
        return;
    }
    QApplication::clipboard()->setMimeData(data);
}

// An input-method event to the focused widget, written "<ime commit|preedit|from|length>".
void sendInputMethod(const QString& step)
{
    // Strips "<ime " (5 characters) and the closing ">", then splits on "|". "<ime D|x|-1|1>"
    // commits "D" in place of the one character before the caret and starts composing "x". Missing
    // parts read as empty text or 0.
    const QStringList parts = step.mid(5, step.size() - 6).split(QLatin1Char('|'));
    QInputMethodEvent event(parts.value(1), {});
    event.setCommitString(parts.value(0), parts.value(2).toInt(), parts.value(3).toInt());
    // The event goes to whatever KeyboardInput reports as focused, so the clicks in earlier steps
    // decide the target.
    QApplication::sendEvent(KeyboardInput::focused(), &event);
}

// Steps as a poet takes them: "<Key>" for the named keys, "<notes>", "<title>" and "<text>"
// for a click into those fields, "<ime …>" for an input method, anything else typed.
void perform(PoemDetailView& pane, const QStringList& steps)
{
    // Any step that is not in this table, not a click marker and does not start with "<ime " is
    // typed literally, character by character.
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named{
        {QStringLiteral("<Return>"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("<Backspace>"), {Qt::Key_Backspace, Qt::NoModifier}},
        {QStringLiteral("<Left>"), {Qt::Key_Left, Qt::NoModifier}},
        {QStringLiteral("<Up>"), {Qt::Key_Up, Qt::NoModifier}},
        {QStringLiteral("<Ctrl+Home>"), {Qt::Key_Home, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+End>"), {Qt::Key_End, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+A>"), {Qt::Key_A, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+C>"), {Qt::Key_C, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+V>"), {Qt::Key_V, Qt::ControlModifier}},
    };
    for (const QString& step : steps) {
        if (named.contains(step)) {
            KeyboardInput::press(named[step].first, named[step].second);
        } else if (step == QLatin1String("<notes>")) {
            QTest::mouseClick(pane.notesEditor()->viewport(), Qt::LeftButton);
        } else if (step == QLatin1String("<title>")) {
            QTest::mouseClick(pane.metaPanel()->titleField(), Qt::LeftButton);
        } else if (step == QLatin1String("<text>")) {
            // Clicks the centre of the text viewport. Where the caret lands depends on layout, so
            // the rows follow this click with a key such as <Ctrl+End> before typing.
            QTest::mouseClick(pane.editor()->viewport(), Qt::LeftButton, {}, pane.editor()->viewport()->rect().center());
        } else if (step.startsWith(QLatin1String("<ime "))) {
            sendInputMethod(step);
        } else {
            KeyboardInput::type(step);
        }
    }
}

// A stored poem and the pane on it.
struct Fixture : PoemPane {
    using PoemPane::PoemPane;

    // What the archive holds, read past the program.
    std::optional<QByteArray> storedRichText()
    {
        const QString hex = stored(QStringLiteral("hex(richTextData)")).value(0);
        // stored() returns the column's hex text. Both an empty result and "∅" are read as no rich
        // text.
        if (hex.isEmpty() || hex == QStringLiteral("∅"))
            return std::nullopt;
        return QByteArray::fromHex(hex.toLatin1());
    }
    QString storedText()
    {
        // Background writes are finished first, so the raw connection sees what the pane last
        // saved.
        context.finishBackgroundWrites();
        RawConnection raw(path);
        // ifnull turns a NULL text column into '', so a poem without text compares equal to an
        // empty string; only the first row is read.
        return raw.rows(QStringLiteral("SELECT ifnull(text, '') FROM Poem")).value(0);
    }
};

} // namespace

class tst_PoemTextEntry : public QObject {
    Q_OBJECT

private slots:
    void init();
    void everyRouteStoresWhatIsShown_data();
    void everyRouteStoresWhatIsShown();
    void randomEditsStoreWhatIsShown_data();
    void randomEditsStoreWhatIsShown();
    void readingViewShowsTheStoredSizes_data();
    void readingViewShowsTheStoredSizes();
};

void tst_PoemTextEntry::init()
{
    // A fixed clock and cleared categories give every row the same starting state. Clearing the
    // clipboard means rows without a clipboard kind paste only what their own steps copied.
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC));
    UserDefaults::remove(QStringLiteral("poemCategories"));
    QApplication::clipboard()->clear();
}

void tst_PoemTextEntry::everyRouteStoresWhatIsShown_data()
{
    QTest::addColumn<QString>("text"); // the poem's plain text; no rich text yet
    QTest::addColumn<bool>("writer");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QStringList>("storedRuns");
    // Short names for the three steps most rows use: Return, paste and jump to the end.
    const QString R = QStringLiteral("<Return>");
    const QString V = QStringLiteral("<Ctrl+V>");
    const QString E = QStringLiteral("<Ctrl+End>");
    // The object replacement character, which the stored plain text holds where a picture sits.
    const QString pictureChar(QChar::ObjectReplacementCharacter);

    // Text copied from the notes and pasted into the poem takes the editor's font, E 17, not the
    // notes' look.
    QTest::newRow("a line copied from the notes")
        << QString() << true << QString()
        << QStringList{"Oben", "<notes>", "Kranichzug am Abend", "<Ctrl+A>", "<Ctrl+C>", "<text>", E, R, V}
        << "Oben\nKranichzug am Abend" << QStringList{"Oben: E 17", "Kranichzug am Abend: E 17"};
    QTest::newRow("a line copied from the title field")
        << QString() << false << QString() << QStringList{"<text>", "Oben", "<title>", "<Ctrl+A>", "<Ctrl+C>", "<text>", E, R, V}
        << "Oben\nAbend" << QStringList{"Oben: E 17", "Abend: E 17"};
    QTest::newRow("a clipboard with plain text only")
        << QString() << true << "plain" << QStringList{"Oben", R, V} << "Oben\nZwei Zeilen\nim Regen"
        << QStringList{"Oben: E 17", "Zwei Zeilen: E 17", "im Regen: E 17"};
    QTest::newRow("formatted text naming no font")
        << QString() << true << "html" << QStringList{"Oben", R, V, " Ende"} << "Oben\nFremde fette Zeile Ende"
        << QStringList{"Oben: E 17", "Fremde : E 17", "fette: E 17 bold", " Zeile Ende: E 17"};
    QTest::newRow("formatted text naming its font")
        << QString() << true << "named font" << QStringList{"Oben", R, V} << "Oben\nBenannt frei"
        << QStringList{"Oben: E 17", "Benannt: DejaVu Serif 20", " frei: E 17"};
    // The stored plain text keeps empty paragraphs before and after the picture. The runs list
    // shows none for them, because shownRuns gives empty paragraphs no run.
    QTest::newRow("a picture, typing after it and Return")
        << QString() << true << "picture" << QStringList{"Oben", R, V, "<Left>", "Bei", R, "Neu"}
        << "Oben\n\n" + pictureChar + "Bei\nNeu\n"
        << QStringList{"Oben: E 17", "[picture]", "Bei: E 17", "Neu: E 17"};
    QTest::newRow("plain text only: Return at the start, a new first line")
        << "Erste Zeile\nZweite Zeile" << true << QString() << QStringList{"<Ctrl+Home>", R, "<Up>", "Neu"}
        << "Neu\nErste Zeile\nZweite Zeile" << QStringList{"Neu: E 17", "Erste Zeile: E 17", "Zweite Zeile: E 17"};
    QTest::newRow("plain text only: an empty first line")
        << "\nZweite Zeile" << true << QString() << QStringList{"<Ctrl+Home>", "Erste"} << "Erste\nZweite Zeile"
        << QStringList{"Erste: E 17", "Zweite Zeile: E 17"};
    // Ctrl+A selects all three lines. The input method then commits "é" with no preedit over the
    // selection, replacing the whole text, empty middle line included.
    QTest::newRow("plain text only: all of it replaced by an input method")
        << "Erste Zeile\n\nZweite Zeile" << true << QString()
        << QStringList{"<Ctrl+A>", "<ime \u00E9||0|0>", "s", "<Return>", "t"} << "\u00E9s\nt"
        << QStringList{"\u00E9s: E 17", "t: E 17"};
    // "D" replaces the "d" before the caret and "x" stays as uncommitted preedit. The stored text
    // is "AbenD", so composition text is not stored.
    QTest::newRow("an input method commits and starts the next composition")
        << QString() << true << QString() << QStringList{"Abend", "<ime D|x|-1|1>"} << "AbenD" << QStringList{"AbenD: E 17"};
    // Each table cell becomes its own paragraph in reading order, in the editor font; no table
    // structure survives.
    QTest::newRow("a table") << QString() << true << "table" << QStringList{"Oben", R, V} << "Oben\nRot\nBlau\nGr\u00FCn\nGelb"
                             << QStringList{"Oben: E 17", "Rot: E 17", "Blau: E 17", "Gr\u00FCn: E 17", "Gelb: E 17"};
    // The bullets are stored as literal "• " text in both the plain text and the runs. The two
    // Returns end the list and leave one empty line before "Ende".
    QTest::newRow("a list, ended with two Returns")
        << QString() << true << "list" << QStringList{"Oben", R, V, R, R, "Ende"} << "Oben\n\u2022 Apfel\n\u2022 Birne\n\nEnde"
        << QStringList{"Oben: E 17", "\u2022 Apfel: E 17", "\u2022 Birne: E 17", "Ende: E 17"};
}

// A poem, a route into its text, the archive read again: the plain text holds the words, and
// every run comes back in the font and size it was shown in, the typing font unless the source
// named its own.
void tst_PoemTextEntry::everyRouteStoresWhatIsShown()
{
    QFETCH(QString, text);
    QFETCH(bool, writer);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, steps);
    QFETCH(QString, storedText);
    QFETCH(QStringList, storedRuns);
    // The clipboard is filled before the pane opens, so paste steps find it ready.
    setClipboard(clipboard);
    Fixture f{text};
    PoemDetailView& pane = f.open(writer);
    // Rows whose steps do not begin in the text get a click into it first, so typing lands in the
    // editor.
    if (steps.first() != QLatin1String("<text>"))
        perform(pane, {QStringLiteral("<text>")});
    perform(pane, steps);
    // The shown runs are captured before the pane is destroyed, because the editor's document goes
    // with it.
    const QStringList shown = shownRuns(*pane.editor()->document());
    f.pane.reset();

    const QString plain = f.storedText();
    QCOMPARE(plain, storedText);
    const std::optional<QByteArray> rich = f.storedRichText();
    QVERIFY(rich.has_value());
    // The runs of a freshly opened view must match both the row's expectation and what the editor
    // showed before closing.
    const QStringList reopened = reopenedRuns(rich, plain);
    QCOMPARE(reopened, storedRuns);
    QCOMPARE(reopened, shown);
    QCOMPARE(textParagraphsLaidOutAsPictures(*rich), QStringList());
}

void tst_PoemTextEntry::randomEditsStoreWhatIsShown_data()
{
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<bool>("richText");
    QTest::newRow("an empty poem") << QString() << false;
    QTest::newRow("a formatted poem") << QStringLiteral("Der Abend\n\nkommt leise") << true;
    QTest::newRow("plain text only") << QStringLiteral("Der Abend\n\nkommt leise") << false;
}

// Random edits of every kind, seeded: after each sequence the stored text, loaded again, shows
// every run in the family, size and weight the editor showed.
void tst_PoemTextEntry::randomEditsStoreWhatIsShown()
{
    QFETCH(QString, plainText);
    QFETCH(bool, richText);
    std::optional<QByteArray> formatted;
    if (richText) {
        RichTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat serif;
        serif.setFontFamilies({QStringLiteral("DejaVu Serif")});
        serif.setFontPointSize(20);
        cursor.insertText(QStringLiteral("Der "), RichPoemTextView::defaultTypingAttributes());
        serif.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("Abend"), serif);
        cursor.insertBlock(QTextBlockFormat(), RichPoemTextView::defaultTypingAttributes());
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("kommt leise"), RichPoemTextView::defaultTypingAttributes());
        formatted = PoemRichText::encode(document);
    }

    // The seed is fixed per row: 20260401 plus the text length plus 7 for rich text. "a formatted
    // poem" has 22 characters, giving 20260430, so a failing sequence repeats on every run.
    QRandomGenerator random(20260401u + quint32(plainText.size()) + (richText ? 7u : 0u));
    const QStringList words{QStringLiteral("Mond"), QStringLiteral("über"), QStringLiteral("den "), QStringLiteral("Wiesen")};
    for (int sequence = 0; sequence < 100; ++sequence) {
        // Each sequence starts again from the original stored state with a new view, so sequences
        // never affect one another.
        std::optional<QByteArray> storedRich = formatted;
        QString storedPlain = plainText;
        RichPoemTextView::Bindings bindings;
        bindings.richTextData = [&storedRich] { return storedRich; };
        bindings.plainText = [&storedPlain] { return storedPlain; };
        // The write binding stands for the archive: every save the view makes lands in these two
        // locals.
        bindings.write = [&](const QString& plain, const QByteArray& rich) {
            storedPlain = plain;
            storedRich = rich;
        };
        RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
        view.resize(600, 400);
        view.show();
        view.setFocus();
        view.moveCursor(random.bounded(2) ? QTextCursor::End : QTextCursor::Start);
        QStringList done;
        // Between 4 and 11 steps. done records each kind for the failure message.
        const int steps = 4 + int(random.bounded(8));
        for (int step = 0; step < steps; ++step) {
            // There are 12 kinds. Kinds 0 and 1 both type a word, giving typing twice the weight
            // of the others; kind 11 falls to the default arrow case.
            const int kind = int(random.bounded(12));
            done << QString::number(kind);
            switch (kind) {
            case 0:
            case 1:
                KeyboardInput::typeInto(&view, words.at(int(random.bounded(words.size()))));
                break;
            case 2:
                QTest::keyClick(&view, Qt::Key_Return);
                break;
            case 3:
                QTest::keyClick(&view, Qt::Key_Backspace);
                break;
            case 4:
                setClipboard(QStringLiteral("plain"));
                QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
                break;
            case 5:
                setClipboard(random.bounded(2) ? QStringLiteral("html") : QStringLiteral("named font"));
                QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
                break;
            case 6:
                setClipboard(QStringLiteral("picture"));
                QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
                break;
            case 7: {
                QInputMethodEvent composing(QStringLiteral("\u00B4"), {});
                QApplication::sendEvent(&view, &composing);
                // Now and then the commit replaces the character before the caret.
                const bool replaces = random.bounded(2) && !view.textCursor().hasSelection() && view.textCursor().position() > 0;
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("\u00E9"), replaces ? -1 : 0, replaces ? 1 : 0);
                QApplication::sendEvent(&view, &commit);
                break;
            }
            case 8:
                QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
                break;
            case 9:
                QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                break;
            case 10:
                QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
                break;
            default:
                QTest::keyClick(&view, random.bounded(2) ? Qt::Key_Left : Qt::Key_Up);
                break;
            }
        }
        const QStringList shown = shownRuns(*view.document());
        // Skipped only when the text is unchanged and nothing rich was stored. For the formatted
        // row storedRich is always set, so no sequence there is skipped.
        if (view.document()->toPlainText() == plainText && !storedRich)
            continue; // nothing was written
        QVERIFY2(storedRich.has_value(), qPrintable(done.join(QLatin1Char(' '))));
        // The stored plain text must equal what storedPlainText derives from the document the
        // editor shows.
        QCOMPARE(storedPlain, RichPoemTextView::storedPlainText(*view.document()));
        const QStringList reopened = reopenedRuns(storedRich, storedPlain);
        // Prints the sequence number and its step kinds before the comparison fails, so the
        // failing case can be replayed.
        if (reopened != shown)
            qWarning() << "sequence" << sequence << "steps" << done;
        QCOMPARE(reopened, shown);
    }
}

void tst_PoemTextEntry::readingViewShowsTheStoredSizes_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("opened at once") << QString();
    QTest::newRow("after writer mode and Fertig") << QStringLiteral("writer");
    QTest::newRow("after editing another poem") << QStringLiteral("another poem");
}

// A poem with a bold word in its first line, read after whatever was open before: every line
// is as high as the others and every run shows at its stored size; the view shows no caret.
void tst_PoemTextEntry::readingViewShowsTheStoredSizes()
{
    QFETCH(QString, before);
    RichTextDocument document;
    QTextCursor cursor(&document);
    const QTextCharFormat plain = RichPoemTextView::defaultTypingAttributes();
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    // The first line has a bold word between plain ones, all at the typing size. The test checks
    // that bold does not change the size or the line height.
    cursor.insertText(QStringLiteral("Der "), plain);
    cursor.insertText(QStringLiteral("Abend"), bold);
    cursor.insertText(QStringLiteral(" kommt"), plain);
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText(QStringLiteral("leise \u00FCber die Felder"), plain);
    Fixture f{[&document](Poem& p) {
        p.setTitle(QStringLiteral("Abend"));
        p.setText(RichPoemTextView::storedPlainText(document));
        p.setRichTextData(PoemRichText::encode(document));
    }};
    // A second poem saved in the same context. The "another poem" row opens it first, edits it,
    // then switches to the poem under test with showPoem.
    Poem* other = f.context.insertNewPoem();
    other->setId(QUuid::createUuid());
    other->setTitle(QStringLiteral("Morgen"));
    other->setText(QStringLiteral("Erste Zeile"));
    f.context.save();

    PoemDetailPane::Inputs inputs;
    inputs.poem = before == QLatin1String("another poem") ? other : f.poem;
    f.pane = std::make_unique<PoemDetailView>(inputs);
    PoemDetailView& pane = *f.pane;
    pane.resize(1300, 900);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    if (before == QLatin1String("writer")) {
        QTest::mouseClick(pane.headerBar()->control(QStringLiteral("Writer")), Qt::LeftButton);
        QVERIFY(pane.isFocusMode());
        KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
        KeyboardInput::type(QStringLiteral(" heim"));
        QTest::mouseClick(pane.headerBar()->doneButton(), Qt::LeftButton);
        QVERIFY(!pane.isEditing());
    } else if (before == QLatin1String("another poem")) {
        QTest::mouseClick(pane.headerBar()->control(QStringLiteral("Writer")), Qt::LeftButton);
        KeyboardInput::type(QStringLiteral("Neu "));
        QTest::mouseClick(pane.headerBar()->doneButton(), Qt::LeftButton);
        pane.showPoem(f.poem, false);
    }
    // Pending events are processed so the reader is laid out before its lines are measured.
    QApplication::processEvents();

    RichPoemTextView* reader = pane.reader();
    QVERIFY(reader->isVisible());
    reader->setFocus(); // as after a click into it
    QVERIFY(reader->document()->toPlainText().startsWith(QStringLiteral("Der Abend kommt")));
    // Collects the height of each paragraph's first line. Every fragment, the bold one included,
    // must resolve to 17 points.
    QList<double> heights;
    for (QTextBlock block = reader->document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        QVERIFY(layout && layout->lineCount() > 0);
        heights << layout->lineAt(0).height();
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QCOMPARE(it.fragment().charFormat().font().resolve(reader->document()->defaultFont()).pointSizeF(), 17.0);
    }
    QCOMPARE(heights.size(), 2);
    // Both lines must be equally high, so the bold word may not make the first line taller.
    QCOMPARE(heights[0], heights[1]);
    // What a line of the editor font at 17 points measures on the view.
    const QFontMetricsF metrics(EditorFonts::editorFont(17), reader->document()->documentLayout()->paintDevice());
    // The measured line height must lie within 1.5 of the 17-point editor font's height on the
    // reader's paint device.
    QVERIFY2(std::abs(heights[1] - metrics.height()) < 1.5,
             qPrintable(QStringLiteral("%1 against %2").arg(heights[1]).arg(metrics.height())));
    // Read only: no caret, no focus mark.
    QVERIFY(!(reader->textInteractionFlags() & Qt::TextSelectableByKeyboard));
    QCOMPARE(FocusRing::markedWidget(reader), nullptr);
}

QTEST_MAIN(tst_PoemTextEntry)
#include "tst_PoemTextEntry.moc"
