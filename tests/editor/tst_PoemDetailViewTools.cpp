// The pane's tools: the toolbar it shows, the find bar, the closing line, pictures and rhymes.
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "editor/DetailHeaderBar.h"
#include "editor/FindReplaceBar.h"
#include "editor/FormattingToolbar.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "platform/Clock.h"
#include "platform/PanelService.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "support/KeyboardInput.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>

namespace {

// Panels answered by the test: the open panel's path, the alert's button and text.
struct ScriptedPanels : PanelService {
    // Each open panel hands this path to its completion; left empty, it acts as a cancelled panel,
    // as the second half of pictureInsertion uses it.
    std::optional<QString> openAnswer;
    // Each save panel hands this path on; the export in statusLineBelongsToThePoemShown uses it.
    std::optional<QString> saveAnswer;
    // Every alert returns this value; the rhyme tests set it to a button index and the text typed
    // into the alert's field.
    AlertResult alertAnswer;
    // Every open-panel request and every alert is kept, so tests can check how many were shown and
    // with what title, message, folder and buttons.
    QList<OpenPanel> openPanels;
    QList<Alert> alerts;
    // The completion runs at once, inside the call, so the pane's follow-up work is done before
    // the click that opened the panel returns.
    void runOpenPanel(QWidget*, const OpenPanel& panel, PathCompletion completion) override
    {
        openPanels.append(panel);
        completion(openAnswer);
    }
    // Save panels are not recorded; their completion also runs at once, with saveAnswer.
    void runSavePanel(QWidget*, const SavePanel&, PathCompletion completion) override { completion(saveAnswer); }
    AlertResult runAlert(QWidget*, const Alert& alert) override
    {
        alerts.append(alert);
        return alertAnswer;
    }
};

// Keeps every URL the pane asks to open and reports success without opening anything, so the rhyme
// tests can compare addresses.
struct RecordingWorkspace : Workspace {
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

// Sets up one poem in a fresh database under a temporary folder, a pane on it in editing mode, and
// the scripted panels and workspace. Members are initialised in declaration order: dir must exist
// before controller opens its file there, and context refers into controller.
struct Fixture {
    QTemporaryDir dir;
    PersistenceController controller{dir.filePath(QStringLiteral("quillStead.sqlite"))};
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = nullptr;
    int listReloads = 0;
    // Declared after controller, so it is destroyed first and the pane never outlives the store it
    // edits.
    std::unique_ptr<PoemDetailView> pane;
    // Ownership of both objects moves to the shared slots; these raw pointers only give the test
    // access to what it scripted.
    ScriptedPanels* panels = nullptr;
    RecordingWorkspace* workspace = nullptr;

    // The poem is saved and the scripted services are installed before the pane exists, so every
    // panel, alert and URL the pane produces reaches them. onPoemChanged counts its calls in
    // listReloads, and processEvents lets layout and the switch to editing settle before tests
    // measure widgets.
    explicit Fixture(const QString& text)
    {
        poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(QStringLiteral("Abend"));
        poem->setText(text);
        context.save();
        auto scripted = std::make_unique<ScriptedPanels>();
        panels = scripted.get();
        PanelService::setShared(std::move(scripted));
        auto recording = std::make_unique<RecordingWorkspace>();
        workspace = recording.get();
        Workspace::setShared(std::move(recording));
        PoemDetailPane::Inputs inputs;
        inputs.poem = poem;
        inputs.onPoemChanged = [this] { ++listReloads; };
        pane = std::make_unique<PoemDetailView>(inputs);
        pane->resize(1200, 900);
        pane->show();
        pane->setEditing(true);
        QApplication::processEvents();
    }

    RichPoemTextView* editor() const { return pane->editor(); }
    // The poem's text as typed: once what the editor handed over to be written is in.
    QString text() const
    {
        poem->finishTextWrites();
        return poem->text().value_or(QString());
    }
    // The anchor goes to start and the caret to end, so start == end just places the caret;
    // setTextCursor then applies it to the editor.
    void select(int start, int end)
    {
        QTextCursor cursor(editor()->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
    }
    // Returns an empty string both when no find bar exists and when its status label is hidden, so
    // tests compare with QString() to mean "nothing shown".
    QString status() const
    {
        FindReplaceBar* bar = pane->findReplaceBar();
        return bar && bar->statusLabel()->isVisible() ? bar->statusLabel()->text() : QString();
    }
};

} // namespace

// Each slot is one test with a Fixture of its own; slots ending in _data supply the rows for the
// slot of the same name.
class tst_PoemDetailViewTools : public QObject {
    Q_OBJECT

private slots:
    void init();
    void toolbarAtEachWidth_data();
    void toolbarAtEachWidth();
    void clickingBoldKeepsTypingInTheText();
    void findBarFlow();
    void findBarStatusTexts_data();
    void findBarStatusTexts();
    void compactFindBarBelow700();
    void findBarStatusIsReadable_data();
    void findBarStatusIsReadable();
    void replaceAllWithALineBreak();
    void standardColourFollowsTheView();
    void closingLine_data();
    void closingLine();
    void closingLineAtLineBreaks_data();
    void closingLineAtLineBreaks();
    void pictureInsertion();
    void pictureThatCannotBeRead();
    void pictureForAnotherPoem();
    void rhymeWords_data();
    void rhymeWords();
    void rhymeAddresses_data();
    void rhymeAddresses();
    void rhymePrompt_data();
    void rhymePrompt();
    void rhymeButtonAsksWhileReading();
    void statusLineBelongsToThePoemShown();
    void headerAtEachWidth_data();
    void headerAtEachWidth();
    void writerModeLeftEachWay_data();
    void writerModeLeftEachWay();
    void writerSwitchesAreViewStateOfOnePane();
};

void tst_PoemDetailViewTools::init()
{
    // The standard closing line uses the clock's day, so the expected footers below depend on this
    // fixed moment.
    quill::Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC));
    // The footer author and place and the rhyme provider are read from the settings; removing them
    // makes each test start without them unless it sets them itself.
    UserDefaults::remove(QStringLiteral("poemFooterAuthor"));
    UserDefaults::remove(QStringLiteral("poemFooterPlace"));
    UserDefaults::remove(QStringLiteral("defaultRhymeProvider"));
    // Keys an earlier version kept the writer's two switches under.
    UserDefaults::remove(QStringLiteral("writerNotesVisible"));
    UserDefaults::remove(QStringLiteral("writerToolbarHidden"));
}

void tst_PoemDetailViewTools::toolbarAtEachWidth_data()
{
    // Below 700 the minimal toolbar shows, from 700 the compact one, and from 1100 the full one.
    // Writer mode never shows the full toolbar and caps it at 1120, and hiding the tools leaves
    // none.
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("writer");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("shown"); // object name; empty: none
    // This is the maximumWidth the pane's toolbar must report; the hidden row holds 0, where it is
    // not checked.
    QTest::addColumn<int>("maxWidth");
    QTest::newRow("699") << 699 << false << false << "minimalFormattingToolbar" << 1180;
    QTest::newRow("700") << 700 << false << false << "compactFormattingToolbar" << 1180;
    QTest::newRow("1099") << 1099 << false << false << "compactFormattingToolbar" << 1180;
    QTest::newRow("1100") << 1100 << false << false << "formattingToolbar" << QWIDGETSIZE_MAX;
    QTest::newRow("writer 699") << 699 << true << false << "minimalFormattingToolbar" << 1120;
    QTest::newRow("writer 700") << 700 << true << false << "compactFormattingToolbar" << 1120;
    QTest::newRow("writer 1500") << 1500 << true << false << "compactFormattingToolbar" << 1120;
    QTest::newRow("writer, tools hidden") << 1500 << true << true << "" << 0;
}

void tst_PoemDetailViewTools::toolbarAtEachWidth()
{
    QFETCH(int, width);
    QFETCH(bool, writer);
    QFETCH(bool, hidden);
    QFETCH(QString, shown);
    QFETCH(int, maxWidth);
    Fixture f(QStringLiteral("Mond"));
    // Writer mode and the hidden switch are set before the width, and events are then processed so
    // the pane has laid itself out for the new size.
    f.pane->setFocusMode(writer);
    f.pane->setWriterToolbarHidden(hidden);
    f.pane->resize(width, 900);
    QApplication::processEvents();
    QStringList visible;
    // The names of all visible toolbars are collected, so the comparison below fails if more than
    // one is shown.
    for (FormattingToolbar* bar : f.pane->findChildren<FormattingToolbar*>()) {
        if (bar->isVisible())
            visible << bar->objectName();
    }
    QCOMPARE(visible, shown.isEmpty() ? QStringList() : QStringList{shown});
    // At 1100 and above, QWIDGETSIZE_MAX means the full toolbar is not capped.
    if (!shown.isEmpty())
        QCOMPARE(f.pane->formattingToolbar()->maximumWidth(), maxWidth);

    // Outside editing no toolbar at all.
    f.pane->setFocusMode(false);
    // Writer mode is left first, then editing; in reading mode every toolbar variant must be
    // hidden.
    f.pane->setEditing(false);
    for (FormattingToolbar* bar : f.pane->findChildren<FormattingToolbar*>())
        QVERIFY(!bar->isVisible());
}

void tst_PoemDetailViewTools::clickingBoldKeepsTypingInTheText()
{
    // The poem is empty, and the window must be active so that the mouse click below really moves
    // keyboard focus into the editor.
    Fixture f{QString()};
    f.pane->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.pane.get()));
    QTest::mouseClick(f.editor()->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.editor()));
    QToolButton* bold = f.pane->formattingToolbar()->button(QStringLiteral("Fett"));
    // Clicking the bold button must leave focus in the editor, so the keys typed next reach the
    // text and take on the bold weight.
    QTest::mouseClick(bold, Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Nacht "));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.editor()));
    QCOMPARE(f.text(), QStringLiteral("Nacht "));
    QTextCursor cursor(f.editor()->document());
    // Position 3 probes the "c" of "Nacht", inside the typed text.
    cursor.setPosition(3);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
}

void tst_PoemDetailViewTools::findBarFlow()
{
    // Traced: the term "  mond ", with blanks and in lower case, still matches both "Mond", so the
    // term is trimmed and compared without regard to case, and both matches are replaced.
    Fixture f(QStringLiteral("Der Mond und der Mond"));
    FormattingToolbar* toolbar = f.pane->formattingToolbar();
    QToolButton* find = toolbar->button(QStringLiteral("Suchen und ersetzen"));
    QTest::mouseClick(find, Qt::LeftButton);
    FindReplaceBar* bar = f.pane->findReplaceBar();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->kind(), FindReplaceBar::Kind::full);
    QCOMPARE(f.status(), QString());

    KeyboardInput::typeInto(bar->findField(), QStringLiteral("  mond "));
    KeyboardInput::typeInto(bar->replaceField(), QStringLiteral("Stern"));
    QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
    QCOMPARE(f.text(), QStringLiteral("Der Stern und der Stern"));
    QCOMPARE(f.status(), QStringLiteral("2 Treffer ersetzt"));

    // The toolbar closes the bar leaving texts and status; opening it again clears the status.
    QTest::mouseClick(find, Qt::LeftButton);
    // Clicking the toolbar button again removes the bar widget, yet the find state keeps its
    // status text.
    QVERIFY(!f.pane->findReplaceBar());
    QCOMPARE(f.pane->findReplace().status(), std::optional<QString>(QStringLiteral("2 Treffer ersetzt")));
    QTest::mouseClick(find, Qt::LeftButton);
    bar = f.pane->findReplaceBar();
    QCOMPARE(f.status(), QString());
    // Once reopened, the fields still hold the earlier texts, blanks included.
    QCOMPARE(bar->findField()->text(), QStringLiteral("  mond "));
    QCOMPARE(bar->replaceField()->text(), QStringLiteral("Stern"));

    // Undo brings the whole text back in one step.
    QTest::mouseClick(toolbar->button(QStringLiteral("Rückgängig")), Qt::LeftButton);
    QCOMPARE(f.text(), QStringLiteral("Der Mond und der Mond"));

    // Return in the search field finds; the close button hides the bar and clears the status.
    f.select(0, 0);
    // With the caret at the start, the first match is the first "Mond", and Return selects it.
    QTest::keyClick(bar->findField(), Qt::Key_Return);
    QCOMPARE(f.editor()->textCursor().selectedText(), QStringLiteral("Mond"));
    bar->findField()->clear();
    KeyboardInput::typeInto(bar->findField(), QStringLiteral("Sonne"));
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    QCOMPARE(f.status(), QStringLiteral("Nicht gefunden"));
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    // The close button clears the status but keeps the search term in the find state.
    QVERIFY(!f.pane->findReplace().isShown());
    QCOMPARE(f.pane->findReplace().status(), std::nullopt);
    QCOMPARE(f.pane->findReplace().findText(), QStringLiteral("Sonne"));
}

void tst_PoemDetailViewTools::findBarStatusTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    // A blank term gives "Kein Suchbegriff" whichever button is used, a found match gives no
    // status at all, and replace all always reports a count, zero included.
    QTest::newRow("blank term") << "Mond"
                                << "   "
                                << "next"
                                << "Kein Suchbegriff";
    QTest::newRow("found") << "Mond"
                           << "mond"
                           << "next"
                           << "";
    QTest::newRow("previous, not found") << "Mond"
                                         << "Stern"
                                         << "previous"
                                         << "Nicht gefunden";
    QTest::newRow("empty text") << ""
                                << "Mond"
                                << "next"
                                << "Nicht gefunden";
    QTest::newRow("replaced") << "Mond"
                              << "mond"
                              << "replace"
                              << "Ersetzt";
    QTest::newRow("replace, none") << "Mond"
                                   << "Stern"
                                   << "replace"
                                   << "Nicht gefunden";
    QTest::newRow("replace, blank") << "Mond"
                                    << " "
                                    << "replace"
                                    << "Kein Suchbegriff";
    QTest::newRow("all, one") << "Mond"
                              << "mond"
                              << "all"
                              << "1 Treffer ersetzt";
    QTest::newRow("all, none") << "Mond"
                               << "Stern"
                               << "all"
                               << "0 Treffer ersetzt";
    // Matches do not overlap: in "aaaa" the term "aa" is found at 0 and 2 but not at 1, so the
    // count is 2.
    QTest::newRow("all, overlapping") << "aaaa"
                                      << "aa"
                                      << "all"
                                      << "2 Treffer ersetzt";
}

void tst_PoemDetailViewTools::findBarStatusTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, term);
    QFETCH(QString, button);
    QFETCH(QString, status);
    Fixture f(text);
    // toggle opens the bar without going through the toolbar button.
    f.pane->findReplace().toggle();
    FindReplaceBar* bar = f.pane->findReplaceBar();
    KeyboardInput::typeInto(bar->findField(), term);
    // Maps the row's button name to the bar's button; any other name clicks replace all.
    QToolButton* clicked = button == QLatin1String("next") ? bar->nextButton()
        : button == QLatin1String("previous")              ? bar->previousButton()
        : button == QLatin1String("replace")               ? bar->replaceButton()
                                                           : bar->replaceAllButton();
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(f.status(), status);
}

void tst_PoemDetailViewTools::compactFindBarBelow700()
{
    Fixture f(QStringLiteral("Mond"));
    // 699 is one pixel below the width at which the bar turns full.
    f.pane->resize(699, 900);
    f.pane->findReplace().toggle();
    QApplication::processEvents();
    QCOMPARE(f.pane->findReplaceBar()->kind(), FindReplaceBar::Kind::compact);
    QVERIFY(f.pane->findReplaceBar()->isVisible());
    KeyboardInput::typeInto(f.pane->findReplaceBar()->findField(), QStringLiteral("x"));
    f.pane->resize(700, 900);
    QApplication::processEvents();
    // Widened to 700, the bar switches to its full form and keeps the text typed into the compact
    // one.
    QCOMPARE(f.pane->findReplaceBar()->kind(), FindReplaceBar::Kind::full);
    QCOMPARE(f.pane->findReplaceBar()->findField()->text(), QStringLiteral("x"));
}

void tst_PoemDetailViewTools::findBarStatusIsReadable_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("writer");
    // Both bar forms are tested in both modes, since each may draw its status on a different
    // background.
    QTest::newRow("full bar") << 1200 << false;
    QTest::newRow("compact bar") << 690 << false;
    QTest::newRow("writer mode") << 1200 << true;
    QTest::newRow("writer mode, compact bar") << 690 << true;
}

// The find bar's result stands out from the bar as the pane's other secondary texts do: a
// contrast of at least 4.5 to 1, as drawn.
void tst_PoemDetailViewTools::findBarStatusIsReadable()
{
    QFETCH(int, width);
    QFETCH(bool, writer);
    Fixture f(QStringLiteral("Mond und Mond"));
    f.pane->resize(width, 900);
    f.pane->setFocusMode(writer);
    f.pane->findReplace().toggle();
    FindReplaceBar* bar = f.pane->findReplaceBar();
    QVERIFY(bar && bar->isVisible());
    KeyboardInput::typeInto(bar->findField(), QStringLiteral("mond"));
    QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
    QCOMPARE(bar->statusLabel()->text(), QStringLiteral("2 Treffer ersetzt"));
    QApplication::processEvents();
    // The pane is grabbed as drawn, so the check uses the colours actually painted, not only the
    // palette.
    const QImage image = f.pane->grab().toImage();
    // The label's rectangle in pane coordinates, matching the grabbed image.
    const QRect label(bar->statusLabel()->mapTo(f.pane.get(), QPoint(0, 0)), bar->statusLabel()->size());
    // The bar behind the label (its top left corner holds no glyph), and the text: the pixel of
    // the label that differs most from it.
    const QColor background = image.pixelColor(label.topLeft());
    // Relative luminance as in WCAG: each sRGB channel is linearised, then the three are weighted
    // 0.2126, 0.7152 and 0.0722.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        // Contrast ratio of two luminances: white on black gives (1 + 0.05) / (0 + 0.05) = 21, and
        // identical colours give 1.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // Starts at 1, the ratio of a colour with itself, and keeps the highest ratio of any label
    // pixel against the background.
    double best = 1;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    // On failure, the message names the label's palette colour, the sampled background and the
    // best ratio found.
    QVERIFY2(best >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3")
                            .arg(bar->statusLabel()->palette().color(QPalette::WindowText).name(), background.name())
                            .arg(best)));
}

void tst_PoemDetailViewTools::replaceAllWithALineBreak()
{
    // A CR LF pasted into the replacement field: the document makes one paragraph break of it,
    // and every match is still replaced where it was.
    Fixture f(QStringLiteral("Mond Mond Mond"));
    f.pane->findReplace().toggle();
    FindReplaceBar* bar = f.pane->findReplaceBar();
    KeyboardInput::typeInto(bar->findField(), QStringLiteral("mond"));
    // The replacement reaches the field by a paste, and the find state keeps it exactly as pasted,
    // CR LF included.
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
    bar->replaceField()->setFocus();
    QTest::keyClick(bar->replaceField(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.pane->findReplace().replaceText(), QStringLiteral("a\r\nb"));
    QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
    // Each "Mond" becomes "a", one paragraph break and "b": the CR LF turns into a single "\n",
    // not two.
    QCOMPARE(f.text(), QStringLiteral("a\nb a\nb a\nb"));
    QCOMPARE(f.status(), QStringLiteral("3 Treffer ersetzt"));
    // All three replacements are undone in one step.
    QTest::mouseClick(f.pane->formattingToolbar()->button(QStringLiteral("Rückgängig")), Qt::LeftButton);
    QCOMPARE(f.text(), QStringLiteral("Mond Mond Mond"));
}

void tst_PoemDetailViewTools::standardColourFollowsTheView()
{
    Fixture f(QStringLiteral("Mond und Sterne"));
    FormattingToolbar* toolbar = f.pane->formattingToolbar();
    // Positions 0 to 8 select "Mond und".
    f.select(0, 8);
    QTest::mouseClick(toolbar->button(QStringLiteral("Rot")), Qt::LeftButton);
    QTextCursor probe(f.editor()->document());
    probe.setPosition(2);
    // This is the red button's colour, checked at position 2 inside "Mond".
    QCOMPARE(probe.charFormat().foreground().color(), QColor(255, 59, 48));
    // The whole 15-character text is selected, so "Sterne" is included although it was never red.
    f.select(0, 15);
    QTest::mouseClick(toolbar->button(QStringLiteral("Standard")), Qt::LeftButton);
    // Positions 2, 6 and 12 lie in "Mond", "und" and "Sterne". None may carry a foreground
    // property, which leaves the colour to the view.
    for (int position : {2, 6, 12}) {
        probe.setPosition(position);
        QVERIFY(!probe.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    }
    // Changing the colour leaves the text itself alone.
    QCOMPARE(f.text(), QStringLiteral("Mond und Sterne"));
}

void tst_PoemDetailViewTools::closingLine_data()
{
    QTest::addColumn<QVariant>("author"); // invalid: key absent
    QTest::addColumn<QVariant>("place");
    QTest::addColumn<QString>("footer");
    // The footer is "© " and the author, then a blank line, then the place, a comma and the
    // clock's day. Values are trimmed of blanks and line breaks, and a blank or missing part drops
    // out together with its separator.
    QTest::newRow("author and place") << QVariant(QStringLiteral("Anna Blume")) << QVariant(QStringLiteral("Weimar"))
                                      << "© Anna Blume\n\nWeimar, 05.03.2026";
    QTest::newRow("trimmed") << QVariant(QStringLiteral(" \nAnna ")) << QVariant(QStringLiteral("\tWeimar \n"))
                             << "© Anna\n\nWeimar, 05.03.2026";
    // A blank author drops the "© " line and its blank line, leaving the place and the day.
    QTest::newRow("blank author") << QVariant(QStringLiteral("   ")) << QVariant(QStringLiteral("Weimar"))
                                  << "Weimar, 05.03.2026";
    QTest::newRow("empty place") << QVariant(QStringLiteral("Anna")) << QVariant(QString()) << "© Anna\n\n05.03.2026";
    // With neither key set, only the day remains.
    QTest::newRow("nothing set") << QVariant() << QVariant() << "05.03.2026";
}

void tst_PoemDetailViewTools::closingLine()
{
    QFETCH(QVariant, author);
    QFETCH(QVariant, place);
    QFETCH(QString, footer);
    if (author.isValid())
        UserDefaults::setValue(QStringLiteral("poemFooterAuthor"), author);
    if (place.isValid())
        UserDefaults::setValue(QStringLiteral("poemFooterPlace"), place);
    Fixture f(QStringLiteral("Mond"));
    // The footer text is checked on its own, before the button inserts it.
    QCOMPARE(f.pane->tools().standardPoemFooter(), footer);
    // The button appends it after a blank line, and the poem stores it.
    f.select(4, 4);
    // The caret sits at 4, the end of "Mond", when the button is clicked.
    QTest::mouseClick(f.pane->formattingToolbar()->button(QStringLiteral("Standardabschluss einfügen")), Qt::LeftButton);
    QVERIFY(f.text().endsWith(footer));
    QVERIFY(f.text().startsWith(QStringLiteral("Mond\n\n")));
}

void tst_PoemDetailViewTools::closingLineAtLineBreaks_data()
{
    // text is the poem before the footer, author an optional setting, and stored the text the poem
    // must hold afterwards.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("author"); // invalid: key absent
    QTest::addColumn<QString>("stored");
    // "Wort" ends without a break, so two "\n" go before the footer to make the blank line.
    QTest::newRow("after a word") << "Wort" << QVariant() << "Wort\n\n05.03.2026";
    // The author's CR LF is stored as a single "\n".
    QTest::newRow("CR LF in the inserted text")
        << "" << QVariant(QStringLiteral("Zeile\r\nzwei")) << "© Zeile\nzwei\n\n05.03.2026";
    // NEL followed by LF already makes two breaks, so none is added; a single NEL counts as one,
    // so one "\n" is added.
    QTest::newRow("after NEL and LF") << "Wort\u0085\n" << QVariant() << "Wort\u0085\n05.03.2026";
    QTest::newRow("after LS and LF") << "Wort\u2028\n" << QVariant() << "Wort\u2028\n05.03.2026";
    QTest::newRow("after one NEL") << "Wort\u0085" << QVariant() << "Wort\u0085\n05.03.2026";
}

void tst_PoemDetailViewTools::closingLineAtLineBreaks()
{
    // Every line break counts for the blank line before the closing line, a CR LF as one.
    QFETCH(QString, text);
    QFETCH(QVariant, author);
    QFETCH(QString, stored);
    if (author.isValid())
        UserDefaults::setValue(QStringLiteral("poemFooterAuthor"), author);
    Fixture f(text);
    f.editor()->moveCursor(QTextCursor::End);
    QTest::mouseClick(f.pane->formattingToolbar()->button(QStringLiteral("Standardabschluss einfügen")), Qt::LeftButton);
    QCOMPARE(f.text(), stored);
    // characterCount includes the document's closing paragraph separator, so characterCount - 1 is
    // the last caret position: the caret ends after the inserted footer.
    QCOMPARE(f.editor()->textCursor().position(), f.editor()->document()->characterCount() - 1);
}

void tst_PoemDetailViewTools::pictureInsertion()
{
    Fixture f(QStringLiteral("Mond"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    // A real 40 by 20 image is saved into the fixture's temporary folder, so it can be read back.
    const QString file = f.dir.filePath(QStringLiteral("bild.png"));
    QVERIFY(image.save(file));
    // The scripted open panel answers with this file, and the caret at 4 sits after "Mond".
    f.panels->openAnswer = file;
    f.select(4, 4);
    // The clock moves forward, so the updatedAt checked below must come from this insertion's
    // save.
    quill::Clock::setFixed(QDateTime(QDate(2026, 3, 6), QTime(8, 0), Qt::UTC));
    const int reloads = f.listReloads;
    QTest::mouseClick(f.pane->formattingToolbar()->button(QStringLiteral("Bild einfügen")), Qt::LeftButton);
    QCOMPARE(f.panels->openPanels.size(), 1);
    QCOMPARE(f.panels->openPanels.first().title, QStringLiteral("Bild einfügen"));
    QCOMPARE(f.panels->openPanels.first().message,
             QStringLiteral("Wähle ein Bild, das an der aktuellen Cursorposition eingefügt werden soll."));
    // The panel asks for a file, not a folder.
    QVERIFY(!f.panels->openPanels.first().chooseDirectories);
    // Not the program's working folder: the home folder, which has no Documents folder here.
    QCOMPARE(f.panels->openPanels.first().directory, QDir::homePath());
    const QString withPicture = f.text();
    QVERIFY(withPicture.startsWith(QStringLiteral("Mond")));
    // The picture becomes exactly one U+FFFC object replacement character in the plain text.
    QCOMPARE(withPicture.count(QChar(0xFFFC)), 1);
    QCOMPARE(f.poem->updatedAt(), QDateTime(QDate(2026, 3, 6), QTime(8, 0), Qt::UTC));
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.pane->session()->saveStatus(), QStringLiteral("Gespeichert"));
    // The poem changed, so the list callback ran again.
    QVERIFY(f.listReloads > reloads);

    // Cancelled: nothing changes, nothing is shown. With a Documents folder, the panel starts there.
    const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents));
    // An empty answer acts as a cancelled panel.
    f.panels->openAnswer.reset();
    QTest::mouseClick(f.pane->formattingToolbar()->button(QStringLiteral("Bild einfügen")), Qt::LeftButton);
    // The folder is removed right after the check, so it does not affect later tests.
    QCOMPARE(f.panels->openPanels.last().directory, documents);
    QVERIFY(QDir(documents).removeRecursively());
    QCOMPARE(f.text(), withPicture);
    QCOMPARE(f.pane->importStatus(), std::nullopt);
}

void tst_PoemDetailViewTools::pictureThatCannotBeRead()
{
    Fixture f(QStringLiteral("Mond"));
    const QString file = f.dir.filePath(QStringLiteral("kaputt.png"));
    // A .png that holds plain text, so reading it as an image fails.
    QFile broken(file);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("kein Bild");
    broken.close();
    // These are captured before the attempt, because a failed insertion must leave the timestamp,
    // the status and the reload count as they were.
    const std::optional<QDateTime> before = f.poem->updatedAt();
    const QString statusBefore = f.pane->session()->saveStatus();
    const int reloads = f.listReloads;
    f.panels->openAnswer = file;
    QTest::mouseClick(f.pane->formattingToolbar()->button(QStringLiteral("Bild einfügen")), Qt::LeftButton);
    QCOMPARE(f.panels->openPanels.size(), 1);
    QCOMPARE(f.text(), QStringLiteral("Mond"));
    QCOMPARE(f.poem->updatedAt(), before);
    QVERIFY(!f.context.hasChanges());
    // The failure is shown in the pane's import status line rather than in an alert.
    QVERIFY(f.pane->importStatusLabel()->isVisible());
    QCOMPARE(f.pane->importStatusLabel()->text(), QStringLiteral("Das Bild konnte nicht eingefügt werden."));
    QCOMPARE(f.pane->session()->saveStatus(), statusBefore); // no "Gespeichert" for nothing
    QCOMPARE(f.listReloads, reloads);
    QCOMPARE(f.pane->importStatus(), std::optional<QString>(QStringLiteral("Das Bild konnte nicht eingefügt werden.")));
}

void tst_PoemDetailViewTools::pictureForAnotherPoem()
{
    // The panel was opened for one poem; meanwhile the pane shows another one.
    Fixture f(QStringLiteral("Mond"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = f.dir.filePath(QStringLiteral("bild.png"));
    QVERIFY(image.save(file));
    Poem* other = f.context.insertNewPoem();
    other->setId(QUuid::createUuid());
    other->setText(QStringLiteral("Sonne"));
    f.context.save();
    Poem* first = f.poem;
    f.pane->showPoem(other, false);
    // The picture is addressed to the poem no longer shown, so insertPictureFile refuses it and
    // neither poem's text changes.
    QVERIFY(!f.pane->tools().insertPictureFile(first, file));
    QCOMPARE(first->text().value_or(QString()), QStringLiteral("Mond"));
    QCOMPARE(other->text().value_or(QString()), QStringLiteral("Sonne"));
}

void tst_PoemDetailViewTools::rhymeWords_data()
{
    // start and end give the selection, equal for a bare caret, and word is what the editor offers
    // for a rhyme search.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("word"); // empty: the editor offers none
    QTest::newRow("selection: last word") << "Mond und Sterne" << 0 << 15 << "Sterne";
    // Digits are not part of a word: with "123" selected, the word before it is offered, and
    // digits alone give no word.
    QTest::newRow("digits selected: the word before") << "Wort123" << 4 << 7 << "Wort";
    QTest::newRow("digits alone") << "123" << 0 << 3 << "";
    QTest::newRow("caret after a word") << "Licht und" << 5 << 5 << "Licht";
    // A caret between two spaces touches no word.
    QTest::newRow("caret between spaces") << "Licht  und" << 6 << 6 << "";
    QTest::newRow("caret at the end") << "ein Licht" << 9 << 9 << "Licht";
    // The apostrophe splits the word, and the last part, "s", is taken.
    QTest::newRow("apostrophe") << "geht's" << 0 << 6 << "s";
    QTest::newRow("umlaut") << "Über" << 4 << 4 << "Über";
    // The combining accent after the "e" stays part of the word.
    QTest::newRow("combining mark") << "Cafe\u0301" << 5 << 5 << "Cafe\u0301";
    // The emoji right before the caret is not a word, and the search does not look past it to
    // "Herz".
    QTest::newRow("emoji before the caret") << "Herz \U0001F600" << 7 << 7 << "";
}

void tst_PoemDetailViewTools::rhymeWords()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, word);
    Fixture f(text);
    f.select(start, end);
    // nullopt is expected when the row's word is empty.
    QCOMPARE(RichPoemTextView::currentWordForRhymeSearch(), word.isEmpty() ? std::nullopt : std::optional<QString>(word));
}

void tst_PoemDetailViewTools::rhymeAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("provider"); // empty: the plain click with the default
    QTest::addColumn<QString>("address");
    // Addresses are built from the selection's last word in lower case, percent-encoded in the
    // path or the query as each service takes it, with digits dropped.
    QTest::newRow("default") << "Mond und Sterne"
                             << ""
                             << "https://www.reimsuche.de/reime/sterne";
    QTest::newRow("umlaut in the path") << "Über"
                                        << "Was reimt sich auf?"
                                        << "https://www.was-reimt-sich-auf.de/%C3%BCber.html";
    QTest::newRow("umlaut in the query") << "Über"
                                         << "Reim-o-mat"
                                         << "https://www.reimomat.de/reimApp.php?reimwort=%C3%BCber";
    QTest::newRow("digits dropped") << "Wort2"
                                    << "Reimsuche"
                                    << "https://www.reimsuche.de/reime/wort";
}

void tst_PoemDetailViewTools::rhymeAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, provider);
    QFETCH(QString, address);
    Fixture f(text);
    // The whole text is selected, so its last word is the one used.
    f.select(0, int(text.size()));
    QToolButton* menu = f.pane->formattingToolbar()->button(QStringLiteral("Reime…"));
    if (provider.isEmpty()) {
        QTest::mouseClick(menu, Qt::LeftButton);
    } else {
        // Otherwise the action with the service's name is triggered from the button's menu.
        for (QAction* action : menu->menu()->actions()) {
            if (action->text() == provider)
                action->trigger();
        }
    }
    QCOMPARE(f.workspace->opened.size(), 1);
    // FullyEncoded makes the comparison cover the percent-encoding itself.
    QCOMPARE(f.workspace->opened.first().toString(QUrl::FullyEncoded), address);
    // A word was found, so no prompt appears, and searching for rhymes leaves the poem unchanged.
    QVERIFY(f.panels->alerts.isEmpty());
    QVERIFY(!f.context.hasChanges());
}

void tst_PoemDetailViewTools::rhymePrompt_data()
{
    // button is the index the alert returns: 0 for "Suchen" and 1 for "Abbrechen", as the button
    // list checked below shows.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address"); // empty: nothing opened
    // "  Herz!" is trimmed, loses its mark and is lower-cased. An empty field or digits alone open
    // nothing, and cancelling opens nothing even with a word typed.
    QTest::newRow("word with blanks and a mark") << 0 << "  Herz!"
                                                 << "https://www.reimsuche.de/reime/herz";
    QTest::newRow("empty field") << 0 << ""
                                 << "";
    QTest::newRow("digits") << 0 << "42"
                            << "";
    QTest::newRow("cancelled") << 1 << "Herz"
                               << "";
}

void tst_PoemDetailViewTools::rhymePrompt()
{
    QFETCH(int, button);
    QFETCH(QString, typed);
    QFETCH(QString, address);
    // The text is two blanks with the caret between them, which offers no word, so the pane must
    // ask for one.
    Fixture f(QStringLiteral("  "));
    f.select(1, 1);
    f.panels->alertAnswer = {button, typed};
    // nullopt passes no word, just as when the editor has none.
    f.pane->tools().openRhymeSearch(std::nullopt);
    QCOMPARE(f.panels->alerts.size(), 1);
    QCOMPARE(f.panels->alerts.first().message, QStringLiteral("Reime suchen"));
    QCOMPARE(f.panels->alerts.first().buttons, (QStringList{QStringLiteral("Suchen"), QStringLiteral("Abbrechen")}));
    QVERIFY(f.panels->alerts.first().hasTextField);
    QCOMPARE(f.panels->alerts.first().textFieldPlaceholder, QStringLiteral("Wort"));
    if (address.isEmpty())
        QVERIFY(f.workspace->opened.isEmpty());
    else
        QCOMPARE(f.workspace->opened, QList<QUrl>{QUrl(address)});
}

void tst_PoemDetailViewTools::rhymeButtonAsksWhileReading()
{
    // The caret of the editor was on "Mond"; reading, there is no editor to take a word from.
    Fixture f(QStringLiteral("Mond und Sterne"));
    // The caret is placed inside "Mond" while editing.
    f.select(2, 2);
    // The fixture starts in editing mode, so this click switches to reading.
    QTest::mouseClick(f.pane->headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(!f.pane->isEditing());
    // While reading, no editor text view is registered to take a word from.
    QVERIFY(!RichPoemTextView::editorTextView());
    f.panels->alertAnswer = {0, QStringLiteral("Herz")};
    QTest::mouseClick(f.pane->headerBar()->control(QStringLiteral("Reime…")), Qt::LeftButton);
    QCOMPARE(f.panels->alerts.size(), 1);
    QCOMPARE(f.workspace->opened, QList<QUrl>{QUrl(QStringLiteral("https://www.reimsuche.de/reime/herz"))});

    // Editing again, the editor's word is taken without asking.
    QTest::mouseClick(f.pane->headerBar()->editButton(), Qt::LeftButton);
    // Switching back to editing registers the editor as the text view again.
    QCOMPARE(RichPoemTextView::editorTextView(), f.editor());
    f.select(2, 2);
    QTest::mouseClick(f.pane->headerBar()->control(QStringLiteral("Reime…")), Qt::LeftButton);
    // There is still only one alert: this time the word came from the caret without asking.
    QCOMPARE(f.panels->alerts.size(), 1);
    QCOMPARE(f.workspace->opened.last(), QUrl(QStringLiteral("https://www.reimsuche.de/reime/mond")));
}

void tst_PoemDetailViewTools::statusLineBelongsToThePoemShown()
{
    Fixture f(QStringLiteral("Mond"));
    const QString path = f.dir.filePath(QStringLiteral("Abend.txt"));
    // The scripted save panel answers with this path, so the TXT export runs without a dialog.
    f.panels->saveAnswer = path;
    QMenu* menu = f.pane->headerBar()->exportMenuButton()->menu();
    // The export is started through the text of its menu action.
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("TXT: Rohtext speichern"))
            action->trigger();
    }
    // Only the file name, not the whole path, appears in the status line.
    QCOMPARE(f.pane->importStatus(), std::optional<QString>(QStringLiteral("Exportiert: Abend.txt")));
    QVERIFY(f.pane->importStatusLabel()->isVisible());

    // The library window shows another poem in the same pane: the line was about the first.
    Poem* other = f.context.insertNewPoem();
    other->setId(QUuid::createUuid());
    other->setTitle(QStringLiteral("Morgen"));
    f.context.save();
    // Showing another poem clears the status line and hides it.
    f.pane->showPoem(other, false);
    QCOMPARE(f.pane->importStatus(), std::nullopt);
    QVERIFY(!f.pane->importStatusLabel()->isVisible());
}

void tst_PoemDetailViewTools::headerAtEachWidth_data()
{
    // Below 700 the minimal row shows, from 700 the compact one, and from 940 the full one; in
    // writer mode, the compact row below 1120 drops "Drucken".
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("writer");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("controls"); // accessible names of the visible row's controls
    const QStringList full{QStringLiteral("Liste"),       QStringLiteral("Exportieren..."),
                           QStringLiteral("Duplizieren"), QStringLiteral("Text importieren…"),
                           QStringLiteral("Reime…"),      QStringLiteral("Writer"),
                           QStringLiteral("Bearbeiten"),  QStringLiteral("In Papierkorb")};
    const QStringList compact{QStringLiteral("Liste"),  QStringLiteral("Exportieren"), QStringLiteral("Reime…"),
                              QStringLiteral("Writer"), QStringLiteral("Bearbeiten"),  QStringLiteral("Weitere Werkzeuge")};
    const QStringList minimal{QStringLiteral("Liste"), QStringLiteral("Writer"), QStringLiteral("Bearbeiten"),
                              QStringLiteral("Weitere Werkzeuge")};
    const QStringList writer{QStringLiteral("Liste"),
                             QStringLiteral("Exportieren"),
                             QStringLiteral("Drucken"),
                             QStringLiteral("Vollbild"),
                             QStringLiteral("Notizen ausblenden"),
                             QStringLiteral("Werkzeuge ausblenden"),
                             QStringLiteral("Reime…"),
                             QStringLiteral("Fertig")};
    QStringList writerCompact = writer;
    writerCompact.removeAll(QStringLiteral("Drucken"));
    QTest::newRow("699") << 699 << false << "minimalDetailHeaderBar" << minimal;
    QTest::newRow("700") << 700 << false << "compactDetailHeaderBar" << compact;
    QTest::newRow("939") << 939 << false << "compactDetailHeaderBar" << compact;
    QTest::newRow("940") << 940 << false << "fullDetailHeaderBar" << full;
    QTest::newRow("writer 1119") << 1119 << true << "compactWriterHeaderContent" << writerCompact;
    QTest::newRow("writer 1120") << 1120 << true << "fullWriterHeaderContent" << writer;
}

void tst_PoemDetailViewTools::headerAtEachWidth()
{
    QFETCH(int, width);
    QFETCH(bool, writer);
    QFETCH(QString, row);
    QFETCH(QStringList, controls);
    Fixture f(QStringLiteral("Mond"));
    f.pane->setFocusMode(writer);
    f.pane->resize(width, 900);
    QApplication::processEvents();
    DetailHeaderBar* header = f.pane->headerBar();
    QCOMPARE(header->currentRow()->objectName(), row);
    QStringList shown;
    // Visible buttons are collected in findChildren order, so the expected lists also fix the
    // order of the controls.
    for (QToolButton* button : header->currentRow()->findChildren<QToolButton*>()) {
        if (button->isVisible()) {
            shown << button->accessibleName();
            QCOMPARE(button->focusPolicy(), Qt::TabFocus); // by Tab, never by a click
        }
    }
    QCOMPARE(shown, controls);
    // Editing on: the narrow bars' edit toggle is on; the title field only in writer mode.
    QVERIFY(header->editButton()->isChecked());
    QCOMPARE(header->writerTitleField()->isVisible(), writer);
}

void tst_PoemDetailViewTools::writerModeLeftEachWay_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("how");
    // "Fertig" and Escape end both writer mode and editing; "Liste" ends writer mode but keeps
    // editing and calls onBackToList once.
    QTest::addColumn<bool>("editingAfter");
    QTest::addColumn<int>("backs");
    QTest::newRow("Fertig, full") << 1400 << "Fertig" << false << 0;
    // 900 is below the 1120 at which the writer header turns full, so the compact row's controls
    // are clicked.
    QTest::newRow("Fertig, compact") << 900 << "Fertig" << false << 0;
    QTest::newRow("Escape") << 1400 << "Escape" << false << 0;
    QTest::newRow("Liste, full") << 1400 << "Liste" << true << 1;
    QTest::newRow("Liste, compact") << 900 << "Liste" << true << 1;
}

void tst_PoemDetailViewTools::writerModeLeftEachWay()
{
    QFETCH(int, width);
    QFETCH(QString, how);
    QFETCH(bool, editingAfter);
    QFETCH(int, backs);
    Fixture f(QStringLiteral("Mond"));
    int backCalls = 0;
    // A pane of its own is built with an onBackToList callback, which the fixture's pane does not
    // set.
    PoemDetailPane::Inputs inputs;
    inputs.poem = f.poem;
    inputs.onBackToList = [&backCalls] { ++backCalls; };
    PoemDetailView pane(inputs);
    pane.resize(width, 900);
    pane.show();
    // The window must be active so that entering writer mode can move focus into the editor.
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    // Entering: the header's "Writer" toggle turns editing on and focuses the text.
    QTest::mouseClick(pane.headerBar()->writerButton(), Qt::LeftButton);
    QVERIFY(pane.isFocusMode() && pane.isEditing());
    // Writer mode hides the meta panel, and it must come back whichever way writer mode is left.
    QVERIFY(!pane.metaPanel()->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane.editor()));
    // Escape is sent to the editor as a key; the other exits are clicked on the header control
    // with that accessible name.
    if (how == QLatin1String("Escape"))
        QTest::keyClick(pane.editor(), Qt::Key_Escape);
    else
        QTest::mouseClick(pane.headerBar()->control(how), Qt::LeftButton);
    QVERIFY(!pane.isFocusMode());
    QCOMPARE(pane.isEditing(), editingAfter);
    QCOMPARE(backCalls, backs);
    QVERIFY(pane.metaPanel()->isVisible());
}

void tst_PoemDetailViewTools::writerSwitchesAreViewStateOfOnePane()
{
    {
        Fixture f(QStringLiteral("Mond"));
        f.pane->resize(1400, 900);
        f.pane->setFocusMode(true);
        QApplication::processEvents();
        QVERIFY(f.pane->notesPanel()->isVisible());
        // formattingToolbar() returns a toolbar while the tools are shown and null once they are
        // hidden, which the checks below rely on.
        QVERIFY(f.pane->formattingToolbar());
        QTest::mouseClick(f.pane->headerBar()->control(QStringLiteral("Notizen ausblenden")), Qt::LeftButton);
        QTest::mouseClick(f.pane->headerBar()->control(QStringLiteral("Werkzeuge ausblenden")), Qt::LeftButton);
        QVERIFY(!f.pane->notesPanel()->isVisible());
        QVERIFY(!f.pane->formattingToolbar());
        // Both header controls are renamed to show their parts again.
        QVERIFY(f.pane->headerBar()->control(QStringLiteral("Notizen anzeigen")));
        QVERIFY(f.pane->headerBar()->control(QStringLiteral("Werkzeuge anzeigen")));
        // Kept in this pane: "Fertig" and writer mode again show them as they were left.
        QTest::mouseClick(f.pane->headerBar()->control(QStringLiteral("Fertig")), Qt::LeftButton);
        // Back in writer mode after "Fertig", the pane still has both switches as they were left.
        f.pane->setFocusMode(true);
        QApplication::processEvents();
        QVERIFY(!f.pane->notesPanel()->isVisible());
        QVERIFY(!f.pane->formattingToolbar());
        // Stored nowhere: not in the settings.
        QCOMPARE(UserDefaults::boolean(QStringLiteral("writerNotesVisible")), std::nullopt);
        QCOMPARE(UserDefaults::boolean(QStringLiteral("writerToolbarHidden")), std::nullopt);
    }
    // A new pane shows notes and tools, whatever an earlier version left in the settings.
    UserDefaults::setValue(QStringLiteral("writerNotesVisible"), false);
    UserDefaults::setValue(QStringLiteral("writerToolbarHidden"), true);
    Fixture f(QStringLiteral("Mond"));
    f.pane->resize(1400, 900);
    f.pane->setFocusMode(true);
    QApplication::processEvents();
    // A new pane starts from the defaults: notes shown and tools not hidden.
    QVERIFY(f.pane->isWriterNotesVisible());
    QVERIFY(!f.pane->isWriterToolbarHidden());
    QVERIFY(f.pane->notesPanel()->isVisible());
    QVERIFY(f.pane->formattingToolbar());
    QVERIFY(f.pane->headerBar()->control(QStringLiteral("Werkzeuge ausblenden")));
    // And a pane that starts in writer mode, too.
    PoemDetailPane::Inputs inputs;
    inputs.poem = f.poem;
    // startInWriterMode puts the pane in writer mode as it is built, without a call to
    // setFocusMode, and it gets the same defaults.
    inputs.startInWriterMode = true;
    PoemDetailView started(inputs);
    started.resize(1400, 900);
    started.show();
    QApplication::processEvents();
    QVERIFY(started.isFocusMode());
    QVERIFY(started.notesPanel()->isVisible());
    QVERIFY(started.formattingToolbar());
}

QTEST_MAIN(tst_PoemDetailViewTools)
#include "tst_PoemDetailViewTools.moc"
