#pragma once

#include "editor/HeldInput.h"
#include "editor/RichTextCommand.h"
#include "editor/StepwiseLayout.h"
#include "editor/StoredRichText.h"
#include "editor/TypedText.h"
#include "platform/RichTextSnapshot.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

class QPaintDevice;
class SpellCheckHighlighter;
class StepwisePaste;
class StepwiseUndo;

// The view in which a poem's text is shown and written. It shows the stored rich text (flat
// RTFD, else RTF) or else the plain text, and writes every edit back: the plain text and the
// flat RTFD bytes together, once per change. The pictures of its document carry their file
// bytes (RichTextDocument). An editable view registers itself as the active editor, the one
// on which the editor commands act (send()).
class RichPoemTextView : public QTextEdit {
    Q_OBJECT

public:
    enum class EditorAppearance { standard, paper };

    // What the view reads and where it writes. The getters are read at each load.
    struct Bindings {
        std::function<std::optional<QByteArray>()> richTextData;
        std::function<QString()> plainText;
        // One edit: both values, stored and saved together.
        std::function<void(const QString& plainText, const QByteArray& richTextData)> write;
        // The edited text could not be encoded: nothing was written.
        std::function<void()> writeFailed;
        // One edit handed over as a snapshot of the text, to be made into both values and
        // written off the window's thread; `written` gets the values when they are stored.
        // False when it cannot be (then write() writes it).
        using Written = std::function<void(const QString& plainText, const QByteArray& richTextData)>;
        std::function<bool(const RichTextSnapshot& snapshot, Written written)> writeInBackground;
        // The text typed into the poem's editor that is still being written, if any: until it
        // is stored, the editor keeps showing it and any other view shows it instead of the
        // stored values, which lag behind it (reading them would wait for the writes).
        std::function<std::optional<TypedText>()> typedText;
        // For a long text made anew: a read of the stored rich text to run off the window's
        // thread with it, the same one while the stored values stay; none when richTextData()
        // answers at once.
        std::function<std::shared_ptr<StoredRichTextRead>()> storedRead;
    };

    RichPoemTextView(Bindings bindings, bool isEditable, const QString& highlight, EditorAppearance appearance,
                     QWidget* parent = nullptr);
    ~RichPoemTextView() override;

    // Brings the view up to date with new inputs and reloads by the reload rule.
    void applyInputs(bool isEditable, const QString& highlight, EditorAppearance appearance);
    // The reload rule: the text is replaced when the stored values or the highlight differ from
    // what was last loaded or written back, or when the view takes edits and the text it shows
    // was made for reading.
    void load();
    // Replaces the text whatever was loaded before (another poem), clearing the undo history.
    void reload();

    bool isEditable() const { return m_editable; }
    // A long text is being made off the window's thread (or waits for the view to come on
    // screen): meanwhile the view is empty (a reading view whose text only takes other marks
    // of the search keeps it), read only and no active editor.
    bool isLoading() const { return m_making || m_madeDocument; }
    QString highlight() const { return m_highlight; }
    EditorAppearance appearance() const { return m_appearance; }
    SpellCheckHighlighter* spellHighlighter() const { return m_spell; }

    // The text container inset of an appearance (width: left and right; height: top and bottom).
    static QSizeF containerInset(EditorAppearance appearance);
    // The text colour of an appearance.
    static QColor appearanceTextColor(EditorAppearance appearance);
    // Font = the editor font at 17 points. The colour comes from the view (its appearance), so
    // it is not stored with the text.
    static QTextCharFormat defaultTypingAttributes();

    // The plain text of a document as stored: paragraph separators become line feeds, every
    // other character (no-break spaces, the picture character U+FFFC) stays.
    static QString storedPlainText(const QTextDocument& document);

    // The active editor, or none.
    static RichPoemTextView* editorTextView();
    // This view stops being the active editor (when it is); there is then none until an
    // editable view is built, updated or focused.
    void resignActiveEditor();
    // Carries the command out on the active editor; nothing without one.
    static void send(const RichTextCommand& command);

    // Find and replace on the active editor. Each trims its term of blanks and line breaks;
    // matching ignores case (fully folded) and diacritics, and a match always covers whole
    // characters. Positions are document positions (UTF-16 units; a picture is one unit).
    //
    // find: forward from the end of the selection, backward from its start; when nothing lies
    // that way the search wraps over the whole text. The match found is selected.
    static bool find(const QString& term, bool backwards);
    // Replaces the selection when it is exactly one match, else finds the next match and
    // replaces it; the caret ends after the inserted text. One undo step.
    static bool replaceCurrent(const QString& term, const QString& replacement);
    // Replaces every match (collected first, never overlapping) as one undo step; the count.
    static int replaceAll(const QString& term, const QString& replacement);
    // The format inserted text takes over from the first character of `range`: its own
    // attributes, with the editor family and 17 points where it names none. No colour is added,
    // so unformatted text keeps following the view's appearance.
    static QTextCharFormat replacementAttributes(int rangeStart, const QTextEdit& view);

    // The word the active editor offers for a rhyme search: the last run of letters of the
    // selection, else the run of letters at (or just before) the caret.
    static std::optional<QString> currentWordForRhymeSearch();
    // The last run of letters (letters and marks) of a text, case kept.
    static std::optional<QString> rhymeSearchWord(const QString& text);
    // The run of letters at or just before a UTF-16 index; none when there is none. Units of
    // surrogate pairs never count as letters.
    struct WordRange {
        int location = 0;
        int length = 0;
    };
    static std::optional<WordRange> rangeOfWord(const QString& text, int index);

    // The encoder of the write-back (tests replace it to make it fail).
    using Encoder = std::function<QByteArray(const QTextDocument&)>;
    void setEncoder(Encoder encoder) { m_encoder = std::move(encoder); }

    // What stands behind the text (the view's own background is transparent), painted by the
    // one who shows the view onto `area` of the viewport, in its coordinates. With a backdrop
    // the view paints it under the text itself and its viewport is opaque, so that a key or the
    // caret's blink repaints the viewport alone and none of the widgets behind it.
    using Backdrop = std::function<void(QPainter& painter, const QRect& area)>;
    void setBackdrop(Backdrop backdrop);

    // Scrolls on the next turn of the event loop so that the caret keeps clear of the edges.
    void revealSelection();
    // The scroll position that keeps a caret rectangle (document coordinates) clear of the
    // edges of a visible area; nullopt when no scrolling is needed.
    static std::optional<int> caretMarginTarget(const QRect& caret, int visibleTop, int visibleHeight, int documentHeight);

    // Inserts a picture (bytes of an image file) at the selection as the picture command does.
    bool insertPictureData(const QByteArray& bytes, const QString& typeIdentifier);
    // The widest a new picture may be: the visible width less 64, at most 780, at least 240.
    double maximumPictureWidth() const;
    // The part of the viewport seen on screen, in viewport coordinates.
    QRect visibleArea() const;
    // The height the whole text takes in a view of `width` that does not scroll, inset included.
    // A long text (more than stepwiseLayoutCharacters) is not laid out at once: after its first
    // screen the layout goes on in steps on the event loop (StepwiseLayout), and until it is
    // done this is the height laid out so far; laidOutHeightChanged() tells of each step. A new
    // width (a new size of the view) lays the text out again in the same way.
    int documentHeightForWidth(int width);
    static constexpr int stepwiseLayoutCharacters = StepwiseLayout::stepwiseCharacters;
    // The device the documents are laid out for: 72 dots per inch, one point a device-
    // independent pixel.
    static QPaintDevice& pointDevice();
    // The whole text is laid out for the width it has.
    bool isLaidOut() const;

    // A large paste is being converted off the window's thread, or a long one goes in in parts
    // (StepwisePaste).
    bool isPasting() const;
    // The view takes no input now: its text is being made, or a paste is converted or goes in,
    // or the undo or redo of a long paste goes in parts. Keys and input compositions wait
    // meanwhile and go in once it is free, in their order.
    bool isBusy() const;
    // A long change goes on in parts: a paste (or its conversion), or an undo or redo.
    bool isChangingInParts() const;
    // Keys, input compositions or pastes that came while it was busy have yet to go in.
    bool hasWaitingInput() const;
    // Takes back the paste: nothing of it stays, nor of the pastes made after it. An undo or
    // redo going in parts goes back to where it started.
    void cancelPaste();
    // The parts of a paste (or of an undo or redo) still to go go in now, so that an edit made
    // from elsewhere comes after all of it.
    void finishPaste();
    // Everything the poet asked for goes in now, in its order: the paste (one being converted
    // is converted here), the undo or redo going in parts, the pastes waiting behind them, and
    // the input held meanwhile (also input held for a text still being made: the text is made
    // here). Called when the poet leaves the text (another poem, the list, closing, quitting)
    // and before anything else reads or changes it: nothing is dropped, and each change is
    // written back.
    void finishLongChange();

signals:
    // A step of the layout of a long text changed the height laid out so far.
    void laidOutHeightChanged();
    // A large paste started, a part of it went in, or it ended.
    void pasteChanged();
    // A paste went nowhere: its conversion failed, or another text was loaded, or the view
    // stopped being editable before it was in.
    void pasteDropped();

public:
    // The next misspelt word after the caret (wrapping), selected; false when there is none.
    bool selectNextMisspelling();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void applyAppearance();
    void applyInset();
    static void setDocumentInset(QTextDocument& document);
    // What a shown document is made of: plain values, read on the window's thread, so that a
    // long text can be made off it.
    struct DocumentSource {
        std::optional<QByteArray> richTextData;
        QString plainText;
        bool forReading = false;
        QColor textColor;
        QString highlight;
        QFont editorFont;                               // at 17 points
        QTextCharFormat typing;                         // the default typing attributes
        RichTextSnapshot typed;                         // the text as typed, when it stands for the stored values
        std::shared_ptr<StoredRichTextRead> storedRead; // reads the rich text, when it is not given
    };
    DocumentSource documentSource(const std::optional<QByteArray>& data, const QString& plain) const;
    // The poem's text as stored (its rich text, else its plain text in the typing font).
    static std::unique_ptr<QTextDocument> storedDocument(const DocumentSource& source, bool* fromRichText = nullptr);
    static std::unique_ptr<QTextDocument> makeDocument(const DocumentSource& source);
    // The source with the values the text as typed is stored as (its rich text and plain
    // text), in place of the text as typed; with the stored rich text read, when it is to be
    // read; else as it is.
    static DocumentSource withTypedValues(const DocumentSource& source);
    // Loads the text typed into the poem's editor while it is being written; false when there
    // is none, or when the editor loads anew and waits for it to be stored.
    bool loadTypedText();
    // What the last loaded values are set to by reload(): equal to none.
    static QByteArray reloadMark();
    // The view takes edits, and its text was made for reading: it is made anew as an editor
    // shows and stores it (a long one off the window's thread, with its snapshot), so that
    // neither an edit nor a copy takes the reading look, and a copy needs no snapshot made here.
    bool readingLookToRemake() const { return m_editable && m_loadedForReading; }
    void attachDocument(std::unique_ptr<QTextDocument> document);
    // Shows a loaded text: no step to undo, the typing attributes the defaults.
    void attachLoaded(std::unique_ptr<QTextDocument> document);
    void makeInBackground(const DocumentSource& source, bool keepShown);
    void attachMadeDocument();
    void dropMadeDocument();
    // A text still being made (or waiting for the view to come on screen) is shown now, so that
    // the input held for it can go in: when the poet leaves it before it is there. False when
    // no text is being made.
    bool finishLoading();
    void applyEditable();
    void contentsChanged(int position, int removed, int added);
    void selectionChanged();
    // The format typed text takes at the caret: the caret's own, never a picture's, with the
    // default typing attributes where it names nothing.
    QTextCharFormat typingAttributes() const;
    static bool isPictureFormat(const QTextCharFormat& format);
    static bool holdsPicture(const QTextBlock& block);
    void writeBack();
    bool writeBackInBackground();
    void paintNow();
    void setUpPaste();
    // The paste's answers: all of it is in, its state changed, the pastes made meanwhile.
    void pasteInserted(const QTextCursor& end, const QTextCharFormat& typing);
    void pasteStateChanged();
    void pasteWaiting();
    // The next paste waiting goes in where it was made; false when none waits.
    bool insertNextWaitingPaste();
    // A paste that cannot go where it was made is dropped, and the view says so.
    void dropPaste();
    // An undo while a paste is the last step takes it back at once (it is cancelled); false
    // when it is not.
    bool undoPaste();
    // An undo or redo asked for by the toolbar or the context menu: it takes back a paste as
    // undoPaste() does, waits behind the input held while the view is busy, or goes in parts
    // when the step is a long change made in parts (StepwiseUndo); false when it is left to
    // the text view's own undo or redo.
    bool takeUndoCommand(bool redo);
    // The same for a key: the undo or redo of a long change made in parts; false for any other.
    bool undoKeyInParts(const QKeyEvent& key);
    // Hands a key or an input composition to the text view. One that removes a long selection
    // (Delete, Backspace, Cut, or one that types over it) removes it in parts first, so that
    // its undo goes in parts; one right after a long change made in parts is a step of its own.
    bool typeInSteps(QEvent* event);
    bool removeLongSelection(QEvent* event);
    // An undo or redo in parts is done: it is written back once, and the caret goes to its end.
    void undoneInParts(const QTextCursor& caret);
    // The caret stands at `position` (in the text's bounds), in view.
    void placeCaret(int position);
    // Input that came while the view was busy goes in.
    void releaseHeldInput();
    // Puts `data` in as a paste at `at` (over its selection); the caret stays where the poet
    // has it unless it stands there.
    void insertPasteAt(const QMimeData& data, const QTextCursor& at);
    // The spelling marks: painted over the text, under the misspelt words of the paragraphs in
    // view; a change of them repaints the part of the view they are in.
    void paintSpellingMarks(const QRect& exposed);
    void spellingMarksChanged(int position, int length);
    // The first paragraph laid out whose bottom lies below `y` (document coordinates).
    QTextBlock firstBlockBelow(double y) const;
    QPoint scrollOffset() const;

    Bindings m_bindings;
    QString m_highlight;
    EditorAppearance m_appearance = EditorAppearance::standard;
    SpellCheckHighlighter* m_spell = nullptr;
    Encoder m_encoder;
    Backdrop m_backdrop;
    QMetaObject::Connection m_contentsConnection;

    bool m_isUpdating = false;
    bool m_editable = true;
    // A long text being made off the window's thread (its token), and one made that waits for
    // the view to come on screen.
    std::shared_ptr<char> m_making;
    std::unique_ptr<QTextDocument> m_madeDocument;
    DocumentSource m_makingSource;   // what the text being made is made from
    RichTextSnapshot m_madeSnapshot; // made with it, for an editor
    // A key or an input composition is being handled, and the change it made waits for the
    // end of its event to be written back.
    bool m_isTyping = false;
    bool m_typedChangePending = false;
    // The input-method event being handled only shows a composition: it changes no character.
    bool m_isComposing = false;
    int m_seenRevision = -1;
    // The layout of the shown document, in steps for a long text.
    StepwiseLayout* m_layout = nullptr;
    // The text as plain values, kept up to date with each change once an edit is written back
    // off the window's thread (none until then, and none for a new document); not while the
    // layout marks a part of the text dirty.
    RichTextSnapshot m_snapshot;
    std::optional<QByteArray> m_lastLoadedData;
    QString m_lastLoadedPlainText;
    // The read of the stored rich text the text last loaded is made from, while its values are
    // not yet known here (until then the last loaded values are the reload mark).
    std::shared_ptr<StoredRichTextRead> m_loadedRead;
    QString m_lastHighlight;
    // The text last loaded was made for reading (the view took no edits then): in the reading
    // look, not the poem's own, and with no snapshot.
    bool m_loadedForReading = false;
    // The handover of the text as typed that the view shows, or 0 when it shows stored values.
    quint64 m_shownHandover = 0;
    StepwisePaste* m_paste = nullptr;
    StepwiseUndo* m_undo = nullptr;
    // The spelling marks wait for a long paste to be in.
    bool m_spellDetached = false;
    // Keys and compositions that came while the view was busy, and whether they are going in.
    HeldInput m_heldInput;
    bool m_releasingInput = false;
    // Where the caret goes once a paste taken back in parts is out again; -1 for none.
    int m_caretAfterTakingBack = -1;

    static QPointer<RichPoemTextView> s_active;
};
